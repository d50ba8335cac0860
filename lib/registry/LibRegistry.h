#pragma once
// Opening, creating, closing and deleting keys, and reading and writing string values.
// Every failing registry call raises a RaisedError whose Number is the call's status. A name,
// path or value that the ANSI code page cannot carry as it stands is raised before any call is
// made, as Number 1113 (ERROR_NO_UNICODE_TRANSLATION) with the description of the call it was
// meant for.

#include <string>

#include "key_store/KeyStore.h"

namespace tdx::reg {

// Number and Description raised for a key with more direct subkeys than a 16-bit signed count
// holds. No system call fails there, so there is no status to raise: 6 is Basic's run-time error
// "Overflow", the error of such a count exceeded. It is also ERROR_INVALID_HANDLE's number; the
// Description tells the two apart.
inline constexpr Status kOverflowNumber = 6;
inline constexpr const wchar_t* kOverflowDescription = L"Overflow";
inline constexpr std::uint32_t kMaxSubKeyCount = 32767;

// Opens path under root. With exactly KEY_WRITE a missing key is created first.
UniqueKey OpenKey(KeyStore& store, KeyHandle root, const std::wstring& path, AccessMask access,
                  std::uint32_t options = 0);
void CreateKey(KeyStore& store, KeyHandle root, const std::wstring& path);
void CloseKey(UniqueKey& key) noexcept;
void DeleteKey(KeyStore& store, KeyHandle root, const std::wstring& parentPath,
               const std::wstring& keyName);
// Deletes parentPath\keyName with everything beneath it, depth first. The key counts as nothing
// to delete only when it does not exist; any other refusal of its open is raised. A key below it
// that cannot be opened stays, and its parent's deletion reports it. Symbolic links are removed
// as links, never followed.
void DeleteKeyTree(KeyStore& store, KeyHandle root, const std::wstring& parentPath,
                   const std::wstring& keyName);
// The value's bytes as text of the code page, whatever its type, less one terminating zero byte
// where the data ends in one. Never raises: any failure gives defaultValue.
std::wstring GetStringValue(KeyStore& store, KeyHandle root, const std::wstring& path,
                            const std::wstring& valueName, const std::wstring& defaultValue);
void SetStringValue(KeyStore& store, KeyHandle root, const std::wstring& path,
                    const std::wstring& valueName, const std::wstring& value);

}  // namespace tdx::reg
