#!/usr/bin/env bash
# Runs each libFuzzer harness of build dir $1 for $2 seconds, from the seed
# corpora in fuzz/corpus/. New inputs go to $1/corpus/, findings to
# $1/findings/; a finding fails the run.
set -euo pipefail
build=$1
seconds=$2
cd "$(dirname "$0")/.."
mkdir -p "$build/findings"
declare -A seeds=([fuzz_configuration]=configuration [fuzz_connection]=connection
                  [fuzz_template]=template [fuzz_report]=template)
status=0
for harness in fuzz_configuration fuzz_connection fuzz_template fuzz_report; do
  corpus="$build/corpus/$harness"
  mkdir -p "$corpus"
  log="$build/findings/$harness.log"
  echo "== $harness: ${seconds} s"
  if ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
      "$build/fuzz/$harness" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$harness-" \
      "$corpus" "fuzz/corpus/${seeds[$harness]}" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done ' "$log" | tail -1
  else
    echo "$harness: FINDING (see $log)"
    grep -E 'FINDING|ERROR|SUMMARY' "$log" | head -5 || true
    status=1
  fi
done
exit $status
