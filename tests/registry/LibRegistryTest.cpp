#include <gtest/gtest.h>

#include "error/RaisedError.h"
#include "registry/LibRegistry.h"
#include "support/RegistryFixture.h"

namespace tdx::test {
namespace {

using namespace tdx::reg;

class LibRegistry : public RegistryTest {};

TEST_P(LibRegistry, SetThenGetReturnsTheTextWritten) {
  SetStringValue(store(), kHkeyCurrentUser, wscratch_ + L"\\A\\B", L"Name", L"Caf\u00e9 value");
  EXPECT_EQ(GetStringValue(store(), kHkeyCurrentUser, wscratch_ + L"\\A\\B", L"Name", L"dflt"),
            L"Caf\u00e9 value");
}

INSTANTIATE_TEST_SUITE_P(Stores, LibRegistry, ::testing::ValuesIn(AllStores()), StoreName);

}  // namespace
}  // namespace tdx::test
