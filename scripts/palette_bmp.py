"""Small pictures drawn with cairo and written as 8-bit palette BMP files,
the form the programs' button faces and tree images are read in.

A picture is drawn on the key colour 192,192,192 (the colour the faces'
reader makes transparent) without anti-aliasing, so that it needs only a
few palette entries.
"""
import struct

import cairo

KEY = (192, 192, 192)


def draw(size, painter):
    """A size x size picture on the key colour, painted by painter(cr)."""
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, size, size)
    cr = cairo.Context(surface)
    cr.set_antialias(cairo.ANTIALIAS_NONE)
    options = cairo.FontOptions()
    options.set_antialias(cairo.ANTIALIAS_NONE)
    cr.set_font_options(options)
    cr.set_source_rgb(*(c / 255 for c in KEY))
    cr.paint()
    painter(cr)
    surface.flush()
    return surface


def write_bmp(path, surface):
    """Writes a square picture as a bottom-up 8-bit BMP whose palette starts
    with the key colour."""
    size = surface.get_width()
    data = surface.get_data()
    stride = surface.get_stride()
    palette = [KEY]
    rows = []
    for y in range(size):  # colours in reading order, from the top
        row = bytearray()
        for x in range(size):
            b, g, r = data[y * stride + 4 * x:y * stride + 4 * x + 3]
            colour = (r, g, b)
            if colour not in palette:
                palette.append(colour)
            row.append(palette.index(colour))
        row.extend(b"\0" * ((4 - len(row) % 4) % 4))
        rows.append(bytes(row))
    if len(palette) > 256:
        raise SystemExit(path + ": more than 256 colours")
    pixels = b"".join(reversed(rows))  # BMP rows go bottom-up
    palette_bytes = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    offset = 14 + 40 + len(palette_bytes)
    # The image size is written: the faces' reader needs it.
    header = struct.pack("<IiiHHIIiiII", 40, size, size, 1, 8, 0, len(pixels), 2835, 2835,
                         len(palette), 0)
    with open(path, "wb") as out:
        out.write(b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset))
        out.write(header + palette_bytes + pixels)
