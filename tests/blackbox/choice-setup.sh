# Sourced by the black-box drivers of the choice setup: a product with three install choices and two
# install options, each a folder zipped into the bundle, installed into Applications with no notes.

# choice_bundle MAKE-BUNDLE INSTALLER WORK OUTPUT-FOLDER: writes the setup's folders into WORK and its
# bundle into OUTPUT-FOLDER, and prints the bundle's path.
choice_bundle() {
  mkdir -p "$3/product" "$3/one" "$3/two/Plugins" "$3/three" "$3/docs" "$3/samples"
  echo payload >"$3/product/app.txt"
  echo one >"$3/one/one.txt"
  echo two >"$3/two/two.txt"
  echo plugin >"$3/two/Plugins/two.plugin"
  echo three >"$3/three/three.txt"
  echo docs >"$3/docs/manual.txt"
  echo samples >"$3/samples/sample.txt"
  cat >"$3/setup.txt" <<DESC
app = Choice Setup
executable = $2
data.2 = 1
text.7 = Choice Product
text.9 = Choice Product Installer
payload = product
choice.1 = One,one.zip,Choice Product,The first edition
choice.1.folder = one
choice.2 = Two,two.zip,Choice Product,The second edition
choice.2.folder = two
choice.3 = Three,three.zip,Choice Product,The third edition
choice.3.folder = three
option.1 = Docs,docs.zip,Docs,The manual
option.1.folder = docs
option.2 = Samples,samples.zip,Samples,Sample files
option.2.folder = samples
DESC
  "$1" "$3/setup.txt" "$4" | tail -1
}

# What the product holds with the second choice and the first option, as choice_installed prints it.
CHOICE_PICKED="./Docs ./Docs/manual.txt ./Plugins ./Plugins/two.plugin ./app.txt ./two.txt "

# choice_installed FOLDER: every item below the installed folder, sorted, on one line.
choice_installed() {
  (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | tr '\n' ' ')
}

# pick_second_and_first NAME: from the installer's window, as a person: Install, the second choice and
# the first option picked with the mouse, Continue twice; screenshots NAME-choice.png and
# NAME-options.png in $ARTIFACTS. WID then holds the installer window's id. Needs windows.sh and the
# driver's fail().
pick_second_and_first() {
  WID=$(window "Choice Product Installer") || fail "the installer window did not appear"
  sleep 0.5
  xdotool mousemove --window "$WID" 1 1 key --clearmodifiers Return
  CHOICE=$(window "Pick One Choice") || fail "the choice dialog did not appear"
  sleep 0.5
  # Row i's mark lies at left 26, top 24 + 32 x i of the dialog.
  xdotool mousemove --window "$CHOICE" 26 56 click 1
  sleep 0.3
  import -window root "$ARTIFACTS/$1-choice.png"
  xdotool key --clearmodifiers Return
  OPTIONS=$(window "Select Options") || fail "the options dialog did not appear"
  sleep 0.5
  xdotool mousemove --window "$OPTIONS" 26 24 click 1
  sleep 0.3
  import -window root "$ARTIFACTS/$1-options.png"
  xdotool key --clearmodifiers Return
}
