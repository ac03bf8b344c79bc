#!/usr/bin/env bash
# Compiler launcher for clang's compiles of the test programs and their
# precompiled header (tests/CMakeLists.txt): runs the command with every
# argument that names a path inside the working folder (the build folder)
# given as /proc/self/cwd/..., and with PWD=/proc/self/cwd.
#
# clang writes the absolute paths of a precompiled header's inputs and of
# its own folder into it, taken from PWD, and CMake names the header's
# source in an argument the compiler cache does not make relative (-Xclang
# -include). ccache keys every object that reads the header on the
# header's bytes and on that argument, so with the build folder's own path
# in them another clone of the same sources would find none of this
# clone's test objects. /proc/self/cwd is the same name for the working
# folder in every clone, and every compile runs in the build folder.
cwd=$(pwd -P)
args=()
for a in "$@"; do
  case $a in
    "$cwd"/*) args+=("/proc/self/cwd/${a#"$cwd"/}") ;;
    *) args+=("$a") ;;
  esac
done
export PWD=/proc/self/cwd
exec "${args[@]}"
