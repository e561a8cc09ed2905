#!/bin/sh
# Stands in for xdg-mime: every file is a PDF, and PDFs belong to the
# desktop entry FAKE_PDF_ENTRY.
case "$1 $2" in
    "query filetype") echo application/pdf ;;
    "query default") [ "$3" = application/pdf ] && echo "$FAKE_PDF_ENTRY" ;;
    *) exit 1 ;;
esac
