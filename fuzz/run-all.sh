#!/bin/sh
# Runs every built fuzz target for SECONDS (default 30) from its corpus in fuzz/corpus/.
# Builds nothing. Fails when a target is missing, crashes, leaks or reports anything from
# a sanitizer; the input that did it is kept in BUILD_DIR/fuzz-artifacts/<target>/.
#   fuzz/run-all.sh BUILD_DIR [SECONDS]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../scripts/on-exit.sh"
work=
temporary=
on_exit '[ -z "$work" ] || rm -rf "$work" "$work.log"; [ -z "$temporary" ] || rm -rf "$temporary"'
build=${1:?usage: fuzz/run-all.sh BUILD_DIR [SECONDS]}
seconds=${2:-30}
status=0
for corpus in "$here"/corpus/*/; do
  name=$(basename "$corpus")
  target="$build/fuzz/$name"
  if [ ! -x "$target" ]; then
    echo "FAIL $name: $target is not built"
    status=1
    continue
  fi
  work=$(mktemp -d)
  # The targets' own temporary folder, memory-backed where the machine has it: every input of the zip
  # targets writes and removes a tree. Whatever a failed input left there goes with it, and so do the
  # installer's records that the zip handler keeps in the home folder, given one of its own there.
  if [ -d /dev/shm ]; then temporary=$(mktemp -d -p /dev/shm); else temporary=$(mktemp -d); fi
  mkdir "$temporary/home"
  artifacts="$build/fuzz-artifacts/$name"
  mkdir -p "$artifacts"
  # An archive is real only at tens of KB: its inputs may grow to the limit at once instead of a
  # few bytes at a time.
  case $name in
    fuzz_zip_*) grow="-len_control=0" ;;
    *) grow="" ;;
  esac
  # New inputs go to the scratch folder first, so the committed corpus stays as it is. Inputs
  # of up to 1 MiB, so that the readers' size limits are within reach.
  HOME="$temporary/home" TMPDIR="$temporary" "$target" -max_total_time="$seconds" -max_len=1048576 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 $grow -artifact_prefix="$artifacts/" "$work" "$corpus" >"$work.log" 2>&1
  rc=$?
  if [ "$rc" -ne 0 ] || grep -qE 'ERROR: [A-Za-z]+Sanitizer|runtime error:|WARNING: [A-Za-z]+Sanitizer' "$work.log"; then
    echo "FAIL $name (exit $rc); inputs in $artifacts"
    tail -n 60 "$work.log"
    status=1
  else
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work.log")
    echo "ok   $name: ${runs:-?} runs in ${seconds}s"
  fi
  rm -rf "$work" "$work.log" "$temporary"
  work=
  temporary=
done
exit $status
