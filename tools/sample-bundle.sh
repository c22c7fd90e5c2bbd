#!/bin/sh
# Writes the sample installer bundle used by the demo and the black-box tests:
#   sample-bundle.sh MAKE-BUNDLE INSTALLER-EXECUTABLE OUTPUT-FOLDER [DESCRIPTION-LINE...]
# and prints the bundle's path. The pictures are generated as pixel strings: a 64 x 64 picture, a
# 64 x 64 logo on white (drawn transparent) and a 396 x 238 background. The product installs into
# Applications after plain pre-installation notes and a licence agreement. Further description lines
# ("data.2 = 0") are added last, so they win over the sample's own. SAMPLE_FILLER_MIB (0 unless set) adds
# a file of that many MiB of random bytes to the product, so that its unpacking lasts a while;
# SAMPLE_FILLER_FILES (0 unless set) adds that many small files in "Documents/Pages", so that removing
# the product lasts a while too. The
# execute-after program writes "/Users/Shared/Sample Product installed" below the host root.
set -eu
MAKE_BUNDLE=$1
INSTALLER=$2
OUT=$3
shift 3
. "$(dirname "$0")/../scripts/on-exit.sh"
WORK=$(mktemp -d)
on_exit 'rm -rf "$WORK"'

# pixels W H KIND: rows of RRGGBB hexadecimal pixels, top row first.
pixels() {
  awk -v w="$1" -v h="$2" -v kind="$3" 'BEGIN {
    for (y = 0; y < h; y++) for (x = 0; x < w; x++) {
      if (kind == "picture") { r = int(255 * x / w); g = int(255 * y / h); b = 160 }
      else if (kind == "logo") {
        dx = x - w / 2; dy = y - h / 2
        if (dx * dx + dy * dy < (w / 3) * (w / 3)) { r = 30; g = 110; b = 200 } else { r = 255; g = 255; b = 255 }
      } else { r = 235 + int(20 * y / h); g = 242; b = 255 - int(25 * x / w) }
      printf "%02X%02X%02X", r, g, b
    }
  }'
}

printf '%s,64,64' "$(pixels 64 64 picture)" > "$WORK/picture.txt"
printf '%s,64,64' "$(pixels 64 64 logo)" > "$WORK/logo.txt"
printf '%s,396,238' "$(pixels 396 238 background)" > "$WORK/background.txt"
mkdir -p "$WORK/product/Sample Product.app/Contents/MacOS" "$WORK/product/Documents"
printf 'Sample Product 2.0\n' > "$WORK/product/README.txt"
printf '#!/bin/sh\necho "Sample Product 2.0"\n' > "$WORK/product/Sample Product.app/Contents/MacOS/Sample Product"
chmod 755 "$WORK/product/Sample Product.app/Contents/MacOS/Sample Product"
printf 'Sample Product 2.0 user guide\n' > "$WORK/product/Documents/Guide.txt"
ln -s "Documents/Guide.txt" "$WORK/product/Guide"
if [ "${SAMPLE_FILLER_MIB:-0}" -gt 0 ]; then
  head -c "$((SAMPLE_FILLER_MIB * 1048576))" /dev/urandom > "$WORK/product/Documents/filler"
fi
if [ "${SAMPLE_FILLER_FILES:-0}" -gt 0 ]; then
  mkdir "$WORK/product/Documents/Pages"
  head -c "$((SAMPLE_FILLER_FILES * 64))" /dev/urandom | split -b 64 -a 6 - "$WORK/product/Documents/Pages/page-"
fi
# Two install choices and two install options, each a folder zipped into the bundle.
mkdir -p "$WORK/standard/Documents" "$WORK/complete/Documents" "$WORK/examples" "$WORK/manual"
printf 'Standard tools\n' > "$WORK/standard/Documents/Tools.txt"
printf 'Standard and advanced tools\n' > "$WORK/complete/Documents/Tools.txt"
printf 'An example document\n' > "$WORK/examples/Example.txt"
printf 'The user manual\n' > "$WORK/manual/Manual.txt"
cat > "$WORK/after-install.sh" <<'SCRIPT'
#!/bin/sh
# Run by the installer once the product is in place.
mkdir -p "$VORNEL_HOST_ROOT/Users/Shared"
date > "$VORNEL_HOST_ROOT/Users/Shared/Sample Product installed"
SCRIPT
chmod 755 "$WORK/after-install.sh"
cat > "$WORK/sample.txt" <<DESC
app = Sample Setup
executable = $INSTALLER
data.2 = 1
data.4 < logo.txt
data.6 < picture.txt
data.9 < background.txt
text.2 = Welcome to Sample Product 2.0. This installer puts it into your Applications folder.
text.3 = www.example.com
text.4 = Visit example.com
text.5 = Sample Product 2.0|Read me before installing.
text.7 = Sample Product
text.8 = (c) 2026 Sample Makers
text.9 = Sample Product Installer
text.27 = Sample Product 2.0 needs less than 1 MB of disk space.||Quit any running copy of Sample Product before you go on.
text.1 = SAMPLE PRODUCT LICENCE AGREEMENT||1. You may install Sample Product on any number of computers.|2. Sample Product comes without any warranty.|3. Sample Makers keep the rights to the product.||Click I Agree to accept these terms, or Quit to leave the installer.
payload = product
execute-after = after-install.sh
choice.1 = Standard,standard.zip,Sample Product,The product with its usual tools
choice.1.folder = standard
choice.2 = Complete,complete.zip,Sample Product,The product with every tool
choice.2.folder = complete
option.1 = Examples,examples.zip,Examples,Example documents in a folder of their own
option.1.folder = examples
option.2 = Manual,manual.zip,Sample Product,The user manual
option.2.folder = manual
DESC
for line in "$@"; do printf '%s\n' "$line" >> "$WORK/sample.txt"; done
"$MAKE_BUNDLE" "$WORK/sample.txt" "$OUT"
