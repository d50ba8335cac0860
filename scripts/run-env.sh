# Sourced by scripts/run.sh, scripts/wine-prefix.sh, scripts/wine-run.sh,
# bench/pinned-wine-env.sh and fuzz/run.sh: exports the environment of scripts/run.env, each
# variable that the caller has left empty or unset keeping the value the file gives.

while IFS= read -r _tdx_line || [ -n "$_tdx_line" ]; do
  case "$_tdx_line" in
    '' | '#'*) continue ;;
  esac
  _tdx_name=${_tdx_line%%=*}
  export "$_tdx_name=${!_tdx_name:-${_tdx_line#*=}}"
done <"$(dirname "${BASH_SOURCE[0]}")/run.env"
unset _tdx_line _tdx_name
