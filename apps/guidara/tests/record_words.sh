#!/bin/sh
# Stands in for a desktop program (xdg-open, a reader): records the words
# it was started with, one a line, then "--end--", in RECORD_LOG.
for word in "$@"; do
    printf '%s\n' "$word" >> "$RECORD_LOG"
done
printf -- '--end--\n' >> "$RECORD_LOG"
