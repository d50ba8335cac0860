#include "registry/LibRegistry.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "error/RaisedError.h"
#include "error/SavedErr.h"
#include "text/AnsiText.h"

namespace tdx::reg {
namespace {

constexpr std::uint32_t kNameBufferSize = 255;  // bytes, the terminating zero included
const std::string kSymbolicLinkValue = "SymbolicLinkValue";

void Check(Status status, const wchar_t* description) {
  if (status != 0) {
    RaiseError(status, description);
  }
}

// True when the open key is a registry symbolic link, which must be removed as itself.
// Only called for a key without subkeys: a link never has any of its own.
bool IsSymbolicLink(KeyStore& store, KeyHandle key, const KeyInfo& info) {
  // A link carries its target in the value SymbolicLinkValue: a key whose value names are all
  // shorter cannot be one, and needs no further call.
  if (info.values == 0 || info.longestValueName < kSymbolicLinkValue.size()) {
    return false;
  }
  std::uint32_t type = 0;
  std::uint32_t count = 0;
  const Status status = store.QueryValueEx(key, kSymbolicLinkValue, type, nullptr, count);
  if (status == kErrorFileNotFound) {
    return false;
  }
  Check(status, L"RegDeleteKey failure");
  return type == kRegLink;
}

}  // namespace

// Pass-through: holds nothing when it raises.
UniqueKey OpenKey(KeyStore& store, KeyHandle root, const std::wstring& path, AccessMask access,
                  std::uint32_t options) {
  const std::string ansiPath = ToAnsi(path);
  KeyHandle key = 0;
  Status status = store.OpenKeyEx(root, ansiPath, options, access, key);
  if (status == 0) {
    return UniqueKey(store, key);
  }
  if (access == kKeyWrite) {
    CreateKey(store, root, path);
    key = 0;
    status = store.OpenKeyEx(root, ansiPath, options, kKeyWrite, key);
    if (status == 0) {
      return UniqueKey(store, key);
    }
  }
  RaiseError(status, L"RegOpenKeyEx failure");
}

// Saved-error cleanup.
void CreateKey(KeyStore& store, KeyHandle root, const std::wstring& path) {
  UniqueKey key;
  std::optional<SavedErr> saved;
  try {
    KeyHandle created = 0;
    std::uint32_t disposition = 0;
    const Status status = store.CreateKeyEx(root, ToAnsi(path), "0", 0, 0, created, disposition);
    key = UniqueKey(store, created);
    Check(status, L"RegCreateKeyEx failure");
  } catch (const RaisedError& pending) {
    saved.emplace(pending);
  }
  CloseKey(key);
  if (saved) {
    saved->Raise();
  }
}

void CloseKey(UniqueKey& key) noexcept { key.reset(); }

// Saved-error cleanup.
void DeleteKey(KeyStore& store, KeyHandle root, const std::wstring& parentPath,
               const std::wstring& keyName) {
  UniqueKey parent;
  std::optional<SavedErr> saved;
  try {
    parent = OpenKey(store, root, parentPath, kKeyAllAccess);
    Check(store.DeleteKey(parent.get(), ToAnsi(keyName)), L"RegDeleteKey failure");
  } catch (const RaisedError& pending) {
    saved.emplace(pending);
  }
  CloseKey(parent);
  if (saved) {
    saved->Raise();
  }
}

// Tolerated failure for the open, then saved-error cleanup.
void DeleteKeyTree(KeyStore& store, KeyHandle root, const std::wstring& parentPath,
                   const std::wstring& keyName) {
  // Made to its exact size: every level of the recursion holds its own path while it works.
  std::wstring path;
  path.reserve(parentPath.size() + 1 + keyName.size());
  path.append(parentPath).append(1, L'\\').append(keyName);
  UniqueKey key;
  std::optional<SavedErr> saved;

  // A key that cannot be opened, for whatever reason, counts as nothing to delete. It is opened
  // as itself so that a symbolic link is never followed to its target.
  try {
    key = OpenKey(store, root, path, kKeyAllAccess, kOptionOpenLink);
  } catch (const RaisedError&) {  // NOLINT(bugprone-empty-catch): the failure is tolerated
  }
  if (!key) {
    return;
  }

  try {
    KeyInfo info;
    Check(store.QueryInfoKey(key.get(), info), L"RegDeleteKey failure");
    const std::uint32_t subKeys = info.subKeys;
    if (subKeys > kMaxSubKeyCount) {
      RaiseError(kOverflowNumber, kOverflowDescription);
    }
    std::array<char, kNameBufferSize> name{};
    // The count is read once; each pass takes whatever subkey stands at index 0 then.
    for (std::uint32_t pass = 0; pass < subKeys; ++pass) {
      name.fill(' ');
      std::uint32_t length = kNameBufferSize;
      Check(store.EnumKeyEx(key.get(), 0, name.data(), length), L"RegDeleteKey failure");
      DeleteKeyTree(store, root, path, FromAnsi(std::string_view(name.data(), length)));
    }
    if (subKeys == 0 && IsSymbolicLink(store, key.get(), info)) {
      // Deleting through the parent would resolve the link and delete its target instead.
      Check(store.DeleteOpenKey(key.get()), L"RegDeleteKey failure");
    } else {
      DeleteKey(store, root, parentPath, keyName);
    }
  } catch (const RaisedError& pending) {
    saved.emplace(pending);
  }
  CloseKey(key);
  if (saved) {
    saved->Raise();
  }
}

// Default on failure: every failure, its own raises included, gives the caller's default.
std::wstring GetStringValue(KeyStore& store, KeyHandle root, const std::wstring& path,
                            const std::wstring& valueName, const std::wstring& defaultValue) {
  UniqueKey key;
  std::wstring result;
  try {
    key = OpenKey(store, root, path, kKeyRead);
    const std::string ansiName = ToAnsi(valueName);
    std::uint32_t type = kRegSz;
    std::uint32_t size = 0;
    Check(store.QueryValueEx(key.get(), ansiName, type, nullptr, size),
          L"RegQueryValueEx failure (length)");
    if (size != 0) {
      std::vector<unsigned char> data(size);
      std::uint32_t written = size;
      Check(store.QueryValueEx(key.get(), ansiName, type, data.data(), written),
            L"RegQueryValueEx failure");
      if (written == 0 || written > size) {
        RaiseError(kErrorMoreData, L"RegQueryValueEx failure");
      }
      // The stored terminator is dropped.
      result = FromAnsi(std::string_view(reinterpret_cast<const char*>(data.data()), written - 1));
    }
  } catch (const RaisedError&) {
    result = defaultValue;
  }
  CloseKey(key);
  return result;
}

// Saved-error cleanup.
void SetStringValue(KeyStore& store, KeyHandle root, const std::wstring& path,
                    const std::wstring& valueName, const std::wstring& value) {
  UniqueKey key;
  std::optional<SavedErr> saved;
  try {
    key = OpenKey(store, root, path, kKeyWrite);
    std::string data = ToAnsi(value);
    data.push_back('\0');
    Check(store.SetValueEx(key.get(), ToAnsi(valueName), kRegSz,
                           reinterpret_cast<const unsigned char*>(data.data()),
                           static_cast<std::uint32_t>(data.size())),
          L"RegSetValueEx failure");
  } catch (const RaisedError& pending) {
    saved.emplace(pending);
  }
  CloseKey(key);
  if (saved) {
    saved->Raise();
  }
}

}  // namespace tdx::reg
