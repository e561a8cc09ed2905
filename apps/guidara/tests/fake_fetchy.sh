#!/bin/sh
# Stands in for Fetchy: records its words (one a line, then "--end--") in
# FAKE_FETCHY_LOG and "downloads" the URL by copying the file that the
# URL's part after FAKE_SERVER_PREFIX names in FAKE_SERVER_ROOT. Like
# Fetchy it writes the output file only when the download succeeds.
log=${FAKE_FETCHY_LOG:-/dev/null}
out=
url=
for word in "$@"; do
    printf '%s\n' "$word" >> "$log"
    case $word in
        -o*) out=${word#-o} ;;
        -*) ;;
        *) url=$word ;;
    esac
done
printf -- '--end--\n' >> "$log"
source=$FAKE_SERVER_ROOT/${url#"$FAKE_SERVER_PREFIX"/}
[ -n "$out" ] && [ -f "$source" ] || exit 1
cp "$source" "$out" || exit 1
exit 0
