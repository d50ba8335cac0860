// Off Windows there is no registry: the process's store is an in-memory one of its own.

#include "memory_store/MemoryKeyStore.h"
#include "registry/SystemRegistry.h"

namespace tdx::reg {

KeyStore& SystemRegistry() {
  static MemoryKeyStore store;
  return store;
}

}  // namespace tdx::reg
