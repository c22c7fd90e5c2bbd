#!/bin/sh
# Builds the benchmarks in Release and runs them all, printing figures and ratios:
#   bench/run-all.sh [SIZE_MIB for the file rewrite (1024)]
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
"$ROOT/scripts/install-deps.sh"
. "$ROOT/scripts/on-exit.sh"
. "$ROOT/scripts/toolkit-folders.sh"
on_exit remove_toolkit_folders
own_runtime_folder
BUILD="$ROOT/build/bench"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
ninja -C "$BUILD" scrambler_bench scramble-file pictures_bench startup_bench read-data checks_bench http_bench file-ops join-parts payload-bench make-bundle
echo "== DecryptStr against memcpy"
"$BUILD/bench/scrambler_bench"
echo "== Rewriting a file through the scrambler against cp"
"$ROOT/bench/scrambler-file.sh" "$BUILD" "${1:-1024}"
echo "== Pixel-string pictures"
"$BUILD/bench/pictures_bench"
echo "== Reading the setup files and building the three pictures"
"$BUILD/bench/startup_bench"
echo "== Reading a 200 MB setup data file against iconv"
"$ROOT/bench/read-data.sh" "$BUILD"
echo "== The minimum-system check on 200 MB fields"
"$BUILD/bench/checks_bench"
echo "== A 100 MB GET on loopback against curl"
"$BUILD/bench/http_bench"
echo "== Deleting, copying and unzipping a product tree against rm -rf, cp -a and bsdtar -xf"
"$ROOT/bench/file-operations.sh" "$BUILD"
echo "== Joining the four parts of a split setup against cat"
"$ROOT/bench/split-join.sh" "$BUILD"
echo "== Installing a product of 10,000 files / 1 GiB, and the zip handler, against cp and bsdtar -xf"
"$ROOT/bench/payload-install.sh" "$BUILD"
