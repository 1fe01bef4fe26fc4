# The committed index file must be the one the table was made from: its SHA-256
# equals the digest recorded in the table's header (and in the generator).
file(SHA256 "${INDEX}" actual)
file(STRINGS "${COMMITTED}" recorded REGEX "^// index sha256 [0-9a-f]+$" LIMIT_COUNT 1)
string(REGEX REPLACE "^// index sha256 " "" recorded "${recorded}")
if(NOT recorded)
  message(FATAL_ERROR "${COMMITTED} records no index digest")
endif()
if(NOT actual STREQUAL recorded)
  message(FATAL_ERROR "${INDEX} has SHA-256 ${actual}, the table was made from ${recorded}")
endif()
