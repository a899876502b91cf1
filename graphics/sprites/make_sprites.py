#!/usr/bin/env python3
"""Writes the sprite pictures of the ant-hill view as Windows BMP files.

Standard library only and fully deterministic, so the bitmaps can be
regenerated at any time:  python3 make_sprites.py [--check]

Every transparent picture is drawn on its key colour. A pixel belongs to the
figure when at least half of its 4x4 sub-samples fall inside a shape and then
gets a pure figure colour, so nothing is ever blended towards the key (the view
masks the key exactly and a blended fringe would show as a halo).
"""
import math
import os
import random
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

MEDGRAY = (160, 160, 164)
WHITE = (255, 255, 255)
YELLOW = (255, 255, 0)


class Canvas:
    def __init__(self, w, h, bits, key, fill=None):
        self.w, self.h, self.bits, self.key = w, h, bits, key
        self.px = [[fill or key] * w for _ in range(h)]


_SUB = [(i + 0.5) / 4 for i in range(4)]


class Pen:
    """Draws in design coordinates onto one pattern box of a canvas.

    Design point `centre` lands on pixel position `at` (relative to the box,
    default: box centre), scaled and rotated. Nothing outside the box is touched.
    """

    def __init__(self, cv, box, scale=1.0, angle=0.0, centre=(12, 12), at=None):
        self.cv = cv
        self.bx, self.by, self.bw, self.bh = box
        self.sc = scale
        self.ca, self.sa = math.cos(angle), math.sin(angle)
        self.c = centre
        ax, ay = at if at else (self.bw / 2, self.bh / 2)
        self.ax, self.ay = self.bx + ax, self.by + ay

    def to_px(self, x, y):
        dx, dy = (x - self.c[0]) * self.sc, (y - self.c[1]) * self.sc
        return self.ax + dx * self.ca - dy * self.sa, self.ay + dx * self.sa + dy * self.ca

    def to_design(self, X, Y):
        dx, dy = X - self.ax, Y - self.ay
        return (self.c[0] + (dx * self.ca + dy * self.sa) / self.sc,
                self.c[1] + (-dx * self.sa + dy * self.ca) / self.sc)

    def fill(self, inside, bbox, col):
        x0, y0, x1, y1 = bbox
        pts = [self.to_px(x, y) for x in (x0, x1) for y in (y0, y1)]
        X0 = max(self.bx, int(math.floor(min(p[0] for p in pts))) - 1)
        X1 = min(self.bx + self.bw, int(math.ceil(max(p[0] for p in pts))) + 1)
        Y0 = max(self.by, int(math.floor(min(p[1] for p in pts))) - 1)
        Y1 = min(self.by + self.bh, int(math.ceil(max(p[1] for p in pts))) + 1)
        for Y in range(Y0, Y1):
            for X in range(X0, X1):
                n = 0
                for sy in _SUB:
                    for sx in _SUB:
                        if inside(*self.to_design(X + sx, Y + sy)):
                            n += 1
                if n >= 8:
                    c = col if isinstance(col, tuple) else col(*self.to_design(X + .5, Y + .5))
                    assert c != self.cv.key, "figure colour equals the key"
                    self.cv.px[Y][X] = c


# ---- shapes ---------------------------------------------------------------

def ellipse(p, cx, cy, rx, ry, col, ang=0.0):
    ca, sa = math.cos(ang), math.sin(ang)

    def f(x, y):
        dx, dy = x - cx, y - cy
        u, v = dx * ca + dy * sa, -dx * sa + dy * ca
        return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0
    m = max(rx, ry)
    p.fill(f, (cx - m, cy - m, cx + m, cy + m), col)


def _seg_d2(x, y, ax, ay, bx, by):
    vx, vy = bx - ax, by - ay
    t = ((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy or 1e-9)
    t = min(1.0, max(0.0, t))
    dx, dy = x - ax - t * vx, y - ay - t * vy
    return dx * dx + dy * dy


def line(p, pts, w, col, minpx=1.0):
    """Thick polyline with round joints; never thinner than minpx pixels."""
    r = max(w, minpx / p.sc) / 2
    segs = list(zip(pts, pts[1:]))

    def f(x, y):
        return any(_seg_d2(x, y, *a, *b) <= r * r for a, b in segs)
    xs, ys = [q[0] for q in pts], [q[1] for q in pts]
    p.fill(f, (min(xs) - r, min(ys) - r, max(xs) + r, max(ys) + r), col)


def polygon(p, pts, col):
    n = len(pts)

    def f(x, y):
        c = False
        for i in range(n):
            (ax, ay), (bx, by) = pts[i], pts[i - 1]
            if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
                c = not c
        return c
    xs, ys = [q[0] for q in pts], [q[1] for q in pts]
    p.fill(f, (min(xs), min(ys), max(xs), max(ys)), col)


def blade(p, base, ctrl, top, w, col, tip=0.2):
    """Tapered grass blade along a quadratic curve."""
    left, right = [], []
    for i in range(13):
        t = i / 12
        x = (1 - t) ** 2 * base[0] + 2 * (1 - t) * t * ctrl[0] + t * t * top[0]
        y = (1 - t) ** 2 * base[1] + 2 * (1 - t) * t * ctrl[1] + t * t * top[1]
        dx = 2 * (1 - t) * (ctrl[0] - base[0]) + 2 * t * (top[0] - ctrl[0])
        dy = 2 * (1 - t) * (ctrl[1] - base[1]) + 2 * t * (top[1] - ctrl[1])
        ln = math.hypot(dx, dy) or 1.0
        hw = w / 2 * (tip + (1 - tip) * (1 - t))
        left.append((x - dy / ln * hw, y + dx / ln * hw))
        right.append((x + dy / ln * hw, y - dx / ln * hw))
    polygon(p, left + right[::-1], col)


def mix(a, b, t):
    t = min(1.0, max(0.0, t))
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def shaded(cx, cy, rx, ry, dark, light, levels=5):
    """Colour function lit from the upper left, quantised to a few tones."""
    def f(x, y):
        nx, ny = (x - cx) / rx, (y - cy) / ry
        nz = math.sqrt(max(0.0, 1 - nx * nx - ny * ny))
        lum = 0.5 - 0.45 * nx - 0.5 * ny + 0.35 * nz - 0.2
        return mix(dark, light, round(min(1, max(0, lum)) * (levels - 1)) / (levels - 1))
    return f


# ---- ants -----------------------------------------------------------------

def thin(p, pts, col):
    """1-pixel polyline (Bresenham between the mapped points): crisp legs."""
    q = [tuple(int(math.floor(v)) for v in p.to_px(x, y)) for x, y in pts]
    for (x0, y0), (x1, y1) in zip(q, q[1:]):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x1 > x0 else -1), (1 if y1 > y0 else -1)
        err = dx + dy
        while True:
            if p.bx <= x0 < p.bx + p.bw and p.by <= y0 < p.by + p.bh:
                p.cv.px[y0][x0] = col
            if (x0, y0) == (x1, y1):
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy


# Ant body plans in pixel coordinates. The body axis runs along a pixel row
# (y = axis) so that one-pixel joints (waist, neck) are possible. Legs are given
# for the upper side as root, knee, foot at pixel centres; the lower side
# mirrors about the axis. Parts are (centre x, rx, ry).
BIG = dict(axis=12.5, gaster=(5.3, 3.9, 3.0), thorax=(13.0, 2.1, 1.6), head=(18.0, 2.1, 2.55),
           neck=16.5, swing=1.5,
           legs=[((13.5, 11.5), (15.5, 8.5), (17.5, 5.5)),    # front
                 ((12.5, 11.5), (13.0, 8.5), (11.5, 5.5)),    # middle
                 ((11.5, 11.5), (9.5, 8.5), (5.5, 6.5))],     # hind
           feeler=[(18.5, 10.5), (20.5, 9.0), (22.5, 8.5)], jaw=[(19.5, 11.5), (20.5, 11.5)],
           gloss=[(17.5, 11.5), (12.5, 12.0)])
SMALL = dict(axis=8.5, gaster=(4.4, 2.7, 2.4), thorax=(9.0, 1.2, 1.4), head=(12.0, 1.3, 1.6),
             neck=11.0, swing=1.0,
             legs=[((9.5, 7.5), (10.5, 5.5), (12.0, 4.0)),
                   ((9.0, 7.5), (9.0, 5.5), (8.0, 3.5)),
                   ((8.5, 7.5), (7.5, 5.5), (5.0, 4.5))],
             feeler=[(12.5, 7.5), (13.5, 6.0), (14.5, 5.5)], jaw=[],
             gloss=[(11.5, 7.5)])

WORKER = dict(plan=BIG, body=(40, 24, 14), hi=(100, 66, 42), leg=(30, 17, 8), head=(36, 21, 12))
QUEEN = dict(plan=dict(BIG, gaster=(4.6, 4.6, 3.9)),
             body=(112, 46, 20), hi=(170, 90, 48), leg=(62, 26, 10), head=(80, 33, 14))
LITTLE = dict(plan=SMALL, body=(120, 76, 40), hi=(178, 128, 80), leg=(86, 52, 24), head=(110, 68, 34))
HATCHLING = dict(plan=SMALL, body=(22, 20, 20), hi=(84, 80, 76), leg=(20, 18, 18), head=(22, 20, 20))


def draw_ant(p, phase, k):
    """Ant seen from above facing +x. Legs and feelers go first so the body
    drawn over them is pixel-identical in every walking phase."""
    b = k['plan']
    ax = b['axis']

    def mirror(pts, side):
        return [(x, ax + side * (ax - y)) for x, y in pts]
    # tripod gait: front and hind leg of one side step with the other middle leg
    s = [1, 0, -1][phase] * b['swing']
    for side in (-1, 1):
        for i, (root, knee, foot) in enumerate(b['legs']):
            d = s if (i % 2 == 0) == (side == -1) else -s
            thin(p, mirror([root, (knee[0] + d * 0.5, knee[1]), (foot[0] + d, foot[1])], side), k['leg'])
        (fx, fy), elbow, (tx, ty) = b['feeler']
        wig = [0.0, -1.0, 1.0][phase] * side
        thin(p, mirror([(fx, fy), elbow, (tx, ty + wig)], side), k['leg'])
        if b['jaw']:
            thin(p, mirror(b['jaw'], side), k['leg'])
    gx, grx, gry = b['gaster']
    ellipse(p, gx, ax, grx, gry, k['body'])
    line(p, [(gx + grx - 0.5, ax), (b['neck'], ax)], 1.0, k['body'])     # waist, neck
    ellipse(p, b['thorax'][0], ax, b['thorax'][1], b['thorax'][2], k['body'])
    ellipse(p, b['head'][0], ax, b['head'][1], b['head'][2], k['head'])
    ellipse(p, gx - grx * 0.2, ax - gry * 0.45, grx * 0.5, gry * 0.3, k['hi'])
    for x, y in b['gloss']:
        ellipse(p, x, y, 0.5, 0.5, k['hi'])


def ant_sheet(cv, n, size, extra=None, kind=WORKER, scale=1.0, centre=(12, 12)):
    for i in range(n):
        p = Pen(cv, (i * size[0], 0, size[0], size[1]), scale=scale, centre=centre)
        draw_ant(p, i, kind)
        if extra:
            extra(p)


def twig_on_ant(p):
    line(p, [(8.5, 4.0), (12.0, 12.5), (15.0, 20.5)], 1.7, (58, 120, 34))
    thin(p, [(8.5, 4.5), (11.5, 12.0)], (170, 196, 70))
    line(p, [(13.4, 16.0), (16.5, 16.0)], 1.0, (58, 120, 34))
    ellipse(p, 17.5, 15.6, 1.6, 0.9, (86, 160, 44), ang=-0.3)


def cross_on_ant(p):
    line(p, [(5.5, 10.0), (5.5, 15.0)], 3.0, (244, 242, 236))
    line(p, [(3.0, 12.5), (8.0, 12.5)], 3.0, (244, 242, 236))
    thin(p, [(5.5, 10.5), (5.5, 14.5)], (206, 18, 22))
    thin(p, [(3.5, 12.5), (7.5, 12.5)], (206, 18, 22))


def egg_on_ant(p):
    ellipse(p, 13.0, 12.5, 3.5, 2.5, shaded(13.0, 12.5, 3.5, 2.5, (200, 196, 176), (248, 246, 236), 4))


# ---- scenery --------------------------------------------------------------

def draw_pozadi(cv):
    rnd = random.Random(1987)
    W = cv.w

    def octave(cells):
        g = [[rnd.uniform(-1, 1) for _ in range(cells)] for _ in range(cells)]
        step = W / cells

        def at(x, y):
            fx, fy = x / step, y / step
            i, j = int(fx), int(fy)
            tx, ty = fx - i, fy - j
            tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
            i0, j0, i1, j1 = i % cells, j % cells, (i + 1) % cells, (j + 1) % cells
            top = g[j0][i0] + (g[j0][i1] - g[j0][i0]) * tx
            bot = g[j1][i0] + (g[j1][i1] - g[j1][i0]) * tx
            return top + (bot - top) * ty
        return at
    # the lattice wraps at the picture size, so the tile has no seams
    lo, mid = octave(5), octave(16)
    base = (208, 184, 136)
    for y in range(W):
        for x in range(W):
            v = 5 * lo(x, y) + 3 * mid(x, y) + rnd.uniform(-4, 4)
            cv.px[y][x] = tuple(max(0, min(255, int(c + v))) for c in base)

    def put(x, y, c):
        cv.px[y % W][x % W] = c
    for _ in range(300):        # single dark grains
        x, y = rnd.randrange(W), rnd.randrange(W)
        put(x, y, mix((128, 106, 72), (168, 144, 100), rnd.random()))
    for _ in range(60):         # small stones: dark body, light top-left
        x, y = rnd.randrange(W), rnd.randrange(W)
        dark = mix((100, 84, 60), (136, 116, 84), rnd.random())
        for dx, dy in ((0, 0), (1, 0), (0, 1), (1, 1)):
            put(x + dx, y + dy, dark)
        put(x, y, (228, 212, 174))
    for _ in range(160):        # pale glints
        put(rnd.randrange(W), rnd.randrange(W), (228, 212, 170))


GREENS = [(52, 104, 30), (70, 130, 36), (92, 150, 44), (120, 170, 56), (40, 84, 26)]


def tuft(p, x0, x1, base_y, height, n, seed, w=1.8, spread=1.0):
    rnd = random.Random(seed)
    blades = []
    for i in range(n):
        t = (i + rnd.uniform(0.2, 0.8)) / n
        bx = x0 + (x1 - x0) * t
        lean = (t - 0.5) * 2 * spread
        h = height * rnd.uniform(0.6, 1.0) * (1 - 0.35 * abs(lean) / max(spread, 1e-6) * 0.8)
        tx = bx + lean * h * 0.7 + rnd.uniform(-1.5, 1.5)
        blades.append((rnd.random(), bx, tx, h, lean))
    for depth, bx, tx, h, lean in sorted(blades):
        col = GREENS[min(4, int(depth * 4))] if depth > 0.15 else GREENS[4]
        blade(p, (bx, base_y), (bx + lean * h * 0.2, base_y - h * 0.6), (tx, base_y - h), w, col)


def draw_travicka2(cv):
    p = Pen(cv, (0, 0, cv.w, cv.h), centre=(cv.w / 2, cv.h / 2))
    tuft(p, 4, 43, 16.2, 13, 15, 11, w=2.2, spread=1.3)


def draw_travicka(cv):
    p = Pen(cv, (0, 0, cv.w, cv.h), centre=(cv.w / 2, cv.h / 2))
    tuft(p, 20, 36, 32.5, 14, 7, 5, w=2.2, spread=1.0)
    long = [((24, 32.5), (20, 16), (8, 4), GREENS[1]), ((27, 32.5), (27, 14), (22, 1.5), GREENS[2]),
            ((29, 32.5), (31, 16), (38, 3), GREENS[0]), ((31, 32.5), (37, 20), (50, 10), GREENS[3]),
            ((26, 32.5), (20, 24), (5, 18), GREENS[3]), ((30, 32.5), (30, 18), (31, 6), GREENS[2])]
    for b, c, t, col in long:
        blade(p, b, c, t, 3.0, col, tip=0.15)


def draw_vetvicka(cv):
    p = Pen(cv, (0, 0, 14, 14), centre=(7, 7))
    line(p, [(1.2, 12.6), (7.0, 7.0), (12.8, 1.4)], 1.9, (150, 140, 38))
    line(p, [(7.6, 6.4), (11.8, 7.4)], 1.2, (150, 140, 38))
    line(p, [(2.0, 11.2), (6.6, 6.8), (11.6, 2.0)], 0.8, (222, 206, 72))
    ellipse(p, 4.2, 6.8, 2.1, 1.1, (70, 140, 40), ang=0.9)
    ellipse(p, 11.6, 9.4, 1.9, 1.0, (92, 162, 48), ang=1.2)


def draw_kaminek(cv):
    p = Pen(cv, (0, 0, cv.w, cv.h), centre=(cv.w / 2, cv.h / 2))
    rnd = random.Random(3)
    cx, cy, rx, ry = 17.0, 12.8, 15.4, 10.6
    tone = shaded(cx, cy - 2, rx, ry, (78, 88, 72), (178, 186, 164), 6)
    specks = {(rnd.randrange(34), rnd.randrange(25)) for _ in range(40)}

    def col(x, y):
        c = tone(x, y)
        if (int(x), int(y)) in specks:
            c = mix(c, (60, 66, 56), 0.5)
        return c
    pts = [(cx + rx * math.cos(a) * (1 + 0.06 * math.sin(3 * a + 1)),
            cy + ry * math.sin(a) * (0.92 if math.sin(a) > 0 else 1.0))
           for a in [i * math.pi / 24 for i in range(48)]]
    polygon(p, pts, col)


def egg_shape(cx, cy, rx, ry):
    def f(x, y):
        w = rx * (1 + 0.12 * (y - cy) / ry)
        return ((x - cx) / w) ** 2 + ((y - cy) / ry) ** 2 <= 1
    return f


EGG_DARK, EGG_LIGHT = (196, 190, 166), (246, 244, 232)


def draw_egg(p, cx, cy, rx, ry, cut=None):
    inside = egg_shape(cx, cy, rx, ry)
    f = inside if cut is None else (lambda x, y: inside(x, y) and y > cut(x))
    p.fill(f, (cx - rx * 1.2, cy - ry, cx + rx * 1.2, cy + ry),
           shaded(cx, cy, rx, ry, EGG_DARK, EGG_LIGHT, 6))


def draw_vajicko(cv):
    p = Pen(cv, (0, 0, cv.w, cv.h), centre=(12, 12.5))
    tuft(p, 5, 19, 25.5, 10, 6, 21, w=1.8, spread=1.2)
    draw_egg(p, 12, 11.6, 6.0, 8.2)
    tuft(p, 3, 21, 25.5, 8, 9, 22, w=1.8, spread=1.4)


def draw_studna(cv):
    p = Pen(cv, (0, 0, 32, 32), centre=(16, 16))
    rnd = random.Random(7)
    cx, top, bot, rx, ry = 16.0, 11.0, 26.0, 14.5, 5.2
    shade = {}

    def brick(x, y):
        u = max(-1.0, min(1.0, (x - cx) / rx))
        row = int((y - top - ry * math.sqrt(1 - u * u)) // 3.6)
        ang = math.asin(u) + (row % 2) * 0.28
        return row, int((ang + 2) // 0.56)

    def wall_col(x, y):
        r, c = brick(x, y)
        if brick(x, y - 0.9) != (r, c) or brick(x - 0.9, y) != (r, c):
            return (70, 70, 72)
        if (r, c) not in shade:
            shade[(r, c)] = rnd.uniform(-14, 14)
        u = (x - cx) / rx
        lum = 150 + shade[(r, c)] - 55 * u * u - 30 * max(0, u)
        return (int(lum), int(lum), int(lum + 4))

    def wall(x, y):
        if abs(x - cx) > rx:
            return False
        return y >= top and (y <= bot or ((x - cx) / rx) ** 2 + ((y - bot) / ry) ** 2 <= 1)
    p.fill(wall, (cx - rx, top, cx + rx, bot + ry), wall_col)
    ellipse(p, cx, top, rx, ry, (196, 196, 198))
    irx, iry = rx - 3.2, ry - 1.7

    def rim_col(x, y):
        a = math.atan2((y - top) / ry, (x - cx) / rx)
        return (120, 120, 124) if (a * 12 / math.pi) % 2 < 0.35 else ((196, 196, 198) if y < top else (176, 176, 180))
    ellipse(p, cx, top, rx - 0.3, ry - 0.3, rim_col)
    ellipse(p, cx, top, irx, iry, (62, 62, 66))
    ellipse(p, cx, top + 1.0, irx - 0.8, iry - 0.9, (22, 42, 66))
    line(p, [(cx - 4.5, top + 1.2), (cx - 1.5, top + 1.6)], 0.8, (72, 104, 136))


# ---- hatching egg ---------------------------------------------------------

def draw_hatch(cv):
    cx, cy, rx, ry = 12.0, 14.4, 6.2, 8.4
    cut_y = cy - 3.2

    def cut(x):
        return cut_y + 1.3 * abs((x * 0.75) % 2 - 1)

    crack_col = (96, 84, 66)
    cracks = [[], [(11, 8.6), (12.2, 10.2), (11.6, 11.4)],
              [(9.4, 11.8), (10.6, 10.4), (11.8, 11.6), (12.2, 10.0), (11.2, 8.6)],
              [(6.6, 11.6), (8.0, 12.6), (9.4, 11.2), (10.8, 12.6), (12.2, 11.2), (13.6, 12.6),
               (15.0, 11.2), (16.4, 12.4), (17.6, 11.4)]]
    for f in range(13):
        box = (f * 24, 0, 24, 27)
        p = Pen(cv, box, centre=(12, 13.5))
        tuft(p, 5, 19, 27.5, 10, 6, 31, w=1.8, spread=1.2)
        if f < 5:
            # frames 0..4: whole egg, growing cracks, last one wobbles
            dx = 0.6 if f == 4 else 0.0
            draw_egg(p, cx + dx, cy, rx, ry)
            if f >= 1:
                pts = [(x + dx, y) for x, y in cracks[min(f, 3)]]
                line(p, pts, 0.9, crack_col)
        else:
            draw_egg(p, cx, cy, rx, ry, cut)
            hole = (104, 92, 74)
            hw = rx * (1 + 0.12 * (cut_y - cy) / ry) - 0.6
            ellipse(p, cx, cut_y + 0.6, hw, 1.7, hole)
            line(p, [(cx - hw + 0.4, cut_y), (cx, cut_y - 1.2), (cx + hw - 0.4, cut_y)], 0.8, EGG_LIGHT)
            if f in (5, 6):
                # loose top: lifted, then tipping off to the right
                lift = Pen(cv, box, angle=0.0 if f == 5 else 0.7, centre=(12, 13.5),
                           at=(12, 11.0) if f == 5 else (15.5, 12.5))
                top = egg_shape(cx, cy, rx, ry)
                lift.fill(lambda x, y: top(x, y) and y <= cut(x), (cx - rx, cy - ry, cx + rx, cut_y + 2),
                          shaded(cx, cy, rx, ry, EGG_DARK, EGG_LIGHT, 6))
            if f < 12:
                hatch_ant(cv, box, f, cx, cut_y)
            if f in (8, 9, 10):
                # the front of the shell hides what is still inside
                egg = egg_shape(cx, cy, rx, ry)

                def front(x, y):
                    return (egg(x, y) and y > cut(x)
                            and ((x - cx) / hw) ** 2 + ((y - cut_y - 0.6) / 1.7) ** 2 > 1)
                p.fill(front, (cx - rx * 1.2, cut_y - 1, cx + rx * 1.2, cy + ry),
                       shaded(cx, cy, rx, ry, EGG_DARK, EGG_LIGHT, 6))
        tuft(p, 3, 21, 27.5, 8, 8, 32, w=1.8, spread=1.4)
        if f == 12:     # out in the grass, in front of the shell
            hatch_ant(cv, box, f, cx, cut_y)


def hatch_ant(cv, box, f, cx, cut_y):
    k = HATCHLING
    if f == 7:
        p = Pen(cv, box, centre=(12, 13.5))
        for s in (-1, 1):
            line(p, [(cx + s * 0.6, cut_y + 0.2), (cx + s * 1.6, cut_y - 2.0), (cx + s * 3.0, cut_y - 2.8)], 0.9, k['leg'])
    elif f == 8:
        p = Pen(cv, box, scale=0.58, angle=-math.pi / 2, centre=(12.5, 8.5), at=(cx, cut_y))
        draw_ant(p, 0, k)
    elif f == 9:
        p = Pen(cv, box, scale=0.58, angle=-math.pi / 2, centre=(9.0, 8.5), at=(cx, cut_y))
        draw_ant(p, 1, k)
    elif f == 10:
        p = Pen(cv, box, scale=0.58, angle=-0.7, centre=(7, 8.5), at=(cx + 1.5, cut_y))
        draw_ant(p, 2, k)
    elif f == 11:
        p = Pen(cv, box, scale=0.58, angle=1.2, centre=(8, 8.5), at=(cx + 6.0, cut_y + 5))
        draw_ant(p, 0, k)
    elif f == 12:
        p = Pen(cv, box, scale=0.58, centre=(8, 8.5), at=(cx + 4.0, 22.0))
        draw_ant(p, 1, k)


# ---- BMP output -----------------------------------------------------------

def write_bmp(path, cv):
    w, h = cv.w, cv.h
    rows = []
    if cv.bits == 24:
        pal = b''
        stride = (w * 3 + 3) & ~3
        for y in range(h - 1, -1, -1):
            row = b''.join(bytes((b, g, r)) for r, g, b in cv.px[y])
            rows.append(row + b'\0' * (stride - len(row)))
    else:
        used = sorted({c for row in cv.px for c in row} - {cv.key})
        colours = [cv.key] + used
        assert len(colours) <= 256, f"{path}: {len(colours)} colours"
        index = {c: i for i, c in enumerate(colours)}
        pal = b''.join(bytes((b, g, r, 0)) for r, g, b in colours) + b'\0' * 4 * (256 - len(colours))
        stride = (w + 3) & ~3
        for y in range(h - 1, -1, -1):
            row = bytes(index[c] for c in cv.px[y])
            rows.append(row + b'\0' * (stride - len(row)))
    data = b''.join(rows)
    off = 14 + 40 + len(pal)
    head = struct.pack('<2sIHHI', b'BM', off + len(data), 0, 0, off)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, cv.bits, 0, len(data), 2835, 2835,
                       256 if cv.bits == 8 else 0, 0)
    with open(path, 'wb') as fh:
        fh.write(head + info + pal + data)


def read_bmp(path):
    raw = open(path, 'rb').read()
    magic, size, _, _, off = struct.unpack_from('<2sIHHI', raw, 0)
    hs, w, h, planes, bits, comp, isize, _, _, used, _ = struct.unpack_from('<IiiHHIIiiII', raw, 14)
    assert magic == b'BM' and size == len(raw) and hs == 40 and planes == 1 and comp == 0
    assert h > 0, "rows must be bottom-up"
    pal = []
    if bits == 8:
        assert used == 256 and off == 14 + 40 + 1024
        pal = [(raw[54 + 4 * i + 2], raw[54 + 4 * i + 1], raw[54 + 4 * i]) for i in range(256)]
    else:
        assert bits == 24 and off == 54
    stride = ((w * bits // 8) + 3) & ~3
    assert off + stride * h == len(raw)
    px = []
    for y in range(h):
        r = raw[off + (h - 1 - y) * stride:]
        if bits == 8:
            px.append([pal[r[x]] for x in range(w)])
        else:
            px.append([(r[3 * x + 2], r[3 * x + 1], r[3 * x]) for x in range(w)])
    return w, h, bits, px


# name, width, height, bits, pattern width/height, patterns, key, painter
SPRITES = [
    ('pozadi', 160, 160, 24, 160, 160, 1, None, draw_pozadi),
    ('ant', 72, 24, 8, 24, 24, 3, MEDGRAY, lambda cv: ant_sheet(cv, 3, (24, 24))),
    ('ant-full', 72, 24, 8, 24, 24, 3, MEDGRAY, lambda cv: ant_sheet(cv, 3, (24, 24), twig_on_ant)),
    ('vetvicka', 14, 14, 8, 14, 14, 1, MEDGRAY, draw_vetvicka),
    ('travicka2', 47, 16, 8, 47, 16, 1, WHITE, draw_travicka2),
    ('travicka', 56, 32, 8, 56, 32, 1, MEDGRAY, draw_travicka),
    ('kaminek', 34, 25, 8, 34, 25, 1, YELLOW, draw_kaminek),
    ('ant-dead-man', 72, 24, 8, 24, 24, 3, MEDGRAY, lambda cv: ant_sheet(cv, 3, (24, 24), cross_on_ant)),
    ('vajicko-anim', 317, 27, 24, 24, 27, 13, WHITE, draw_hatch),
    ('kralovna', 96, 33, 8, 32, 33, 3, MEDGRAY,
     lambda cv: ant_sheet(cv, 3, (32, 33), kind=QUEEN, scale=1.22, centre=(11.8, 12.5))),
    ('vajicko', 24, 25, 24, 24, 25, 1, YELLOW, draw_vajicko),
    ('studna', 32, 32, 24, 32, 32, 1, WHITE, draw_studna),
    ('ant_egg', 72, 24, 8, 24, 24, 3, MEDGRAY, lambda cv: ant_sheet(cv, 3, (24, 24), egg_on_ant)),
    ('ant_little', 48, 16, 8, 16, 16, 3, MEDGRAY,
     lambda cv: ant_sheet(cv, 3, (16, 16), kind=LITTLE, centre=(8, 8))),
]


WALKERS = {'ant': WORKER, 'ant-full': WORKER, 'ant_egg': WORKER, 'ant-dead-man': WORKER,
           'kralovna': QUEEN, 'ant_little': LITTLE}


def check():
    """Re-reads the files and checks the format and the transparency keys."""
    ok = True
    for name, w, h, bits, pw, ph, n, key, _ in SPRITES:
        fw, fh, fb, px = read_bmp(os.path.join(HERE, name + '.bmp'))
        errs = []
        if (fw, fh, fb) != (w, h, bits):
            errs.append(f"is {fw}x{fh}x{fb}")
        if key:
            if px[0][0] != key:
                errs.append("corner is not the key")
            near = {c for row in px for c in row
                    if c != key and math.dist(c, key) < 24}
            if near:
                errs.append(f"colours close to the key (fringe?): {sorted(near)[:4]}")
            for i in range(n):
                if all(px[y][x] == key for y in range(ph) for x in range(i * pw, i * pw + pw)):
                    errs.append(f"pattern {i} is empty")
            if any(px[y][x] != key for y in range(h) for x in range(n * pw, w)):
                errs.append("columns after the last pattern are not the key")
        if name in WALKERS:     # a walk moves legs and feelers only
            k = WALKERS[name]
            body = [{(x - i * pw, y) for y in range(ph) for x in range(i * pw, i * pw + pw)
                     if px[y][x] in (k['body'], k['head'], k['hi'])} for i in range(n)]
            if any(b != body[0] for b in body):
                errs.append("body differs between patterns")
        print(f"{name:13s} {w}x{h} {bits}-bit {'OK' if not errs else 'FAIL: ' + '; '.join(errs)}")
        ok = ok and not errs
    return ok


def main():
    if '--check' in sys.argv:
        sys.exit(0 if check() else 1)
    for name, w, h, bits, pw, ph, n, key, paint in SPRITES:
        cv = Canvas(w, h, bits, key if key else (0, 0, 0))
        paint(cv)
        write_bmp(os.path.join(HERE, name + '.bmp'), cv)
    print(f"wrote {len(SPRITES)} sprites to {HERE}")


if __name__ == '__main__':
    main()
