#!/usr/bin/env bash
# The pen path's figures: CPU per frame against the plain readers, pen-to-teacher
# delay with its split, and the growth with the number of boards, on both receive
# paths. Each configuration runs RUNS times (3) one after another and prints each
# run and the median. Needs a built tree (BUILD, default build/); run it on a
# quiet machine, and note the load average it prints.
#
#   perf/figures.sh [cpu] [delay] [growth] [wide]     (all four without arguments)
set -euo pipefail

cd "$(dirname "$0")/.."
build=${BUILD:-build}
runs=${RUNS:-3}
seconds=${SECONDS_PER_RUN:-10}
board_load=$build/perf/board_load
work_load=$build/perf/work_load
for tool in "$board_load" "$work_load"; do
  [[ -x $tool ]] || { echo "figures: $tool is not built" >&2; exit 1; }
done

# The median of the numbers on standard input.
median() { { grep -v '^-$' || true; } | sort -g | awk '{v[NR] = $1} END {if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2)}'; }

# The number after "label" in text: field "p99" of "delay p50 1 ms, p99 2 ms" is 2;
# "-" where the text has none (a floor that did not run).
field() { { grep -oE "$2 [0-9.]+" <<<"$1" || true; } | head -1 | awk '{print $NF} END {if (!NR) print "-"}'; }

# The number before "label": before "us per frame" of "CPU 1 s, 6.2 us per frame" is 6.2.
before() { { grep -oE "[0-9.]+ $2" <<<"$1" || true; } | head -1 | awk '{print $1} END {if (!NR) print "-"}'; }

load() { cut -d' ' -f1-3 /proc/loadavg; }

# board_load: the server's CPU per frame and its ratios to both plain readers.
cpu_runs() {
  local label=$1; shift
  local s=() e=() u=() re=() ru=()
  for ((i = 1; i <= runs; i++)); do
    local out
    out=$("$@")
    s+=("$(before "$(grep '^server: ' <<<"$out" || true)" 'us per frame')")
    e+=("$(before "$(grep '^floor epoll: bytes' <<<"$out" || true)" 'us per frame')")
    u+=("$(before "$(grep '^floor io_uring: bytes' <<<"$out" || true)" 'us per frame')")
    re+=("$(field "$out" 'floor epoll CPU per frame:')")
    ru+=("$(field "$out" 'floor io_uring CPU per frame:')")
    grep -q 'lost 0' <<<"$out" || echo "  run $i LOST FRAMES: $(grep 'lost' <<<"$out")"
    printf '  run %d: server %s us, epoll reader %s us, io_uring reader %s us, ratios %s / %s; %s; load %s\n' \
      "$i" "${s[-1]}" "${e[-1]}" "${u[-1]}" "${re[-1]}" "${ru[-1]}" \
      "senders late p99 $(field "$out" 'lateness against the schedule p99') ms" "$(load)"
  done
  printf '%s: median server %s us per frame, epoll reader %s, io_uring reader %s; server/epoll reader %s, server/io_uring reader %s\n' \
    "$label" "$(printf '%s\n' "${s[@]}" | median)" "$(printf '%s\n' "${e[@]}" | median)" \
    "$(printf '%s\n' "${u[@]}" | median)" "$(printf '%s\n' "${re[@]}" | median)" "$(printf '%s\n' "${ru[@]}" | median)"
}

# work_load: delay over all clients, client 0's split, the servers' CPU per frame.
delay_runs() {
  local label=$1 n=$2; shift 2
  local p50=() p99=() mx=() bp=() dp=() cpu=() late=()
  for ((i = 1; i <= n; i++)); do
    local out all split
    out=$("$@")
    all=$(grep '^all clients:' <<<"$out")
    split=$(grep '^client 0 split' <<<"$out")
    p50+=("$(field "$all" p50)")
    p99+=("$(field "$all" p99)")
    mx+=("$(field "$all" max)")
    bp+=("$(field "$(grep -oE 'write to stored p50 [0-9.]+ ms, p99 [0-9.]+' <<<"$split" || true)" p99)")
    dp+=("$(field "$(grep -oE 'stored to read p50 [0-9.]+ ms, p99 [0-9.]+' <<<"$split" || true)" p99)")
    cpu+=("$(before "$(grep "^servers' CPU" <<<"$out" || true)" 'us per frame')")
    late+=("$(field "$out" 'lateness against the schedule p99')")
    if grep -E '^client [0-9]+:' <<<"$out" | grep -qvE ' 0 out of order/duplicate, lost 0;'; then
      echo "  run $i LOST OR REORDERED: $(grep -E '^client [0-9]+:' <<<"$out" | tr '\n' ' ')"
    fi
    printf '  run %d: delay p50 %s ms, p99 %s ms, max %s ms; board path p99 %s ms, data path p99 %s ms; servers %s us per frame; senders late p99 %s ms; load %s\n' \
      "$i" "${p50[-1]}" "${p99[-1]}" "${mx[-1]}" "${bp[-1]}" "${dp[-1]}" "${cpu[-1]}" "${late[-1]}" "$(load)"
  done
  printf '%s: median delay p50 %s ms, p99 %s ms, max %s ms; board path p99 %s ms, data path p99 %s ms; servers %s us per frame; senders late p99 %s ms\n' \
    "$label" "$(printf '%s\n' "${p50[@]}" | median)" "$(printf '%s\n' "${p99[@]}" | median)" \
    "$(printf '%s\n' "${mx[@]}" | median)" "$(printf '%s\n' "${bp[@]}" | median)" \
    "$(printf '%s\n' "${dp[@]}" | median)" "$(printf '%s\n' "${cpu[@]}" | median)" "$(printf '%s\n' "${late[@]}" | median)"
}

parts=("$@")
[[ ${#parts[@]} -gt 0 ]] || parts=(cpu delay growth wide)
echo "figures: $(nproc) cores, load average $(load), $runs runs of $seconds s each"
for part in "${parts[@]}"; do
  case $part in
    cpu)
      cpu_runs "cpu io_uring 1000 boards" "$board_load" --boards 1000 --seconds "$seconds" --floor both
      cpu_runs "cpu io_uring 1000 boards, 1 I/O thread" "$board_load" --boards 1000 --seconds "$seconds" --floor epoll --io-threads 1
      QZ_RECEIVE_PATH=epoll cpu_runs "cpu epoll 1000 boards" "$board_load" --boards 1000 --seconds "$seconds" --floor epoll
      ;;
    delay)
      delay_runs "delay io_uring 1000 boards 4 clients" "$runs" "$work_load" --boards 1000 --seconds "$seconds" --clients 4
      QZ_RECEIVE_PATH=epoll delay_runs "delay epoll 1000 boards 4 clients" "$runs" "$work_load" --boards 1000 --seconds "$seconds" --clients 4
      ;;
    growth)
      for boards in 60 250; do
        delay_runs "growth io_uring $boards boards" "$runs" "$work_load" --boards "$boards" --seconds "$seconds" --clients 4
        QZ_RECEIVE_PATH=epoll delay_runs "growth epoll $boards boards" "$runs" "$work_load" --boards "$boards" --seconds "$seconds" --clients 4
      done
      ;;
    wide)
      # Four cores for everything: the servers, the boards and the clients.
      delay_runs "wide io_uring 2000 boards, 4 cores" 1 taskset -c 0-3 "$work_load" --boards 2000 --seconds "$seconds" --clients 4
      QZ_RECEIVE_PATH=epoll delay_runs "wide epoll 2000 boards, 4 cores" 1 taskset -c 0-3 "$work_load" --boards 2000 --seconds "$seconds" --clients 4
      ;;
    *)
      echo "figures: unknown part $part (cpu, delay, growth, wide)" >&2
      exit 2
      ;;
  esac
done
