// Off Windows there is no registry: the process keeps one in memory.

#include "registry/LibRegistry.h"
#include "registry/MemoryKeyStore.h"

namespace tdx::reg {

KeyStore& SystemRegistry() {
  static MemoryKeyStore registry;
  return registry;
}

}  // namespace tdx::reg
