#!/usr/bin/env bash
# Fails when the interpreter, graphics, DVI, font and writer libraries
# open, read, write, list, probe or delete a file anywhere but through the
# file gate (ps/file_gate.cpp) and the reviewed places below: the
# program's own start-up loaders and the files the user, not a document,
# names. A new file call outside them is either routed through the gate
# or reviewed and listed here with its reason.
set -euo pipefail
cd "$(dirname "$0")/.."

# file  calls  why the call is not a document's
reviewed='
ps/file_gate.cpp            any  the gate itself
ps/safe_mode.cpp              2  the gate'"'"'s own look at a link (lstat), and its scratch folder removed
ps/stream_files.cpp           3  the streams under the file operators, which pass the gate first, and the program'"'"'s own files
ps/landlock_wall.cpp          3  the wall'"'"'s rules: each folder opened as a path handle, never read; PATH asked where font making'"'"'s programs lie; the user'"'"'s TEXMFVAR made for the first font make
ps/private_ini.cpp            1  start-up: the program'"'"'s private INI file
graphics/cache/cache_folder.cpp 2 start-up of the cache: its configured folder, made when missing
dvi/file_bytes.cpp            1  the DVI file the user opened
dvi/dvi_document.cpp          1  the DVI file the user opened
dvi/dvi_document_cache.cpp    5  the DVI file the user opened
dvi/dvi_special.cpp           1  the DVI file the user opened
dvi/dvi_paper_size.cpp        1  the DVI file the user opened
dvi/time_record.cpp           1  the timing log the user asked for (an environment variable)
dvi/engine/engine_input.cpp   1  the TeX engine'"'"'s input file, which the user named
writers/export_staging.cpp   12  the export'"'"'s output folder, which the user chose: its staging folder (emptied when a walled job takes it over), the set'"'"'s moves (regular files only), an older export'"'"'s surplus pages, and what killed exports of this user left there
dvi/dvi_export.cpp            1  the export'"'"'s output file, which the user chose
dvi/preview/marker_icons.cpp  1  start-up: the build'"'"'s icon file
writers/pdf_object_packing.cpp 5 the writer'"'"'s output file, which the user chose, read back and replaced
writers/png_io.cpp            1  the writer'"'"'s output file, which the user chose
writers/pdfwrite_document.cpp 1  the writer'"'"'s own pages file beside its output
writers/svg_image.cpp         2  the writer'"'"'s own image files beside its output: read to find an earlier copy, and a copy it has just written removed
writers/glyph_name_unicode.cpp 1 start-up: the glyph lists of the search path
dvi/source_math.cpp           4  not a file call: a method named open
'

pattern='(^|[^A-Za-z0-9_:.>])(std::)?(fopen|fopen64|freopen|open|openat|creat|opendir|stat|lstat|access|faccessat|remove|unlink|rename|mkdir|rmdir|gzopen|truncate)[[:space:]]*\(|std::(ifstream|ofstream|fstream)|filesystem::(exists|remove|remove_all|create_directory|create_directories|rename|copy|copy_file|is_regular_file|is_directory|file_size|directory_iterator|recursive_directory_iterator|last_write_time)'

found=$(mktemp)
trap 'rm -f "$found"' EXIT
for file in $(find ps graphics dvi fontconv writers -name '*.cpp' -not -path '*/tests/*' | sort); do
  # Code only: comments and string literals are not calls.
  n=$(sed -e 's://.*$::' -e 's/"[^"]*"//g' "$file" | grep -cE "$pattern" || true)
  [ "$n" -gt 0 ] && echo "$file $n" >> "$found"
done

status=0
while read -r file n; do
  allowed=$(echo "$reviewed" | awk -v f="$file" '$1 == f { print $2 }')
  if [ -z "$allowed" ]; then
    echo "$file: $n file call(s) outside the file gate:" >&2
    sed -e 's://.*$::' -e 's/"[^"]*"//g' "$file" | grep -nE "$pattern" | sed 's/^/  /' >&2
    status=1
  elif [ "$allowed" != any ] && [ "$n" -gt "$allowed" ]; then
    echo "$file: $n file calls where $allowed were reviewed:" >&2
    sed -e 's://.*$::' -e 's/"[^"]*"//g' "$file" | grep -nE "$pattern" | sed 's/^/  /' >&2
    status=1
  fi
done < "$found"
[ "$status" -eq 0 ] && echo "Every file call of the document-facing libraries goes through the file gate or is reviewed."
exit "$status"
