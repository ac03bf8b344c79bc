# The tools tests make chosen allocations fail through the linker's symbol
# wrapping: malloc and calloc from the static code go to alloc_double.cpp,
# which hands them on to the real ones unless a test has armed a failure.
target_sources(${exe} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tools/alloc_double.cpp)
foreach(_sym malloc calloc)
  target_link_options(${exe} PRIVATE "LINKER:--wrap=${_sym}")
endforeach()
