#include "support/RegistryFixture.h"

#include <stdexcept>

#include "text/AnsiText.h"

#ifdef _WIN32
#include <windows.h>

#include <sddl.h>

#include <cstdio>
#include <string_view>

#include "registry/WindowsKeyStore.h"
#endif

namespace tdx {

void PrintTo(const RaisedError& error, std::ostream* os) {
  *os << "{" << error.Number << ", \"" << ToAnsi(error.Source) << "\", \""
      << ToAnsi(error.Description) << "\", \"" << ToAnsi(error.HelpFile) << "\", "
      << error.HelpContext << "}";
}

}  // namespace tdx

namespace tdx::test {

using reg::KeyHandle;
using reg::kHkeyCurrentUser;
using reg::Status;

std::vector<StoreKind> AllStores() {
#ifdef _WIN32
  return {StoreKind::Memory, StoreKind::Windows};
#else
  return {StoreKind::Memory};
#endif
}

void PrintTo(StoreKind kind, std::ostream* os) {
  *os << (kind == StoreKind::Memory ? "in-memory store" : "Windows registry");
}

std::string StoreName(const ::testing::TestParamInfo<StoreKind>& info) {
  return info.param == StoreKind::Memory ? "MemoryStore" : "WindowsRegistry";
}

std::unique_ptr<reg::KeyStore> MakeStore(StoreKind kind) {
#ifdef _WIN32
  if (kind == StoreKind::Windows) {
    return std::make_unique<reg::WindowsKeyStore>();
  }
#endif
  if (kind == StoreKind::Memory) {
    return std::make_unique<reg::MemoryKeyStore>();
  }
  throw std::logic_error("no such store in this build");
}

namespace {

// Creates the key one component at a time, relative to its parent, so that names of any length
// can be made even where the ANSI calls limit the length of a whole path.
KeyHandle Create(reg::KeyStore& store, const std::string& path) {
  KeyHandle key = kHkeyCurrentUser;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) {
      end = path.size();
    }
    KeyHandle child = 0;
    std::uint32_t disposition = 0;
    const reg::Status status = store.CreateKeyEx(key, path.substr(start, end - start), "", 0,
                                                 reg::kKeyAllAccess, child, disposition);
    if (key != kHkeyCurrentUser) {
      store.CloseKey(key);
    }
    if (status != 0) {
      throw std::runtime_error("cannot create " + path + ": " + std::to_string(status));
    }
    key = child;
    start = end + 1;
  }
  return key;
}

}  // namespace

void AddKey(reg::KeyStore& store, const std::string& path) {
  if (auto* memory = dynamic_cast<reg::MemoryKeyStore*>(&store)) {
    memory->AddKey(path);
    return;
  }
  store.CloseKey(Create(store, path));
}

void AddRawValue(reg::KeyStore& store, const std::string& path, const std::string& name,
                 std::uint32_t type, const std::string& data) {
  if (auto* memory = dynamic_cast<reg::MemoryKeyStore*>(&store)) {
    memory->AddValue(path, name, type, data);
    return;
  }
  const KeyHandle key = Create(store, path);
  const reg::Status status =
      store.SetValueEx(key, name, type, reinterpret_cast<const unsigned char*>(data.data()),
                       static_cast<std::uint32_t>(data.size()));
  store.CloseKey(key);
  if (status != 0) {
    throw std::runtime_error("cannot set " + path + "|" + name);
  }
}

void AddString(reg::KeyStore& store, const std::string& path, const std::string& name,
               const std::string& data) {
  AddRawValue(store, path, name, reg::kRegSz, data + std::string(1, '\0'));
}

bool KeyExists(reg::KeyStore& store, const std::string& path) {
  if (auto* memory = dynamic_cast<reg::MemoryKeyStore*>(&store)) {
    return memory->Exists(path);
  }
  KeyHandle key = 0;
  if (store.OpenKeyEx(kHkeyCurrentUser, path, reg::kOptionOpenLink, reg::kKeyRead, key) != 0) {
    return false;
  }
  store.CloseKey(key);
  return true;
}

#ifdef _WIN32
namespace {

void WalkWindows(HKEY key, const std::string& path, std::map<std::string, std::string>& out) {
  DWORD type = 0;
  DWORD size = 0;
  const bool isLink =
      RegQueryValueExA(key, "SymbolicLinkValue", nullptr, &type, nullptr, &size) == 0 &&
      type == REG_LINK;
  out[path] = isLink ? "link" : "key";
  for (DWORD i = 0;; ++i) {
    char name[16384];
    DWORD nameLength = sizeof(name);
    std::string data(1 << 16, '\0');
    DWORD dataLength = static_cast<DWORD>(data.size());
    if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type,
                      reinterpret_cast<BYTE*>(data.data()), &dataLength) != 0) {
      break;
    }
    if (type == REG_LINK) {
      // The link's target is stored in UTF-16 and is not comparable as ANSI text.
      data.clear();
      dataLength = 0;
    }
    out[path + "|" + std::string(name, nameLength)] =
        std::to_string(type) + ":" + data.substr(0, dataLength);
  }
  if (isLink) {
    return;
  }
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD nameLength = sizeof(name);
    if (RegEnumKeyExA(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != 0) {
      break;
    }
    const std::string child = path + "\\" + std::string(name, nameLength);
    HKEY sub = nullptr;
    if (RegOpenKeyExA(key, std::string(name, nameLength).c_str(), REG_OPTION_OPEN_LINK, KEY_READ,
                      &sub) == 0) {
      WalkWindows(sub, child, out);
      RegCloseKey(sub);
    } else {
      out[child] = "unreadable";
    }
  }
}

// The user's key as the kernel names it, for link targets.
std::wstring UserRootPath() {
  // Wine gives every prefix's user the same SID.
  return L"\\Registry\\User\\S-1-5-21-0-0-0-1000\\";
}

}  // namespace
#endif

std::map<std::string, std::string> Snapshot(reg::KeyStore& store, const std::string& path) {
  if (auto* memory = dynamic_cast<reg::MemoryKeyStore*>(&store)) {
    return memory->Snapshot(path);
  }
  std::map<std::string, std::string> out;
#ifdef _WIN32
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), REG_OPTION_OPEN_LINK, KEY_READ, &key) == 0) {
    WalkWindows(key, path, out);
    RegCloseKey(key);
  }
#endif
  return out;
}

namespace {

#ifdef _WIN32
// Gives everyone every right on the key; false when even that is refused.
bool AllowAll(HKEY key) {
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(A;;KA;;;WD)", SDDL_REVISION_1, &sd,
                                                           nullptr) == FALSE) {
    return false;
  }
  const LONG status = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd);
  LocalFree(sd);
  return status == 0;
}

void SetDacl(KeyHandle parent, const std::string& name, const char* sddl) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(reinterpret_cast<HKEY>(parent), name.c_str(), REG_OPTION_OPEN_LINK, WRITE_DAC,
                    &key) != 0) {
    throw std::runtime_error("cannot open " + name + " to set its DACL");
  }
  PSECURITY_DESCRIPTOR sd = nullptr;
  LONG status = ERROR_INVALID_PARAMETER;
  if (ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sd, nullptr) !=
      FALSE) {
    status = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd);
    LocalFree(sd);
  }
  RegCloseKey(key);
  if (status != 0) {
    throw std::runtime_error("cannot set the DACL of " + name);
  }
}
#endif

void RemoveTreeAt(reg::KeyStore& store, KeyHandle parent, const std::string& name) {
  KeyHandle key = 0;
  Status status = store.OpenKeyEx(parent, name, reg::kOptionOpenLink, reg::kKeyAllAccess, key);
#ifdef _WIN32
  // A key that a test made refuse some rights is given them back first.
  HKEY dacl = nullptr;
  if (status == reg::kErrorAccessDenied &&
      RegOpenKeyExA(reinterpret_cast<HKEY>(parent), name.c_str(), REG_OPTION_OPEN_LINK, WRITE_DAC,
                    &dacl) == 0) {
    AllowAll(dacl);
    RegCloseKey(dacl);
    status = store.OpenKeyEx(parent, name, reg::kOptionOpenLink, reg::kKeyAllAccess, key);
  }
#endif
  if (status != 0) {
    return;
  }
  reg::KeyInfo info;
  store.QueryInfoKey(key, info);
  for (std::uint32_t i = 0; i < info.subKeys; ++i) {
    char child[512];
    std::uint32_t length = sizeof(child);
    if (store.EnumKeyEx(key, 0, child, length) != 0) {
      break;
    }
    RemoveTreeAt(store, key, std::string(child, length));
  }
  store.DeleteOpenKey(key);
  store.CloseKey(key);
}

}  // namespace

void RemoveTree(reg::KeyStore& store, const std::string& path) {
  RemoveTreeAt(store, kHkeyCurrentUser, path);
}

#ifdef _WIN32
namespace {

// A key made as a link, with these bytes as its REG_LINK value SymbolicLinkValue, if any.
void MakeLink(const std::string& path, const std::optional<std::string>& linkValue) {
  HKEY link = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK,
                      KEY_ALL_ACCESS, nullptr, &link, &disposition) != 0) {
    throw std::runtime_error("cannot create link " + path);
  }
  LONG status = 0;
  if (linkValue) {
    status = RegSetValueExW(link, L"SymbolicLinkValue", 0, REG_LINK,
                            reinterpret_cast<const BYTE*>(linkValue->data()),
                            static_cast<DWORD>(linkValue->size()));
  }
  RegCloseKey(link);
  if (status != 0) {
    throw std::runtime_error("cannot set link value of " + path);
  }
}

}  // namespace
#endif

void AddLink(reg::KeyStore& store, const std::string& path, const std::string& target) {
  if (auto* memory = dynamic_cast<reg::MemoryKeyStore*>(&store)) {
    memory->AddLink(path, target);
    return;
  }
#ifdef _WIN32
  // The target as the kernel names it, in UTF-16.
  const std::wstring full = UserRootPath() + FromAnsi(target);
  MakeLink(path,
           std::string(reinterpret_cast<const char*>(full.data()), full.size() * sizeof(wchar_t)));
#endif
}

void AddBrokenLink(reg::KeyStore& store, const std::string& path,
                   const std::optional<std::string>& linkValue) {
  if (auto* memory = dynamic_cast<reg::MemoryKeyStore*>(&store)) {
    memory->AddLink(path, std::nullopt);
    if (linkValue) {
      memory->AddValue(path, "SymbolicLinkValue", reg::kRegLink, *linkValue);
    }
    return;
  }
#ifdef _WIN32
  MakeLink(path, linkValue);
#endif
}

void DenyRights(reg::KeyStore& store, const std::string& path, reg::AccessMask rights) {
  if (auto* memory = dynamic_cast<reg::MemoryKeyStore*>(&store)) {
    memory->DenyAccess(path, rights);
    return;
  }
#ifdef _WIN32
  char sddl[64] = "D:(A;;KA;;;WD)";
  if (rights != 0) {
    std::snprintf(sddl, sizeof sddl, "D:(D;;0x%lx;;;WD)(A;;KA;;;WD)",
                  static_cast<unsigned long>(rights));
  }
  SetDacl(reinterpret_cast<KeyHandle>(HKEY_CURRENT_USER), path, sddl);
#endif
}

void AddKeyNamedOutsideTheCodePage(reg::KeyStore& store, const std::string& parentPath,
                                   const std::wstring& wideName, const std::string& listedName) {
  if (auto* memory = dynamic_cast<reg::MemoryKeyStore*>(&store)) {
    memory->AddKeyWithName(parentPath, listedName);
    return;
  }
#ifdef _WIN32
  const std::wstring path = FromAnsi(parentPath) + L"\\" + wideName;
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      &disposition) != 0) {
    throw std::runtime_error("cannot create a key named outside the code page");
  }
  RegCloseKey(key);
#else
  (void)wideName;
#endif
}

void RegistryTest::SetUp() {
  store_ = MakeStore(GetParam());
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name) {
    if (c == '/') {
      c = '.';
    }
  }
  scratch_ = "Software\\TDXTests\\" + name;
  wscratch_ = FromAnsi(scratch_);
  RemoveTree(*store_, scratch_);
  AddKey(*store_, scratch_);
}

void RegistryTest::TearDown() {
  RemoveTree(*store_, scratch_);
  if (memory() != nullptr) {
    EXPECT_EQ(memory()->OpenHandles(), 0U) << "a key handle was left open";
  }
}

}  // namespace tdx::test
