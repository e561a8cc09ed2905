#!/usr/bin/env python3
"""Draws the toolbar icons of the programs' prologs into texmf/Bitmap.

Each icon is 24 x 24 pixels, written as a 24-bit BMP file whose light grey
(192, 192, 192) the programs take as transparent. Run it again after
changing a drawing: python3 scripts/toolbar_icons.py
"""
import os
import struct

SIZE = 24
GREY = (192, 192, 192)
BLACK, WHITE = (0, 0, 0), (255, 255, 255)
BLUE, DARK_BLUE = (40, 90, 200), (20, 40, 120)
RED, GREEN = (200, 30, 30), (30, 150, 50)
YELLOW, BROWN = (240, 200, 60), (150, 110, 30)
DARK = (90, 90, 90)


class Icon:
    def __init__(self):
        self.px = [[GREY] * SIZE for _ in range(SIZE)]

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.px[y][x] = colour

    def frame(self, x0, y0, x1, y1, colour):
        self.rect(x0, y0, x1, y0, colour)
        self.rect(x0, y1, x1, y1, colour)
        self.rect(x0, y0, x0, y1, colour)
        self.rect(x1, y0, x1, y1, colour)

    def polygon(self, points, colour):
        """Fills a polygon by the even-odd rule at pixel centres."""
        for y in range(SIZE):
            for x in range(SIZE):
                inside = False
                px, py = x + 0.5, y + 0.5
                for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                    if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
                        inside = not inside
                if inside:
                    self.px[y][x] = colour

    def disc(self, cx, cy, r, colour, ring=None):
        for y in range(SIZE):
            for x in range(SIZE):
                d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                if ring is not None and r - ring <= d <= r:
                    self.px[y][x] = colour
                elif ring is None and d <= r:
                    self.px[y][x] = colour

    def save(self, path):
        row = SIZE * 3
        pad = (4 - row % 4) % 4
        data = b"".join(
            b"".join(struct.pack("BBB", b, g, r) for (r, g, b) in self.px[y]) + b"\0" * pad
            for y in reversed(range(SIZE)))
        header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(data), 2835, 2835, 0, 0)
        with open(path, "wb") as f:
            f.write(header + info + data)


def page(icon, colour=WHITE):
    icon.polygon([(5, 2), (15, 2), (19, 6), (19, 21), (5, 21)], colour)
    icon.polygon([(15, 2), (15, 6), (19, 6)], DARK)
    icon.frame(5, 2, 19, 21, BLACK)
    return icon


def new():
    return page(Icon())


def open_():
    i = Icon()
    i.polygon([(2, 6), (9, 6), (11, 8), (20, 8), (20, 19), (2, 19)], BROWN)
    i.polygon([(5, 11), (22, 11), (19, 19), (2, 19)], YELLOW)
    return i


def save():
    i = Icon()
    i.rect(3, 3, 20, 20, BLUE)
    i.rect(6, 3, 17, 9, WHITE)
    i.rect(7, 13, 16, 20, DARK_BLUE)
    i.rect(13, 4, 15, 8, DARK)
    return i


def typeset():
    i = Icon()
    i.polygon([(6, 3), (20, 12), (6, 21)], GREEN)
    return i


def export():
    i = page(Icon())
    i.rect(8, 10, 16, 16, RED)
    i.polygon([(12, 18), (8, 14), (16, 14)], RED)
    return i


def print_():
    i = Icon()
    i.rect(6, 2, 17, 9, WHITE)
    i.frame(6, 2, 17, 9, BLACK)
    i.rect(2, 9, 21, 17, DARK)
    i.rect(6, 14, 17, 21, WHITE)
    i.frame(6, 14, 17, 21, BLACK)
    return i


def magnifier(sign):
    i = Icon()
    i.disc(10, 10, 7, BLACK, ring=2)
    i.polygon([(14, 15), (16, 13), (22, 19), (20, 21)], BLACK)
    if sign:
        i.rect(7, 9, 13, 10, BLACK)
        if sign == "+":
            i.rect(9, 7, 10, 13, BLACK)
    return i


def arrow(direction, bar):
    i = Icon()
    if direction > 0:
        i.polygon([(7, 4), (17, 12), (7, 20)], BLUE)
        if bar:
            i.rect(18, 4, 20, 20, BLUE)
    else:
        i.polygon([(17, 4), (7, 12), (17, 20)], BLUE)
        if bar:
            i.rect(3, 4, 5, 20, BLUE)
    return i


def math():
    i = Icon()
    # A square-root sign over a box.
    i.polygon([(2, 13), (5, 12), (8, 18), (13, 3), (22, 3), (22, 5), (14, 5), (9, 21), (7, 21)], BLACK)
    i.frame(15, 9, 20, 15, RED)
    return i


ICONS = {
    "new": new, "open": open_, "save": save, "typeset": typeset, "export": export, "print": print_,
    "zoomin": lambda: magnifier("+"), "zoomout": lambda: magnifier("-"), "find": lambda: magnifier(None),
    "first": lambda: arrow(-1, True), "prev": lambda: arrow(-1, False),
    "next": lambda: arrow(1, False), "last": lambda: arrow(1, True), "math": math,
}

if __name__ == "__main__":
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "texmf", "Bitmap")
    os.makedirs(folder, exist_ok=True)
    for name, draw in ICONS.items():
        draw().save(os.path.join(folder, name + ".bmp"))
