#!/usr/bin/env python3
"""Draws the preview's marker icons into texmf/Bitmap as RGBA PNG files.

The preview marks a place of the page by drawing an icon 10 pixels left
and 21 pixels up from it, so the marked point is pixel (10, 21) of each
32 x 32 icon. What an icon shows lies inside the rectangle that a click
on the marker finds:
- SrcInfo (a "src:" special): a round badge centred on the point, inside
  x 0..21, y 11..31;
- Hyper (a link or command around nothing) and XANOTATEICON (a label
  around nothing): a badge above and right of the point, with a stem down
  to it, inside x 6..25, y 4..26.
Everything else is transparent. Run it again after changing a drawing:
python3 scripts/marker_icons.py
"""
import math
import os
import struct
import zlib

SIZE = 32
POINT = (10.5, 21.5)  # the centre of the marked pixel
SAMPLES = 4  # per pixel and axis, for smooth edges

ORANGE, BROWN = (245, 150, 35), (120, 60, 10)
BLUE, NAVY = (60, 120, 220), (20, 45, 120)
YELLOW, OCHRE, GREY = (255, 230, 110), (150, 110, 20), (120, 110, 80)
WHITE = (255, 255, 255)


class Icon:
    def __init__(self):
        self.px = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]

    def paint(self, inside, colour):
        """Paints colour over every pixel as far as the shape covers it."""
        for y in range(SIZE):
            for x in range(SIZE):
                hits = sum(
                    inside(x + (i + 0.5) / SAMPLES, y + (j + 0.5) / SAMPLES)
                    for i in range(SAMPLES)
                    for j in range(SAMPLES)
                )
                if hits:
                    self.over(x, y, colour, hits / SAMPLES**2)

    def over(self, x, y, colour, alpha):
        r, g, b, a = self.px[y][x]
        a = a / 255
        out = alpha + a * (1 - alpha)
        mix = [(c * alpha + d * a * (1 - alpha)) / out for c, d in zip(colour, (r, g, b))]
        self.px[y][x] = tuple(round(v) for v in mix) + (round(out * 255),)

    def save(self, path):
        raw = b"".join(b"\0" + b"".join(struct.pack("BBBB", *p) for p in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                    chunk(b"IEND", b""))


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r, width):
    return lambda x, y: r - width <= math.hypot(x - cx, y - cy) <= r


def segment(ax, ay, bx, by, width):
    """A stroke of the given width from a to b, with round ends."""
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) <= width / 2
    return inside


def polygon(points):
    def inside(x, y):
        crossings = False
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                crossings = not crossings
        return crossings
    return inside


def source_marker():
    """A target-like badge on the place the source special names."""
    icon = Icon()
    cx, cy = POINT
    icon.paint(disc(cx, cy, 10), BROWN)
    icon.paint(disc(cx, cy, 8.8), ORANGE)
    icon.paint(ring(cx, cy, 6.5, 1.6), WHITE)
    icon.paint(disc(cx, cy, 2.2), WHITE)
    return icon


def stem(icon, colour, to_x, to_y):
    """A stem from the marked point up to a badge."""
    icon.paint(segment(POINT[0], POINT[1], to_x, to_y, 1.6), colour)


def link_marker():
    """A blue badge with an arrow leaving it: a link or command."""
    icon = Icon()
    cx, cy = 17, 12.5
    stem(icon, NAVY, cx - 5, cy + 5)
    icon.paint(disc(cx, cy, 8.5), NAVY)
    icon.paint(disc(cx, cy, 7.3), BLUE)
    icon.paint(segment(cx - 3.5, cy + 3.5, cx + 3, cy - 3, 1.8), WHITE)
    icon.paint(polygon([(cx + 4.2, cy - 4.2), (cx - 0.5, cy - 3.6), (cx + 3.6, cy + 0.5)]), WHITE)
    return icon


def label_marker():
    """A note with a folded corner on a stem: a label of the document."""
    icon = Icon()
    x0, y0, x1, y1, fold = 9, 5, 25, 18, 5
    stem(icon, OCHRE, x0 + 2, y1)
    outline = [(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)]
    icon.paint(polygon(outline), OCHRE)
    inner = [(x0 + 1.2, y0 + 1.2), (x1 - fold - 0.5, y0 + 1.2), (x1 - 1.2, y0 + fold + 0.5), (x1 - 1.2, y1 - 1.2),
             (x0 + 1.2, y1 - 1.2)]
    icon.paint(polygon(inner), YELLOW)
    icon.paint(polygon([(x1 - fold, y0), (x1 - fold, y0 + fold), (x1, y0 + fold)]), OCHRE)
    for row, length in ((y0 + 4.5, 9), (y0 + 7.5, 12), (y0 + 10.5, 8)):
        icon.paint(segment(x0 + 3, row, x0 + 3 + length, row, 1.2), GREY)
    return icon


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "texmf", "Bitmap")
    for name, draw in (("SrcInfo", source_marker), ("Hyper", link_marker), ("XANOTATEICON", label_marker)):
        draw().save(os.path.join(folder, name + ".png"))


if __name__ == "__main__":
    main()
