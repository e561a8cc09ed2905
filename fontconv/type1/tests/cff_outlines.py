"""Prints every glyph outline of a bare CFF font file as fontTools reads it.

One line per glyph: the name, then the pen calls separated by '|':
"M x y", "L x y", "C x1 y1 x2 y2 x3 y3" and "Z", with seac glyphs
decomposed into their parts. The first line gives the font name and the
glyph count; a font that fontTools cannot read ends the script with an
error.
"""
import sys

from fontTools.cffLib import CFFFontSet
from fontTools.pens.recordingPen import DecomposingRecordingPen


def point(p):
    return "%g %g" % (round(p[0], 2), round(p[1], 2))


def main(path):
    with open(path, "rb") as f:
        fonts = CFFFontSet()
        fonts.decompile(f, None)
        print_glyphs(fonts)


def print_glyphs(fonts):
    name = fonts.fontNames[0]
    top = fonts[name]
    glyphs = top.CharStrings
    print("%s %d" % (name, len(glyphs.keys())))
    for glyph in top.charset:
        pen = DecomposingRecordingPen(glyphs)
        glyphs[glyph].draw(pen)
        parts = [glyph]
        for op, args in pen.value:
            if op == "moveTo":
                parts.append("M " + point(args[0]))
            elif op == "lineTo":
                parts.append("L " + point(args[0]))
            elif op == "curveTo":
                parts.append("C " + " ".join(point(p) for p in args))
            elif op in ("closePath", "endPath"):
                parts.append("Z")
        print("|".join(parts))


if __name__ == "__main__":
    main(sys.argv[1])
