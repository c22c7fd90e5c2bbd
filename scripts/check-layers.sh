#!/bin/sh
# Checks the include rules of ARCHITECTURE.md ("Layers") over the C/C++ sources below a tree
# (default: this repository) and prints every break as "file:line: reason"; exit status 1 when
# there is one.
#   - Only framework/ includes Qt headers; tests/ and fuzz/ may too, tools/ and bench/ may not.
#   - Layers include only their own or lower ones: framework < library < setup < {http, help} <
#     {install, choices} < window < app; none includes tools/, tests/, fuzz/ or bench/.
#   - Inside framework/ every source file stands in a room, its second path component, and rooms include
#     only their own or lower ones: base < files < system < net < ui.
#   - Qt by room: base/, files/ and system/ use Qt Core only (the headers listed in core() below, or any
#     <QtCore/...>); net/ uses Qt Network as well, ui/ Qt Gui and Widgets. A room below net/ that needs
#     another Qt Core header adds it to that list.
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
function room(name) {
  if (name == "base") return 0
  if (name == "files") return 1
  if (name == "system") return 2
  if (name == "net") return 3
  if (name == "ui") return 4
  return -1
}
# The Qt Core headers that the rooms below net/ may include.
function core(header) {
  return header ~ /^QtCore\// ||
    header ~ /^(QByteArray|QChar|QCoreApplication|QCryptographicHash|QDir|QElapsedTimer|QEvent|QEventLoop|QFile|QFileInfo|QIODevice|QList|QObject|QPointer|QProcess|QProcessEnvironment|QSocketNotifier|QStandardPaths|QString|QStringList|QThread|QTimer|QUrl|QVariant|QXmlStreamReader|QXmlStreamWriter|qglobal\.h)$/
}
FNR == 1 {
  split(FILENAME, parts, "/")
  dir = parts[1]
  here = dir == "framework" ? parts[2] : ""
  if (dir == "framework" && room(here) < 0) {
    printf "%s:1: framework/ sources stand in a room (base, files, system, net, ui)\n", FILENAME
    bad = 1
  }
}
/^[ \t]*#[ \t]*include[ \t]*[<"]/ {
  line = $0
  sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
  target = substr(line, 2)
  sub(/[>"].*$/, "", target)
  if (line ~ /^</) {
    if (target !~ /^(Q|qt|q[a-z0-9_]*\.h$)/) next
    if (dir != "framework" && dir != "tests" && dir != "fuzz") {
      printf "%s:%d: includes the Qt header <%s>; only framework/ may\n", FILENAME, FNR, target
      bad = 1
    } else if (dir == "framework" && room(here) >= 0 && room(here) < room("net") && !core(target)) {
      printf "%s:%d: framework/%s/ includes <%s>, not among the Qt Core headers its room may use\n", FILENAME, FNR, here, target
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
  } else if (dir == "framework" && to == "framework" && room(here) >= 0 && room(tparts[2]) > room(here)) {
    printf "%s:%d: framework/%s/ includes \"%s\" from a higher room\n", FILENAME, FNR, here, target
    bad = 1
  }
}
END { exit bad }
'
