#!/usr/bin/env bash
# Configures and builds one build folder quietly: cmake's configure text goes
# to DIR/configure.log and is shown only when the configure fails; the build
# shows its progress (one line that updates on a terminal) and every compiler
# message, and ends with how much it compiled.
# Usage: cmake-build.sh DIR [--target T ...] -- [cmake configure options]
# SOURCE_DIR names another CMake project than the repository's root.
set -euo pipefail

dir=$1
shift
targets=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  targets+=("$1")
  shift
done
[ $# -gt 0 ] && shift

mkdir -p "$dir"
if ! cmake -S "${SOURCE_DIR:-.}" -B "$dir" "$@" >"$dir/configure.log" 2>&1; then
  cat "$dir/configure.log" >&2
  echo "configure of $dir failed (log: $dir/configure.log)" >&2
  exit 1
fi

tty=0
[ -t 1 ] && tty=1
# Make's own lines ("Built target", dependency scans, the folders a make
# run from make enters) are dropped; compiler output arrives on stderr and
# passes untouched.
cmake --build "$dir" -j "${JOBS:-2}" "${targets[@]}" | awk -v tty="$tty" -v dir="$dir" '
  /^\[ *[0-9]+%\] (Building|Linking)/ {
    if ($0 ~ /%\] Building/) compiled++; else linked++
    if (tty) { printf "\r\033[K%s", substr($0, 1, 100); shown = 1 } else print
    fflush()
    next
  }
  /^\[ *[0-9]+%\] Built target/ || /^Consolidate compiler generated dependencies/ { next }
  /^g?make(\[[0-9]+\])?: (Entering|Leaving) directory/ { next }
  { if (shown) { printf "\n"; shown = 0 } print; fflush() }
  END {
    if (shown) printf "\r\033[K"
    printf "%s: %d compiled, %d linked\n", dir, compiled, linked
  }'
