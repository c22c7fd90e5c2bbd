#!/bin/sh
# The Markdown check on a copy of the project that is not a git checkout, with a git first on the PATH that
# fails as it does outside a work tree: the copy passes as it is; a placeholder put back in plain quotes
# fails it, naming its file; one in a build folder or demo-out, which the check leaves out, does not; a
# listing or a rendering that fails ends it.
#   check-docs-test.sh SOURCE-TREE
set -eu
SOURCE=$(cd "$1" && pwd)
CHECK="$SOURCE/scripts/check-docs.sh"
. "$SOURCE/scripts/on-exit.sh"
WORK=$(mktemp -d)
on_exit 'rm -rf "$WORK"'
COPY="$WORK/tree"
STUBS="$WORK/stubs"
mkdir "$COPY" "$STUBS"
# Through a file, not a pipe, so that a copy that fails part way ends the test instead of leaving less to check.
tar -C "$SOURCE" --exclude=./.git --exclude='./build*' --exclude=./demo-out -cf "$WORK/tree.tar" .
tar -C "$COPY" -xf "$WORK/tree.tar"
# stub NAME: NAME, first on the PATH, fails as a missing or broken tool would.
stub() {
  printf '#!/bin/sh\necho "%s: stubbed to fail" >&2\nexit 128\n' "$1" >"$STUBS/$1"
  chmod +x "$STUBS/$1"
}
stub git
export PATH="$STUBS:$PATH"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$CHECK" "$COPY" || fail "the check failed on a copy of the tree as it is"

# A word the build folders and demo-out hold is no concern of the check.
for folder in build/plain demo-out; do
  mkdir -p "$COPY/$folder"
  echo 'Kept as "<name>.old".' >"$COPY/$folder/NOTES.md"
done
"$CHECK" "$COPY" || fail "the check read a Markdown file in a build folder or demo-out"

# At the top and in a folder below it.
for file in README.md tools/README.md; do
  cp "$COPY/$file" "$WORK/saved.md"
  echo 'The earlier copy stays as ".<name>.previous".' >>"$COPY/$file"
  if "$CHECK" "$COPY" 2>"$WORK/err"; then
    fail "the check passed a $file holding a placeholder outside a code span"
  fi
  grep -qx "$file: 1 word(s) in angle brackets.*" "$WORK/err" || fail "the check did not name $file: $(cat "$WORK/err")"
  cp "$WORK/saved.md" "$COPY/$file"
done

for tool in find cmark; do
  stub "$tool"
  if "$CHECK" "$COPY" 2>/dev/null; then
    fail "the check passed although $tool failed"
  fi
  rm "$STUBS/$tool"
done
echo "ok: the check lists the files without git, names the file holding a placeholder and stops on a failing tool"
