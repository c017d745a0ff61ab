#!/bin/sh
# Fails when libcellark.so exports anything but the converter class, its
# exception and their type information.
set -eu
lib=$1
nm -D --defined-only "$lib" | c++filt > exports.txt
cat exports.txt
if grep -v -e ' tabulon::CGRDXConverter::' -e ' tabulon::CErrException::' -e 'for tabulon::CErrException$' exports.txt; then
  echo "unexpected exports" >&2
  exit 1
fi
grep -q 'typeinfo for tabulon::CErrException' exports.txt
