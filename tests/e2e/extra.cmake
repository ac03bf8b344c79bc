# End-to-end tests: cartridges written in 65816 and SPC700 assembly are
# assembled with ca65 and linked with ld65 into 512 KiB HiROM images at
# build time; tests_e2e runs them through the frame driver, and the real
# program runs each of them headless (and one in a window under Xvfb).
find_program(BWK_CA65 ca65)
find_program(BWK_LD65 ld65)

set(_e2e_src ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
set(_e2e_carts ${CMAKE_CURRENT_BINARY_DIR}/e2e_carts)
set(_e2e_common ${_e2e_src}/header.s ${_e2e_src}/snes.inc ${_e2e_src}/spc700.inc ${_e2e_src}/hirom.cfg)
set(_e2e_images "")
if(BWK_CA65 AND BWK_LD65)
  foreach(_cart picture sound input battery dma_regs busy)
    set(_image ${_e2e_carts}/${_cart}.sfc)
    add_custom_command(
      OUTPUT ${_image}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_e2e_carts}
      COMMAND ${BWK_CA65} -I ${_e2e_src} -o ${_e2e_carts}/${_cart}_header.o ${_e2e_src}/header.s
      COMMAND ${BWK_CA65} -I ${_e2e_src} -o ${_e2e_carts}/${_cart}.o ${_e2e_src}/${_cart}.s
      COMMAND ${BWK_LD65} -C ${_e2e_src}/hirom.cfg -m ${_e2e_carts}/${_cart}.map -o ${_image}
              ${_e2e_carts}/${_cart}.o ${_e2e_carts}/${_cart}_header.o
      DEPENDS ${_e2e_src}/${_cart}.s ${_e2e_common}
      COMMENT "Assembling test cartridge ${_cart}.sfc"
      VERBATIM)
    list(APPEND _e2e_images ${_image})
  endforeach()
else()
  # The rest of the build goes on; every end-to-end test then fails on the
  # missing cartridge.
  message(WARNING "ca65/ld65 not found (Debian package cc65, installed by scripts/setup.sh): "
                  "the end-to-end test cartridges are not assembled")
endif()
add_custom_target(bwk_e2e_carts DEPENDS ${_e2e_images})
add_dependencies(${exe} bwk_e2e_carts)
target_compile_definitions(${exe} PRIVATE BWK_E2E_CART_DIR="${_e2e_carts}")

# The real program on each cartridge. The synthetic cartridges verify only
# in a build without configured digests.
add_executable(bwk_e2e_probe ${_e2e_src}/e2e_probe.cpp)
add_dependencies(${exe} bwk_e2e_probe brindlewick)
if(BWK_ROM_SHA256 STREQUAL "")
  foreach(_case picture sound input battery dma_regs battery_two_images window)
    add_test(NAME e2e_exe_${_case}
             COMMAND bash ${_e2e_src}/exe_e2e.sh ${_case} $<TARGET_FILE:brindlewick> ${_e2e_carts}
                     $<TARGET_FILE:bwk_e2e_probe>)
    set_tests_properties(e2e_exe_${_case} PROPERTIES TIMEOUT 120)
  endforeach()
endif()

# The whole-frame benchmark runs the same cartridges; bench/ is configured
# after tests/, so its dependency is added once the whole tree is read.
function(_bwk_e2e_bench_needs_carts)
  if(TARGET bench_e2e_frames)
    add_dependencies(bench_e2e_frames bwk_e2e_carts)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _bwk_e2e_bench_needs_carts)
