// The stack protector's start-up cost, for the start-up benchmark: a program that does nothing
// but run one function the protector checks, built once with the family's own canary and once
// with GCC's libssp (which seeds it through CryptoAPI).

namespace {

// An array on the stack: the protector checks this function.
__attribute__((noinline)) int Checked(int index) {
  volatile char buffer[32] = {};
  buffer[index & 31] = 1;
  return buffer[0];
}

}  // namespace

int main(int argc, char** /*argv*/) { return Checked(argc); }
