#!/bin/sh
# Checks that every Markdown file of the project reads on a rendered page as it does in its source: a
# CommonMark renderer takes a word in angle brackets outside a code span ("<name>") for an HTML tag and
# drops it. Prints each file that holds one; exit status 1 when there is one.
# The files are found by walking the tree, not asked of git, so that a source archive (no .git, perhaps no
# git) is checked as a clone is. Left out: hidden folders, and what the project's scripts write there (the
# build folders, demo-out), as .gitignore leaves them out.
set -eu
cd "${1:-$(cd "$(dirname "$0")/.." && pwd)}"
# Assignments, so that a listing or a rendering that fails ends the check instead of passing it.
files=$(find . \( -path './.*' -o -path './build*' -o -path ./demo-out \) -prune -o -type f -name '*.md' -print)
files=$(printf '%s\n' "$files" | sed 's|^\./||' | LC_ALL=C sort)
status=0
IFS='
'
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
