#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Quiet and idempotent:
# it does nothing when everything is already there.
set -euo pipefail

native_pkgs=(cmake ninja-build g++ clang clang-format clang-tidy libclang-rt-dev googletest libgtest-dev libbenchmark-dev python3)
win_pkgs=(g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 mingw-w64-i686-dev wine wine32:i386 wine64 fonts-wine fonts-liberation2 xvfb xauth x11-utils imagemagick osslsigncode openssl)

want=("${native_pkgs[@]}")
if [ "${1:-}" != "--native-only" ]; then
  want+=("${win_pkgs[@]}")
fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
if printf '%s\n' "${missing[@]}" | grep -q ':i386$'; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
fi
echo "Installing: ${missing[*]}" >&2
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
