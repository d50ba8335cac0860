#include "WiperIdentity.h"

namespace tdx {

const AppIdentity& App() noexcept {
  static constexpr AppIdentity kIdentity(kAppTitleText, kAppIconGroup);
  return kIdentity;
}

}  // namespace tdx
