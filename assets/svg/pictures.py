#!/usr/bin/python3
"""Every picture of Pentavo: where its SVG comes from and the size it is rendered at.

  pictures.py manifest          one line per picture: NAME <tab> SVG <tab> WIDTH <tab> HEIGHT <tab> PACKING
                                SVG is "art/..." (hand-written, beside this script) or "gen/..." (written by
                                `generate`); NAME is the file under the asset root's res/ folder; PACKING is
                                "scrambled" (every picture the game names) or "plain" (particle textures).
  pictures.py generate OUTDIR   writes the generated SVGs below OUTDIR (only files whose text changed, so the
                                build renders again only what really changed)

The distinctive art (cells, logo, hand, gift box, trophy, stars, icons) is hand-written under art/. What is
generated here is the family of similar pictures (text buttons, titles, panels, backgrounds) and the ten piece
colours of the two cell templates. Standard library only.
"""
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ART = os.path.join(HERE, 'art')

# --------------------------------------------------------------------------------------------------------------
# Colour helpers

def hex_rgb(s):
    s = s.lstrip('#')
    return tuple(int(s[i:i + 2], 16) for i in (0, 2, 4))


def rgb_hex(c):
    return '#%02x%02x%02x' % tuple(max(0, min(255, int(round(v)))) for v in c)


def to_lin(v):
    v /= 255.0
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4


def to_srgb(v):
    v = max(0.0, min(1.0, v))
    return 255.0 * (12.92 * v if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055)


def toned(lin, t):
    """A tone in linear light: the colour scaled by 1 + t (t > 0 lighter, t < 0 darker), so that equal areas of
    +t and -t average back to the colour itself. A tone written "wK" instead mixes the colour with white by K:
    scaling cannot lift a dark colour's empty channels, a tint can."""
    if isinstance(t, str) and t.startswith('w'):
        k = float(t[1:])
        return tuple(c + (1.0 - c) * k for c in lin)
    return tuple(min(1.0, c * (1 + float(t))) for c in lin)


def mix(a, b, t):
    """Mix two '#rrggbb' colours in sRGB (t = 0 gives a)."""
    ca, cb = hex_rgb(a), hex_rgb(b)
    return rgb_hex(tuple(x + (y - x) * t for x, y in zip(ca, cb)))


def shade(c, t):
    """Lighter (t > 0, towards white) or darker (t < 0) version of '#rrggbb', in sRGB."""
    return mix(c, '#ffffff', t) if t >= 0 else mix(c, '#000000', -t)


# --------------------------------------------------------------------------------------------------------------
# Piece cells: the hand-written templates carry tones; the face colour is solved so that the mean colour of the
# cell (linear light, what a player's eye averages over a small tile) stays the piece colour.

PIECE_COLOURS = ['#ff929b', '#b3a20f', '#bfff39', '#36f7d5', '#8bb5fd',
                 '#00919c', '#011a9e', '#a45cff', '#7d173d', '#a36c3a']

SHAPE_RE = re.compile(r'<(polygon|path|circle)\b([^>]*?)data-tone="([^"]+)"([^>]*)/>', re.S)


def parse_points(text):
    nums = [float(v) for v in re.findall(r'-?\d+(?:\.\d+)?', text)]
    return list(zip(nums[0::2], nums[1::2]))


def parse_path(d):
    """Subpaths of a path made of absolute M/L/Z commands only."""
    subs = []
    for part in re.split(r'[Mm]', d):
        part = part.replace('Z', ' ').replace('z', ' ').replace('L', ' ')
        pts = parse_points(part)
        if pts:
            subs.append(pts)
    return subs


def inside_poly(x, y, pts):
    c = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            c = not c
        j = i
    return c


def shape_hit(kind, attrs):
    if kind == 'polygon':
        pts = parse_points(re.search(r'points="([^"]+)"', attrs).group(1))
        return lambda x, y: inside_poly(x, y, pts)
    if kind == 'circle':
        cx, cy, r = (float(re.search(r'\b%s="([^"]+)"' % k, attrs).group(1)) for k in ('cx', 'cy', 'r'))
        return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    subs = parse_path(re.search(r'\bd="([^"]+)"', attrs).group(1))
    return lambda x, y: sum(inside_poly(x, y, s) for s in subs) % 2 == 1   # even-odd


_coverage = {}


def template_coverage(path, text):
    """Visible area of each toned shape, painter's order, sampled on a fine grid."""
    if path in _coverage:
        return _coverage[path]
    shapes = [(m.group(3), shape_hit(m.group(1), m.group(2) + m.group(4))) for m in SHAPE_RE.finditer(text)]
    w = float(re.search(r'width="([\d.]+)"', text).group(1))
    h = float(re.search(r'height="([\d.]+)"', text).group(1))
    area = [0] * len(shapes)
    step = 0.25
    y = step / 2
    while y < h:
        x = step / 2
        while x < w:
            for i in range(len(shapes) - 1, -1, -1):
                if shapes[i][1](x, y):
                    area[i] += 1
                    break
            x += step
        y += step
    _coverage[path] = [(tone, a) for (tone, _), a in zip(shapes, area)]
    return _coverage[path]


def piece_svg(template, colour):
    path = os.path.join(ART, 'block', template)
    text = open(path).read()
    cover = template_coverage(path, text)
    fill = tuple(to_lin(v) for v in hex_rgb(colour))
    total = sum(a for _, a in cover)
    face_area = sum(a for t, a in cover if t == 'face')
    rest = [0.0, 0.0, 0.0]
    for tone, a in cover:
        if tone != 'face':
            col = toned(fill, tone)
            for k in range(3):
                rest[k] += a * col[k]
    face = tuple((fill[k] * total - rest[k]) / face_area for k in range(3))
    colours = {'face': rgb_hex(tuple(to_srgb(v) for v in face))}

    def paint(m):
        tone = m.group(3)
        col = colours['face'] if tone == 'face' else rgb_hex(tuple(to_srgb(v) for v in toned(fill, tone)))
        return '<%s%sfill="%s"%s/>' % (m.group(1), m.group(2), col, m.group(4))
    return SHAPE_RE.sub(paint, text)


# --------------------------------------------------------------------------------------------------------------
# The table

PICTURES = []      # (name, source, width, height)
GENERATED = {}     # source "gen/..." -> function returning the SVG text
PLAIN = set()      # names shipped unscrambled


def art(name, source, w, h):
    PICTURES.append((name, 'art/' + source, w, h))


def gen(name, w, h, fn):
    source = 'gen/' + os.path.splitext(name)[0].replace(' ', '_') + '.svg'
    PICTURES.append((name, source, w, h))
    GENERATED[source] = fn


def plain(name, w, h, fn):
    gen(name, w, h, fn)
    PLAIN.add(name)


def cells():
    for i, colour in enumerate(PIECE_COLOURS, 1):
        gen('block/block_%d.png' % i, 80, 70, lambda c=colour: piece_svg('piece.svg', c))
        gen('block/arcade/block_%d.png' % i, 80, 70, lambda c=colour: piece_svg('piece_arcade.svg', c))
    for name in ('block_bg', 'block_bg_1', 'block_bg_2', 'block_bg_3', 'block_fixed'):
        art('block/%s.png' % name, 'block/%s.svg' % name, 80, 70)


# --------------------------------------------------------------------------------------------------------------
# Text. Advance widths of DejaVu Sans Bold (per 1000 em) so titles can be fitted without a font library; the
# pictures themselves are drawn by rsvg-convert with the real font through fontconfig.

FONT = 'DejaVu Sans'
CAP_HEIGHT = 0.729
ADVANCE = {' ': 348, '!': 456, '"': 521, '#': 838, '$': 696, '%': 1002, '&': 872, "'": 306, '(': 457, ')': 457,
           '*': 523, '+': 838, ',': 380, '-': 415, '.': 380, '/': 365, ':': 400, ';': 400, '<': 838, '=': 838,
           '>': 838, '?': 580, '@': 1000, 'A': 774, 'B': 762, 'C': 734, 'D': 830, 'E': 683, 'F': 683, 'G': 821,
           'H': 837, 'I': 372, 'J': 372, 'K': 775, 'L': 637, 'M': 995, 'N': 837, 'O': 850, 'P': 733, 'Q': 850,
           'R': 770, 'S': 720, 'T': 682, 'U': 812, 'V': 774, 'W': 1103, 'X': 771, 'Y': 724, 'Z': 725, '_': 500,
           'a': 675, 'b': 716, 'c': 593, 'd': 716, 'e': 678, 'f': 435, 'g': 716, 'h': 712, 'i': 343, 'j': 343,
           'k': 665, 'l': 343, 'm': 1042, 'n': 712, 'o': 687, 'p': 716, 'q': 716, 'r': 493, 's': 595, 't': 478,
           'u': 712, 'v': 652, 'w': 924, 'x': 645, 'y': 652, 'z': 582, '\u00d7': 838}
for _d in '0123456789':
    ADVANCE[_d] = 696


def text_width(text, size, spacing=0.0):
    return sum(ADVANCE.get(c, 700) for c in text) * size / 1000.0 + spacing * max(0, len(text) - 1)


def fit(text, max_width, size, spacing=0.0):
    """The largest size up to `size` at which the text fits `max_width`."""
    width = text_width(text, size, spacing)
    return size if width <= max_width else size * max_width / width


def esc(text):
    return text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')


class Doc:
    """One SVG document being written: its defs, its body and a counter for unique ids."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.defs = []
        self.body = []
        self.n = 0

    def uid(self, stem):
        self.n += 1
        return '%s%d' % (stem, self.n)

    def add(self, *parts):
        self.body.extend(parts)

    def linear(self, stops, x1=0, y1=0, x2=0, y2=1):
        gid = self.uid('g')
        self.defs.append('<linearGradient id="%s" x1="%g" y1="%g" x2="%g" y2="%g">%s</linearGradient>' % (
            gid, x1, y1, x2, y2, ''.join(stop(o, c) for o, c in stops)))
        return 'url(#%s)' % gid

    def radial(self, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None):
        gid = self.uid('r')
        focus = '' if fx is None else ' fx="%g" fy="%g"' % (fx, fy)
        self.defs.append('<radialGradient id="%s" cx="%g" cy="%g" r="%g"%s>%s</radialGradient>' % (
            gid, cx, cy, r, focus, ''.join(stop(o, c) for o, c in stops)))
        return 'url(#%s)' % gid

    def blur(self, sd):
        fid = self.uid('f')
        self.defs.append('<filter id="%s" x="-30%%" y="-30%%" width="160%%" height="160%%">'
                         '<feGaussianBlur stdDeviation="%g"/></filter>' % (fid, sd))
        return 'url(#%s)' % fid

    def text(self, text, cx, cy, size, fill='#ffffff', stroke=None, stroke_width=0, shadow=None, anchor='middle',
             spacing=0.0, max_width=None, weight='bold'):
        """Text centred on (cx, cy) by its capital height; shadow = (dx, dy, colour, opacity)."""
        if max_width:
            size = fit(text, max_width, size, spacing)
        base = cy + CAP_HEIGHT * size / 2
        common = 'font-family="%s" font-weight="%s" font-size="%.2f" text-anchor="%s"%s' % (
            FONT, weight, size, anchor, ' letter-spacing="%g"' % spacing if spacing else '')
        if shadow:
            dx, dy, col, op = shadow
            sw = ' stroke="%s" stroke-width="%g" stroke-linejoin="round"' % (col, stroke_width) if stroke else ''
            self.add('<text x="%.2f" y="%.2f" %s fill="%s" fill-opacity="%g"%s stroke-opacity="%g">%s</text>' % (
                cx + dx, base + dy, common, col, op, sw, op, esc(text)))
        st = ''
        if stroke:
            st = ' stroke="%s" stroke-width="%g" stroke-linejoin="round" paint-order="stroke"' % (stroke, stroke_width)
        self.add('<text x="%.2f" y="%.2f" %s fill="%s"%s>%s</text>' % (cx, base, common, fill, st, esc(text)))
        return size

    def icon(self, name, cx, cy, size, colour='#ffffff', shadow=None, opacity=1.0):
        """A hand-written icon (art/icons/NAME.svg, 100x100, drawn in currentColor) centred on (cx, cy)."""
        inner = icon_body(name)
        s = size / 100.0
        if shadow:
            dx, dy, col, op = shadow
            self.add('<g transform="translate(%.2f %.2f) scale(%.4f)" color="%s" opacity="%g">%s</g>' % (
                cx - size / 2 + dx, cy - size / 2 + dy, s, col, op, inner))
        self.add('<g transform="translate(%.2f %.2f) scale(%.4f)" color="%s" opacity="%g">%s</g>' % (
            cx - size / 2, cy - size / 2, s, colour, opacity, inner))

    def art(self, path, x, y, w, h):
        """A hand-written picture (art/PATH) drawn into the box (x, y, w, h)."""
        text = open(os.path.join(ART, path)).read()
        vb = [float(v) for v in re.search(r'viewBox="([^"]+)"', text).group(1).split()]
        inner = re.sub(r'^.*?<svg[^>]*>|</svg>\s*$', '', text, flags=re.S)
        # Ids of an inlined picture are made unique so several can share one document.
        prefix = self.uid('a') + '_'
        inner = re.sub(r'id="([^"]+)"', lambda m: 'id="%s%s"' % (prefix, m.group(1)), inner)
        inner = re.sub(r'url\(#([^)]+)\)', lambda m: 'url(#%s%s)' % (prefix, m.group(1)), inner)
        inner = re.sub(r'href="#([^"]+)"', lambda m: 'href="#%s%s"' % (prefix, m.group(1)), inner)
        sx, sy = w / vb[2], h / vb[3]
        self.add('<g transform="translate(%.2f %.2f) scale(%.4f %.4f) translate(%g %g)">%s</g>' % (
            x, y, sx, sy, -vb[0], -vb[1], inner))

    def svg(self):
        return ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
                'width="%d" height="%d" viewBox="0 0 %d %d">\n<defs>%s</defs>\n%s\n</svg>\n' % (
                    self.w, self.h, self.w, self.h, '\n'.join(self.defs), '\n'.join(self.body)))


def stop(offset, colour):
    if isinstance(colour, tuple):
        return '<stop offset="%g" stop-color="%s" stop-opacity="%g"/>' % (offset, colour[0], colour[1])
    return '<stop offset="%g" stop-color="%s"/>' % (offset, colour)


_icons = {}


def icon_body(name):
    if name not in _icons:
        text = open(os.path.join(ART, 'icons', name + '.svg')).read()
        _icons[name] = re.sub(r'^.*?<svg[^>]*>|</svg>\s*$', '', text, flags=re.S)
    return _icons[name]


def rrect(x, y, w, h, r, attrs):
    return '<rect x="%.2f" y="%.2f" width="%.2f" height="%.2f" rx="%.2f" %s/>' % (x, y, w, h, min(r, w / 2, h / 2),
                                                                                 attrs)


def hexagon(cx, cy, r, attrs, flat=True):
    pts = []
    for k in range(6):
        a = math.radians(60 * k + (0 if flat else 30))
        pts.append('%.2f,%.2f' % (cx + r * math.cos(a), cy + r * math.sin(a)))
    return '<polygon points="%s" %s/>' % (' '.join(pts), attrs)


# --------------------------------------------------------------------------------------------------------------
# The visual language: glossy buttons (drop shadow, darker lip below, gradient body, highlight on the upper
# half), light card panels with a violet frame, gold titles with a deep violet outline, white captions.

THEMES = {   # top, bottom, lip, outline of the caption
    'green': ('#8ce86e', '#2fb04f', '#1c7a35', '#165c29'),
    'orange': ('#ffc76a', '#ff8a1f', '#c7580b', '#8f3f06'),
    'blue': ('#72c8ff', '#2b7fe2', '#1b56a8', '#133f7d'),
    'purple': ('#c9a2ff', '#7e50e2', '#5631a9', '#3d2180'),
    'pink': ('#ff93b5', '#e8426f', '#ae2951', '#7e1c3a'),
    'gold': ('#ffe47c', '#f5b01a', '#c1800b', '#84560a'),
    'red': ('#ff8d7e', '#e4483a', '#a92b21', '#7a1e17'),
    'teal': ('#79f0da', '#1eb7a3', '#137f73', '#0d5c53'),
    'grey': ('#d9d9e3', '#9b9bb0', '#6d6d84', '#54546a'),
    'violet': ('#9d86ff', '#5b3fd6', '#3e279e', '#2c1a75'),
}
PACKS = [('NOVICE', 'green'), ('REGULAR', 'blue'), ('ADVANCED', 'purple'), ('MASTER', 'orange'), ('EXPERT', 'red')]
TITLE_FILL = [(0, '#fffbd0'), (0.45, '#ffd84a'), (1, '#ff9a12')]
TITLE_STROKE = '#3b1786'
INK = '#3a2a7a'          # dark text on light panels


def body_box(w, h, lip):
    """The button body inside a picture of w x h: room for the shadow around and the lip below."""
    m = max(3, round(min(w, h) * 0.05))
    return m, m * 0.6, w - 2 * m, h - m * 1.6 - lip


def glossy_rect(doc, x, y, w, h, theme, radius=None, lip=None):
    top, bottom, lipc, _ = THEMES[theme]
    r = radius if radius is not None else h * 0.42
    lip = lip if lip is not None else max(4, round(h * 0.09))
    doc.add(rrect(x + 1, y + lip + 3, w - 2, h, r, 'fill="#0b0630" fill-opacity="0.35" filter="%s"' % doc.blur(2.5)))
    doc.add(rrect(x, y + lip, w, h, r, 'fill="%s"' % lipc))
    doc.add(rrect(x, y, w, h, r, 'fill="%s"' % doc.linear([(0, top), (1, bottom)])))
    doc.add(rrect(x + 2, y + 2, w - 4, h - 4, r - 2, 'fill="none" stroke="#ffffff" stroke-opacity="0.35" '
                                                    'stroke-width="2"'))
    hl = doc.linear([(0, ('#ffffff', 0.55)), (1, ('#ffffff', 0.04))])
    doc.add(rrect(x + h * 0.12, y + h * 0.07, w - h * 0.24, h * 0.42, r * 0.75, 'fill="%s"' % hl))


def glossy_circle(doc, cx, cy, rad, theme, lip=None):
    top, bottom, lipc, _ = THEMES[theme]
    lip = lip if lip is not None else max(4, round(rad * 0.14))
    doc.add('<circle cx="%.2f" cy="%.2f" r="%.2f" fill="#0b0630" fill-opacity="0.35" filter="%s"/>' % (
        cx, cy + lip + 3, rad, doc.blur(2.5)))
    doc.add('<circle cx="%.2f" cy="%.2f" r="%.2f" fill="%s"/>' % (cx, cy + lip, rad, lipc))
    doc.add('<circle cx="%.2f" cy="%.2f" r="%.2f" fill="%s"/>' % (cx, cy, rad, doc.linear([(0, top), (1, bottom)])))
    doc.add('<circle cx="%.2f" cy="%.2f" r="%.2f" fill="none" stroke="#ffffff" stroke-opacity="0.35" '
            'stroke-width="2"/>' % (cx, cy, rad - 2))
    hl = doc.linear([(0, ('#ffffff', 0.6)), (1, ('#ffffff', 0.02))])
    doc.add('<ellipse cx="%.2f" cy="%.2f" rx="%.2f" ry="%.2f" fill="%s"/>' % (cx, cy - rad * 0.42, rad * 0.68,
                                                                              rad * 0.42, hl))


def text_button(w, h, theme, label, icon=None, icon_right=False, size=None):
    def make():
        doc = Doc(w, h)
        lip = max(4, round(h * 0.09))
        x, y, bw, bh = body_box(w, h, lip)
        glossy_rect(doc, x, y, bw, bh, theme, lip=lip)
        stroke = THEMES[theme][3]
        cy = y + bh / 2
        fs = size or bh * 0.44
        if icon:
            isz = bh * 0.56
            gap = bh * 0.14
            tw = text_width(label, fs)
            room = bw - bh * 0.5 - isz - gap
            if tw > room:
                fs *= room / tw
                tw = room
            total = isz + gap + tw
            left = x + (bw - total) / 2
            ix = left + isz / 2 if not icon_right else left + tw + gap + isz / 2
            tx = left + isz + gap + tw / 2 if not icon_right else left + tw / 2
            doc.icon(icon, ix, cy, isz, shadow=(0, 2.5, stroke, 0.55))
            doc.text(label, tx, cy, fs, stroke=stroke, stroke_width=max(3, fs * 0.14), shadow=(0, 2.5, stroke, 0.5))
        else:
            doc.text(label, x + bw / 2, cy, fs, stroke=stroke, stroke_width=max(3, fs * 0.14),
                     shadow=(0, 2.5, stroke, 0.5), max_width=bw - bh * 0.5)
        return doc.svg()
    return make


def icon_button(d, theme, icon, icon_scale=0.5, badge=None):
    def make():
        doc = Doc(d, d)
        lip = max(4, round(d * 0.07))
        rad = (d - lip - 8) / 2
        cx, cy = d / 2, 3 + rad
        glossy_circle(doc, cx, cy, rad, theme, lip=lip)
        doc.icon(icon, cx, cy, rad * 2 * icon_scale, shadow=(0, 2.5, THEMES[theme][3], 0.55))
        return doc.svg()
    return make


def panel(w, h, header=None, header_theme='violet', inset=None):
    """A dialog card: violet frame, light body, optional header band (its height) in a theme colour."""
    def make():
        doc = Doc(w, h)
        m = 10
        r = 38
        doc.add(rrect(m, m + 8, w - 2 * m, h - 2 * m - 8, r, 'fill="#090425" fill-opacity="0.55" filter="%s"' %
                      doc.blur(6)))
        doc.add(rrect(m, m, w - 2 * m, h - 2 * m - 8, r, 'fill="%s"' % doc.linear([(0, '#a891ff'), (1, '#5b3fd0')])))
        doc.add(rrect(m + 9, m + 9, w - 2 * m - 18, h - 2 * m - 26, r - 8,
                      'fill="%s"' % doc.linear([(0, '#fefcff'), (1, '#e4ddff')])))
        if header:
            top, bottom = THEMES[header_theme][0], THEMES[header_theme][1]
            doc.add('<clipPath id="hc"><rect x="%g" y="%g" width="%g" height="%g" rx="%g"/></clipPath>' % (
                m + 9, m + 9, w - 2 * m - 18, h - 2 * m - 26, r - 8))
            doc.add('<rect x="%g" y="%g" width="%g" height="%g" fill="%s" clip-path="url(#hc)"/>' % (
                m + 9, m + 9, w - 2 * m - 18, header, doc.linear([(0, top), (1, bottom)])))
            doc.add('<rect x="%g" y="%g" width="%g" height="4" fill="#ffffff" fill-opacity="0.35" '
                    'clip-path="url(#hc)"/>' % (m + 9, m + 9 + header - 4, w - 2 * m - 18))
        doc.add(rrect(m + 3, m + 3, w - 2 * m - 6, h - 2 * m - 14, r - 3,
                      'fill="none" stroke="#ffffff" stroke-opacity="0.45" stroke-width="2.5"'))
        # a sprinkle of little hexagons in the lower corners
        for (hx, hy, hr, op) in ((w - 58, h - 74, 14, 0.10), (w - 86, h - 52, 9, 0.08), (52, h - 62, 11, 0.08)):
            doc.add(hexagon(hx, hy, hr, 'fill="%s" fill-opacity="%g"' % ('#5b3fd0', op)))
        return doc.svg()
    return make


def inset_box(w, h, r=None, colour='#2a1d74', opacity=0.92):
    """A dark rounded well for scores and counts on a light panel."""
    def make():
        doc = Doc(w, h)
        rr = r if r is not None else h * 0.3
        doc.add(rrect(2, 3, w - 4, h - 4, rr, 'fill="#ffffff" fill-opacity="0.8"'))
        doc.add(rrect(2, 1, w - 4, h - 4, rr, 'fill="%s" fill-opacity="%g"' % (
            doc.linear([(0, mix(colour, '#000000', 0.3)), (1, colour)]), opacity)))
        doc.add(rrect(4, h * 0.55, w - 8, h * 0.4, rr * 0.8, 'fill="#ffffff" fill-opacity="0.06"'))
        return doc.svg()
    return make


def title_text(w, h, text, size=None, fill=TITLE_FILL, stroke=TITLE_STROKE, icon=None):
    def make():
        doc = Doc(w, h)
        fs = fit(text, w - 24 - (h * 0.8 if icon else 0), size or h * 0.62)
        sw = max(4, fs * 0.16)
        grad = doc.linear(fill)
        tw = text_width(text, fs)
        cx = w / 2
        if icon:
            isz = h * 0.72
            left = (w - (isz + 10 + tw)) / 2
            doc.icon(icon, left + isz / 2, h / 2, isz, colour='#ffd84a', shadow=(0, 4, stroke, 0.6))
            cx = left + isz + 10 + tw / 2
        doc.text(text, cx, h / 2 + 1, fs, fill=stroke, stroke=stroke, stroke_width=sw + 6, shadow=(0, 5, '#12062e',
                                                                                                   0.45))
        doc.text(text, cx, h / 2, fs, fill=grad, stroke=stroke, stroke_width=sw)
        return doc.svg()
    return make


def caption(w, h, text, colour='#ffffff', stroke=None, size=None, spacing=0.0):
    def make():
        doc = Doc(w, h)
        fs = fit(text, w - 6, size or h * 0.72, spacing)
        if stroke:
            doc.text(text, w / 2, h / 2, fs, fill=colour, stroke=stroke, stroke_width=max(2, fs * 0.16),
                     spacing=spacing)
        else:
            doc.text(text, w / 2, h / 2, fs, fill=colour, spacing=spacing, shadow=(0, 2, '#1a0c4a', 0.45))
        return doc.svg()
    return make


def pill(w, h, theme, text=None, icon=None, text_size=None):
    """A small glossy pill, with a caption and an icon on its left."""
    def make():
        doc = Doc(w, h)
        top, bottom, lipc, stroke = THEMES[theme]
        doc.add(rrect(2, 4, w - 4, h - 6, (h - 6) / 2, 'fill="%s"' % lipc))
        doc.add(rrect(2, 2, w - 4, h - 6, (h - 6) / 2, 'fill="%s"' % doc.linear([(0, top), (1, bottom)])))
        doc.add(rrect(2 + h * 0.25, 4, w - 4 - h * 0.5, (h - 6) * 0.42, (h - 6) * 0.2,
                      'fill="#ffffff" fill-opacity="0.35"'))
        if text:
            fs = text_size or (h - 6) * 0.52
            left = 2
            if icon:
                isz = (h - 6) * 0.7
                doc.icon(icon, 2 + (h - 6) / 2 + 2, (h - 4) / 2, isz, shadow=(0, 1.5, stroke, 0.5))
                left = 2 + (h - 6) * 0.85
            doc.text(text, (left + w - 2) / 2, (h - 4) / 2, fs, stroke=stroke, stroke_width=max(2, fs * 0.14),
                     max_width=w - left - 2 - h * 0.35)
        return doc.svg()
    return make


def ribbon(w, h, theme, text):
    """A banner with folded ends for scene and dialog titles."""
    def make():
        doc = Doc(w, h)
        top, bottom, lipc, stroke = THEMES[theme]
        bh = h * 0.7
        by = (h - bh) / 2 - 5
        tail = h * 0.34
        x = 4 + tail
        bw = w - 2 * x
        # the tails, tucked behind the band's ends and folded down
        for sgn, x0 in ((1, 4), (-1, w - 4)):
            pts = [(x0, by + bh * 0.3), (x0 + sgn * tail * 1.9, by + bh * 0.3), (x0 + sgn * tail * 1.9, by + bh + 10),
                   (x0, by + bh + 10), (x0 + sgn * tail * 0.5, by + bh * 0.65 + 5)]
            doc.add('<polygon points="%s" fill="%s"/>' % (' '.join('%.1f,%.1f' % p for p in pts), lipc))
            fold = [(x0 + sgn * tail, by + bh), (x0 + sgn * tail, by + bh + 10), (x0 + sgn * tail * 1.9, by + bh + 10)]
            doc.add('<polygon points="%s" fill="%s"/>' % (' '.join('%.1f,%.1f' % p for p in fold),
                                                          mix(lipc, '#000000', 0.4)))
        doc.add(rrect(x, by + 5, bw, bh, 12, 'fill="#0b0630" fill-opacity="0.3" filter="%s"' % doc.blur(3)))
        doc.add(rrect(x, by, bw, bh, 12, 'fill="%s"' % doc.linear([(0, top), (1, bottom)])))
        doc.add(rrect(x + 8, by + 5, bw - 16, bh * 0.36, 9, 'fill="#ffffff" fill-opacity="0.3"'))
        doc.add(rrect(x + 2, by + 2, bw - 4, bh - 4, 10, 'fill="none" stroke="#ffffff" stroke-opacity="0.4" '
                                                         'stroke-width="2"'))
        fs = fit(text, bw - 40, bh * 0.6)
        doc.text(text, w / 2, by + bh / 2, fs, stroke=stroke, stroke_width=max(3, fs * 0.15),
                 shadow=(0, 3, stroke, 0.5))
        return doc.svg()
    return make


def glow_rays(d, colour='#ffd84a', rays=14, core='#fff4b0'):
    def make():
        doc = Doc(d, d)
        c = d / 2
        g = doc.radial([(0, (colour, 0.9)), (0.55, (colour, 0.35)), (1, (colour, 0))])
        for k in range(rays):
            a0 = 2 * math.pi * k / rays
            a1 = a0 + math.pi / rays * 0.55
            a2 = a0 - math.pi / rays * 0.55
            doc.add('<polygon points="%.1f,%.1f %.1f,%.1f %.1f,%.1f" fill="%s"/>' % (
                c, c, c + c * math.cos(a1), c + c * math.sin(a1), c + c * math.cos(a2), c + c * math.sin(a2), g))
        doc.add('<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (c, c, c * 0.55, doc.radial(
            [(0, (core, 0.95)), (0.5, (colour, 0.45)), (1, (colour, 0))])))
        return doc.svg()
    return make


def background(w, h, top, mid, bottom, glow, hexes=True, seed=7):
    def make():
        doc = Doc(w, h)
        doc.add('<rect width="%d" height="%d" fill="%s"/>' % (w, h, doc.linear([(0, top), (0.55, mid), (1, bottom)])))
        doc.add('<ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="%s"/>' % (
            w * 0.5, h * 0.18, w * 0.9, h * 0.32, doc.radial([(0, (glow, 0.55)), (1, (glow, 0))])))
        doc.add('<ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="%s"/>' % (
            w * 0.15, h * 0.86, w * 0.7, h * 0.25, doc.radial([(0, ('#2f7fd8', 0.22)), (1, ('#2f7fd8', 0))])))
        if hexes:
            state = [seed]

            def rnd():
                state[0] = (state[0] * 1103515245 + 12345) % 2147483648
                return state[0] / 2147483648.0
            for _ in range(26):
                x, y = rnd() * w, rnd() * h
                r = 14 + rnd() * 46
                op = 0.03 + rnd() * 0.06
                if rnd() < 0.55:
                    doc.add(hexagon(x, y, r, 'fill="none" stroke="#cfc6ff" stroke-opacity="%.3f" stroke-width="%.1f"'
                                    % (op * 1.6, 2 + rnd() * 2)))
                else:
                    doc.add(hexagon(x, y, r, 'fill="#cfc6ff" fill-opacity="%.3f"' % op))
            for _ in range(14):
                x, y = rnd() * w, rnd() * h
                doc.add('<circle cx="%.1f" cy="%.1f" r="%.1f" fill="#ffffff" fill-opacity="%.2f"/>' % (
                    x, y, 1 + rnd() * 2.2, 0.25 + rnd() * 0.4))
        return doc.svg()
    return make


def bar(w, h, fill, track=False):
    """A progress bar's fill (or its track): a rounded capsule."""
    def make():
        doc = Doc(w, h)
        r = h / 2
        if track:
            doc.add(rrect(0, 1, w, h - 1, r, 'fill="#ffffff" fill-opacity="0.7"'))
            doc.add(rrect(0, 0, w, h - 1, r, 'fill="%s"' % doc.linear([(0, '#140a45'), (1, '#2e1f7e')])))
        else:
            top, bottom, lipc, _ = THEMES[fill]
            doc.add(rrect(0, 0, w, h, r, 'fill="%s"' % lipc))
            doc.add(rrect(0, 0, w, h - 2, r, 'fill="%s"' % doc.linear([(0, top), (1, bottom)])))
            doc.add(rrect(r * 0.6, 2, w - r * 1.2, h * 0.36, h * 0.18, 'fill="#ffffff" fill-opacity="0.45"'))
        return doc.svg()
    return make


def badge(d, theme, icon=None):
    """A round medal: a circle with a light ring, optionally an icon."""
    def make():
        doc = Doc(d, d)
        top, bottom, lipc, stroke = THEMES[theme]
        c = d / 2
        doc.add('<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (c, c + 2, c - 3, lipc))
        doc.add('<circle cx="%g" cy="%g" r="%g" fill="#ffffff"/>' % (c, c, c - 3))
        doc.add('<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (c, c, c - 7, doc.linear([(0, top), (1, bottom)])))
        doc.add('<ellipse cx="%g" cy="%g" rx="%g" ry="%g" fill="#ffffff" fill-opacity="0.35"/>' % (
            c, c - d * 0.18, d * 0.28, d * 0.16))
        if icon:
            doc.icon(icon, c, c, d * 0.5, shadow=(0, 2, stroke, 0.5))
        return doc.svg()
    return make


def locked_button(d, icon):
    def make():
        doc = Doc(d, d)
        lip = 7
        x, y, bw, bh = 5, 3, d - 10, d - 14
        glossy_rect(doc, x, y, bw, bh, 'grey', radius=30, lip=lip)
        # A dark icon with a light edge below: white on the light grey button had little contrast.
        doc.icon(icon, x + bw / 2, y + bh / 2, bh * 0.5, colour='#3b3566', shadow=(0, 2, '#ffffff', 0.7))
        return doc.svg()
    return make


def level_button(d, theme, glow=False):
    def make():
        doc = Doc(d, d)
        lip = 7
        m = 10 if glow else 5
        x, y, bw, bh = m, m - 2, d - 2 * m, d - 2 * m - lip - 2
        if glow:
            doc.add(rrect(2, 2, d - 4, d - 6, 36, 'fill="#ffe47c" fill-opacity="0.75" filter="%s"' % doc.blur(4)))
        glossy_rect(doc, x, y, bw, bh, theme, radius=28, lip=lip)
        return doc.svg()
    return make


def plate(w, h, r, colour='#120a3e', opacity=0.55, rim='#8f7dff', rim_opacity=0.35):
    """A translucent dark plate (board, tray, bars) with a thin light rim."""
    def make():
        doc = Doc(w, h)
        doc.add(rrect(2, 4, w - 4, h - 6, r, 'fill="#05021a" fill-opacity="%g" filter="%s"' % (opacity * 0.6,
                                                                                               doc.blur(3))))
        doc.add(rrect(2, 2, w - 4, h - 6, r, 'fill="%s" fill-opacity="%g"' % (colour, opacity)))
        doc.add(rrect(3, 3, w - 6, h - 8, r - 1, 'fill="none" stroke="%s" stroke-opacity="%g" stroke-width="2"' % (
            rim, rim_opacity)))
        return doc.svg()
    return make


def top_bar(w, h):
    def make():
        doc = Doc(w, h)
        doc.add('<rect width="%d" height="%d" fill="%s"/>' % (w, h - 10, doc.linear(
            [(0, ('#0d0733', 0.85)), (1, ('#2a1c78', 0.75))])))
        doc.add('<rect y="%d" width="%d" height="10" fill="%s"/>' % (h - 10, w, doc.linear(
            [(0, ('#05021a', 0.45)), (1, ('#05021a', 0))])))
        doc.add('<rect y="%d" width="%d" height="3" fill="#a996ff" fill-opacity="0.55"/>' % (h - 13, w))
        return doc.svg()
    return make


def ad_frame(w, h):
    def make():
        doc = Doc(w, h)
        doc.add(rrect(3, 3, w - 6, h - 6, 22, 'fill="#ffffff" fill-opacity="0.92" stroke="#b7a8ff" stroke-width="3"'))
        doc.add(rrect(14, 14, w - 28, h - 28, 14, 'fill="none" stroke="#cfc6ff" stroke-width="2" '
                                                  'stroke-dasharray="10 8"'))
        doc.add(rrect(w - 66, 14, 50, 26, 8, 'fill="#b7a8ff"'))
        doc.text('AD', w - 41, 27, 15, fill='#ffffff')
        return doc.svg()
    return make


def bulb_badge(w, h, theme='gold'):
    """The hint button's body: a glossy button with a bulb on the left."""
    def make():
        doc = Doc(w, h)
        lip = 6
        x, y, bw, bh = body_box(w, h, lip)
        glossy_rect(doc, x, y, bw, bh, theme, lip=lip, radius=bh * 0.36)
        doc.icon('bulb', x + bh * 0.55, y + bh / 2, bh * 0.72, colour='#ffffff', shadow=(0, 2.5, THEMES[theme][3],
                                                                                        0.55))
        return doc.svg()
    return make


def score_plate(w, h, icon=None, theme='violet'):
    def make():
        doc = Doc(w, h)
        r = (h - 6) / 2
        doc.add(rrect(2, 4, w - 4, h - 6, r, 'fill="#05021a" fill-opacity="0.4"'))
        doc.add(rrect(2, 2, w - 4, h - 6, r, 'fill="%s"' % doc.linear([(0, ('#1a0f52', 0.92)), (1, ('#2f2190', 0.92))])))
        doc.add(rrect(3.5, 3.5, w - 7, h - 9, r - 1.5, 'fill="none" stroke="#a996ff" stroke-opacity="0.6" '
                                                       'stroke-width="2.5"'))
        if icon:
            doc.icon(icon, 2 + r + 4, 2 + r, r * 1.15, colour='#ffd84a', shadow=(0, 2, '#12062e', 0.6))
        return doc.svg()
    return make


def table():
    cells()
    # --- tutorial
    art('block/hand.png', 'block/hand.svg', 110, 130)
    gen('block/stencil.png', 64, 64, lambda: Doc(64, 64).svg().replace(
        '</svg>', '<rect width="64" height="64" rx="16" fill="#ffffff"/></svg>'))

    # --- pack names: list pictures (pack card), captions (puzzle top bar), titles (level selection)
    for name, theme in PACKS:
        gen('btn/%s.png' % name, 280, 58, pill(280, 58, theme, name, icon='hexblock'))
        gen('btn/%s_.png' % name, 170, 46, pill(170, 46, theme, name))
        gen('img/%s.png' % name, 480, 112, ribbon(480, 112, theme, name))

    art('gift/lihe.png', 'gift/lihe.svg', 256, 256)

    # --- switches of the main menu and the pause dialog
    gen('img/sound_on.png', 112, 112, icon_button(112, 'blue', 'speaker', 0.52))
    gen('img/sound_off.png', 112, 112, icon_button(112, 'grey', 'speaker_off', 0.52))
    gen('img/music_on.png', 112, 112, icon_button(112, 'blue', 'note', 0.5))
    gen('img/music_off.png', 112, 112, icon_button(112, 'grey', 'note_off', 0.5))

    # --- level-complete titles: eight cheers, three gifts
    for k, word in enumerate(['GREAT!', 'AWESOME!', 'EXCELLENT!', 'BRILLIANT!', 'PERFECT!', 'SUPERB!', 'WELL DONE!',
                              'AMAZING!'], 1):
        gen('img/win_title_%d.png' % k, 500, 112, title_text(500, 112, word))
    for k in (1, 2, 3):
        gen('img/win_gift_%d.png' % k, 500, 112, title_text(500, 112, '%d FREE HINT%s' % (k, '' if k == 1 else 'S'),
                                                             icon='gift'))

    # --- daily bonus
    d = 'res/velora/dailybonus/'
    gen(d + 'dailybonus_bk.png', 660, 740, panel(660, 740))
    gen(d + 'dailybonus_day.png', 72, 30, caption(72, 30, 'DAY', colour='#ffffff', stroke='#3d2180', spacing=1))
    gen(d + 'dailybonus_deng.png', 120, 120, glow_rays(120, rays=12))
    gen(d + 'dailybonus_dikuang.png', 140, 184, lambda: day_tile(140, 184))
    art(d + 'dailybonus_lihe.png', 'gift/box_closed.svg', 92, 92)
    gen(d + 'dailybonus_ok.png', 270, 104, text_button(270, 104, 'green', 'OK'))
    gen(d + 'dailybonus_shuzi.png', 96, 40, pill(96, 40, 'violet'))
    gen(d + 'dailybonus_title.png', 520, 112, ribbon(520, 112, 'pink', 'DAILY BONUS'))
    gen(d + 'dailybonus_today.png', 124, 34, pill(124, 34, 'gold', 'TODAY'))

    # --- puzzle and arcade scenes
    g = 'res/velora/game/'
    # The tray: pieces rest on it, so it is the board sockets' violet-black, and opaque, so that nothing of the
    # background shows through it (a background hexagon under a slot read as an empty slot).
    gen(g + 'btn2 .png', 716, 436, plate(716, 436, 40, colour='#110c28', opacity=0.97))
    gen(g + 'diban.png', 704, 648, plate(704, 648, 44, opacity=0.5))
    gen(g + 'HINTS1.png', 186, 96, bulb_badge(186, 96))
    gen(g + 'hints2.png', 96, 30, caption(96, 30, 'HINTS', colour='#ffffff', stroke='#84560a'))
    gen(g + 'NOVICE-.png', 320, 64, score_plate(320, 64))
    gen(g + 'plus.png', 42, 42, badge(42, 'green', 'plus'))
    gen(g + 'UI-3.jpg', 720, 1280, background(720, 1280, '#2a1f7c', '#1c1458', '#120c3a', '#6a4cf0', seed=11))
    gen(g + 'UI-3_01.png', 720, 140, top_bar(720, 140))
    gen(g + 'UI_01.png', 96, 96, icon_button(96, 'violet', 'pause', 0.46))
    gen(g + 'number/ui.png', 270, 88, score_plate(270, 88))
    gen(g + 'number/ui2.png', 200, 56, score_plate(200, 56, icon='crown'))

    # --- out of hints
    h = 'res/velora/HINTS/'
    gen(h + 'no more hints.png', 430, 76, title_text(430, 76, 'NO MORE HINTS'))
    gen(h + 'no more hints1.png', 600, 480, panel(600, 480))
    gen(h + 'PLAY OFF.png', 440, 112, text_button(440, 112, 'grey', 'WATCH VIDEO', icon='video'))
    gen(h + 'PLAY ON.png', 440, 112, text_button(440, 112, 'green', 'WATCH VIDEO', icon='video'))
    gen(h + 'rate.png', 440, 112, text_button(440, 112, 'orange', 'RATE US', icon='star'))

    # --- main menu and loading
    m = 'res/velora/home/'
    gen(m + 'arcade.png', 470, 146, text_button(470, 146, 'orange', 'ARCADE', icon='hexblock', size=54))
    gen(m + 'puzzle.png', 470, 146, text_button(470, 146, 'purple', 'PUZZLE', icon='play', size=54))
    gen(m + 'good.png', 112, 112, icon_button(112, 'pink', 'thumb', 0.5))
    gen(m + 'icontui.png', 132, 132, ad_frame(132, 132))
    gen(m + 'music.png', 112, 112, icon_button(112, 'grey', 'note_off', 0.5))
    gen(m + 'music_on.png', 112, 112, icon_button(112, 'teal', 'note', 0.5))
    gen(m + 'paihang.png', 112, 112, icon_button(112, 'gold', 'podium', 0.52))
    art(m + 'logo.png', 'logo.svg', 620, 320)
    art(m + 'logo2.png', 'logo.svg', 620, 320)
    art(m + 'yezi.png', 'cluster.svg', 260, 220)
    gen(m + 'UI-3.jpg', 720, 1280, background(720, 1280, '#3a2696', '#22186a', '#140d42', '#8a5cff', seed=5))
    gen('res/velora/loading/LOADING .png', 300, 64, caption(300, 64, 'LOADING', colour='#ffffff', stroke='#3b1786',
                                                            spacing=4))
    gen('res/velora/loading/dot.png', 24, 24, lambda: dot(24, '#ffe47c'))

    # --- level selection
    lv = 'res/velora/level/'
    gen(lv + '2.png', 128, 128, level_button(128, 'violet'))
    gen(lv + '3.png', 128, 128, level_button(128, 'gold', glow=True))
    gen(lv + 'back.png', 96, 96, icon_button(96, 'violet', 'back', 0.5))
    # A page dot is a button: the dot stays small, its picture is a finger-sized touch area (32 x 44 dp).
    gen(lv + 'dot.png', 64, 88, lambda: dot(26, '#6d5fb8', halo=False, box=(64, 88)))
    gen(lv + 'gift.png', 128, 128, locked_button(128, 'gift'))
    gen(lv + 'gift2.png', 128, 128, lambda: gift_level(128))
    gen(lv + 'group1.png', 620, 120, plate(620, 120, 40, opacity=0.35))
    gen(lv + 'lock 3.png', 128, 128, locked_button(128, 'lock'))
    gen(lv + 'puzzle.png', 112, 112, badge(112, 'purple', 'hexblock'))
    art(lv + 'star.png', 'star_gold.svg', 36, 36)
    gen(lv + 'ui3.png', 720, 170, top_bar(720, 170))
    gen(lv + 'number/level.png', 120, 36, caption(120, 36, 'LEVEL', colour='#ffffff', stroke='#3d2180'))
    gen(lv + 'number2/guanka2.png', 220, 64, pill(220, 64, 'violet', 'LEVEL'))

    # --- relive offer
    n = 'res/velora/NOVALID/'
    gen(n + 'dik.png', 600, 620, panel(600, 620))
    gen(n + 'jindutiao.png', 448, 28, bar(448, 28, 'orange'))
    gen(n + 'play.png', 400, 112, text_button(400, 112, 'green', 'CONTINUE', icon='video'))
    gen(n + 'rect.png', 464, 44, bar(464, 44, None, track=True))
    gen(n + 'title.png', 440, 84, title_text(440, 84, 'SECOND CHANCE?'))

    # --- pack selection
    p = 'res/velora/pack/'
    gen(p + 'back.png', 96, 96, icon_button(96, 'violet', 'back', 0.5))
    gen(p + 'Block.png', 40, 40, lambda: small_icon(40, 'hexblock', '#ffd84a'))
    gen(p + 'diban11.png', 660, 164, lambda: pack_card(660, 164))
    gen(p + 'jindutiao.png', 380, 26, bar(380, 26, 'green'))
    gen(p + 'NOVICE.png', 104, 104, lambda: emblem(104))
    gen(p + 'NOVICE2.png', 390, 34, bar(390, 34, None, track=True))
    gen(p + 'pack_stars.png', 230, 76, score_plate(230, 76, icon='star'))
    gen(p + 'qizhi.png', 40, 40, lambda: small_icon(40, 'flag', '#8ce86e'))
    art(p + 'star.png', 'star_gold.svg', 60, 60)
    gen(p + 'ui2.png', 440, 92, title_text(440, 92, 'PUZZLE PACKS'))

    # --- pause
    ps = 'res/velora/pause/'
    gen(ps + 'dik.png', 560, 700, panel(560, 700))
    gen(ps + 'playvideooff.png', 380, 104, text_button(380, 104, 'grey', '+1 HINT', icon='video'))
    gen(ps + 'playvideoon.png', 380, 104, text_button(380, 104, 'pink', '+1 HINT', icon='video'))
    gen(ps + 'RESUME.png', 380, 104, text_button(380, 104, 'green', 'RESUME', icon='play'))
    gen(ps + 'ui_nativebk.png', 600, 300, ad_frame(600, 300))

    # --- rate
    r = 'res/velora/rate/'
    # The rating prompt opens over a result dialog (620 x 720, its headline above) and has no mask of its own:
    # its card is larger, so it covers that dialog instead of leaving its buttons showing below.
    gen(r + 'dik.png', 660, 800, panel(660, 800))
    gen(r + 'rate.png', 360, 108, text_button(360, 108, 'orange', 'RATE NOW', icon='star'))
    art(r + 'star.png', 'star_gold.svg', 84, 84)

    # --- rewarded video
    v = 'res/velora/video/'
    # The two turning lights are soft: made at half the size they are drawn (the layouts scale them by 2), a
    # quarter of the pixels to download and upload, with no difference a player can see.
    gen(v + 'deng.png', 270, 270, glow_rays(270, rays=16))
    gen(v + 'dian.png', 220, 220, lambda: sparkles(220))
    gen(v + 'ok.png', 270, 104, text_button(270, 104, 'green', 'OK'))
    art(v + 'surprise-gift2.png', 'gift/box_bulb.svg', 250, 230)
    gen(v + 'shuzi/shuzi.png', 96, 96, badge(96, 'red'))

    # --- results
    w = 'res/velora/win/'
    gen(w + 'back.png', 84, 84, icon_button(84, 'red', 'close', 0.46))
    gen(w + 'diban.png', 620, 720, panel(620, 720))
    gen(w + 'dik.png', 480, 150, inset_box(480, 150))
    gen(w + 'FANTASTIC.png', 520, 116, title_text(520, 116, 'FANTASTIC!'))
    gen(w + 'FANTASTIC_puzzle.png', 520, 116, title_text(520, 116, 'FANTASTIC!', fill=[(0, '#f2fff0'),
                                                                                      (0.45, '#9af06e'),
                                                                                      (1, '#2fb04f')]))
    gen(w + 'home.png', 124, 124, icon_button(124, 'blue', 'home', 0.5))
    art(w + 'jiangbei.png', 'trophy.svg', 210, 210)
    gen(w + 'menu.png', 124, 124, icon_button(124, 'blue', 'menu', 0.46))
    gen(w + 'next.png', 248, 108, text_button(248, 108, 'green', 'NEXT', icon='next', icon_right=True))
    gen(w + 'overscore.png', 190, 44, caption(190, 44, 'SCORE', colour='#ffffff', stroke='#3d2180', spacing=2))
    # Drawn from its left edge: the result dialog puts the best score after it and centres the whole row.
    gen(w + 'overtopscore.png', 124, 44, lambda: best_caption(124, 44))
    gen(w + 'play_effect_glow09.png', 290, 290, glow_rays(290, rays=18))  # drawn at twice this (see deng.png)
    gen(w + 'replay.png', 270, 112, text_button(270, 112, 'blue', 'REPLAY', icon='replay'))
    gen(w + 'replay1.png', 380, 104, text_button(380, 104, 'blue', 'REPLAY', icon='replay'))
    gen(w + 'gift/title.png', 500, 100, ribbon(500, 100, 'pink', 'LEVEL GIFT'))
    gen(w + 'gift/You got 1 hint_.png', 500, 84, title_text(500, 84, 'You got 1 hint', icon='bulb'))
    art(w + 'new/1.png', 'stars3.svg', 320, 110)
    art(w + 'new/jiangbe.png', 'trophy_new.svg', 200, 200)
    gen(w + 'new/next.png', 124, 124, icon_button(124, 'green', 'next', 0.48))
    gen(w + 'new/replay.png', 124, 124, icon_button(124, 'blue', 'replay', 0.48))
    gen(w + 'number/win1.png', 96, 96, badge(96, 'gold'))

    # --- particle textures (plain pictures: the game never scrambles what it does not preload)
    # Particles are square quads: the ribbon is a strip across the middle of a square texture.
    plain('plist/ribbon.png', 32, 32, lambda: Doc(32, 32).svg().replace(
        '</svg>', '<rect x="11" y="1" width="10" height="30" rx="2.5" fill="#ffffff"/>'
                  '<rect x="12.5" y="2" width="3" height="28" rx="1.5" fill="#000" fill-opacity="0.14"/></svg>'))
    plain('plist/star.png', 32, 32, lambda: star_particle(32))
    plain('plist/spark.png', 32, 32, lambda: dot(32, '#ffffff', halo=True))


def dot(d, colour, halo=True, box=None):
    """A dot of diameter d, centred in a transparent box (w, h) when one is given (a touch area larger than the
    dot itself)."""
    bw, bh = box or (d, d)
    doc = Doc(bw, bh)
    c = d / 2
    x, y = bw / 2, bh / 2
    if halo:
        doc.add('<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (x, y, c, doc.radial(
            [(0, (colour, 0.9)), (0.55, (colour, 0.5)), (1, (colour, 0))])))
        doc.add('<circle cx="%g" cy="%g" r="%g" fill="#ffffff"/>' % (x, y, c * 0.42))
    else:
        doc.add('<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (x, y, c * 0.62, colour))
        doc.add('<circle cx="%g" cy="%g" r="%g" fill="none" stroke="#ffffff" stroke-opacity="0.35" '
                'stroke-width="1.5"/>' % (x, y, c * 0.62))
    return doc.svg()


def star_particle(d):
    doc = Doc(d, d)
    c = d / 2
    doc.add('<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (c, c, c, doc.radial([(0, ('#ffffff', 0.7)),
                                                                                   (1, ('#ffffff', 0))])))
    pts = []
    for k in range(8):
        rr = c * (0.95 if k % 2 == 0 else 0.22)
        a = math.pi / 4 * k - math.pi / 2
        pts.append('%.2f,%.2f' % (c + rr * math.cos(a), c + rr * math.sin(a)))
    doc.add('<polygon points="%s" fill="#ffffff"/>' % ' '.join(pts))
    return doc.svg()


def sparkles(d):
    doc = Doc(d, d)
    for (x, y, s, op) in ((0.2, 0.25, 0.16, 0.9), (0.78, 0.2, 0.11, 0.8), (0.85, 0.7, 0.14, 0.85),
                          (0.15, 0.78, 0.1, 0.7), (0.5, 0.08, 0.08, 0.7), (0.52, 0.92, 0.09, 0.6)):
        pts = []
        c = s * d
        for k in range(8):
            rr = c * (1.0 if k % 2 == 0 else 0.24)
            a = math.pi / 4 * k - math.pi / 2
            pts.append('%.2f,%.2f' % (x * d + rr * math.cos(a), y * d + rr * math.sin(a)))
        doc.add('<polygon points="%s" fill="#fff3a8" fill-opacity="%g"/>' % (' '.join(pts), op))
    return doc.svg()


def small_icon(d, icon, colour):
    doc = Doc(d, d)
    doc.icon(icon, d / 2, d / 2, d * 0.9, colour=colour, shadow=(0, 2, '#12062e', 0.55))
    return doc.svg()


def day_tile(w, h):
    doc = Doc(w, h)
    doc.add(rrect(3, 5, w - 6, h - 8, 22, 'fill="#3e279e"'))
    doc.add(rrect(3, 3, w - 6, h - 8, 22, 'fill="%s"' % doc.linear([(0, '#9d86ff'), (1, '#6248dc')])))
    doc.add(rrect(9, 42, w - 18, h - 56, 16, 'fill="%s"' % doc.linear([(0, '#2a1a78'), (1, '#3b2a96')])))
    doc.add(rrect(5, 5, w - 10, h - 12, 20, 'fill="none" stroke="#ffffff" stroke-opacity="0.35" stroke-width="2"'))
    return doc.svg()


def gift_level(d):
    doc = Doc(d, d)
    glossy_rect(doc, 5, 3, d - 10, d - 14, 'pink', radius=30, lip=7)
    doc.icon('gift', d / 2, (d - 11) / 2, (d - 14) * 0.55, shadow=(0, 3, '#7e1c3a', 0.6))
    return doc.svg()


def pack_card(w, h):
    doc = Doc(w, h)
    lip = 8
    x, y, bw, bh = 6, 4, w - 12, h - 18
    doc.add(rrect(x + 1, y + lip + 3, bw - 2, bh, 34, 'fill="#05021a" fill-opacity="0.4" filter="%s"' % doc.blur(3)))
    doc.add(rrect(x, y + lip, bw, bh, 34, 'fill="#2c1a84"'))
    doc.add(rrect(x, y, bw, bh, 34, 'fill="%s"' % doc.linear([(0, '#7a60f0'), (1, '#4a30c0')])))
    doc.add(rrect(x + 2, y + 2, bw - 4, bh - 4, 32, 'fill="none" stroke="#ffffff" stroke-opacity="0.35" '
                                                    'stroke-width="2"'))
    doc.add(rrect(x + 20, y + 6, bw - 40, bh * 0.36, 24, 'fill="%s"' % doc.linear(
        [(0, ('#ffffff', 0.3)), (1, ('#ffffff', 0.02))])))
    for (hx, hy, hr, op) in ((w - 40, 40, 22, 0.10), (w - 22, 86, 13, 0.08), (w - 74, 104, 10, 0.07)):
        doc.add(hexagon(hx, hy, hr, 'fill="#ffffff" fill-opacity="%g"' % op))
    return doc.svg()


def emblem(d):
    doc = Doc(d, d)
    c = d / 2
    doc.add(hexagon(c, c + 3, c - 4, 'fill="#2c1a84"', flat=False))
    doc.add(hexagon(c, c, c - 4, 'fill="%s"' % doc.linear([(0, '#ffe47c'), (1, '#f5a81a')]), flat=False))
    doc.add(hexagon(c, c, c - 12, 'fill="%s"' % doc.linear([(0, '#5b3fd6'), (1, '#3e279e')]), flat=False))
    doc.icon('hexblock', c, c, d * 0.46, colour='#ffe47c')
    return doc.svg()


def best_caption(w, h):
    doc = Doc(w, h)
    fs = h * 0.62
    tw = text_width('BEST', fs)
    isz = h * 0.8
    left = 2
    doc.icon('crown', left + isz / 2, h / 2 - 1, isz, colour='#ffd84a', shadow=(0, 2, '#3d2180', 0.6))
    doc.text('BEST', left + isz + 8 + tw / 2, h / 2, fs, stroke='#3d2180', stroke_width=max(2, fs * 0.16))
    return doc.svg()


table()

# --------------------------------------------------------------------------------------------------------------

def write_if_changed(path, text):
    try:
        with open(path) as f:
            if f.read() == text:
                return False
    except OSError:
        pass
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + '.tmp'
    with open(tmp, 'w') as f:
        f.write(text)
    os.replace(tmp, path)
    return True


def main(argv):
    if len(argv) == 2 and argv[1] == 'manifest':
        for name, source, w, h in PICTURES:
            print('%s\t%s\t%d\t%d\t%s' % (name, source, w, h, 'plain' if name in PLAIN else 'scrambled'))
        return 0
    if len(argv) == 3 and argv[1] == 'generate':
        changed = 0
        for source, fn in GENERATED.items():
            changed += write_if_changed(os.path.join(argv[2], source[len('gen/'):]), fn())
        print('pictures.py: %d of %d generated pictures changed' % (changed, len(GENERATED)))
        return 0
    sys.stderr.write(__doc__)
    return 1


if __name__ == '__main__':
    sys.exit(main(sys.argv))
