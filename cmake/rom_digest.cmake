# Expected digests of the player's cartridge image, compiled into
# ${CMAKE_BINARY_DIR}/generated/rom_digest_config.h. The cache variables are
# declared in the top-level CMakeLists.txt; an empty BWK_ROM_SHA256 leaves
# the digest checks out (size and copier-header checks still run).

function(bwk_check_hex value digits name)
  string(LENGTH "${value}" len)
  if(NOT len EQUAL ${digits} OR NOT value MATCHES "^[0-9a-fA-F]+$")
    message(FATAL_ERROR "${name} must be ${digits} hexadecimal digits (got '${value}')")
  endif()
endfunction()

string(STRIP "${BWK_ROM_SHA256}" _sha)
string(STRIP "${BWK_ROM_CRC32}" _crc)
string(STRIP "${BWK_ROM_CRC32_ALT}" _crc_alt)

if(_sha STREQUAL "" AND _crc STREQUAL "" AND _crc_alt STREQUAL "")
  set(BWK_ROM_DIGEST_CONFIGURED 0)
  set(BWK_ROM_SHA256_BYTES "")
  set(BWK_ROM_CRC32_HEX "00000000")
  set(BWK_ROM_CRC32_ALT_HEX "00000000")
  message(STATUS "ROM digests: none configured; SHA-256 and CRC-32 checks are skipped")
else()
  if(_sha STREQUAL "" OR _crc STREQUAL "")
    message(FATAL_ERROR "BWK_ROM_SHA256 and BWK_ROM_CRC32 are set together (BWK_ROM_CRC32_ALT is optional)")
  endif()
  bwk_check_hex("${_sha}" 64 BWK_ROM_SHA256)
  bwk_check_hex("${_crc}" 8 BWK_ROM_CRC32)
  if(_crc_alt STREQUAL "")
    set(_crc_alt "${_crc}")
  endif()
  bwk_check_hex("${_crc_alt}" 8 BWK_ROM_CRC32_ALT)
  string(TOLOWER "${_sha}" _sha)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," BWK_ROM_SHA256_BYTES "${_sha}")
  string(TOUPPER "${_crc}" BWK_ROM_CRC32_HEX)
  string(TOUPPER "${_crc_alt}" BWK_ROM_CRC32_ALT_HEX)
  set(BWK_ROM_DIGEST_CONFIGURED 1)
  message(STATUS "ROM digests: SHA-256 ${_sha}, CRC-32 ${BWK_ROM_CRC32_HEX}/${BWK_ROM_CRC32_ALT_HEX}")
endif()

configure_file(${CMAKE_SOURCE_DIR}/host/rom_digest_config.h.in
               ${CMAKE_BINARY_DIR}/generated/rom_digest_config.h @ONLY)
