#include "StressSupport.h"

#ifdef _WIN32
#include <memory>

#include "support/TestRegistry.h"

namespace tdx::test {

std::size_t AnsiPathLimit() {
  // Keys of ever shorter names under a short parent, each created under the parent's handle;
  // the first whose full path opens gives the limit.
  const std::string parent = "Software\\TDXPathProbe";
  const std::unique_ptr<TestRegistry> registry = MakeRegistry(StoreKind::Windows);
  reg::KeyStore& store = registry->Store();
  std::size_t limit = 0;
  for (std::size_t length = 255; length > 0 && limit == 0; --length) {
    const std::string path = parent + "\\" + std::string(length, 'p');
    registry->AddKey(path);
    reg::KeyHandle key = 0;
    if (store.OpenKeyEx(reg::kHkeyCurrentUser, path, 0, reg::kKeyRead, key) == 0) {
      reg::UniqueKey(key, {&store}).reset();
      limit = path.size();
    }
  }
  registry->RemoveTree(parent);
  return limit;
}

}  // namespace tdx::test
#endif
