# Sourced by scripts/run.sh, scripts/wine-prefix.sh, scripts/wine-run.sh,
# bench/pinned-wine-env.sh and fuzz/run.sh: exports the environment of scripts/run.env. A variable
# that the caller has set to something not empty keeps the caller's value.

while IFS= read -r _tdx_line || [ -n "$_tdx_line" ]; do
  case "$_tdx_line" in
    '' | '#'*) continue ;;
  esac
  _tdx_name=${_tdx_line%%=*}
  export "$_tdx_name=${!_tdx_name:-${_tdx_line#*=}}"
done <"$(dirname "${BASH_SOURCE[0]}")/run.env"
unset _tdx_line _tdx_name
