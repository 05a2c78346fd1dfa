#!/usr/bin/env bash
# Times kliche-quote --batch on one core: N generated orders (bench/make_batch_orders.py,
# about one in ten refused or rejected) priced on the sample workbook, the whole process
# pinned to one CPU with taskset and run several times under hyperfine. Prints the orders
# priced a second from the median wall-clock time and from the mean CPU time (user +
# system) of the process; on a machine shared with other work the CPU figure is the
# steadier one.
#
#   bench/batch.sh [--orders N] [--runs N] [--cpu K] [--build DIR]
#
# DIR defaults to build/bench (configured and built with the "bench" preset if missing);
# build/release serves as well. Needs hyperfine and taskset (scripts/install-deps.sh --bench).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/bench"
orders=20000
runs=10
cpu=0
while [ $# -gt 0 ]; do
  case "$1" in
    --orders) orders=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --cpu) cpu=$2; shift 2 ;;
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "batch.sh: unknown argument $1" >&2; exit 64 ;;
  esac
done
for tool in hyperfine taskset python3; do
  command -v "$tool" >/dev/null || { echo "batch.sh: $tool is missing" >&2; exit 1; }
done

quote="$build/src/quote/kliche-quote"
if [ ! -x "$quote" ]; then
  if [ "$build" = "$root/build/bench" ]; then
    (cd "$root" && cmake --preset bench >/dev/null && cmake --build --preset bench --target kliche-quote)
  else
    cmake --build "$build" --target kliche-quote
  fi
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kliche-batch.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/make_batch_orders.py" "$orders" >"$work/orders.jsonl"

# One checking run: one answer a line, and how many orders were priced.
taskset -c "$cpu" "$quote" --prices "$root/sample/Price" --batch <"$work/orders.jsonl" \
  >"$work/answers.jsonl"
answers=$(wc -l <"$work/answers.jsonl")
errors=$(grep -c '^{"error"' "$work/answers.jsonl" || true)
[ "$answers" -eq "$orders" ] || { echo "batch.sh: $answers answers to $orders orders" >&2; exit 1; }

# hyperfine 1.15 cannot feed standard input; the shell does, and its own start is noise
# beside a run of a second.
hyperfine --shell=bash --warmup 1 --runs "$runs" --export-json "$work/times.json" \
  "taskset -c $cpu $quote --prices $root/sample/Price --batch <$work/orders.jsonl >/dev/null" \
  >/dev/null

python3 - "$work/times.json" "$orders" "$answers" "$errors" <<'PY'
import json, statistics, sys
result = json.load(open(sys.argv[1]))["results"][0]
orders, answers, errors = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
wall = statistics.median(result["times"])
cpu = result["user"] + result["system"]
print(f"kliche-quote --batch, {orders} orders ({orders - errors} priced, {errors} refused or "
      f"rejected), one core, {len(result['times'])} runs:")
print(f"  wall clock: median {wall * 1000:.0f} ms, {orders / wall:,.0f} orders/s")
print(f"  CPU time:   mean {cpu * 1000:.0f} ms (user {result['user'] * 1000:.0f}, "
      f"system {result['system'] * 1000:.0f}), {orders / cpu:,.0f} orders/s")
PY
