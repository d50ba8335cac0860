#pragma once
// The store the process uses: the Windows registry on Windows. Off Windows there is no registry,
// and the process keeps one in memory.

#include "key_store/KeyStore.h"

namespace tdx::reg {

KeyStore& SystemRegistry();

}  // namespace tdx::reg
