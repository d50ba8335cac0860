#!/usr/bin/env bash
# sign.sh IN OUT: signs the program IN (Authenticode, SHA-256) into OUT with osslsigncode.
#   TDX_SIGN_PKCS12         the PKCS#12 file with the certificate and its key
#   TDX_SIGN_PASSWORD_FILE  a file that holds its password, or
#   TDX_SIGN_PASSWORD       the password itself
#   TDX_SIGN_TIMESTAMP_URL  an RFC 3161 time-stamp server (optional)
# The password reaches osslsigncode through a file or its standard input, never a command line.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: sign.sh IN OUT" >&2
  exit 2
fi
in=$1
out=$2
fail() {
  echo "sign.sh: $*" >&2
  exit 1
}

p12=${TDX_SIGN_PKCS12:-}
[ -n "$p12" ] || fail "TDX_SIGN_PKCS12 names no certificate"
[ -f "$p12" ] && [ -r "$p12" ] || fail "cannot read the certificate '$p12' (TDX_SIGN_PKCS12)"
command -v osslsigncode >/dev/null ||
  fail "osslsigncode is not installed (bash scripts/install-deps.sh installs it)"

args=(sign -pkcs12 "$p12" -h sha256 -n "Tandrel Registry Wiper")
if [ -n "${TDX_SIGN_TIMESTAMP_URL:-}" ]; then
  args+=(-ts "$TDX_SIGN_TIMESTAMP_URL")
fi
args+=(-in "$in" -out "$out")

rm -f "$out"
status=0
if [ -n "${TDX_SIGN_PASSWORD_FILE:-}" ]; then
  [ -f "$TDX_SIGN_PASSWORD_FILE" ] && [ -r "$TDX_SIGN_PASSWORD_FILE" ] ||
    fail "cannot read the password file '$TDX_SIGN_PASSWORD_FILE' (TDX_SIGN_PASSWORD_FILE)"
  osslsigncode "${args[@]}" -readpass "$TDX_SIGN_PASSWORD_FILE" || status=$?
elif [ -n "${TDX_SIGN_PASSWORD+set}" ]; then
  # printf is the shell's own, so the password is on no process's command line; osslsigncode
  # reads it from a pipe (older versions take no "-readpass -" for standard input).
  osslsigncode "${args[@]}" -readpass <(printf '%s' "$TDX_SIGN_PASSWORD") || status=$?
else
  fail "no password for '$p12': set TDX_SIGN_PASSWORD_FILE or TDX_SIGN_PASSWORD"
fi
if [ "$status" -ne 0 ]; then
  rm -f "$out"
  fail "osslsigncode could not sign $in (status $status)"
fi
