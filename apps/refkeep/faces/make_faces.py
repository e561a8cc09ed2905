#!/usr/bin/python3
"""Draws Refkeep's button faces as 8-bit palette BMP files.

Each face is a 24 x 24 picture on the key colour 192,192,192, drawn
without anti-aliasing so that it needs only a few palette entries.
Run: /usr/bin/python3 make_faces.py <output folder>
"""
import math
import os
import sys

import cairo

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts"))
from palette_bmp import draw, write_bmp  # noqa: E402

SIZE = 24


def page(cr, fill=(1, 1, 1)):
    cr.rectangle(5.5, 2.5, 12, 18)
    cr.set_source_rgb(*fill)
    cr.fill_preserve()
    cr.set_source_rgb(0, 0, 0)
    cr.set_line_width(1)
    cr.stroke()
    for y in (7.5, 10.5, 13.5):
        cr.move_to(8, y)
        cr.line_to(15, y)
    cr.set_source_rgb(0.4, 0.4, 0.4)
    cr.stroke()


def plus(cr, x, y, r, colour=(0, 0.5, 0)):
    cr.set_source_rgb(*colour)
    cr.rectangle(x - r, y - 1.5, 2 * r, 3)
    cr.rectangle(x - 1.5, y - r, 3, 2 * r)
    cr.fill()


def cross(cr, x, y, r, colour=(0.8, 0, 0)):
    cr.set_source_rgb(*colour)
    cr.set_line_width(3)
    cr.move_to(x - r, y - r)
    cr.line_to(x + r, y + r)
    cr.move_to(x + r, y - r)
    cr.line_to(x - r, y + r)
    cr.stroke()


def text(cr, s, size, colour=(0, 0, 0.6), y=None):
    cr.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(size)
    ext = cr.text_extents(s)
    cr.move_to((SIZE - ext.width) / 2 - ext.x_bearing,
               (SIZE - ext.height) / 2 - ext.y_bearing if y is None else y)
    cr.set_source_rgb(*colour)
    cr.show_text(s)


def pencil(cr):
    cr.set_line_width(4)
    cr.set_source_rgb(0.9, 0.7, 0)
    cr.move_to(6, 18)
    cr.line_to(17, 7)
    cr.stroke()
    cr.set_source_rgb(0, 0, 0)
    cr.move_to(4, 20)
    cr.line_to(6, 15)
    cr.line_to(9, 18)
    cr.close_path()
    cr.fill()


def save_all(cr):
    cr.rectangle(3.5, 3.5, 17, 17)
    cr.set_source_rgb(0.1, 0.2, 0.6)
    cr.fill()
    cr.rectangle(7, 4, 10, 6)
    cr.set_source_rgb(1, 1, 1)
    cr.fill()
    cr.rectangle(7, 14, 10, 6)
    cr.set_source_rgb(0.3, 0.3, 0.3)
    cr.fill()


def check(cr, colour=(0, 0.55, 0)):
    cr.set_line_width(3.5)
    cr.set_source_rgb(*colour)
    cr.move_to(4, 12)
    cr.line_to(9, 18)
    cr.line_to(20, 5)
    cr.stroke()


def disc(cr, colour, mark):
    cr.arc(12, 12, 9, 0, 2 * math.pi)
    cr.set_source_rgb(*colour)
    cr.fill()
    if mark:
        text(cr, mark, 13, (1, 1, 1))


def triangle(cr):
    cr.move_to(12, 2)
    cr.line_to(22, 21)
    cr.line_to(2, 21)
    cr.close_path()
    cr.set_source_rgb(0.95, 0.8, 0)
    cr.fill()
    text(cr, "!", 13, (0, 0, 0), y=19)


FACES = {
    "SaveAll": save_all,
    "NewEntry": lambda cr: (page(cr), plus(cr, 16, 16, 6)),
    "RenameEntry": lambda cr: (page(cr), text(cr, "ab", 10, (0.6, 0, 0.6))),
    "DeleteEntry": lambda cr: (page(cr), cross(cr, 16, 16, 5)),
    "cite": lambda cr: text(cr, "\\c", 15),
    "EditStrings": lambda cr: text(cr, "\u00ab\u00bb", 14),
    "EditPreamble": lambda cr: (page(cr, (1, 1, 0.8)), text(cr, "P", 13)),
    "EditEntry": lambda cr: (page(cr), pencil(cr)),
    "CommitEntry": check,
    "About": lambda cr: disc(cr, (0.1, 0.3, 0.8), "i"),
    "Normal": lambda cr: disc(cr, (0, 0.6, 0), ""),
    "Warnings": triangle,
    "Errors": lambda cr: disc(cr, (0.85, 0, 0), "!"),
    "DeleteField": lambda cr: cross(cr, 12, 12, 6),
    "NewField": lambda cr: plus(cr, 12, 12, 8),
    "Copy": lambda cr: text(cr, "\u00ab\u2192", 13, (0, 0.4, 0)),
}


def main(folder):
    for name, painter in FACES.items():
        write_bmp(f"{folder}/{name}.bmp", draw(SIZE, painter))


if __name__ == "__main__":
    main(sys.argv[1])
