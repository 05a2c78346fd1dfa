#!/usr/bin/env bash
# Fuzzes the price workbook reader with libFuzzer for SECONDS (default 30) and prints
# how many inputs it ran. Builds with the "fuzz" preset (clang, build/fuzz); only the
# fuzz target is built, so the rest of the tree need not compile with clang.
#   scripts/fuzz.sh [SECONDS] [TIMEOUT] [MAX_LEN]
# TIMEOUT (default 25, as OSS-Fuzz allows) is the seconds one input may take before it counts
# as a hang; give a long campaign at low priority on a busy machine more, or starved runs are
# taken for hangs. MAX_LEN (default 65536, or KLICHE_FUZZ_MAX_LEN) is the largest input
# tried: faults that need a large file, such as a compound document with tens of thousands
# of directory entries (some 4 MB), are out of reach under the default, so give a campaign
# more, e.g. 8388608.
# CI runs one minute of it (scripts/test.sh). For a long hunt, fuzz for hours, e.g.
#   scripts/fuzz.sh 14400 25 8388608   # four hours; finds land in build/fuzz/price_fuzz_corpus
# and crashes as build/fuzz/crash-* (replay one with build/fuzz/src/prices/fuzz/price_fuzz FILE).
set -euo pipefail

seconds="${1:-30}"
timeout="${2:-25}"
max_len="${3:-${KLICHE_FUZZ_MAX_LEN:-65536}}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/fuzz"
fuzz_src="$root/src/prices/fuzz"

cd "$root"
cmake --preset fuzz >/dev/null
cmake --build "$build" --target price_fuzz

# The committed seeds stay untouched; new finds go to a working corpus in the build tree.
corpus="$build/price_fuzz_corpus"
mkdir -p "$corpus"
log="$build/price_fuzz.log"
set +e
LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0" \
  "$build/src/prices/fuzz/price_fuzz" "$corpus" "$fuzz_src/corpus" \
  -dict="$fuzz_src/price.dict" -max_total_time="$seconds" -max_len="$max_len" -timeout="$timeout" -rss_limit_mb=1024 \
  -artifact_prefix="$build/" -print_final_stats=1 2>&1 | tee "$log" | grep -E "^#[0-9]+[[:space:]]+(INITED|DONE)|ERROR|SUMMARY"
status=${PIPESTATUS[0]}
set -e
executions="$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')"
echo "price_fuzz: ${executions:-0} executions in ${seconds} s, exit status $status (log: $log)"
exit "$status"
