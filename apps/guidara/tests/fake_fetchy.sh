#!/bin/bash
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
# The URL's path is percent-encoded.
path=$(printf '%s' "${url#"$FAKE_SERVER_PREFIX"/}" | sed 's/%/\\x/g')
source=$FAKE_SERVER_ROOT/$(printf '%b' "$path")
[ -n "$out" ] && [ -f "$source" ] || exit 1
cp "$source" "$out" || exit 1
exit 0
