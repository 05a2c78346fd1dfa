#!/usr/bin/env bash
# Times whole processes side by side and prints a Markdown table of medians and ratios:
#
#  (a) reading the 42 price cells: kliche-prices against openpyxl (full mode and
#      read-only mode, bench/openpyxl_read.py) on the sample workbook and on the big
#      generated xlsx; ods files against kliche-prices on the small ods only, as openpyxl
#      cannot read ods;
#  (b) start-up to the first shown window: kliche (a build of the program that quits once
#      its main window is exposed) against a bare Qt window of the same size, both on the
#      offscreen platform, kliche in a folder holding the sample as Price and in one
#      holding the 200,000-row workbook as Price;
#  (c) one order priced from the command line: kliche-quote (the headless order window
#      driven through a whole etched order on the sample workbook) beside kliche-prices
#      reading the same workbook, which is the floor any run of it pays;
#  (d) the peak resident set size of each, from /usr/bin/time -v;
#  (e) start-up against its floor (bench/floor, kliche-floor): a plain Qt Widgets window
#      of the order window's controls, captions, geometry and fonts, built from the
#      window's own design, that quits the same way; kliche ÷ floor in wall time (the two
#      alternating, as above) and in instructions (callgrind, whole process, which the
#      machine's load does not change), both in the folder holding the sample as Price;
#      once ending as the window is exposed, once after its first frame is painted
#      (KLICHE_BENCH_QUIT_AT=paint, bench/quit_when_shown.h).
#
# The commands of a group alternate: each round runs every command once under hyperfine
# (a few runs each), in an order that rotates from round to round, so that a change in
# the machine's load hits all of them alike. Medians are over all runs of all rounds.
#
#   bench/compare.sh [--rounds N] [--runs N] [--build DIR] [--out FILE] [--floor-only]
#
# DIR defaults to build/bench (configured and built with the "bench" preset if missing).
# --floor-only runs (e) alone, which needs only kliche-startup and kliche-floor, built in
# every tree (so --build build/release will do).
# Needs hyperfine, /usr/bin/time, valgrind and /usr/bin/python3 with openpyxl:
#   scripts/install-deps.sh --bench
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/bench"
rounds=5
runs=3
out=""
floor_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --out) out=$2; shift 2 ;;
    --floor-only) floor_only=1; shift ;;
    -h|--help) sed -n '2,33p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "compare.sh: unknown argument $1" >&2; exit 64 ;;
  esac
done

py=/usr/bin/python3 # the system interpreter: the one with openpyxl
for tool in hyperfine /usr/bin/time valgrind "$py"; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is missing (scripts/install-deps.sh --bench)" >&2; exit 1; }
done
"$py" -c "import openpyxl" 2>/dev/null || { echo "compare.sh: $py has no openpyxl (python3-openpyxl)" >&2; exit 1; }

if [ ! -x "$build/bench/startup/kliche" ] || [ ! -x "$build/bench/floor/kliche-floor" ] ||
   { [ "$floor_only" = 0 ] && { [ ! -x "$build/src/quote/kliche-quote" ] ||
                                [ ! -f "$build/bench/workbooks/big.ods" ]; }; }; then
  if [ "$build" = "$root/build/bench" ]; then
    (cd "$root" && cmake --preset bench >/dev/null && cmake --build --preset bench)
  else
    cmake --build "$build"
  fi
fi

prices="$build/src/prices/kliche-prices"
quote="$build/src/quote/kliche-quote"
startup="$build/bench/startup/kliche"
floor="$build/bench/floor/kliche-floor"
bare="$build/bench/bare_window"
reader="$root/bench/openpyxl_read.py"
small_xlsx="$root/sample/Price"
big_xlsx="$build/bench/workbooks/big.xlsx"
small_ods="$build/bench/workbooks/small.ods"
big_ods="$build/bench/workbooks/big.ods"
needed=("$startup" "$floor" "$small_xlsx")
[ "$floor_only" = 1 ] || needed+=("$prices" "$quote" "$bare" "$big_xlsx" "$small_ods" "$big_ods")
for f in "${needed[@]}"; do
  [ -e "$f" ] || { echo "compare.sh: missing $f" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kliche-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/small" "$work/big" "$work/json"
cp "$small_xlsx" "$work/small/Price"
[ "$floor_only" = 1 ] || cp "$big_xlsx" "$work/big/Price"

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$work/runtime}"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# Each command: a key, how many runs per round (the slow ones fewer), and the argv.
# `env -C DIR` starts a program in DIR without a shell in between.
declare -A cmd per_round
add() { local key=$1 n=$2; shift 2; cmd[$key]="$*"; per_round[$key]=$n; }
# The floor's group has commands of its own, so that its times come only from runs
# alternating with each other (kliche_small is timed again beside the bare window).
add floor_exposed "$runs" env -C "$work/small" "$floor"
add kliche_exposed "$runs" env -C "$work/small" "$startup"
add floor_paint "$runs" env -C "$work/small" KLICHE_BENCH_QUIT_AT=paint "$floor"
add kliche_paint "$runs" env -C "$work/small" KLICHE_BENCH_QUIT_AT=paint "$startup"
groups=("floor_exposed kliche_exposed" "floor_paint kliche_paint")
if [ "$floor_only" = 0 ]; then
add kp_small_xlsx "$runs" "$prices" "$small_xlsx"
add kliche_small "$runs" env -C "$work/small" "$startup"
add ro_small_xlsx "$runs" "$py" "$reader" readonly "$small_xlsx"
add full_small_xlsx "$runs" "$py" "$reader" full "$small_xlsx"
add kp_big_xlsx "$runs" "$prices" "$big_xlsx"
add ro_big_xlsx "$runs" "$py" "$reader" readonly "$big_xlsx"
add full_big_xlsx 1 "$py" "$reader" full "$big_xlsx"
add kp_small_ods "$runs" "$prices" "$small_ods"
add kp_big_ods 1 "$prices" "$big_ods"
add bare_window "$runs" env -C "$work/small" "$bare"
add kliche_big "$runs" env -C "$work/big" "$startup"
# The etched order of the README (3756 руб. with the tests' prices), here on the sample.
add kp_beside_quote "$runs" "$prices" "$small_xlsx"
add kq_small "$runs" "$quote" --prices "$small_xlsx" --material magnesium --method etching \
  --type stamping --thickness 4 --source file --size 10,0x15,0 --bevel --milling --holes 3 \
  --urgent weekdays

groups+=(
  "kp_small_xlsx ro_small_xlsx full_small_xlsx"
  "kp_big_xlsx ro_big_xlsx full_big_xlsx"
  "kp_small_ods kp_big_ods"
  "bare_window kliche_small kliche_big"
  "kp_beside_quote kq_small"
)
fi

# One untimed run of each: warms the page cache and font cache and checks that every
# command works; kliche-prices and openpyxl must agree on all 42 cells.
echo "Checking the commands..." >&2
for key in "${!cmd[@]}"; do
  # shellcheck disable=SC2086
  if ! /usr/bin/time -v -o "$work/$key.time" ${cmd[$key]} >"$work/$key.out" 2>"$work/$key.err"; then
    echo "compare.sh: $key failed: ${cmd[$key]}" >&2
    cat "$work/$key.err" >&2
    exit 1
  fi
  sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$work/$key.time" >>"$work/json/$key.rss"
done
if [ "$floor_only" = 0 ]; then
grep -q "(42)" "$work/kp_big_ods.out" || { echo "compare.sh: kliche-prices did not read all cells of big.ods" >&2; exit 1; }
grep -q "^Итого: " "$work/kq_small.out" || { echo "compare.sh: kliche-quote printed no total" >&2; exit 1; }
"$py" - "$work" <<'EOF'
import re, sys
work = sys.argv[1]
def kliche(key):
    cells = {}
    for line in open(f"{work}/{key}.out", encoding="utf-8"):
        m = re.match(r"\s*\d+\s+(\S+)\s+\S+\s+(.*)$", line)
        if m:
            v = m.group(2).strip()
            cells[m.group(1)] = v.strip('"') if v.startswith('"') else float(v.replace(",", ".").replace("\u00a0", ""))
    return cells
def openpyxl(key):
    import ast
    cells = {}
    for line in open(f"{work}/{key}.out", encoding="utf-8"):
        ref, value = line.rstrip("\n").split(" ", 1)
        cells[ref] = ast.literal_eval(value)
    return cells
for size in ("small", "big"):
    k = kliche(f"kp_{size}_xlsx")
    for mode in ("ro", "full"):
        o = openpyxl(f"{mode}_{size}_xlsx")
        if len(k) != 42 or k != o:
            sys.exit(f"compare.sh: kliche-prices and openpyxl ({mode}) disagree on the {size} xlsx: {k} / {o}")
EOF
fi

echo "Timing: $rounds rounds, commands alternating..." >&2
for ((r = 0; r < rounds; r++)); do
  for group in "${groups[@]}"; do
    read -r -a keys <<<"$group"
    n=${#keys[@]}
    for ((i = 0; i < n; i++)); do
      key=${keys[$(((i + r) % n))]}
      # hyperfine splits the one command string into its words itself (-N: no shell).
      hyperfine -N --style none --runs "${per_round[$key]}" --export-json "$work/json/$key.$r.json" \
        "${cmd[$key]}" >/dev/null 2>"$work/hyperfine.err" </dev/null || {
        echo "compare.sh: hyperfine failed on $key" >&2
        cat "$work/hyperfine.err" >&2
        exit 1
      }
      # Peak RSS: the checking run, and one /usr/bin/time -v run a round for the quick commands.
      if [ "${per_round[$key]}" -gt 1 ]; then
        # shellcheck disable=SC2086
        /usr/bin/time -v ${cmd[$key]} 2>&1 >/dev/null </dev/null |
          sed -n 's/^\s*Maximum resident set size (kbytes): //p' >>"$work/json/$key.rss"
      fi
    done
  done
  echo "  round $((r + 1))/$rounds done" >&2
done

# Instructions of the whole process, start to exit, for kliche and its floor: twice each,
# alternating; the median of the two is reported.
echo "Counting instructions (callgrind)..." >&2
for ((r = 0; r < 2; r++)); do
  for key in floor_exposed kliche_exposed floor_paint kliche_paint; do
    program=$floor
    case $key in kliche_*) program=$startup ;; esac
    quit_at=""
    case $key in *_paint) quit_at=paint ;; esac
    (cd "$work/small" && KLICHE_BENCH_QUIT_AT=$quit_at valgrind --tool=callgrind --callgrind-out-file=/dev/null \
      --log-file="$work/$key.cg.log" "$program" </dev/null >/dev/null 2>&1) || {
      echo "compare.sh: callgrind failed on $key" >&2
      cat "$work/$key.cg.log" >&2
      exit 1
    }
    sed -n 's/^==[0-9]*== Collected : //p' "$work/$key.cg.log" >>"$work/json/$key.ir"
  done
done

cpu=$(sed -n 's/^model name\s*:\s*//p' /proc/cpuinfo | head -1)
ram=$(awk '/^MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)
load=$(cut -d' ' -f1-3 /proc/loadavg)
qt=$(pkg-config --modversion Qt6Core 2>/dev/null || echo "?")
opx=$("$py" -c "import openpyxl; print(openpyxl.__version__)")
pyver=$("$py" -c "import platform; print(platform.python_version())")

report=$("$py" - "$work" "$rounds" "$floor_only" <<EOF
import glob, json, os, statistics, sys
work, rounds, floor_only = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1"
def times(key):
    t = []
    for f in glob.glob(f"{work}/json/{key}.*.json"):
        t += json.load(open(f))["results"][0]["times"]
    return t
def cpu_times(key):
    t = []
    for f in glob.glob(f"{work}/json/{key}.*.json"):
        # hyperfine gives the mean user and system time of a round's runs, not each run's.
        r = json.load(open(f))["results"][0]
        t.append(r["user"] + r["system"])
    return t
def med(key): return statistics.median(times(key)) * 1000
def cpu(key): return statistics.median(cpu_times(key)) * 1000
def rss(key): return statistics.median(int(x) for x in open(f"{work}/json/{key}.rss").read().split()) / 1024
def n(key): return len(times(key))
def ms(v): return f"{v:,.0f} ms" if v >= 100 else f"{v:.1f} ms"
def mb(v): return f"{v:.1f} MB"
def size(path): b = os.path.getsize(path); return f"{b / 1e6:.1f} MB" if b >= 1e6 else f"{b / 1e3:.1f} kB"
def ir(key): return statistics.median(int(x) for x in open(f"{work}/json/{key}.ir").read().split())
print("### Start-up against its floor (offscreen platform, sample Price)\n")
print("| program | instructions | ÷ floor | wall-clock median | ÷ floor | CPU time (÷ floor) | peak RSS |")
print("|---|---:|---:|---:|---:|---:|---:|")
for end, floor_key, kliche_key in [("exposed", "floor_exposed", "kliche_exposed"),
                                   ("first frame painted", "floor_paint", "kliche_paint")]:
    fi_, fm, fc = ir(floor_key), med(floor_key), cpu(floor_key)
    for label, key in [(f"floor: plain Qt form of the order window's design, to {end}", floor_key),
                       (f"kliche-startup, to {end}", kliche_key)]:
        print(f"| {label} | {ir(key) / 1e6:.1f} M | {ir(key) / fi_:.3f}× | {ms(med(key))} | {med(key) / fm:.3f}× | "
              f"{ms(cpu(key))} ({cpu(key) / fc:.3f}×) | {mb(rss(key))} |")
print()
print(f"Instructions: callgrind, whole process, median of 2 runs each. Wall-clock and CPU time: "
      f"{n('floor_exposed')} runs each, {rounds} alternating rounds.")
if floor_only: sys.exit(0)
print()
print("### Reading the price cells (whole process)\n")
print("| workbook | kliche-prices | openpyxl read-only | openpyxl full | read-only ÷ kliche | full ÷ kliche "
      "| CPU time kliche / read-only (÷) | peak RSS kliche / read-only / full |")
print("|---|---:|---:|---:|---:|---:|---:|---:|")
for label, sz, path in [("sample (xlsx)", "small", "$small_xlsx"), ("big (xlsx)", "big", "$big_xlsx")]:
    k, ro, full = med(f"kp_{sz}_xlsx"), med(f"ro_{sz}_xlsx"), med(f"full_{sz}_xlsx")
    kc, roc = cpu(f"kp_{sz}_xlsx"), cpu(f"ro_{sz}_xlsx")
    print(f"| {label}, {size(path)} | {ms(k)} | {ms(ro)} | {ms(full)} | {ro / k:.1f}× | {full / k:.1f}× | "
          f"{ms(kc)} / {ms(roc)} ({roc / kc:.1f}×) | "
          f"{mb(rss(f'kp_{sz}_xlsx'))} / {mb(rss(f'ro_{sz}_xlsx'))} / {mb(rss(f'full_{sz}_xlsx'))} |")
for label, sz, path in [("small (ods)", "small", "$small_ods"), ("big (ods)", "big", "$big_ods")]:
    k = med(f"kp_{sz}_ods")
    print(f"| {label}, {size(path)} | {ms(k)} | n/a | n/a | | | {ms(cpu(f'kp_{sz}_ods'))} / n/a | {mb(rss(f'kp_{sz}_ods'))} |")
print()
print(f"kliche-prices, big ÷ small: xlsx {med('kp_big_xlsx') / med('kp_small_xlsx'):.2f}×, "
      f"ods {med('kp_big_ods') / med('kp_small_ods'):.2f}×. openpyxl cannot read ods, so the ods rows "
      "compare kliche-prices only with itself (big against small). Times are wall-clock medians; "
      "CPU time is user + system of the process (median over the rounds of each round's mean).")
print("\n### Start-up to the first shown window (offscreen platform)\n")
print("| program | median | ÷ bare Qt window | CPU time (÷ bare) | peak RSS | RSS − bare Qt window |")
print("|---|---:|---:|---:|---:|---:|")
b, bc, brss = med("bare_window"), cpu("bare_window"), rss("bare_window")
for label, key in [("bare Qt window (630 × 695)", "bare_window"), ("kliche, sample Price", "kliche_small"),
                   ("kliche, 200,000-row Price (xlsx)", "kliche_big")]:
    print(f"| {label} | {ms(med(key))} | {med(key) / b:.2f}× | {ms(cpu(key))} ({cpu(key) / bc:.2f}×) | "
          f"{mb(rss(key))} | {rss(key) - brss:+.1f} MB |")
print("\n### One order from the command line (whole process, sample workbook)\n")
print("| program | median | ÷ kliche-prices | CPU time (÷) | peak RSS |")
print("|---|---:|---:|---:|---:|")
p, pc = med("kp_beside_quote"), cpu("kp_beside_quote")
for label, key in [("kliche-prices (reads the workbook)", "kp_beside_quote"),
                   ("kliche-quote (reads it and prices one etched order)", "kq_small")]:
    print(f"| {label} | {ms(med(key))} | {med(key) / p:.2f}× | {ms(cpu(key))} ({cpu(key) / pc:.2f}×) | "
          f"{mb(rss(key))} |")
print()
counts = sorted({n(k) for k in ["kp_small_xlsx", "bare_window", "full_big_xlsx", "kp_big_ods"]})
print(f"Runs per command: {', '.join(map(str, counts))} ({rounds} alternating rounds; the slow big-file "
      f"commands one run a round). Peak RSS: median of /usr/bin/time -v runs (the checking run, and "
      "one a round for all but the slow big-file commands).")
EOF
)

{
  echo "$report"
  echo
  echo "Machine: $(nproc) cores, $cpu, $ram RAM; load average at the end $load;"
  echo "$(uname -sr), Qt $qt, Python $pyver, openpyxl $opx."
} | tee "${out:-/dev/null}"
