#!/bin/sh
# Fails when libdovrel.so exports anything but its Pdf_ functions and the
# members the exported headers mark (APInfoTD, FreeAppearanceItems).
set -eu
exports=$(nm -D --defined-only "$1" | c++filt | cut -d' ' -f3-)
echo "$exports" | grep -c '^Pdf_' | sed 's/^/Pdf_ functions: /'
if echo "$exports" | grep -v -e '^Pdf_' -e '^APInfoTD::' -e '^FreeAppearanceItems('; then
  echo "unexpected exports" >&2
  exit 1
fi
