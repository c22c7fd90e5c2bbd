#!/bin/sh
# Checks that every Markdown file of the repository reads on a rendered page as it does in its source: a
# CommonMark renderer takes a word in angle brackets outside a code span ("<name>") for an HTML tag and
# drops it. Prints each file that holds one; exit status 1 when there is one.
set -eu
cd "${1:-$(cd "$(dirname "$0")/.." && pwd)}"
# Assignments, so that a listing or a rendering that fails ends the check instead of passing it.
files=$(git ls-files '*.md')
status=0
for file in $files; do
  html=$(cmark "$file")
  # cmark leaves raw HTML out by default, writing this comment in its place.
  count=$(printf '%s\n' "$html" | grep -o 'raw HTML omitted' | wc -l)
  if [ "$count" -ne 0 ]; then
    echo "$file: $count word(s) in angle brackets that a rendered page drops; put each in a code span" >&2
    status=1
  fi
done
exit "$status"
