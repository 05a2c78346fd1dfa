#!/usr/bin/env bash
# Start-up under Wine, side by side: the Windows build of kliche-startup (bench/startup,
# the program's library under a main that ends once the window is exposed) against the
# Windows build of its floor (bench/floor, kliche-floor), both cross-built by
# scripts/windows.sh and run by the build's Wine runner. Wine gives no instruction count,
# so this is wall time of whole processes: one of each in turn, every run started in a
# folder holding the sample as "Price", the median of each, after a Wine server has been
# kept running for the prefix and each program has run once untimed.
#
#   bench/compare-wine.sh [--build DIR] [--runs N] [--offscreen] [--paint]
#
# --build      the cross build (default build/windows-release), with its wine-run
# --runs       timed runs of each program (default 20)
# --offscreen  Qt's offscreen platform instead of the Windows one (which needs an X
#              display: without DISPLAY the script runs itself under xvfb-run)
# --paint      end after the first frame is painted, not at exposure
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/windows-release"
runs=20
platform=windows
quit_at=exposed
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$(cd "$2" && pwd)"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --offscreen) platform=offscreen; shift ;;
    --paint) quit_at=paint; shift ;;
    *) echo "usage: $0 [--build DIR] [--runs N] [--offscreen] [--paint]" >&2; exit 2 ;;
  esac
done
case "$runs" in '' | *[!0-9]* | 0) echo "compare-wine.sh: --runs takes a count" >&2; exit 2 ;; esac

runner="$build/wine-run"
kliche="$build/bench/startup/kliche.exe"
floor="$build/bench/floor/kliche-floor.exe"
for f in "$runner" "$kliche" "$floor"; do
  if [ ! -x "$f" ] && [ ! -f "$f" ]; then
    echo "compare-wine.sh: $f is missing; build it with: scripts/windows.sh build" >&2
    exit 1
  fi
done
for tool in wine python3; do
  command -v "$tool" >/dev/null || { echo "compare-wine.sh: $tool is missing" >&2; exit 1; }
done

if [ "$platform" = windows ] && [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || { echo "compare-wine.sh: no DISPLAY and no xvfb-run" >&2; exit 1; }
  again=(--build "$build" --runs "$runs")
  [ "$quit_at" = paint ] && again+=(--paint)
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "${again[@]}"
fi

work="$(mktemp -d /tmp/kliche-compare-wine-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cp "$root/sample/Price" "$work/Price"

# The tests' prefix stands Liberation Serif in for the design's Times New Roman, as the
# screenshots have it; without that both programs fall back to Wine's own fonts.
prefix="$(sed -n "s/^export WINEPREFIX='\(.*\)'$/\1/p" "$runner")"
[ -f "$prefix/kliche-fonts" ] ||
  echo "compare-wine.sh: $prefix has no font stand-ins yet (scripts/windows.sh test sets them)" >&2

# A warm Wine: a command interpreter of the prefix waits on a pipe for the whole run, so
# that its server and system processes (services, the desktop window) stay up and no
# timed run pays for starting them (a server started alone with wineserver -p did not
# stay up through the runs on Debian 12's Wine 8).
mkfifo "$work/keep"
setsid "$runner" cmd.exe <"$work/keep" >/dev/null 2>&1 &
keeper=$!
exec 3>"$work/keep"
# Its server and system processes up before anything is timed.
"$runner" cmd.exe /c exit >/dev/null 2>&1
# At the end the interpreter is stopped by its process id (it does not end at the
# pipe's end of file); the prefix's server then ends as usual once it is idle.
trap 'exec 3>&-; kill "$keeper" 2>/dev/null; wait "$keeper" 2>/dev/null || true; rm -rf "$work"' EXIT

# Wine hides the QT_ variables from Windows programs and passes WINEQT_ ones on as QT_.
env_args=(KLICHE_BENCH_QUIT_AT="$quit_at")
[ "$platform" = offscreen ] && env_args+=(WINEQT_QPA_PLATFORM=offscreen)

# Runs one program once in the work folder; prints its wall time in milliseconds.
run_once() {
  local start end status=0
  start=$(date +%s%N)
  (cd "$work" && env "${env_args[@]}" "$runner" "$1" >/dev/null 2>"$work/stderr") || status=$?
  end=$(date +%s%N)
  if [ "$status" -ne 0 ]; then
    echo "compare-wine.sh: $1 ended with status $status:" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  echo $(((end - start) / 1000))
}

echo "Warming up (one untimed run of each)..." >&2
run_once "$kliche" >/dev/null
run_once "$floor" >/dev/null

echo "Timing $runs runs of each, alternating..." >&2
: >"$work/kliche.times"
: >"$work/floor.times"
for ((i = 0; i < runs; i++)); do
  # Which goes first alternates too, so neither always follows the other.
  if ((i % 2 == 0)); then
    run_once "$floor" >>"$work/floor.times"
    run_once "$kliche" >>"$work/kliche.times"
  else
    run_once "$kliche" >>"$work/kliche.times"
    run_once "$floor" >>"$work/floor.times"
  fi
done

python3 - "$work" "$runs" "$platform" "$quit_at" "$(wine --version)" <<'EOF'
import statistics, sys, os
work, runs, platform, quit_at, wine = sys.argv[1:]
def times(name):
    with open(os.path.join(work, name + ".times")) as f:
        return [int(line) / 1000 for line in f if line.strip()]
floor, kliche = times("floor"), times("kliche")
fm = statistics.median(floor)
end = "exposed" if quit_at == "exposed" else "first frame painted"
plat = "Windows platform (qwindows) on Xvfb" if platform == "windows" else "offscreen platform"
print(f"### Start-up under Wine against its floor ({plat}, to {end}, sample Price)\n")
print("| program | wall-clock median | ÷ floor | min | max |")
print("|---|---:|---:|---:|---:|")
for label, t in [("floor: kliche-floor.exe", floor), ("kliche-startup: kliche.exe", kliche)]:
    m = statistics.median(t)
    print(f"| {label} | {m:.0f} ms | {m / fm:.3f}× | {min(t):.0f} ms | {max(t):.0f} ms |")
print(f"\n{runs} runs each, alternating; {wine}; load average "
      f"{' '.join(open('/proc/loadavg').read().split()[:3])}.")
EOF
