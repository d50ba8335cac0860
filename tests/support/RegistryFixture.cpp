/*
 * Gives each test a fresh registry and an empty scratch key, and supplies fault plans that make
 * chosen store calls fail. SetUp removes leftovers of an earlier run before it adds the key;
 * TearDown removes the tree and then looks for open handles.
 */
#include "support/RegistryFixture.h"

#include "text/AnsiText.h"

namespace tdx::test {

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

reg::MemoryKeyStore::FaultPlan FailCalls(const std::string& op, reg::Status status,
                                         const std::optional<std::string>& name) {
  // Captures by copy, because the plan runs long after the arguments are gone.
  return [op, status, name](std::size_t, const reg::MemoryKeyStore::Call& call) {
    const bool hit = call.op == op && (!name || call.name == *name);
    return hit ? std::optional<reg::Status>(status) : std::nullopt;
  };
}

reg::MemoryKeyStore::FaultPlan FailCallNumber(std::size_t ordinal, reg::Status status) {
  return [ordinal, status](std::size_t n, const reg::MemoryKeyStore::Call&) {
    return n == ordinal ? std::optional<reg::Status>(status) : std::nullopt;
  };
}

void RegistryTest::SetUp() {
  registry_ = MakeRegistry(GetParam());
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterized tests have slashes in their names: Stores/Wipe.Works/0 becomes
  // Stores.Wipe.Works.0.
  for (char& c : name) {
    if (c == '/') {
      c = '.';
    }
  }
  scratch_ = "Software\\TDXTests\\" + name;
  wscratch_ = FromAnsi(scratch_);
  registry_->RemoveTree(scratch_);
  registry_->AddKey(scratch_);
}

void RegistryTest::TearDown() {
  // The fault plan goes first, or it could make the clean-up below fail too.
  if (memory() != nullptr) {
    memory()->SetFaultPlan(nullptr);
  }
  registry_->RemoveTree(scratch_);
  if (memory() != nullptr) {
    EXPECT_EQ(memory()->OpenHandles(), 0U) << "a key handle was left open";
  }
}

}  // namespace tdx::test
