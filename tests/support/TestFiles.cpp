/*
 * Sets up and tears down files and folders, and throws std::runtime_error when one cannot be made
 * or opened. Apart from HoldOpen, which calls the ANSI system function itself, the narrow
 * overloads convert the path and leave the work to the wide ones. Removal is best effort: it
 * recurses through a folder and reports no failure.
 */
#include "support/TestFiles.h"

#include <stdexcept>

#include "handle/UniqueHandle.h"
#include "text/AnsiText.h"

namespace tdx::test {

void MakeFolder(const std::wstring& path) {
  if (::CreateDirectoryW(path.c_str(), nullptr) == 0 && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    throw std::runtime_error("cannot make folder " + ToAnsi(path));
  }
}

void MakeFolder(const std::string& path) { MakeFolder(FromAnsi(path)); }

void MakeFile(const std::wstring& path, DWORD attributes) {
  {
    const UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      throw std::runtime_error("cannot make file " + ToAnsi(path));
    }
    DWORD written = 0;
    // The file's content is its own path in UTF-16, so a path of 12 characters gives 24 bytes.
    const DWORD bytes = static_cast<DWORD>(path.size()) * static_cast<DWORD>(sizeof(wchar_t));
    ::WriteFile(file.get(), path.data(), bytes, &written, nullptr);
  }  // closed before the attributes change
  if (attributes != FILE_ATTRIBUTE_NORMAL && ::SetFileAttributesW(path.c_str(), attributes) == 0) {
    throw std::runtime_error("cannot set the attributes of " + ToAnsi(path));
  }
}

void MakeFile(const std::string& path, DWORD attributes) { MakeFile(FromAnsi(path), attributes); }

UniqueFile HoldOpen(const std::string& path) {
  UniqueFile file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    throw std::runtime_error("cannot open " + path);
  }
  return file;
}

bool PathExists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool PathExists(const std::string& path) { return PathExists(FromAnsi(path)); }

void RemoveAll(const std::wstring& path) {
  // Read before the attributes are reset below, because the directory bit decides how to delete.
  // The reset itself matters because Windows refuses to delete a read-only file.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return;
  }
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::DeleteFileW(path.c_str());
    return;
  }
  WIN32_FIND_DATAW data{};
  // The search handle lives only inside this if, so it is closed before the folder is removed; an
  // open search would keep the folder in use.
  if (UniqueFind find(::FindFirstFileW((path + L"\\*").c_str(), &data)); find) {
    do {
      const std::wstring name = data.cFileName;
      // Following these two entries would recurse into the same folder or climb out of it.
      if (name != L"." && name != L"..") {
        RemoveAll(path + L"\\" + name);
      }
    } while (::FindNextFileW(find.get(), &data) != 0);
  }
  ::RemoveDirectoryW(path.c_str());
}

void RemoveAll(const std::string& path) { RemoveAll(FromAnsi(path)); }

}  // namespace tdx::test
