#include "support/TestFiles.h"

#include <stdexcept>

#include "file/UniqueFind.h"

namespace tdx::test {

void MakeFolder(const std::string& path) {
  if (::CreateDirectoryA(path.c_str(), nullptr) == 0 && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    throw std::runtime_error("cannot make folder " + path);
  }
}

void MakeFile(const std::string& path, DWORD attributes) {
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot make file " + path);
  }
  DWORD written = 0;
  ::WriteFile(file, path.data(), static_cast<DWORD>(path.size()), &written, nullptr);
  ::CloseHandle(file);
  if (attributes != FILE_ATTRIBUTE_NORMAL && ::SetFileAttributesA(path.c_str(), attributes) == 0) {
    throw std::runtime_error("cannot set the attributes of " + path);
  }
}

UniqueFile HoldOpen(const std::string& path) {
  UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    throw std::runtime_error("cannot open " + path);
  }
  return file;
}

bool PathExists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void RemoveAll(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return;
  }
  ::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::DeleteFileA(path.c_str());
    return;
  }
  WIN32_FIND_DATAA data{};
  if (file::UniqueFind find(::FindFirstFileA((path + "\\*").c_str(), &data)); find) {
    do {
      const std::string name = data.cFileName;
      if (name != "." && name != "..") {
        RemoveAll(path + "\\" + name);
      }
    } while (::FindNextFileA(find.get(), &data) != 0);
  }
  ::RemoveDirectoryA(path.c_str());
}

}  // namespace tdx::test
