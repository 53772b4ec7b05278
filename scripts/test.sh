#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test three times: a plain build
# in build/, an AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
# and a ThreadSanitizer build in build-tsan/. Then builds every fuzz target with
# clang (build-fuzz/) and runs each for a few seconds on its seed corpus in
# fuzz/corpus/. Every phase runs even when an earlier one failed; the last lines
# say how each went, and the exit status is non-zero when any failed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1

jobs=$(nproc)
fuzz_seconds=${QZ_FUZZ_SECONDS:-5}
summary=()
failed=0

# Runs a phase and records one summary line with its wall and CPU time.
phase() {
  local name=$1; shift
  local start=$SECONDS
  local before after
  before=$(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat)
  if "$@"; then
    status=passed
  else
    status=FAILED
    failed=1
  fi
  after=$(awk '{print $14 + $15 + $16 + $17}' /proc/$$/stat)
  local cpu=$(((after - before) / $(getconf CLK_TCK)))
  summary+=("$(printf '%-10s %-7s %5ss wall %6ss CPU' "$name" "$status" $((SECONDS - start)) "$cpu")")
}

run_tree() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null || return 1
  cmake --build "$dir" -j "$jobs" || return 1
  # Pictures of this run only.
  rm -rf "$dir/screenshots"
  (cd "$dir" && ctest --output-on-failure --timeout 600 -j "$jobs")
}

run_asan() {
  # The font library keeps caches until exit on purpose (cmake/lsan.supp).
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$PWD/cmake/lsan.supp \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_tree build-asan -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=address,undefined -DQZ_BUILD_PERF=OFF
}

run_tsan() {
  # This compiler's thread sanitizer cannot place its shadow memory when the kernel
  # randomises more than 28 bits of mapping addresses; lower it where we may.
  local bits
  bits=$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)
  if [ "$bits" -gt 28 ]; then
    echo "vm.mmap_rnd_bits is $bits; setting 28 for the thread-sanitizer tree"
    sysctl -w vm.mmap_rnd_bits=28 >/dev/null 2>&1 || echo "could not lower vm.mmap_rnd_bits; the thread-sanitizer tests may not start"
  fi
  # Only what the toolkit and the desktop's system libraries report of themselves
  # is suppressed (cmake/tsan.supp); any report in our code fails its test.
  TSAN_OPTIONS="suppressions=$PWD/cmake/tsan.supp second_deadlock_stack=1" \
    run_tree build-tsan -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=thread -DQZ_BUILD_PERF=OFF
}

# Only the fuzz targets and the libraries they use are built: the tests, the
# tools and the desktop stay out of this tree.
run_fuzz() {
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_FUZZ=ON \
    -DQZ_SANITIZE=address,undefined -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_PERF=OFF >/dev/null || return 1
  cmake --build build-fuzz -j "$jobs" --target fuzzers || return 1
  local root=$PWD work ok=0 source target corpus extra
  work=$(mktemp -d)
  for source in fuzz/*_fuzz.cpp; do
    target=$(basename "$source" .cpp)
    corpus=fuzz/corpus/$target
    if [ ! -d "$corpus" ]; then
      echo "$target FAILED: no seed corpus in $corpus"
      ok=1
      continue
    fi
    extra=()
    # The largest work-link frame.
    [ "$target" = msg_fuzz ] && extra=(-max_len=70000)
    # New inputs go to a scratch corpus; the seeds in the tree stay as they are.
    mkdir -p "$work/$target/new"
    if (cd "$work/$target" && "$root/build-fuzz/fuzz/$target" new "$root/$corpus" "${extra[@]}" \
          -max_total_time="$fuzz_seconds" -print_final_stats=1 -artifact_prefix="$work/$target/" >log 2>&1); then
      echo "$target: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$target/log" | tail -1)"
    else
      echo "$target FAILED (input and log kept in $work/$target):"
      tail -n 40 "$work/$target/log"
      ok=1
    fi
  done
  return $ok
}

phase plain run_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo
phase asan+ubsan run_asan
phase tsan run_tsan
phase fuzz run_fuzz

echo
for line in "${summary[@]}"; do echo "$line"; done
exit $failed
