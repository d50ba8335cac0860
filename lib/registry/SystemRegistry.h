#pragma once
// The store the process uses.

#include "key_store/KeyStore.h"

namespace tdx::reg {

// The Windows registry on Windows. Off Windows it is no system's registry but the process's own
// in-memory store (MemoryKeyStore), which lives and dies with the process.
KeyStore& SystemRegistry();

}  // namespace tdx::reg
