// The helpers through which libstdc++'s strings and containers throw, for this program alone.
// libstdc++'s own (functexcept.o, all in one object) throw the logic_error family, whose message
// is the old reference-counted string, and link that string, the standard exceptions and
// std::random_device into the program with them. The program's failure boundary tells only
// std::bad_alloc (the out-of-memory box) from every other exception (the unexpected error box),
// and these keep that split. The link map check in CMakeLists.txt fails the link when a toolchain
// needs a helper that is not here.

#include <exception>
#include <new>

namespace {

// A misuse that libstdc++ reports, such as a length past max_size() or a position past the end;
// its text is libstdc++'s, with any format left unfilled.
class LibraryMisuse final : public std::exception {
 public:
  explicit LibraryMisuse(const char* text) noexcept : text_(text) {}
  [[nodiscard]] const char* what() const noexcept override { return text_; }

 private:
  const char* text_;
};

}  // namespace

// Replace libstdc++'s definitions at link time; the names are its own.
// NOLINTBEGIN(bugprone-reserved-identifier)
namespace std {

[[noreturn]] void __throw_bad_alloc() { throw bad_alloc(); }

[[noreturn]] void __throw_bad_array_new_length() { throw bad_array_new_length(); }

[[noreturn]] void __throw_length_error(const char* text) { throw LibraryMisuse(text); }

[[noreturn]] void __throw_logic_error(const char* text) { throw LibraryMisuse(text); }

[[noreturn]] void __throw_out_of_range_fmt(const char* format, ...) { throw LibraryMisuse(format); }

}  // namespace std
// NOLINTEND(bugprone-reserved-identifier)
