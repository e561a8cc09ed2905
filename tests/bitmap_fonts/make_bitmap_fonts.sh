#!/bin/sh
# Makes the bitmap fonts that LIST names into the texmf tree TREE, as
# mktexpk makes them on demand for the previews (mode ljfour, 600 dpi
# base), so that tests which paint pages find them there instead of each
# making them again in its fresh home:
#
#   make_bitmap_fonts.sh LIST TREE
#
# LIST has one "name dpi" a line; "#" starts a comment. TREE is made anew.
set -eu
list=$1
tree=$2
rm -rf "$tree"
mkdir -p "$tree"
# mktexpk and METAFONT leave their work files in the current folder.
work=$(mktemp -d "${TMPDIR:-/tmp}/pellix-fonts.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
grep -v '^[[:space:]]*\(#\|$\)' "$list" | while read -r name dpi; do
  if ! TEXMFVAR="$tree" mktexpk --mfmode ljfour --bdpi 600 --mag "$dpi/600" --dpi "$dpi" "$name" >/dev/null 2>"$work/log" ||
     [ -z "$(find "$tree/fonts/pk" -name "$name.${dpi}pk")" ]; then
    echo "error: mktexpk could not make $name at $dpi dpi into $tree:" >&2
    cat "$work/log" >&2
    exit 1
  fi
done
