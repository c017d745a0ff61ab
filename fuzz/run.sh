#!/usr/bin/env bash
# Writes the seeds and runs every harness for FUZZ_SECONDS seconds (default
# 60). Working corpora and crash artifacts stay in the build folder.
# Usage: fuzz/run.sh [build folder]   (FUZZ_HARNESSES picks a subset;
# FUZZ_CORPUS names another corpus than tests/corpus)
# Each harness's own output goes to <build>/logs/<harness>.log; one line per
# harness is printed, and the log's end when it fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/fuzz}" && pwd)
seconds=${FUZZ_SECONDS:-60}
harnesses=${FUZZ_HARNESSES:-"tokenizer codec document cmap font icc settings convert objects calculator"}
corpus=${FUZZ_CORPUS:-$root/tests/corpus}
max_seed=$((1024 * 1024))

seeds=$build/seeds
rm -rf "$seeds"
if [ -d "$corpus" ]; then
  "$build/fuzz_seed_generator" "$seeds" "$corpus" || exit 1
else
  "$build/fuzz_seed_generator" "$seeds" || exit 1
fi
# Whole files: the real-world PDFs of the corpus and the encrypted test fixtures.
mkdir -p "$seeds/files"
{
  [ -d "$corpus" ] && find "$corpus" -name '*.pdf' -type f -size -$((max_seed + 1))c
  find "$root/tests/dovrel/decode/fixtures" -name '*.pdf' -type f
} | while IFS= read -r f; do
  cp "$f" "$seeds/files/$(printf '%s' "$f" | cksum | cut -d' ' -f1)_$(basename "$f")"
done

failed=""
for h in $harnesses; do
  mkdir -p "$build/corpus/$h" "$build/artifacts/$h"
  extra=()
  dirs=("$build/corpus/$h" "$seeds/$h")
  case $h in
    codec) extra=(-max_len=131072) ;;
    tokenizer) extra=(-max_len=8192 -dict="$root/fuzz/pdf.dict"); dirs+=("$seeds/files") ;;
    # Whole real-world files are cut to their first 64 KiB: a large file
    # costs seconds per input, far from the rate the harness is made for.
    document) extra=(-max_len=65536 -dict="$root/fuzz/pdf.dict"); dirs+=("$seeds/files") ;;
    cmap) extra=(-max_len=65536 -dict="$root/fuzz/pdf.dict") ;;
    font) extra=(-max_len=65536 -dict="$root/fuzz/pdf.dict") ;;
    icc) extra=(-max_len=65536) ;;
    settings) extra=(-max_len=16384) ;;
    convert) extra=(-max_len=262144 -dict="$root/fuzz/pdf.dict"); dirs+=("$seeds/files") ;;
    # The built documents and the whole files are its seeds.
    objects) extra=(-dict="$root/fuzz/pdf.dict"); dirs+=("$seeds/document" "$seeds/files") ;;
    calculator) extra=(-max_len=16384) ;;
  esac
  # Per input: at most 10 s and 1 GiB in one allocation, 2 GiB in all; the
  # harnesses bound input size and decoded output themselves. The converter
  # runs a page to its full work bounds (about 2 s in a release build,
  # several times that instrumented), so it gets 30 s.
  timeout=10
  [ "$h" = convert ] && timeout=30
  log=$build/logs/$h.log
  mkdir -p "$build/logs"
  if "$build/fuzz_$h" -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=$timeout -max_total_time="$seconds" \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$h/" "${extra[@]}" "${dirs[@]}" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz_$h: ${seconds}s, ${runs:-?} inputs, no failure"
  else
    echo "fuzz_$h: FAILED (log: $log)"
    tail -n 30 "$log"
    failed="$failed $h"
  fi
done
if [ -n "$failed" ]; then
  echo "fuzz: failures in:$failed (inputs in $build/artifacts/)" >&2
  exit 1
fi
