#!/bin/sh
# Stands in for xdg-mime: every file is a PDF, and PDFs belong to the
# desktop entry FAKE_PDF_ENTRY; web addresses to FAKE_BROWSER_ENTRY.
case "$1 $2 $3" in
    "query filetype "*) echo application/pdf ;;
    "query default application/pdf") echo "$FAKE_PDF_ENTRY" ;;
    "query default x-scheme-handler/http"*) echo "$FAKE_BROWSER_ENTRY" ;;
    *) exit 1 ;;
esac
