#!/usr/bin/env bash
# sign.sh IN OUT: signs the program IN (Authenticode, SHA-256) into OUT with osslsigncode.
#   TDX_SIGN_PKCS12         the PKCS#12 file with the certificate and its key
#   TDX_SIGN_PASSWORD_FILE  a file that holds its password, or
#   TDX_SIGN_PASSWORD       the password itself
#   TDX_SIGN_TIMESTAMP_URL  an RFC 3161 time-stamp server (optional)
#   TDX_SIGN_TIMESTAMP_TIMEOUT  the seconds that signing with it may take, 60 unless set
# The password reaches osslsigncode through a file or its standard input, never a command line.
# A relative path is read from the folder that the script runs in: for the package target, the
# build folder, not the folder where the build command was given; the messages name the full path.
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

# where PATH VARIABLE: PATH, named by VARIABLE, as a message names it: its full path, and for a
# relative one the folder it was read from.
where() {
  case $1 in
    /*) printf "'%s' (%s)" "$1" "$2" ;;
    *) printf "'%s' (%s is '%s', relative to %s, where the signing runs)" "$PWD/$1" "$2" "$1" "$PWD" ;;
  esac
}

p12=${TDX_SIGN_PKCS12:-}
[ -n "$p12" ] || fail "TDX_SIGN_PKCS12 names no certificate"
[ -f "$p12" ] && [ -r "$p12" ] || fail "cannot read the certificate $(where "$p12" TDX_SIGN_PKCS12)"
command -v osslsigncode >/dev/null ||
  fail "osslsigncode is not installed (bash scripts/install-deps.sh installs it)"

args=(sign -pkcs12 "$p12" -h sha256 -n "Tandrel Registry Wiper")
# osslsigncode has no time-out of its own: a time-stamp server that takes the connection and never
# answers would hold the build for ever, so the whole signing is bounded.
limit=()
if [ -n "${TDX_SIGN_TIMESTAMP_URL:-}" ]; then
  args+=(-ts "$TDX_SIGN_TIMESTAMP_URL")
  seconds=${TDX_SIGN_TIMESTAMP_TIMEOUT:-60}
  [[ "$seconds" =~ ^[1-9][0-9]*$ ]] ||
    fail "TDX_SIGN_TIMESTAMP_TIMEOUT is '$seconds', not a number of seconds"
  limit=(timeout -k 5 "$seconds")
fi
args+=(-in "$in" -out "$out")

rm -f "$out"
status=0
if [ -n "${TDX_SIGN_PASSWORD_FILE:-}" ]; then
  [ -f "$TDX_SIGN_PASSWORD_FILE" ] && [ -r "$TDX_SIGN_PASSWORD_FILE" ] ||
    fail "cannot read the password file $(where "$TDX_SIGN_PASSWORD_FILE" TDX_SIGN_PASSWORD_FILE)"
  "${limit[@]}" osslsigncode "${args[@]}" -readpass "$TDX_SIGN_PASSWORD_FILE" || status=$?
elif [ -n "${TDX_SIGN_PASSWORD+set}" ]; then
  # printf is the shell's own, so the password is on no process's command line; osslsigncode
  # reads it from a pipe (older versions take no "-readpass -" for standard input).
  "${limit[@]}" osslsigncode "${args[@]}" -readpass <(printf '%s' "$TDX_SIGN_PASSWORD") || status=$?
else
  fail "no password for '$p12': set TDX_SIGN_PASSWORD_FILE or TDX_SIGN_PASSWORD"
fi
if [ "$status" -ne 0 ]; then
  rm -f "$out"
  # timeout's own status for a command that it had to end.
  if [ ${#limit[@]} -gt 0 ] && { [ "$status" = 124 ] || [ "$status" = 137 ]; }; then
    fail "the time-stamp server $TDX_SIGN_TIMESTAMP_URL did not answer within $seconds s" \
      "(TDX_SIGN_TIMESTAMP_TIMEOUT); $in was not signed"
  fi
  fail "osslsigncode could not sign $in (status $status)"
fi
