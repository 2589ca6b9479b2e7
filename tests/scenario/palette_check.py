#!/usr/bin/python3
"""Whether the ten piece colours stay apart from one another and from what they lie on.

  palette_check.py pictures ASSETS              the built pictures: the pieces among themselves (puzzle and arcade
                                                cells) and against the socket floor and the tray plate pictures
  palette_check.py surfaces ASSETS HOST WORK    screenshots of a puzzle level and an arcade game at the design size:
                                                the pieces against an empty socket, the tray plate and the board
                                                panel as a player sees them

ASSETS is the asset root the host takes (--assets: the pictures lie below its res/). Distances are CIEDE2000 between mean colours, for normal vision and simulated protanopia, deuteranopia and
tritanopia (Machado et al. 2009, severity 1). Contrast is the WCAG 2.1 non-text ratio; a piece counts with the
better of its fill and its outer 3-pixel edge (its light rim is the outline that stands off a dark surface).
Prints every figure and exits 1 when one misses its floor. Needs Debian's python3-pil and python3-numpy.
"""
import io
import json
import math
import os
import sqlite3
import subprocess
import sys

import numpy as np
from PIL import Image

PAIR_FLOOR = {'normal': 24.0, 'cvd': 15.0}
SURFACE_FLOOR = {'normal': 20.0, 'cvd': 12.0}
CONTRAST_FLOOR = 3.0
VIEWS = ('normal', 'protan', 'deutan', 'tritan')
CVD = {'protan': [[0.152286, 1.052583, -0.204868], [0.114503, 0.786281, 0.099216], [-0.003882, -0.048116, 1.051998]],
       'deutan': [[0.367322, 0.860646, -0.227968], [0.280085, 0.672501, 0.047413], [-0.011820, 0.042940, 0.968881]],
       'tritan': [[1.255528, -0.076749, -0.178779], [-0.078411, 0.930809, 0.147602], [0.004733, 0.691367, 0.303900]]}


def load(path):
    """A picture as RGBA, plain or scrambled (the build inverts the even bytes of a prefix; its length is found
    by trying growing prefixes)."""
    raw = open(path, 'rb').read()
    for extent in (0, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 65536, len(raw)):
        data = bytes((x ^ 0xFF) if (i % 2 == 0 and i < extent) else x for i, x in enumerate(raw))
        try:
            im = Image.open(io.BytesIO(data))
            im.load()
            return np.asarray(im.convert('RGBA')).astype(float)
        except Exception:
            continue
    raise SystemExit('cannot decode ' + path)


def lin(c):
    c = np.asarray(c, float) / 255.0
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


def lab(rgb_lin):
    xyz = rgb_lin @ np.array([[0.4124, 0.3576, 0.1805], [0.2126, 0.7152, 0.0722], [0.0193, 0.1192, 0.9505]]).T
    xyz = xyz / np.array([0.95047, 1.0, 1.08883])
    f = np.where(xyz > 216 / 24389, np.cbrt(xyz), (24389 / 27 * xyz + 16) / 116)
    return np.array([116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2])])


def seen(view, rgb_lin):
    return lab(rgb_lin if view == 'normal' else np.clip(np.array(CVD[view]) @ rgb_lin, 0, 1))


def de2000(a, b):
    l1, a1, b1 = a
    l2, a2, b2 = b
    cm = (math.hypot(a1, b1) + math.hypot(a2, b2)) / 2
    g = 0.5 * (1 - math.sqrt(cm ** 7 / (cm ** 7 + 25 ** 7)))
    a1p, a2p = a1 * (1 + g), a2 * (1 + g)
    c1p, c2p = math.hypot(a1p, b1), math.hypot(a2p, b2)
    h1 = math.degrees(math.atan2(b1, a1p)) % 360
    h2 = math.degrees(math.atan2(b2, a2p)) % 360
    dl, dc = l2 - l1, c2p - c1p
    if c1p * c2p == 0:
        dh = 0
    elif abs(h2 - h1) <= 180:
        dh = h2 - h1
    else:
        dh = h2 - h1 - 360 if h2 > h1 else h2 - h1 + 360
    dhh = 2 * math.sqrt(c1p * c2p) * math.sin(math.radians(dh / 2))
    lm, cmp_ = (l1 + l2) / 2, (c1p + c2p) / 2
    if c1p * c2p == 0:
        hm = h1 + h2
    elif abs(h1 - h2) <= 180:
        hm = (h1 + h2) / 2
    else:
        hm = (h1 + h2 + 360) / 2 if h1 + h2 < 360 else (h1 + h2 - 360) / 2
    t = (1 - 0.17 * math.cos(math.radians(hm - 30)) + 0.24 * math.cos(math.radians(2 * hm)) +
         0.32 * math.cos(math.radians(3 * hm + 6)) - 0.20 * math.cos(math.radians(4 * hm - 63)))
    sl = 1 + 0.015 * (lm - 50) ** 2 / math.sqrt(20 + (lm - 50) ** 2)
    sc = 1 + 0.045 * cmp_
    sh = 1 + 0.015 * cmp_ * t
    rt = -2 * math.sqrt(cmp_ ** 7 / (cmp_ ** 7 + 25 ** 7)) * math.sin(
        math.radians(60 * math.exp(-((hm - 275) / 25) ** 2)))
    return math.sqrt((dl / sl) ** 2 + (dc / sc) ** 2 + (dhh / sh) ** 2 + rt * (dc / sc) * (dhh / sh))


def luminance(rgb_lin):
    return float(rgb_lin @ np.array([0.2126, 0.7152, 0.0722]))


def contrast(y1, y2):
    return (max(y1, y2) + 0.05) / (min(y1, y2) + 0.05)


def pieces(res, kind):
    """(mean, edge) in linear light of the ten cells of one kind: the mean over the opaque pixels, the edge over
    the opaque pixels within three steps of the outside."""
    folder = 'res/block/arcade' if kind == 'arcade' else 'res/block'
    out = []
    for i in range(1, 11):
        im = load(os.path.join(res, folder, 'block_%d.png' % i))
        mask = im[..., 3] > 200
        inner = np.pad(mask, 1)
        for _ in range(3):
            inner = inner & np.roll(inner, 1, 0) & np.roll(inner, -1, 0) & np.roll(inner, 1, 1) & np.roll(inner, -1, 1)
        ring = mask & ~inner[1:-1, 1:-1]
        out.append((lin(im[mask][:, :3]).mean(axis=0), lin(im[ring][:, :3]).mean(axis=0)))
    return out


class Report:
    def __init__(self):
        self.failed = []

    def check(self, what, value, floor, fmt='%.1f'):
        ok = value >= floor
        print(('%-60s ' + fmt + '  (floor ' + fmt + ')%s') % (what, value, floor, '' if ok else '  FAILED'))
        if not ok:
            self.failed.append(what)


def check_pairs(report, kind, cells):
    for view in VIEWS:
        pts = [seen(view, mean) for mean, _ in cells]
        d, i, j = min((de2000(pts[i], pts[j]), i, j) for i in range(10) for j in range(i + 1, 10))
        floor = PAIR_FLOOR['normal' if view == 'normal' else 'cvd']
        report.check('%s %s: closest pieces block_%d, block_%d' % (kind, view, i + 1, j + 1), d, floor)


def check_surface(report, kind, cells, name, colour, distance=True):
    """colour: the surface's mean in linear light."""
    if distance:
        for view in VIEWS:
            bg = seen(view, colour)
            d, i = min((de2000(seen(view, mean), bg), i) for i, (mean, _) in enumerate(cells))
            floor = SURFACE_FLOOR['normal' if view == 'normal' else 'cvd']
            report.check('%s %s: block_%d against %s' % (kind, view, i + 1, name), d, floor)
    y = luminance(colour)
    c, i = min((max(contrast(luminance(m), y), contrast(luminance(e), y)), i) for i, (m, e) in enumerate(cells))
    report.check('%s contrast: block_%d against %s' % (kind, i + 1, name), c, CONTRAST_FLOOR, '%.2f')


def solid_mean(res, picture):
    im = load(os.path.join(res, picture))
    return lin(im[im[..., 3] > 200][:, :3]).mean(axis=0)


def run_pictures(res):
    report = Report()
    for kind in ('puzzle', 'arcade'):
        cells = pieces(res, kind)
        check_pairs(report, kind, cells)
        check_surface(report, kind, cells, 'the socket floor', solid_mean(res, 'res/block/block_bg_1.png'))
        check_surface(report, kind, cells, 'the tray plate', solid_mean(res, 'res/res/velora/game/btn2 .png'))
    return report


# What the host plays for the screenshots: a level of eleven pieces with its empty board, and an arcade game with
# one free socket. Regions are in pixels of a 720x1280 screenshot (the design size, where the layouts are exact).
PUZZLE_SETTINGS = {'puzzle_tutorial_data': 1, 'puzzle_tutorial': 1, 'key_unlock_level_1_5': 96}
PUZZLE_SCRIPT = """wait 2.5
tapnode btn_puzzle
wait 1
tapnode pack_5/btn_pack
wait 1
tapnode level_96/btn_level
wait 1
expect /scene "GamePlay"
screenshot shot.png
dump dump.json
"""
ARCADE_SCRIPT = """wait 2.5
tapnode btn_arcade
wait 1
expect /scene "GamePlaySingle"
screenshot shot.png
dump dump.json
"""
REGIONS = {'puzzle': {'tray': (20, 850, 700, 1250), 'board panel': (14, 190, 36, 800)},
           'arcade': {'tray': (20, 985, 700, 1235), 'board panel': (14, 270, 40, 820)}}


def play(host, res, work, name, settings, script):
    folder = os.path.join(work, name)
    os.makedirs(folder, exist_ok=True)
    db = os.path.join(folder, 'settings.db')
    if os.path.exists(db):
        os.remove(db)
    con = sqlite3.connect(db)
    con.execute('CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL)')
    con.executemany('INSERT OR REPLACE INTO settings(key, value) VALUES (?, ?)', settings.items())
    con.commit()
    con.close()
    with open(os.path.join(folder, 'script.txt'), 'w') as f:
        f.write(script)
    subprocess.run([host, '--headless', '--window', '720x1280', '--seed', '4', '--assets', res, '--data-dir', folder,
                    '--script', 'script.txt'], cwd=folder, check=True)
    shot = np.asarray(Image.open(os.path.join(folder, 'shot.png')).convert('RGB')).astype(float)
    with open(os.path.join(folder, 'dump.json')) as f:
        return shot, json.load(f)


def empty_socket(shot, dump):
    """The mean colour of the middle of the first empty playable board cell."""
    height, width = shot.shape[:2]
    sx, sy = width / dump['visibleSize']['width'], height / dump['visibleSize']['height']
    for row in dump['board']:
        for cell in row:
            if cell['playable'] and not cell['filled']:
                x, y = int(cell['x'] * sx), int(height - cell['y'] * sy)
                return lin(shot[y - 6:y + 6, x - 8:x + 8].reshape(-1, 3)).mean(axis=0)
    raise SystemExit('no empty socket on the board')


def region(shot, box):
    """The surface's colour as the median of a region: pieces and decorations over it are the minority."""
    x0, y0, x1, y1 = box
    return lin(np.median(shot[y0:y1, x0:x1].reshape(-1, 3), axis=0))


def arcade_settings(path):
    settings = {}
    for line in open(path):
        line = line.strip()
        if line and not line.startswith('#'):
            key, value = line.split()
            settings[key] = int(value)
    return settings


def run_surfaces(res, host, work):
    report = Report()
    here = os.path.dirname(os.path.abspath(__file__))
    games = {'puzzle': (PUZZLE_SETTINGS, PUZZLE_SCRIPT),
             'arcade': (arcade_settings(os.path.join(here, 'arcade_full_clear.settings')), ARCADE_SCRIPT)}
    for kind, (settings, script) in games.items():
        cells = pieces(res, kind)
        shot, dump = play(host, res, work, kind, settings, script)
        check_surface(report, kind, cells, 'an empty socket', empty_socket(shot, dump))
        check_surface(report, kind, cells, 'the tray', region(shot, REGIONS[kind]['tray']))
        check_surface(report, kind, cells, 'the board panel', region(shot, REGIONS[kind]['board panel']), False)
    return report


def main():
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == 'pictures':
        report = run_pictures(args[1])
    elif len(args) == 4 and args[0] == 'surfaces':
        report = run_surfaces(os.path.abspath(args[1]), os.path.abspath(args[2]), os.path.abspath(args[3]))
    else:
        print(__doc__.strip())
        return 2
    if report.failed:
        print('%d figures below their floor' % len(report.failed))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
