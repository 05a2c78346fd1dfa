#!/usr/bin/env bash
# Two builds of one program side by side, in one run: instructions of the whole process
# under callgrind, then wall and CPU time of many runs, one of each in turn, each started
# offscreen in a folder holding the sample price workbook as "Price". Used to weigh what
# linking a library into a program costs its start against loading it as a module, e.g. Qt
# PrintSupport in kliche-startup (bench/startup), or Qt Gui in kliche-quote:
#   bench/compare_startup.sh A B [pairs of runs, 300 unless given] [-- arguments]
# Each program is copied into a folder of its own under its own name, so that both show the
# same window title.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -ge 2 ] || { echo "usage: $0 A B [pairs] [-- arguments]" >&2; exit 2; }
a="$1" b="$2"
shift 2
pairs=300
if [ $# -gt 0 ] && [ "$1" != -- ]; then pairs="$1"; shift; fi
[ $# -gt 0 ] && [ "$1" = -- ] && shift
name="$(basename "$a")"

work="$(mktemp -d /tmp/kliche-compare-XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/a" "$work/b" "$work/price"
cp "$a" "$work/a/$name"
cp "$b" "$work/b/$name"
cp "$root/sample/Price" "$work/price/Price"
cd "$work/price"
export QT_QPA_PLATFORM=offscreen

instructions() {
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" \
    >/dev/null 2>"$work/callgrind.log"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind.log"
}

echo "instructions (callgrind, whole process), alternating:"
for _ in 1 2; do
  for side in a b; do
    echo "  $side ($([ $side = a ] && echo "$a" || echo "$b")): $(instructions "$work/$side/$name" "$@")"
  done
done

# Wall time: one run of each in turn, the order swapped every pair, so that the load of a
# shared machine falls on both alike; each pair's difference is what is compared.
echo "wall and CPU time, $pairs pairs of runs, one of each in turn:"
python3 - "$work" "$pairs" "$name" "$@" <<'PY'
import os, statistics, subprocess, sys, time
work, pairs, name, arguments = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4:]
def run(side):
    start = time.perf_counter()
    child = subprocess.Popen([f"{work}/{side}/{name}", *arguments], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{side} ended with status {status}")
    return wall * 1000, (usage.ru_utime + usage.ru_stime) * 1000
for side in "ab":  # warm the file cache
    run(side)
wall = {"a": [], "b": []}
cpu = {"a": [], "b": []}
for i in range(pairs):
    for side in ("ab" if i % 2 == 0 else "ba"):
        w, c = run(side)
        wall[side].append(w)
        cpu[side].append(c)
def quartiles(values):
    q = statistics.quantiles(values, n=4)
    return f"median {q[1]:.1f} ms (quartiles {q[0]:.1f}-{q[2]:.1f})"
for side in "ab":
    print(f"  {side}: wall {quartiles(wall[side])}; CPU {quartiles(cpu[side])}")
for name, values in (("wall", wall), ("CPU", cpu)):
    d = [b - a for a, b in zip(values["a"], values["b"])]
    slower = sum(x > 0 for x in d)
    print(f"  b - a, {name}: {quartiles(d)}; b slower in {slower} of {len(d)} pairs")
PY
