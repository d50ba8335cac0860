// The program's own throw helpers (app/ThrowHelpers.cpp), reached through the library calls that
// use them: each failure keeps the kind that the failure boundary tells apart, std::bad_alloc (the
// out-of-memory box) or any other exception (the unexpected-error box). Without GoogleTest, which
// needs libstdc++'s own helpers: a program that linked both would not link.

#include <cstddef>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

enum class Kind { OutOfMemory, Misuse };

struct Case {
  const char* name;
  Kind expected;
  void (*run)();
};

// Volatile, so that the compiler neither folds the calls nor warns about the sizes.
volatile std::size_t g_huge = static_cast<std::size_t>(-1);
const char* volatile g_noText = nullptr;

const Case kCases[] = {
    {"string from a null pointer", Kind::Misuse, [] { std::string text(g_noText); }},
    {"string reserve past max_size", Kind::Misuse, [] { std::string().reserve(g_huge / 2 + 1); }},
    {"substr past the end", Kind::Misuse, [] { (void)std::string("ab").substr(3); }},
    {"vector reserve past max_size", Kind::Misuse, [] { std::vector<int>().reserve(g_huge / 2); }},
    {"allocate past the address space", Kind::OutOfMemory,
     [] { (void)std::allocator<int>().allocate(g_huge / sizeof(int) + 1); }},
    {"allocate past max_size", Kind::OutOfMemory,
     [] { (void)std::allocator<int>().allocate(g_huge / sizeof(int) / 2 + 1); }},
};

// What the case threw, as the failure boundary sorts it; empty text when it threw nothing.
const char* Outcome(const Case& test, Kind& kind) {
  try {
    test.run();
  } catch (const std::bad_alloc& error) {
    kind = Kind::OutOfMemory;
    return typeid(error).name();
  } catch (const std::exception& error) {
    kind = Kind::Misuse;
    return error.what();
  }
  return "";
}

}  // namespace

int main() {
  int failed = 0;
  for (const Case& test : kCases) {
    Kind kind{};
    const std::string text = Outcome(test, kind);
    const bool pass = !text.empty() && kind == test.expected;
    std::printf("%s %s: %s, %s\n", pass ? "ok  " : "FAIL", test.name,
                kind == Kind::OutOfMemory ? "out of memory" : "misuse",
                text.empty() ? "nothing thrown" : text.c_str());
    failed += pass ? 0 : 1;
  }
  return failed == 0 ? 0 : 1;
}
