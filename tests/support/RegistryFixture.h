#pragma once
// Runs one registry test against each key store of the build: the in-memory store everywhere,
// and on Windows (under Wine) the real registry too. Each test works below a scratch key of its
// own, removed before and after it runs.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "error/RaisedError.h"
#include "memory_store/MemoryKeyStore.h"
#include "registry/KeyStore.h"

namespace tdx {
// Shows a RaisedError's fields in test failures.
void PrintTo(const RaisedError& error, std::ostream* os);
}  // namespace tdx

namespace tdx::test {

enum class StoreKind { Memory, Windows };

void PrintTo(StoreKind kind, std::ostream* os);
std::vector<StoreKind> AllStores();
std::string StoreName(const ::testing::TestParamInfo<StoreKind>& info);

// Raw access to a store for set-up and checks, independent of the routines under test.
void AddKey(reg::KeyStore& store, const std::string& path);
void AddString(reg::KeyStore& store, const std::string& path, const std::string& name,
               const std::string& data);
void AddRawValue(reg::KeyStore& store, const std::string& path, const std::string& name,
                 std::uint32_t type, const std::string& data);
bool KeyExists(reg::KeyStore& store, const std::string& path);
// Every key and value at or below path (see MemoryKeyStore::Snapshot for the form).
std::map<std::string, std::string> Snapshot(reg::KeyStore& store, const std::string& path);
// Removes path and everything beneath it without the routines under test; links as links.
void RemoveTree(reg::KeyStore& store, const std::string& path);
// A symbolic link at path to target (both under HKEY_CURRENT_USER).
void AddLink(reg::KeyStore& store, const std::string& path, const std::string& target);
// A link that points nowhere: its value SymbolicLinkValue was never written (linkValue empty),
// or holds these bytes as they stand (REG_LINK), such as none at all or garbage.
void AddBrokenLink(reg::KeyStore& store, const std::string& path,
                   const std::optional<std::string>& linkValue);
// Refuses every open of the key that asks for any of these rights: on the real registry a DACL
// that denies them to everyone and allows the rest, as the user's own ACL might. None: all again.
void DenyRights(reg::KeyStore& store, const std::string& path, reg::AccessMask rights);
// A key below parentPath named wideName, which the code page cannot hold as it stands: the real
// registry gets the wide name, and the in-memory store the name that the ANSI listing gives.
void AddKeyNamedOutsideTheCodePage(reg::KeyStore& store, const std::string& parentPath,
                                   const std::wstring& wideName, const std::string& listedName);

std::unique_ptr<reg::KeyStore> MakeStore(StoreKind kind);

// The error that f raised, or a test failure when it returned normally.
template <typename F>
RaisedError Raised(F&& f) {
  try {
    f();
  } catch (const RaisedError& e) {
    return e;
  }
  ADD_FAILURE() << "nothing was raised";
  return {};
}

// What a fresh raise of the library looks like.
inline RaisedError Fresh(std::int32_t number, const std::wstring& description) {
  return RaisedError{number, kAppTitle, description, L"", 0};
}

class RegistryTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override;
  void TearDown() override;

  reg::KeyStore& store() { return *store_; }
  // The in-memory store, or null when the test runs against the real registry.
  reg::MemoryKeyStore* memory() { return dynamic_cast<reg::MemoryKeyStore*>(store_.get()); }
  bool real() const { return GetParam() == StoreKind::Windows; }

  // "Software\TDXTests\<suite>.<test>": this test's own parent key, in ANSI and wide form.
  std::string scratch_;
  std::wstring wscratch_;

 private:
  std::unique_ptr<reg::KeyStore> store_;
};

}  // namespace tdx::test
