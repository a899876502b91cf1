#!/usr/bin/env python3
"""Writes the program's icon as PNG files from the worker ant sprite.

Standard library only and deterministic:  python3 make_icons.py [OUT_DIR]
(default: the icons/ folder beside this script). The standing pattern of
graphics/sprites/ant.bmp is cut to its figure and enlarged by whole pixels
(nearest neighbour), so the icon is the very ant seen in the field. It stands
on a disc of the field's average ground colour so that it shows on light and
dark panels alike; outside the disc the icon is transparent.
"""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'graphics', 'sprites'))
import make_sprites  # noqa: E402

SIZES = (48, 128, 256)
APP_ID = 'org.velbor.Velbor'
PATTERN = 1   # the middle of the walk: legs at rest


def worker_ant():
    """The figure's pixels as rows of (r, g, b) or None, cut to its bounding box."""
    _, _, _, px = make_sprites.read_bmp(os.path.join(make_sprites.HERE, 'ant.bmp'))
    name, _, _, _, pw, ph, _, key, _ = next(s for s in make_sprites.SPRITES if s[0] == 'ant')
    cell = [[None if px[y][x] == key else px[y][x] for x in range(PATTERN * pw, PATTERN * pw + pw)]
            for y in range(ph)]
    ys = [y for y in range(ph) if any(cell[y])]
    xs = [x for x in range(pw) if any(row[x] for row in cell)]
    return [row[min(xs):max(xs) + 1] for row in cell[min(ys):max(ys) + 1]]


def ground():
    """The average colour of the field's ground picture."""
    _, _, _, px = make_sprites.read_bmp(os.path.join(make_sprites.HERE, 'pozadi.bmp'))
    n = sum(len(row) for row in px)
    return tuple(round(sum(c[i] for row in px for c in row) / n) for i in range(3))


def icon(fig, disc, size):
    """RGBA rows: the disc with 4x4-sampled edges, the figure enlarged by the
    largest whole factor that fits inside it, centred."""
    sub = [(i + 0.5) / 4 for i in range(4)]
    r = size / 2 - size / 48
    out = []
    for y in range(size):
        row = []
        for x in range(size):
            n = sum((x + sx - size / 2) ** 2 + (y + sy - size / 2) ** 2 <= r * r
                    for sy in sub for sx in sub)
            row.append((*disc, round(255 * n / 16)))
        out.append(row)
    h, w = len(fig), len(fig[0])
    k = max(1, int(size * 0.78) // max(w, h))
    x0, y0 = (size - w * k) // 2, (size - h * k) // 2
    for y in range(h * k):
        for x in range(w * k):
            c = fig[y // k][x // k]
            if c:
                out[y0 + y][x0 + x] = (*c, 255)
    return out


def png(rows):
    def chunk(tag, data):
        body = tag + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body))
    h, w = len(rows), len(rows[0])
    raw = b''.join(b'\0' + bytes(v for c in row for v in c)
                   for row in rows)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, 'icons')
    fig, disc = worker_ant(), ground()
    for size in SIZES:
        folder = os.path.join(out_dir, f'{size}x{size}')
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, APP_ID + '.png')
        tmp = path + '.tmp'
        with open(tmp, 'wb') as fh:
            fh.write(png(icon(fig, disc, size)))
        os.replace(tmp, path)
    print(f"wrote {len(SIZES)} icons to {out_dir}")


if __name__ == '__main__':
    main()
