// Who this tool of the family is: its own title and icon group, which the library reads for the
// Source of every error that it raises and the title of every box that it shows. Both of the
// tool's programs link it.

#include "identity/AppIdentity.h"

namespace {

constexpr tdx::AsciiText kTitle("TDXViewer");
constexpr tdx::AsciiText kIconGroup("VIEWER");  // in the resources of consumer.rc

}  // namespace

const tdx::AppIdentity& tdx::App() noexcept {
  static constexpr AppIdentity kIdentity(kTitle, kIconGroup);
  return kIdentity;
}
