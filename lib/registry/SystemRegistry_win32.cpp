#include "registry/SystemRegistry.h"
#include "registry/WindowsKeyStore.h"

namespace tdx::reg {

KeyStore& SystemRegistry() {
  static WindowsKeyStore registry;
  return registry;
}

}  // namespace tdx::reg
