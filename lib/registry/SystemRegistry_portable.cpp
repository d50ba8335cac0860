// Off Windows there is no registry: the process keeps one in memory.

#include "memory_store/MemoryKeyStore.h"
#include "registry/SystemRegistry.h"

namespace tdx::reg {

KeyStore& SystemRegistry() {
  static MemoryKeyStore registry;
  return registry;
}

}  // namespace tdx::reg
