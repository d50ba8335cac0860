// A program that does nothing: it only carries resources for the tests to read back.
int main() { return 0; }
