#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test three times: a plain build
# in build/, an AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
# and a ThreadSanitizer build in build-tsan/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
run_tree() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure --timeout 600 -j "$jobs")
}

run_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The font library keeps caches until exit on purpose (cmake/lsan.supp).
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$PWD/cmake/lsan.supp UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_tree build-asan -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=address,undefined -DQZ_BUILD_PERF=OFF
# This compiler's thread sanitizer cannot place its shadow memory when the kernel
# randomises more than 28 bits of mapping addresses; lower it where we may.
bits=$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)
if [ "$bits" -gt 28 ]; then
  echo "vm.mmap_rnd_bits is $bits; setting 28 for the thread-sanitizer tree"
  sysctl -w vm.mmap_rnd_bits=28 >/dev/null 2>&1 || echo "could not lower vm.mmap_rnd_bits; the thread-sanitizer tests may not start"
fi
# Only what the toolkit and the desktop's system libraries report of themselves
# is suppressed (cmake/tsan.supp); any report in our code fails its test.
TSAN_OPTIONS="suppressions=$PWD/cmake/tsan.supp second_deadlock_stack=1" \
  run_tree build-tsan -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=thread -DQZ_BUILD_PERF=OFF
