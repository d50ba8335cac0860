#pragma once
// Runs one registry test against each key store of the build: the in-memory store everywhere,
// and on Windows (under Wine) the real registry too. Each test works below a scratch key of its
// own, removed before and after it runs.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "key_store/KeyStore.h"
#include "memory_store/MemoryKeyStore.h"
#include "support/Raised.h"
#include "support/TestRegistry.h"

namespace tdx::test {

void PrintTo(StoreKind kind, std::ostream* os);
std::vector<StoreKind> AllStores();
std::string StoreName(const ::testing::TestParamInfo<StoreKind>& info);

// Fault plans of the in-memory store: every call op (given that name, if one is named) fails
// with status; or the call of that ordinal, counted from the last ClearCalls.
reg::MemoryKeyStore::FaultPlan FailCalls(const std::string& op, reg::Status status,
                                         const std::optional<std::string>& name = std::nullopt);
reg::MemoryKeyStore::FaultPlan FailCallNumber(std::size_t ordinal, reg::Status status);

class RegistryTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Set-up and checks, independent of the routines under test.
  TestRegistry& registry() { return *registry_; }
  // The store that the routines under test are given.
  reg::KeyStore& store() { return registry_->Store(); }
  // The in-memory store, or null when the test runs against the real registry.
  reg::MemoryKeyStore* memory() { return registry_->Memory(); }
  bool real() const { return GetParam() == StoreKind::Windows; }
  // Starts the in-memory store's record of calls afresh; the real registry keeps none.
  void ForgetCalls() {
    if (memory() != nullptr) {
      memory()->ClearCalls();
    }
  }

  // "Software\TDXTests\<suite>.<test>": this test's own parent key, in ANSI and wide form.
  std::string scratch_;
  std::wstring wscratch_;

 private:
  std::unique_ptr<TestRegistry> registry_;
};

}  // namespace tdx::test
