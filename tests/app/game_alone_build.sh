#!/bin/sh
# The game configured without its tests (make play): no test or bench package may be needed,
# and the build holds the game and nothing of the tests.
# Usage: game_alone_build.sh SOURCE_DIR WORK_DIR
set -eu
src=$1
work=$2
rm -rf "$work"
if ! cmake -G Ninja -S "$src" -B "$work" -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >"$work.log" 2>&1; then
  cat "$work.log"
  echo "FAIL: the game alone does not configure without the test packages"
  exit 1
fi
targets=$(ninja -C "$work" -t targets all)
echo "$targets" | grep -q '^wildscope: phony' || { echo "FAIL: no wildscope target"; exit 1; }
extra=$(echo "$targets" | grep -E '^[^:/]*(_test|_bench|gtest|benchmark)[^:/]*:' || true)
if [ -n "$extra" ]; then
  echo "FAIL: targets of the tests in the game's build:"
  echo "$extra"
  exit 1
fi
rm -rf "$work" "$work.log"
echo "PASS: the game configures alone"
