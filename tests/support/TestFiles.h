#pragma once
// Files and folders for the file tests, made and removed with the system's calls directly,
// independent of the routines under test. The wide forms reach names that the ANSI code page
// cannot carry; the narrow ones take text of that code page.

#include <windows.h>

#include <string>

#include "handle/UniqueHandle.h"

namespace tdx::test {

void MakeFolder(const std::wstring& path);
void MakeFolder(const std::string& path);
void MakeFile(const std::wstring& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL);
void MakeFile(const std::string& path, DWORD attributes = FILE_ATTRIBUTE_NORMAL);
// Opens the file for reading and lets others read it only: no one can delete it meanwhile.
UniqueFile HoldOpen(const std::string& path);
bool PathExists(const std::wstring& path);
bool PathExists(const std::string& path);
// Removes path with everything beneath it, read-only files included; nothing if it is absent.
void RemoveAll(const std::wstring& path);
void RemoveAll(const std::string& path);

}  // namespace tdx::test
