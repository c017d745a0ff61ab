#!/bin/sh
# Installs the build into a fresh prefix and builds the two outside hosts
# against it, once through find_package(Tabulon) and once through
# pkg-config, then runs them on a sample PDF. Also checks what the installed
# libraries carry: a SONAME with the major version and a RUNPATH relative to
# their own folder.
# Usage: install_check.sh BUILD_DIR SOURCE_DIR WORK_DIR CXX "HOST_FLAGS"
set -eu
# Each program run here (cmake, the compiler, the hosts) has its CPU seconds
# limited; ctest's time limit is only a hang guard.
ulimit -t 120
build=$1 source=$2 work=$3 cxx=$4 flags=$5
prefix=$work/prefix
pdf=$source/tools/samples/ruled-table.pdf
rm -rf "$work"
mkdir -p "$work"

cmake --install "$build" --prefix "$prefix" > "$work/install.log"
for f in bin/tabulon include/dovrel/pdf_api.h include/cellark/CGRDXConverter.h \
    lib/cmake/Tabulon/TabulonConfig.cmake lib/cmake/Tabulon/TabulonConfigVersion.cmake \
    lib/pkgconfig/dovrel.pc lib/pkgconfig/cellark.pc share/doc/tabulon/LICENSE; do
  [ -e "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done
for lib in dovrel cellark; do
  soname=$(readelf -d "$prefix/lib/lib$lib.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  [ -n "$soname" ] && [ -e "$prefix/lib/$soname" ] || { echo "lib$lib.so: no SONAME file ($soname)" >&2; exit 1; }
  echo "lib$lib.so: SONAME $soname"
done
for f in lib/libcellark.so bin/tabulon; do
  runpath=$(readelf -d "$prefix/$f" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
  echo "$f: RUNPATH $runpath"
  case ":$runpath:" in
    *:/*) echo "$f: an absolute RUNPATH" >&2; exit 1 ;;
    *'$ORIGIN'*) ;;
    *) echo "$f: no RUNPATH from \$ORIGIN" >&2; exit 1 ;;
  esac
done
"$prefix/bin/tabulon" --quiet "$pdf" -o "$work/tabulon.xlsx"

# find_package
cmake -S "$source/tests/install/host" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_BUILD_TYPE=Debug > "$work/cmake.log"
cmake --build "$work/cmake" > "$work/cmake-build.log"
"$work/cmake/read_pages" "$pdf"
"$work/cmake/convert" "$pdf" "$work/cmake.xlsx"

# pkg-config
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
# shellcheck disable=SC2046
$cxx -std=c++20 $flags "$source/tests/install/host/read_pages.cpp" -o "$work/pc_read_pages" \
  $(pkg-config --cflags --libs dovrel) -Wl,-rpath,"$prefix/lib"
# shellcheck disable=SC2046
$cxx -std=c++20 $flags "$source/tests/install/host/convert.cpp" -o "$work/pc_convert" \
  $(pkg-config --cflags --libs cellark) -Wl,-rpath,"$prefix/lib"
"$work/pc_read_pages" "$pdf"
"$work/pc_convert" "$pdf" "$work/pc.xlsx"

for x in tabulon cmake pc; do
  head -c 2 "$work/$x.xlsx" | grep -q PK || { echo "$x.xlsx is not a workbook" >&2; exit 1; }
done
echo "installed tree works"
