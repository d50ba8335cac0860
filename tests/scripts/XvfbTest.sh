#!/usr/bin/env bash
# scripts/xvfb.sh's server does not reset when its last client leaves: a reset drops what the
# clients left on the server and refuses a client that connects while it runs (a test's program
# starting as a helper closes). A root window property set by one client is read by the next.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
work=$(mktemp -d "${TMPDIR:-/tmp}/tdx-xvfb-test.XXXXXX")
# shellcheck source=scripts/xvfb.sh
. "$root/scripts/xvfb.sh"
trap 'tdx_stop_xvfb; rm -rf "$work"' EXIT
tdx_start_xvfb "$work" -screen 0 640x480x24
xprop -root -f TDX_XVFB_TEST 8s -set TDX_XVFB_TEST kept
if ! got=$(xprop -root TDX_XVFB_TEST 2>&1) || [[ "$got" != *'"kept"'* ]]; then
  echo "FAILED: the server reset when its only client left: $got"
  exit 1
fi
echo "xvfb: the server kept its state after its only client left"
