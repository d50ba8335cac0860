#include "support/RealRegistry.h"

#include <windows.h>

#include <sddl.h>
#include <winternl.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "key_store/KeyStore.h"
#include "key_store/WindowsKeyStore.h"
#include "support/TestHandles.h"
#include "text/AnsiText.h"

namespace tdx::test {
namespace {

using reg::KeyHandle;
using reg::UniqueKey;

HKEY Hkey(KeyHandle key) { return reinterpret_cast<HKEY>(key); }

// One entry of the system's handle table (SystemHandleInformation).
struct HandleEntry {
  ULONG ownerPid;
  BYTE objectType;
  BYTE flags;
  USHORT value;
  PVOID object;
  ULONG access;
};

constexpr ULONG kSystemHandleInformation = 16;

// Asks for the whole system's table and counts the rows of this process. The needed size is not
// known beforehand, so the buffer starts at 1 MiB and doubles until the call accepts it.
long CountFromHandleTable() {
  std::vector<unsigned char> buffer(1 << 20);
  for (;;) {
    ULONG needed = 0;
    const NTSTATUS status =
        NtQuerySystemInformation(static_cast<SYSTEM_INFORMATION_CLASS>(kSystemHandleInformation),
                                 buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
    if (status == static_cast<NTSTATUS>(0xC0000004L)) {  // STATUS_INFO_LENGTH_MISMATCH
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (status != 0) {
      throw std::runtime_error("cannot list the system's handles");
    }
    break;
  }
  ULONG count = 0;
  std::memcpy(&count, buffer.data(), sizeof(count));
  // The count is a ULONG, but the entries hold a pointer and so start at the next pointer
  // boundary: offset 8 in a 64-bit build, 4 in a 32-bit one.
  const auto* entries = reinterpret_cast<const HandleEntry*>(buffer.data() + sizeof(void*));
  long mine = 0;
  for (ULONG i = 0; i < count; ++i) {
    if (entries[i].ownerPid == GetCurrentProcessId()) {
      ++mine;
    }
  }
  return mine;
}

// Sets the key's DACL from its SDDL form, through a handle opened for that alone.
LONG SetDacl(HKEY parent, const std::string& name, const char* sddl) {
  HKEY opened = nullptr;
  // REG_OPTION_OPEN_LINK opens a link key itself; without it the DACL of the link's target would
  // be changed. WRITE_DAC alone is asked for, so a key whose other rights are denied can still be
  // opened here.
  LONG status = RegOpenKeyExA(parent, name.c_str(), REG_OPTION_OPEN_LINK, WRITE_DAC, &opened);
  if (status != ERROR_SUCCESS) {
    return status;
  }
  const UniqueHkey key(opened);
  PSECURITY_DESCRIPTOR sd = nullptr;
  // Stands as the result when the SDDL text cannot be converted, since the open before it
  // succeeded.
  status = ERROR_INVALID_PARAMETER;
  if (ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sd, nullptr) !=
      FALSE) {
    status = RegSetKeySecurity(key.get(), DACL_SECURITY_INFORMATION, sd);
    LocalFree(sd);
  }
  return status;
}

constexpr const char* kAllowAll = "D:(A;;KA;;;WD)";

// The user's key as the kernel names it, for link targets. Wine gives every prefix's user the
// same SID.
constexpr const wchar_t* kUserRoot = L"\\Registry\\User\\S-1-5-21-0-0-0-1000\\";

class RealRegistry final : public TestRegistry {
 public:
  reg::KeyStore& Store() override { return store_; }
  reg::MemoryKeyStore* Memory() override { return nullptr; }

  // GetProcessHandleCount answers 0 under Wine: the system's handle table is counted then.
  long OpenHandles() override {
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) != FALSE && count != 0) {
      return static_cast<long>(count);
    }
    return CountFromHandleTable();
  }

  TreeSnapshot Snapshot(const std::string& path) override {
    TreeSnapshot out;
    KeyHandle key = 0;
    // Opened as a link, so that a root that is a link is listed as one. A root that cannot be
    // opened gives an empty snapshot.
    if (store_.OpenKeyEx(reg::kHkeyCurrentUser, path, reg::kOptionOpenLink, reg::kKeyRead, key) ==
        0) {
      Walk(UniqueKey(key, {&store_}), path, out);
    }
    return out;
  }

  void AddLink(const std::string& path, const std::string& target) override {
    // The target as the kernel names it, in UTF-16.
    const std::wstring full = kUserRoot + FromAnsi(target);
    // A link target is stored without a terminating null, so only the characters are counted: 50
    // of them give 100 bytes.
    MakeLink(path, std::string(reinterpret_cast<const char*>(full.data()),
                               full.size() * sizeof(wchar_t)));
  }

  void AddBrokenLink(const std::string& path,
                     const std::optional<std::string>& linkValue) override {
    MakeLink(path, linkValue);
  }

  void DenyRights(const std::string& path, reg::AccessMask rights) override {
    char sddl[64];
    // The + 2 skips the "D:" of kAllowAll, so rights 0x8 give "D:(D;;0x8;;;WD)(A;;KA;;;WD)". The
    // deny entry must come first, because entries are checked in order and the allow entry would
    // otherwise grant everything.
    std::snprintf(sddl, sizeof sddl, "D:(D;;0x%lx;;;WD)%s", static_cast<unsigned long>(rights),
                  kAllowAll + 2);
    // Rights of 0 deny nothing and put the allow-all DACL back.
    if (SetDacl(HKEY_CURRENT_USER, path, rights != 0 ? sddl : kAllowAll) != ERROR_SUCCESS) {
      throw std::runtime_error("cannot set the DACL of " + path);
    }
  }

  void AddKeyNamedOutsideTheCodePage(const std::string& parentPath, const std::wstring& wideName,
                                     const std::string& /*listedName*/) override {
    // The path stays wide up to the call, since an ANSI call could not carry such a name.
    const std::wstring path = FromAnsi(parentPath) + L"\\" + wideName;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
      throw std::runtime_error("cannot create a key named outside the code page");
    }
    const UniqueHkey made(key);  // only made: closed at once
  }

 protected:
  bool AllowAllRights(KeyHandle parent, const std::string& name) override {
    return SetDacl(Hkey(parent), name, kAllowAll) == ERROR_SUCCESS;
  }

 private:
  void Walk(const UniqueKey& key, const std::string& path, TreeSnapshot& out) {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
    // With no data buffer the query only reports the type; a value of that name with another type
    // does not make the key a link.
    const bool isLink =
        store_.QueryValueEx(key.get(), reg::kSymbolicLinkValue, type, nullptr, size) == 0 &&
        type == reg::kRegLink;
    out[path] = isLink ? "link" : "key";
    for (DWORD i = 0;; ++i) {
      char name[16384];
      DWORD nameLength = sizeof(name);
      std::string data(1 << 16, '\0');
      DWORD dataLength = static_cast<DWORD>(data.size());
      DWORD valueType = 0;
      if (RegEnumValueA(Hkey(key.get()), i, name, &nameLength, nullptr, &valueType,
                        reinterpret_cast<BYTE*>(data.data()), &dataLength) != ERROR_SUCCESS) {
        break;
      }
      if (valueType == REG_LINK) {
        dataLength = 0;  // UTF-16, not comparable as ANSI text
      }
      // The bar keeps values apart from subkeys, which are joined by a backslash: a REG_DWORD
      // value V of key K is stored under "K|V" as "4:" and its four raw bytes.
      out[path + "|" + std::string(name, nameLength)] =
          std::to_string(valueType) + ":" + data.substr(0, dataLength);
    }
    // Subkeys of a link would be those of its target, so the walk ends here; this also keeps a
    // link to a parent from recursing without end.
    if (isLink) {
      return;
    }
    for (std::uint32_t i = 0;; ++i) {
      char name[256];
      // Holds the buffer size on entry and the name's length on return, so it is set anew for each
      // key.
      std::uint32_t nameLength = sizeof(name);
      if (store_.EnumKeyEx(key.get(), i, name, nameLength) != 0) {
        break;
      }
      const std::string childName(name, nameLength);
      std::string child = path;
      child.append("\\").append(childName);
      KeyHandle sub = 0;
      if (store_.OpenKeyEx(key.get(), childName, reg::kOptionOpenLink, reg::kKeyRead, sub) == 0) {
        Walk(UniqueKey(sub, {&store_}), child, out);
      } else {
        // Recorded rather than left out, so that a key whose rights are denied still shows in a
        // comparison.
        out[child] = "unreadable";
      }
    }
  }

  // A key made as a link, with these bytes as its REG_LINK value SymbolicLinkValue, if any.
  static void MakeLink(const std::string& path, const std::optional<std::string>& linkValue) {
    HKEY made = nullptr;
    // The link option counts only when the key is created, and the value that names the target is
    // set afterwards; without linkValue the key stays a link that points nowhere.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK,
                        KEY_ALL_ACCESS, nullptr, &made, nullptr) != ERROR_SUCCESS) {
      throw std::runtime_error("cannot create link " + path);
    }
    const UniqueHkey link(made);
    LONG status = ERROR_SUCCESS;
    if (linkValue) {
      status = RegSetValueExW(link.get(), L"SymbolicLinkValue", 0, REG_LINK,
                              reinterpret_cast<const BYTE*>(linkValue->data()),
                              static_cast<DWORD>(linkValue->size()));
    }
    if (status != ERROR_SUCCESS) {
      throw std::runtime_error("cannot set the link value of " + path);
    }
  }

  // The UniqueKey owners in Snapshot and Walk hold this member's address for closing, so they must
  // not outlive the object.
  reg::WindowsKeyStore store_;
};

}  // namespace

std::unique_ptr<TestRegistry> MakeRealRegistry() { return std::make_unique<RealRegistry>(); }

}  // namespace tdx::test
