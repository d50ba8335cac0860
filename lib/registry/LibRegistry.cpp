#include "registry/LibRegistry.h"

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "error/RaisedError.h"
#include "error/SavedErr.h"
#include "text/AnsiText.h"

namespace tdx::reg {
namespace {

constexpr std::uint32_t kNameBufferSize = 255;  // bytes, the terminating zero included
// What the wipe asks of a key it deletes: count and list its subkeys, read its link value,
// delete it.
constexpr AccessMask kDeletionRights = kDelete | kKeyEnumerateSubKeys | kKeyQueryValue;
// What DeleteKey asks of the parent on its second open. RegDeleteKeyA takes no right of the
// parent's handle, but Windows' access check grants nothing to a request for no rights, so the
// open asks for one right of KEY_READ: a parent that refuses DELETE does not stop the wipe.
constexpr AccessMask kParentRights = kKeyQueryValue;

constexpr const wchar_t* kOpenFailure = L"RegOpenKeyEx failure";
constexpr const wchar_t* kCreateFailure = L"RegCreateKeyEx failure";
constexpr const wchar_t* kDeleteFailure = L"RegDeleteKey failure";
constexpr const wchar_t* kQueryLengthFailure = L"RegQueryValueEx failure (length)";
constexpr const wchar_t* kQueryFailure = L"RegQueryValueEx failure";
constexpr const wchar_t* kSetFailure = L"RegSetValueEx failure";

void Check(Status status, const wchar_t* description) {
  if (status != 0) {
    RaiseError(status, description);
  }
}

// The saved-error cleanup of a routine that holds a key: runs body, which may open key; then,
// whether body returned or raised, closes key and raises body's error again, all five fields
// unchanged. An error thus reaches the top caller only after every key on its way is closed.
template <typename Body>
void WithSavedErr(UniqueKey& key, Body&& body) {
  std::optional<SavedErr> saved;
  try {
    body();
  } catch (const RaisedError& pending) {
    saved.emplace(pending);
  }
  CloseKey(key);
  if (saved) {
    saved->Raise();
  }
}

// Text for an ANSI call, exactly as it stands. Text that the code page cannot carry so would
// reach the registry as other text, another key's or value's name; it is raised with the
// description of the call it was meant for.
std::string AnsiText(std::wstring_view text, const wchar_t* description) {
  std::optional<std::string> bytes = ToAnsiExact(text);
  if (!bytes) {
    RaiseError(kErrorNoUnicodeTranslation, description);
  }
  return std::move(*bytes);
}

// A name or path: the call would also end it at an embedded NUL.
std::string AnsiName(std::wstring_view text, const wchar_t* description) {
  std::string bytes = AnsiText(text, description);
  if (bytes.find('\0') != std::string::npos) {
    RaiseError(kErrorNoUnicodeTranslation, description);
  }
  return bytes;
}

// Opens a key with KEY_ALL_ACCESS to delete it (fewer, the key's own rights) or to delete a key
// below it (fewer, the parent's). A key that refuses a right of KEY_ALL_ACCESS which the deletion
// does not need is opened again with only the fewer rights.
UniqueKey OpenForDeletion(KeyStore& store, KeyHandle root, const std::wstring& path,
                          std::uint32_t options, AccessMask fewer) {
  try {
    return OpenKey(store, root, path, kKeyAllAccess, options);
  } catch (const RaisedError& refused) {
    if (refused.Number != kErrorAccessDenied) {
      throw;
    }
  }
  return OpenKey(store, root, path, fewer, options);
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
  Check(status, kDeleteFailure);
  return type == kRegLink;
}

// Deletes a key without subkeys that is held open as itself, through its parent. A link whose
// target was never written has no link value to show it, and through the parent its name
// resolves to nothing: then the key is removed through the handle held, which is the key itself.
void DeleteLeaf(KeyStore& store, KeyHandle root, const std::wstring& parentPath,
                const std::wstring& keyName, const UniqueKey& key) {
  try {
    DeleteKey(store, root, parentPath, keyName);
  } catch (const RaisedError& refused) {
    if (refused.Number != kErrorFileNotFound) {
      throw;
    }
    Check(store.DeleteOpenKey(key.get()), kDeleteFailure);
  }
}

void DeleteTree(KeyStore& store, KeyHandle root, const std::wstring& parentPath,
                const std::wstring& keyName, bool top);

// parentPath\keyName, made to its exact size: every level of the recursion holds its own path
// while it works.
std::wstring TreeKeyPath(const std::wstring& parentPath, const std::wstring& keyName) {
  std::wstring path;
  path.reserve(parentPath.size() + 1 + keyName.size());
  path.append(parentPath).append(1, L'\\').append(keyName);
  return path;
}

// Opens the key as itself, so that a symbolic link is never followed to its target; no key when
// there is nothing to delete. Only the key named by the caller (top) must exist or be absent: any
// other refusal of its open is the caller's error. A key below the top that cannot be opened
// counts as nothing to delete: one removed since it was listed is gone, and one that refuses
// stays, so that its parent's deletion reports it.
UniqueKey OpenTreeKey(KeyStore& store, KeyHandle root, const std::wstring& path, bool top) {
  try {
    return OpenForDeletion(store, root, path, kOptionOpenLink, kDeletionRights);
  } catch (const RaisedError& refused) {
    if (top && refused.Number != kErrorFileNotFound) {
      throw;
    }
  }
  return {};
}

// What the key reports of itself, its subkeys counted once; too many to count are raised.
KeyInfo QueryTreeKey(KeyStore& store, const UniqueKey& key) {
  KeyInfo info;
  Check(store.QueryInfoKey(key.get(), info), kDeleteFailure);
  if (info.subKeys > kMaxSubKeyCount) {
    RaiseError(kOverflowNumber, kOverflowDescription);
  }
  return info;
}

// Deletes the subkeys of the key at path: each pass takes whatever subkey stands at index 0 then.
void DeleteSubKeys(KeyStore& store, KeyHandle root, const std::wstring& path, const UniqueKey& key,
                   std::uint32_t subKeys) {
  std::array<char, kNameBufferSize> name{};
  for (std::uint32_t pass = 0; pass < subKeys; ++pass) {
    name.fill(' ');
    std::uint32_t length = kNameBufferSize;
    Check(store.EnumKeyEx(key.get(), 0, name.data(), length), kDeleteFailure);
    const std::string_view listed(name.data(), length);
    // The listing gives best fits of names the code page cannot hold ("L\A" for "Ł＼A"). A
    // name with a backslash is not one key's name: as a path it could lead through a link.
    // It is treated like a key that cannot be opened.
    const std::optional<std::wstring> child = FromAnsiExact(listed);
    if (child && listed.find('\\') == std::string_view::npos) {
      DeleteTree(store, root, path, *child, false);
    }
  }
}

// Deletes the key held open, once its subkeys are gone.
void DeleteTreeKey(KeyStore& store, KeyHandle root, const std::wstring& parentPath,
                   const std::wstring& keyName, const UniqueKey& key, const KeyInfo& info) {
  if (info.subKeys == 0 && IsSymbolicLink(store, key.get(), info)) {
    // Deleting through the parent would resolve the link and delete its target instead.
    Check(store.DeleteOpenKey(key.get()), kDeleteFailure);
  } else if (info.subKeys == 0) {
    DeleteLeaf(store, root, parentPath, keyName, key);
  } else {
    DeleteKey(store, root, parentPath, keyName);
  }
}

void DeleteTree(KeyStore& store, KeyHandle root, const std::wstring& parentPath,
                const std::wstring& keyName, bool top) {
  const std::wstring path = TreeKeyPath(parentPath, keyName);
  UniqueKey key = OpenTreeKey(store, root, path, top);
  if (!key) {
    return;
  }
  WithSavedErr(key, [&] {
    const KeyInfo info = QueryTreeKey(store, key);
    DeleteSubKeys(store, root, path, key, info.subKeys);
    DeleteTreeKey(store, root, parentPath, keyName, key, info);
  });
}

}  // namespace

// Holds nothing when it raises, so its errors pass on as raised.
UniqueKey OpenKey(KeyStore& store, KeyHandle root, const std::wstring& path, AccessMask access,
                  std::uint32_t options) {
  const std::string ansiPath = AnsiName(path, kOpenFailure);
  KeyHandle key = 0;
  Status status = store.OpenKeyEx(root, ansiPath, options, access, key);
  if (status == 0) {
    return UniqueKey(key, {&store});
  }
  if (access == kKeyWrite) {
    CreateKey(store, root, path);
    key = 0;
    status = store.OpenKeyEx(root, ansiPath, options, kKeyWrite, key);
    if (status == 0) {
      return UniqueKey(key, {&store});
    }
  }
  RaiseError(status, kOpenFailure);
}

void CreateKey(KeyStore& store, KeyHandle root, const std::wstring& path) {
  UniqueKey key;
  WithSavedErr(key, [&] {
    KeyHandle created = 0;
    std::uint32_t disposition = 0;
    const Status status =
        store.CreateKeyEx(root, AnsiName(path, kCreateFailure), "0", 0, 0, created, disposition);
    key = UniqueKey(created, {&store});
    Check(status, kCreateFailure);
  });
}

void CloseKey(UniqueKey& key) noexcept { key.reset(); }

void DeleteKey(KeyStore& store, KeyHandle root, const std::wstring& parentPath,
               const std::wstring& keyName) {
  UniqueKey parent;
  WithSavedErr(parent, [&] {
    const std::string ansiName = AnsiName(keyName, kDeleteFailure);
    parent = OpenForDeletion(store, root, parentPath, 0, kParentRights);
    Check(store.DeleteKey(parent.get(), ansiName), kDeleteFailure);
  });
}

void DeleteKeyTree(KeyStore& store, KeyHandle root, const std::wstring& parentPath,
                   const std::wstring& keyName) {
  DeleteTree(store, root, parentPath, keyName, true);
}

// Every failure, its own raises included, gives the caller's default.
std::wstring GetStringValue(KeyStore& store, KeyHandle root, const std::wstring& path,
                            const std::wstring& valueName, const std::wstring& defaultValue) {
  UniqueKey key;
  std::wstring result;
  try {
    const std::string ansiName = AnsiName(valueName, kQueryLengthFailure);
    key = OpenKey(store, root, path, kKeyRead);
    std::uint32_t type = kRegSz;
    std::uint32_t size = 0;
    Check(store.QueryValueEx(key.get(), ansiName, type, nullptr, size), kQueryLengthFailure);
    if (size != 0) {
      std::vector<unsigned char> data(size);
      std::uint32_t written = size;
      Check(store.QueryValueEx(key.get(), ansiName, type, data.data(), written), kQueryFailure);
      if (written == 0 || written > size) {
        RaiseError(kErrorMoreData, kQueryFailure);
      }
      // The stored terminator is dropped. Data that ends in another byte has none (another
      // tool wrote it without, or it is not a string): that byte is text too.
      const std::size_t length = data[written - 1] == 0 ? written - 1 : written;
      std::optional<std::wstring> text =
          FromAnsiExact(std::string_view(reinterpret_cast<const char*>(data.data()), length));
      if (!text) {
        RaiseError(kErrorNoUnicodeTranslation, kQueryFailure);
      }
      result = std::move(*text);
    }
  } catch (const RaisedError&) {
    result = defaultValue;
  }
  CloseKey(key);
  return result;
}

void SetStringValue(KeyStore& store, KeyHandle root, const std::wstring& path,
                    const std::wstring& valueName, const std::wstring& value) {
  UniqueKey key;
  WithSavedErr(key, [&] {
    // Converted before the key is opened or created, so that a text the code page cannot carry
    // leaves nothing behind. A NUL in the value is stored as part of it.
    const std::string ansiName = AnsiName(valueName, kSetFailure);
    std::string data = AnsiText(value, kSetFailure);
    data.push_back('\0');
    if (data.size() > std::numeric_limits<std::uint32_t>::max()) {
      RaiseError(kErrorInvalidParameter, kSetFailure);
    }
    key = OpenKey(store, root, path, kKeyWrite);
    Check(store.SetValueEx(key.get(), ansiName, kRegSz,
                           reinterpret_cast<const unsigned char*>(data.data()),
                           static_cast<std::uint32_t>(data.size())),
          kSetFailure);
  });
}

}  // namespace tdx::reg
