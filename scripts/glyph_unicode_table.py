#!/usr/bin/env python3
"""Prints the glyph-name-to-Unicode table of texmf/writers/pdfwrite.ps
(PDF.GlyphUnicode): every glyph name in the built-in encodings of TeX Live's
Computer Modern and AMS symbol Type 1 fonts, looked up in TeX's glyph list,
then in the Adobe Glyph List, and the glyph names of ZapfDingbats (pifont's
a1 ... a191) in Adobe's ITC Zapf Dingbats Glyph List (Debian's aglfn
package). Delimiter and operator sizes (parenleftbig, summationdisplay,
hatwider, ...) are the character of their base name."""
import glob
import re
import subprocess

fonts = subprocess.run(['kpsewhich', '-var-value', 'TEXMFDIST'], capture_output=True, text=True).stdout.strip()
fonts += '/fonts'
ZAPF_DINGBATS_LIST = '/usr/share/aglfn/zapfdingbats.txt'

# Greek letters before their look-alike signs, and the names neither list has.
PREFER = {'Delta': [0x0394], 'Omega': [0x03A9], 'mu': [0x03BC]}
EXTRA = {'contintegral': [0x222E], 'circledot': [0x2299], 'circlemultiply': [0x2297], 'circleplus': [0x2295],
         'coproduct': [0x2210], 'logicaland': [0x22C0], 'logicalor': [0x22C1], 'unionmulti': [0x2A04],
         'unionsq': [0x2A06], 'mapsto': [0x21A6], 'hatwide': [0x02C6], 'tildewide': [0x02DC],
         'summation': [0x2211], 'product': [0x220F], 'integral': [0x222B], 'union': [0x22C3],
         'intersection': [0x22C2], 'radical': [0x221A], 'squaresmallsolid': [0x25AA]}


def glyph_names():
    names = set()
    for path in glob.glob(fonts + '/type1/public/amsfonts/cm/*.pfb') + \
            glob.glob(fonts + '/type1/public/amsfonts/symbols/*.pfb'):
        data = open(path, 'rb').read()
        clear = data[:data.find(b'eexec')].decode('latin-1')
        names.update(m.group(1) for m in re.finditer(r'dup\s+\d+\s*/(\S+)\s+put', clear))
    return names


def dingbat_names():
    data = open(glob.glob(fonts + '/type1/urw/zapfding/uzdr.pfb')[0], 'rb').read()
    clear = data[:data.find(b'eexec')].decode('latin-1')
    return {m.group(1) for m in re.finditer(r'dup\s+\d+\s*/(\S+)\s+put', clear)}


def glyph_list(path):
    table = {}
    for line in open(path, encoding='latin-1'):
        if line.startswith('#') or ';' not in line:
            continue
        name, value = line.strip().split(';')[:2]
        table.setdefault(name, [int(x, 16) for x in value.split(',')[0].split()])
    return table


tex = glyph_list(fonts + '/map/glyphlist/texglyphlist.txt')
agl = glyph_list(fonts + '/map/glyphlist/glyphlist.txt')
dingbats = glyph_list(ZAPF_DINGBATS_LIST)


def lookup(name):
    if name in PREFER:
        return PREFER[name]
    for suffix in ('', 'display', 'text', 'Bigg', 'bigg', 'Big', 'big', 'r', 'st'):
        if suffix and not name.endswith(suffix):
            continue
        if suffix in ('r', 'st') and not name.startswith(('hatwide', 'tildewide')):
            continue
        base = name[:len(name) - len(suffix)]
        value = (EXTRA.get(base) if suffix in ('display', 'text') else None) or tex.get(base) or agl.get(base) \
            or EXTRA.get(base)
        if value:
            return value
    return None


entries = []
for name in sorted(glyph_names() | dingbat_names()):
    value = lookup(name) or dingbats.get(name)
    if not value or any(c > 0xFFFF for c in value):
        continue
    if len(value) == 1:
        entries.append('/%s 16#%04X' % (name, value[0]))
    else:
        entries.append('/%s <%s>' % (name, ''.join('%04X' % c for c in value)))
line = ''
for entry in entries:
    if len(line) + len(entry) > 100:
        print(line.rstrip())
        line = ''
    line += entry + ' '
print(line.rstrip())
