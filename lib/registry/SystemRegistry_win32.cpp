/*
 * One instance for the whole process, built on the first call.
 */
#include "key_store/WindowsKeyStore.h"
#include "registry/SystemRegistry.h"

namespace tdx::reg {

KeyStore& SystemRegistry() {
  static WindowsKeyStore registry;
  return registry;
}

}  // namespace tdx::reg
