#pragma once
// The toolkit on the real registry, which MakeRegistry gives for StoreKind::Windows.

#include <memory>

#include "support/TestRegistry.h"

namespace tdx::test {

std::unique_ptr<TestRegistry> MakeRealRegistry();

}  // namespace tdx::test
