#pragma once
// Files and folders for the file tests, made and removed with the system's calls directly,
// independent of the routines under test.

#include <windows.h>

#include <string>
#include <utility>

namespace tdx::test {

// An open file handle, closed exactly once.
class UniqueFile final {
 public:
  explicit UniqueFile(HANDLE file) noexcept : file_(file) {}
  UniqueFile(UniqueFile&& other) noexcept
      : file_(std::exchange(other.file_, INVALID_HANDLE_VALUE)) {}
  UniqueFile& operator=(UniqueFile&& other) noexcept {
    if (this != &other) {
      reset();
      file_ = std::exchange(other.file_, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  UniqueFile(const UniqueFile&) = delete;
  UniqueFile& operator=(const UniqueFile&) = delete;
  ~UniqueFile() { reset(); }

  explicit operator bool() const noexcept { return file_ != INVALID_HANDLE_VALUE; }
  void reset() noexcept {
    if (file_ != INVALID_HANDLE_VALUE) {
      ::CloseHandle(std::exchange(file_, INVALID_HANDLE_VALUE));
    }
  }

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

void MakeFolder(const std::string& path);
void MakeFile(const std::string& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL);
// Opens the file for reading and lets others read it only: no one can delete it meanwhile.
UniqueFile HoldOpen(const std::string& path);
bool PathExists(const std::string& path);
// Removes path with everything beneath it, read-only files included; nothing if it is absent.
void RemoveAll(const std::string& path);

}  // namespace tdx::test
