#!/usr/bin/env python3
"""Prints the table of writers/accent_composition.cpp: for each combining
accent that TeX's accents stand for, every character that a letter (or a
letter already accented) and that accent compose to under Unicode's
canonical composition (NFC), as {base, mark, composed} rows sorted by
base and mark."""
import unicodedata

# The combining marks of the spacing accents a reader joins with the letter
# under or over them (grave, acute, circumflex, tilde, macron, breve, dot,
# dieresis, ring, double acute, caron, cedilla, ogonek).
MARKS = [0x0300, 0x0301, 0x0302, 0x0303, 0x0304, 0x0306, 0x0307, 0x0308, 0x030A, 0x030B, 0x030C, 0x0327,
         0x0328]

rows = []
for base in range(0x20, 0x3000):
    if not unicodedata.category(chr(base)).startswith('L'):
        continue
    for mark in MARKS:
        composed = unicodedata.normalize('NFC', chr(base) + chr(mark))
        if len(composed) == 1:
            rows.append((base, mark, ord(composed)))
rows.sort()
line = ''
for row in rows:
    entry = '{0x%04X, 0x%04X, 0x%04X},' % row
    if len(line) + len(entry) > 110:
        print(line.rstrip())
        line = ''
    line += entry + ' '
print(line.rstrip())
