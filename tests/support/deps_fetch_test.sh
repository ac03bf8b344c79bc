#!/usr/bin/env bash
# scripts/deps.sh when the source packages cannot be fetched: the archive
# is a closed port on this machine. The run must fail with one line naming
# the package, build nothing and leave no stamp behind.
# usage: deps_fetch_test.sh <source dir> <scratch dir>
set -u
src=$1
cache=$2/deps-fetch-test
rm -rf "$cache"
# A store of its own: a store named by the caller's environment may hold
# the libraries already, and then nothing would be fetched.
out=$(BWK_DEPS_DIR=$cache BWK_DEPS_STORE=$cache/store BWK_DEBIAN_MIRROR=http://127.0.0.1:9/debian \
  bash "$src/scripts/deps.sh" windows 2>&1)
status=$?
fail=0
[ "$status" -ne 0 ] || { echo "FAIL: exit status 0"; fail=1; }
lines=$(grep -c "cannot fetch" <<<"$out")
[ "$lines" = 1 ] || { echo "FAIL: $lines lines about the fetch"; fail=1; }
grep -q '^\[deps\] cannot fetch Debian source package libsdl2: .*127\.0\.0\.1:9' <<<"$out" ||
  { echo "FAIL: no line naming libsdl2 and the archive"; fail=1; }
[ ! -e "$cache/mingw/stamp" ] || { echo "FAIL: a stamp was written"; fail=1; }
echo "$out"
rm -rf "$cache"
exit $fail
