#!/bin/sh
# The layering check reports exactly the breaks planted in the fixture tree, and fails on them.
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
if output=$("$HERE/../../scripts/check-layers.sh" "$HERE/fixture"); then
  echo "the check passed a tree that breaks the rules"
  exit 1
fi
printf '%s\n' "$output" | diff -u "$HERE/expected.txt" - || exit 1
