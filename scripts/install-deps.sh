#!/usr/bin/env bash
# Installs whichever of the Debian packages the build needs are missing.
set -euo pipefail

packages=(cmake g++ make pkg-config libgtest-dev libbenchmark-dev zlib1g-dev
  libjpeg62-turbo-dev libpng-dev liblcms2-dev libopenjp2-7-dev libxlsxwriter-dev libminizip-dev
  poppler-data poppler-utils python3 python3-openpyxl qpdf clang-14 libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
