#!/bin/sh
# Checks the include rules of ARCHITECTURE.md ("Layers") over the C/C++ sources below a tree
# (default: this repository) and prints every break as "file:line: reason"; exit status 1 when
# there is one.
#   - Only framework/ includes Qt headers; tests/ and fuzz/ may too, tools/ and bench/ may not.
#   - Layers include only their own or lower ones: framework < library < setup < {http, help} <
#     {install, choices} < window < app; none includes tools/, tests/, fuzz/ or bench/.
#   - tools/, tests/, fuzz/ and bench/ may include any layer.
set -eu
ROOT=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$ROOT"
find . -path ./build -prune -o -path './.*' -prune -o -type f \
  \( -name '*.h' -o -name '*.hpp' -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h.in' \) -print |
  sed 's|^\./||' | LC_ALL=C sort | xargs -r awk '
function level(dir) {
  if (dir == "framework") return 0
  if (dir == "library") return 1
  if (dir == "setup") return 2
  if (dir ~ /^(http|help)$/) return 3
  if (dir ~ /^(install|choices)$/) return 4
  if (dir == "window") return 5
  if (dir == "app") return 6
  return -1
}
FNR == 1 { split(FILENAME, parts, "/"); dir = parts[1] }
/^[ \t]*#[ \t]*include[ \t]*[<"]/ {
  line = $0
  sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
  target = substr(line, 2)
  sub(/[>"].*$/, "", target)
  if (line ~ /^</) {
    if (dir != "framework" && dir != "tests" && dir != "fuzz" && target ~ /^(Q|qt|q[a-z0-9_]*\.h$)/) {
      printf "%s:%d: includes the Qt header <%s>; only framework/ may\n", FILENAME, FNR, target
      bad = 1
    }
    next
  }
  if (level(dir) < 0 || index(target, "/") == 0) next
  split(target, tparts, "/")
  to = tparts[1]
  if (to ~ /^(tools|tests|fuzz|bench)$/ || (level(to) > level(dir))) {
    printf "%s:%d: %s/ includes \"%s\" from a higher layer\n", FILENAME, FNR, dir, target
    bad = 1
  }
}
END { exit bad }
'
