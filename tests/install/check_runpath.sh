#!/bin/sh
# Fails when a file's RUNPATH has an entry the loader would take from the
# working folder (an empty or a relative one) or one not relative to the
# file's own folder. Usage: check_runpath.sh FILE...
set -eu
for f in "$@"; do
  runpath=$(readelf -d "$f" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  echo "$(basename "$f"): RUNPATH [$runpath]"
  [ -n "$runpath" ] || continue
  rest=$runpath:
  while [ -n "$rest" ]; do
    entry=${rest%%:*}
    rest=${rest#*:}
    case $entry in
      '$ORIGIN' | '$ORIGIN/'*) ;;
      '') echo "$f: an empty RUNPATH entry (the working folder)" >&2; exit 1 ;;
      *) echo "$f: RUNPATH entry $entry is not relative to the file" >&2; exit 1 ;;
    esac
  done
done
echo "runpaths relative to their files"
