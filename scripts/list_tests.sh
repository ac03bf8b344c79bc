#!/usr/bin/env bash
# Prints the tests of a build folder: CTest's list (ctest -N) and every test
# program's cases (--gtest_list_tests), so that two builds' lists can be
# compared with diff. A parameterised case's printed parameter is left out:
# it shows the bytes of a structure, padding included, which differ from
# one run to the next.
# Usage: scripts/list_tests.sh <build dir> >list.txt
set -euo pipefail
dir=$1
echo "== ctest -N"
(cd "$dir" && ctest -N) | grep -E '^ *Test +#|^Total Tests:'
while IFS= read -r exe; do
  echo "== $(basename "$exe") --gtest_list_tests"
  ASAN_OPTIONS=detect_leaks=0 "$exe" --gtest_list_tests | sed 's/  # GetParam() = .*//'
done < <(find "$dir" -type f -perm -u+x \( -name 'tests_*' ! -name '*.*' \) | sort)
