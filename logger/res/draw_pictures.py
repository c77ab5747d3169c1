#!/usr/bin/env python3
"""Draws the utility's pictures (banners, small logo, connection lights, icon).

Only the standard library is used: pictures are painted into plain pixel
arrays and written as PNG with zlib and struct. Run it from anywhere; the
files land in the pictures/ folder next to this script.
"""

import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "pictures")

# 5x7 capitals and digits, one string of five '#'/'.' per row.
FONT = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "G": [".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"],
    "I": [".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "U": ["#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "Y": ["#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."],
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "W": ["#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"],
    "X": ["#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"],
    "-": [".....", ".....", ".....", ".###.", ".....", ".....", "....."],
    " ": [".....", ".....", ".....", ".....", ".....", ".....", "....."],
}


class Canvas:
    """RGBA pixels, row by row."""

    def __init__(self, width, height, colour=(0, 0, 0, 0)):
        self.w = width
        self.h = height
        self.px = [[tuple(colour) for _ in range(width)] for _ in range(height)]

    def blend(self, x, y, colour, cover=1.0):
        if not (0 <= x < self.w and 0 <= y < self.h) or cover <= 0:
            return
        r, g, b = colour[:3]
        a = (colour[3] / 255.0 if len(colour) > 3 else 1.0) * min(cover, 1.0)
        br, bg, bb, ba = self.px[y][x]
        ba /= 255.0
        oa = a + ba * (1 - a)
        if oa <= 0:
            self.px[y][x] = (0, 0, 0, 0)
            return
        mix = lambda c, d: int(round((c * a + d * ba * (1 - a)) / oa))
        self.px[y][x] = (mix(r, br), mix(g, bg), mix(b, bb), int(round(oa * 255)))

    def vgradient(self, x0, y0, x1, y1, top, bottom):
        for y in range(y0, y1):
            t = (y - y0) / max(1, y1 - y0 - 1)
            c = tuple(int(round(top[i] + (bottom[i] - top[i]) * t)) for i in range(3))
            for x in range(x0, x1):
                self.blend(x, y, c)

    def shape(self, inside, x0, y0, x1, y1, colour, samples=4):
        """Fills the pixels whose sample points fall inside(x, y), anti-aliased."""
        for y in range(max(0, int(y0)), min(self.h, int(y1) + 1)):
            for x in range(max(0, int(x0)), min(self.w, int(x1) + 1)):
                hits = 0
                for sy in range(samples):
                    for sx in range(samples):
                        if inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples):
                            hits += 1
                if hits:
                    self.blend(x, y, colour, hits / (samples * samples))

    def circle(self, cx, cy, r, colour):
        self.shape(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r,
                   cx - r - 1, cy - r - 1, cx + r + 1, cy + r + 1, colour)

    def round_rect(self, x0, y0, x1, y1, r, colour):
        def inside(x, y):
            if not (x0 <= x <= x1 and y0 <= y <= y1):
                return False
            cx = min(max(x, x0 + r), x1 - r)
            cy = min(max(y, y0 + r), y1 - r)
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        self.shape(inside, x0 - 1, y0 - 1, x1 + 1, y1 + 1, colour)

    def text(self, x, y, s, scale, colour, shadow=None):
        if shadow:
            self.text(x + 1, y + 1, s, scale, shadow)
        for ch in s:
            rows = FONT[ch]
            for ry, row in enumerate(rows):
                for rx, bit in enumerate(row):
                    if bit == "#":
                        for dy in range(scale):
                            for dx in range(scale):
                                self.blend(x + rx * scale + dx, y + ry * scale + dy, colour)
            x += 6 * scale

    def write_png(self, path, alpha):
        raw = bytearray()
        for row in self.px:
            raw.append(0)
            for r, g, b, a in row:
                raw.extend((r, g, b, a) if alpha else (r, g, b))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6 if alpha else 2, 0, 0, 0)
        data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))
        with open(path, "wb") as f:
            f.write(data)


def text_width(s, scale):
    return len(s) * 6 * scale - scale


def draw_logger(c, x, y, size, led):
    """A stylised hand-held logger: rounded body, stub antenna, display and LED."""
    w = size * 0.62
    h = size
    c.round_rect(x + w * 0.62, y, x + w * 0.86, y + h * 0.22, size * 0.05, (70, 76, 86))
    c.round_rect(x, y + h * 0.12, x + w, y + h, size * 0.14, (60, 66, 78))
    c.round_rect(x + 1.5, y + h * 0.12 + 1.5, x + w - 1.5, y + h - 1.5, size * 0.12, (196, 202, 210))
    c.round_rect(x + w * 0.16, y + h * 0.26, x + w * 0.84, y + h * 0.56, size * 0.04, (34, 52, 70))
    # a little track on the display
    pts = [(0.22, 0.50), (0.36, 0.40), (0.50, 0.46), (0.64, 0.33), (0.78, 0.36)]
    for (ax, ay), (bx, by) in zip(pts, pts[1:]):
        for i in range(9):
            t = i / 8.0
            c.circle(x + w * (ax + (bx - ax) * t), y + h * (ay + (by - ay) * t), size * 0.018, (120, 220, 140))
    c.circle(x + w * 0.5, y + h * 0.74, size * 0.09, (90, 96, 108))
    c.circle(x + w * 0.5, y + h * 0.74, size * 0.065, led)


BANNER_W, BANNER_H = 570, 58


def banner(model, top, bottom, led):
    c = Canvas(BANNER_W, BANNER_H, (0, 0, 0, 255))
    c.vgradient(0, 0, BANNER_W, BANNER_H, top, bottom)
    # faint contour lines of a map behind the title
    for i in range(6):
        c.round_rect(250 + i * 14, 6 + i * 4, BANNER_W + 40, BANNER_H + 30, 30, (255, 255, 255, 14))
    c.vgradient(0, BANNER_H - 3, BANNER_W, BANNER_H, (250, 180, 40), (210, 140, 20))
    draw_logger(c, 14, 5, 46, led)
    c.text(60, 9, "ZARVO LOGGER UTILITY", 3, (255, 255, 255), shadow=(0, 0, 0, 110))
    c.text(62, 37, model, 2, (255, 214, 120), shadow=(0, 0, 0, 110))
    return c


def small_logo():
    c = Canvas(96, 28, (0, 0, 0, 255))
    c.vgradient(0, 0, 96, 28, (236, 238, 242), (204, 208, 216))
    draw_logger(c, 5, 3, 22, (120, 220, 140))
    c.text(26, 7, "ZARVO", 2, (40, 60, 96))
    c.vgradient(26, 23, 26 + text_width("ZARVO", 2), 25, (250, 180, 40), (210, 140, 20))
    return c


def light(core, rim, glow):
    c = Canvas(16, 16)
    c.circle(8, 8, 7.5, rim)
    c.circle(8, 8, 6.2, core)
    c.circle(8, 8, 4.2, glow)
    c.circle(6.3, 6.0, 1.9, (255, 255, 255, 170))
    return c


def icon():
    c = Canvas(32, 32)
    draw_logger(c, 6, 1, 30, (120, 220, 140))
    return c


def main():
    os.makedirs(OUT, exist_ok=True)
    pictures = [
        ("banner_none.png", banner("GPS TRACK LOGGER", (34, 58, 96), (70, 104, 150), (150, 156, 166)), False),
        ("banner_t580.png", banner("T-580", (28, 74, 70), (58, 122, 112), (120, 220, 140)), False),
        ("banner_vn412.png", banner("VN-412", (64, 48, 92), (104, 84, 140), (120, 220, 140)), False),
        ("banner_spare.png", banner("VN-413", (80, 62, 40), (132, 104, 70), (120, 220, 140)), False),
        ("small_logo.png", small_logo(), False),
        ("light_on.png", light((40, 170, 60), (20, 90, 30), (110, 230, 120)), True),
        ("light_off.png", light((150, 150, 150), (90, 90, 90), (190, 190, 190)), True),
        ("logger.png", icon(), True),
    ]
    for name, canvas, alpha in pictures:
        canvas.write_png(os.path.join(OUT, name), alpha)


if __name__ == "__main__":
    main()
