# cmake -DFILE=path -DOUTPUT=path -P WriteSha256.cmake
# Writes the file's SHA-256 sum as sha256sum writes it: "<hex>  <name>", so that
# "sha256sum -c" checks it beside the file.
file(SHA256 "${FILE}" hash)
get_filename_component(name "${FILE}" NAME)
file(WRITE "${OUTPUT}" "${hash}  ${name}\n")
