#!/usr/bin/python3
"""Draws Guidara's bitmaps as 8-bit palette BMP files on the key colour
192,192,192: the document tree's images (16 x 16) and the button faces of
the main dialog (24 x 24), without anti-aliasing so that a few palette
entries suffice.

Run: /usr/bin/python3 make_faces.py <output folder>
"""
import os
import sys

import cairo

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../scripts"))
from palette_bmp import draw, write_bmp  # noqa: E402


def page(cr, fill=(1, 1, 1)):
    cr.rectangle(3.5, 1.5, 9, 13)
    cr.set_source_rgb(*fill)
    cr.fill_preserve()
    cr.set_source_rgb(0, 0, 0)
    cr.set_line_width(1)
    cr.stroke()
    for y in (4.5, 6.5, 8.5):
        cr.move_to(5, y)
        cr.line_to(11, y)
    cr.set_source_rgb(0.45, 0.45, 0.45)
    cr.stroke()


def key_mark(cr, colour):
    cr.set_source_rgb(*colour)
    cr.arc(9.5, 11.5, 2.5, 0, 6.2832)
    cr.fill()
    cr.rectangle(11, 11, 4, 1.5)
    cr.fill()


def no_doc(cr):
    # A group: a closed folder.
    cr.set_source_rgb(0.85, 0.7, 0.2)
    cr.rectangle(1.5, 4.5, 13, 9)
    cr.fill_preserve()
    cr.set_source_rgb(0.35, 0.25, 0)
    cr.set_line_width(1)
    cr.stroke()
    cr.rectangle(1.5, 2.5, 5, 2)
    cr.set_source_rgb(0.85, 0.7, 0.2)
    cr.fill_preserve()
    cr.set_source_rgb(0.35, 0.25, 0)
    cr.stroke()


def no_keys(cr):
    page(cr)


def unused(cr):
    page(cr)
    key_mark(cr, (0.5, 0.5, 0.5))


def used(cr):
    page(cr)
    key_mark(cr, (0, 0.55, 0))


def web(cr):
    cr.set_line_width(1)
    cr.arc(12, 12, 9, 0, 6.2832)
    cr.set_source_rgb(0.55, 0.75, 1)
    cr.fill_preserve()
    cr.set_source_rgb(0, 0.2, 0.6)
    cr.stroke()
    cr.save()
    cr.translate(12, 12)
    cr.scale(4, 9)
    cr.arc(0, 0, 1, 0, 6.2832)
    cr.restore()
    cr.stroke()
    for y in (8.5, 15.5):
        cr.move_to(4, y)
        cr.line_to(20, y)
    cr.move_to(3, 12)
    cr.line_to(21, 12)
    cr.stroke()


def book(cr):
    cr.set_line_width(1)
    cr.rectangle(4.5, 3.5, 15, 17)
    cr.set_source_rgb(0.1, 0.3, 0.65)
    cr.fill_preserve()
    cr.set_source_rgb(0, 0, 0.25)
    cr.stroke()
    cr.rectangle(7.5, 3.5, 12, 15)
    cr.set_source_rgb(1, 1, 1)
    cr.fill_preserve()
    cr.set_source_rgb(0, 0, 0.25)
    cr.stroke()
    cr.set_source_rgb(0.8, 0, 0)
    cr.select_font_face("Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(11)
    cr.move_to(10.5, 15)
    cr.show_text("?")


def main(folder):
    for name, size, painter in (("NoDoc", 16, no_doc), ("NoKeys", 16, no_keys), ("Unused", 16, unused),
                                ("Used", 16, used), ("Web_24", 24, web), ("Book_24", 24, book)):
        write_bmp(f"{folder}/{name}.bmp", draw(size, painter))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
