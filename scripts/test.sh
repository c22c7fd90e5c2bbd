#!/bin/sh
# Builds and runs every test on a fresh Debian 12 machine (as root, or with sudo):
#   1. installs the Debian packages the project needs (only those missing), checks the layers' includes and
#      that no Markdown file holds a word a rendered page drops;
#   2. a normal build and all its tests (unit, end-to-end on real bundles, black-box under Xvfb);
#   3. the same under AddressSanitizer + UndefinedBehaviorSanitizer; any report fails;
#   4. the tests of the threaded code (HTTP transfer, worker thread, timer, zip handler, Apple events)
#      under ThreadSanitizer;
#   5. each fuzz target for a bounded time under the same sanitizers (FUZZ_SECONDS, default 30).
# Each pass of tests runs with a temporary folder of its own and fails when it leaves anything there.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
JOBS=$(nproc)
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/check-layers.sh"
"$ROOT/scripts/check-docs.sh"

. "$ROOT/scripts/on-exit.sh"
. "$ROOT/scripts/toolkit-folders.sh"
SCRATCH=
CONFIG=
# remove_scratch: takes the pass's temporary folder away, never descending into a mount left in it.
remove_scratch() {
  [ -z "$SCRATCH" ] || rm -rf --one-file-system "$SCRATCH" || echo "FAIL: could not remove $SCRATCH" >&2
  SCRATCH=
}
clean_up() {
  remove_scratch
  remove_toolkit_folders
  [ -z "$CONFIG" ] || rm -rf "$CONFIG"
}
on_exit clean_up
note_x_sockets
own_runtime_folder
# The toolkit's folder dialog keeps its settings in the user's configuration folder: the run's own here.
CONFIG=$(mktemp -d /tmp/vornel-config.XXXXXX)
export XDG_CONFIG_HOME="$CONFIG"

# leaving_nothing COMMAND...: runs the command with TMPDIR a fresh folder made for it directly in the shared
# temporary folder, 1777 as that one is (tests running as other users must reach it); fails when the command
# fails, or leaves anything in that folder, which it then lists. The folder goes either way.
leaving_nothing() {
  SCRATCH=$(mktemp -d /tmp/vornel-tests.XXXXXX)
  chmod 1777 "$SCRATCH"
  status=0
  TMPDIR="$SCRATCH" "$@" || status=$?
  # A folder that cannot be listed (gone, or no longer open to the runner) is a failure, not an empty one.
  if ! left=$(ls -A "$SCRATCH"); then
    echo "FAIL: the temporary folder ($SCRATCH) could not be listed after: $*" >&2
    status=1
  elif [ -n "$left" ]; then
    echo "FAIL: left in the temporary folder ($SCRATCH) by: $*" >&2
    ls -lA "$SCRATCH" >&2
    status=1
  fi
  remove_scratch
  return "$status"
}

build_and_test() {
  dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
  ninja -C "$dir"
  leaving_nothing ctest --test-dir "$dir" --output-on-failure -j "$JOBS" --timeout 300
}

build_and_test "$ROOT/build/plain" -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Reports from our code fail the run; the leak suppressions, which every sanitized program carries in
# itself (cmake/LeakSuppressions.cpp), cover only the toolkit's own leaks.
# No strict_string_checks: the X keyboard library reads its strndup input past the terminator.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="print_suppressions=0"
build_and_test "$ROOT/build/asan" -DCMAKE_BUILD_TYPE=Debug -DVORNEL_SANITIZE=ON -DVORNEL_BENCH=OFF

# Qt is not instrumented: the suppressions keep out only its own internals (see the file).
cmake -S "$ROOT" -B "$ROOT/build/tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORNEL_TSAN=ON -DVORNEL_BENCH=OFF
ninja -C "$ROOT/build/tsan" http_tests framework_tests
leaving_nothing env TSAN_OPTIONS="halt_on_error=1:suppressions=$ROOT/.ci/tsan.supp" \
  ctest --test-dir "$ROOT/build/tsan" --output-on-failure -j "$JOBS" --timeout 300 \
  -R '^(HttpGet|HttpPost|TLmHttp|THttpProgress|HTTPSocket|Timer|Thread|ZipHandler|AppleEvents)\.'

cmake -S "$ROOT" -B "$ROOT/build/fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORNEL_FUZZ=ON -DVORNEL_SANITIZE=ON \
  -DVORNEL_BENCH=OFF -DBUILD_TESTING=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
ninja -C "$ROOT/build/fuzz" fuzz_targets
leaving_nothing "$ROOT/fuzz/run-all.sh" "$ROOT/build/fuzz" "${FUZZ_SECONDS:-30}"
echo "All tests passed."
