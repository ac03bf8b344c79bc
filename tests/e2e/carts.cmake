# The end-to-end test cartridges, written in 65816 and SPC700 assembly,
# assembled with ca65 and linked with ld65 into 512 KiB HiROM images at
# build time (target bwk_e2e_carts, images in _e2e_carts). Shared by the
# end-to-end tests (extra.cmake), the differential tests against the
# reference console (tests/reference/extra.cmake) and the Windows
# program-level tests (tests/host/wine_exe.cmake).
# The differential cartridges are assembled a second time as a plain board
# (<name>_plain.sfc: the same code, the header's cartridge type without the
# DSP-1), which the reference console runs.
include_guard(DIRECTORY)
find_program(BWK_CA65 ca65)
find_program(BWK_LD65 ld65)

set(_e2e_src ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
set(_e2e_carts ${CMAKE_CURRENT_BINARY_DIR}/e2e_carts)
set(_e2e_common ${_e2e_src}/header.s ${_e2e_src}/snes.inc ${_e2e_src}/spc700.inc ${_e2e_src}/spc_upload.inc
                ${_e2e_src}/hirom.cfg)
set(_e2e_images "")
if(BWK_CA65 AND BWK_LD65)
  # Cartridges with an IRQ handler of their own (Irq).
  set(_e2e_irq_carts irq_entry irq_refresh wai_masked hirq_midline beam_polls)
  # Cartridges the differential tests run on both consoles.
  set(_e2e_diff_carts beam_reads irq_entry nmi_enable irq_refresh wai_masked hirq_midline beam_polls mode6_opt
                      audio_pmon audio_attack cpu_timing)
  foreach(_cart picture sound input battery dma_regs busy joypad_serial wram_dma beam_reads nmi_enable irq_entry
                math_clip mode7_hdma nmi_loop irq_refresh wai_masked hirq_midline beam_polls mode6_opt audio_pmon
                audio_attack cpu_timing long_dma hdma_lines)
    set(_image ${_e2e_carts}/${_cart}.sfc)
    set(_header_defs "")
    if(_cart IN_LIST _e2e_irq_carts)
      set(_header_defs -D CART_IRQ)
    endif()
    add_custom_command(
      OUTPUT ${_image}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_e2e_carts}
      COMMAND ${BWK_CA65} -I ${_e2e_src} ${_header_defs} -o ${_e2e_carts}/${_cart}_header.o ${_e2e_src}/header.s
      COMMAND ${BWK_CA65} -I ${_e2e_src} -o ${_e2e_carts}/${_cart}.o ${_e2e_src}/${_cart}.s
      COMMAND ${BWK_LD65} -C ${_e2e_src}/hirom.cfg -m ${_e2e_carts}/${_cart}.map -o ${_image}
              ${_e2e_carts}/${_cart}.o ${_e2e_carts}/${_cart}_header.o
      DEPENDS ${_e2e_src}/${_cart}.s ${_e2e_common}
      COMMENT "Assembling test cartridge ${_cart}.sfc"
      VERBATIM)
    list(APPEND _e2e_images ${_image})
    if(_cart IN_LIST _e2e_diff_carts)
      set(_plain ${_e2e_carts}/${_cart}_plain.sfc)
      add_custom_command(
        OUTPUT ${_plain}
        COMMAND ${BWK_CA65} -I ${_e2e_src} ${_header_defs} -D CART_PLAIN -o ${_e2e_carts}/${_cart}_plain_header.o
                ${_e2e_src}/header.s
        COMMAND ${BWK_LD65} -C ${_e2e_src}/hirom.cfg -o ${_plain} ${_e2e_carts}/${_cart}.o
                ${_e2e_carts}/${_cart}_plain_header.o
        DEPENDS ${_image} ${_e2e_common}
        COMMENT "Assembling test cartridge ${_cart}_plain.sfc (plain board)"
        VERBATIM)
      list(APPEND _e2e_images ${_plain})
    endif()
  endforeach()
else()
  # The rest of the build goes on; every end-to-end test then fails on the
  # missing cartridge.
  message(WARNING "ca65/ld65 not found (Debian package cc65, installed by scripts/setup.sh): "
                  "the end-to-end test cartridges are not assembled")
endif()
add_custom_target(bwk_e2e_carts DEPENDS ${_e2e_images})
