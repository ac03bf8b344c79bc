# The setup wizard's host values (see docs/BUILDING.md, "Setup wizard"), compiled into
# ${CMAKE_BINARY_DIR}/generated/launcher_setup_config.h. The cache variables
# are declared in the top-level CMakeLists.txt; each may stay empty.

# bwk_setup_text(<value> <out>): the value as the inside of a C string.
function(bwk_setup_text value out)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

foreach(_var BWK_SETUP_TOOLCHAIN_URL BWK_SETUP_DUMPER_URL)
  string(STRIP "${${_var}}" _url)
  if(NOT _url STREQUAL "" AND NOT _url MATCHES "^https?://[^ \t\"\\\\]+$")
    message(FATAL_ERROR "${_var} must be an http:// or https:// address without blanks or quotes, or empty")
  endif()
  set(${_var}_C "${_url}")
endforeach()
string(STRIP "${BWK_SETUP_STORE_NAME}" _store)
if(_store MATCHES "[\r\n]")
  message(FATAL_ERROR "BWK_SETUP_STORE_NAME must be one line")
endif()
bwk_setup_text("${_store}" BWK_SETUP_STORE_NAME_C)

configure_file(${CMAKE_SOURCE_DIR}/launcher/model/launcher_setup_config.h.in
               ${CMAKE_BINARY_DIR}/generated/launcher_setup_config.h @ONLY)
