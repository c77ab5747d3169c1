#!/usr/bin/env python3
"""Draws the viewer's pictures: the status panel's background and the icons.

Uses the painting helpers of the utility's picture script (standard library only).
Run it from anywhere; the files land in pictures/ beside this script.
"""

import importlib.util
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "pictures")
source_path = os.path.join(HERE, "..", "..", "logger", "res", "draw_pictures.py")
loader = importlib.util.spec_from_file_location("logger_pictures", source_path)
pictures = importlib.util.module_from_spec(loader)
loader.loader.exec_module(pictures)
Canvas = pictures.Canvas


WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
GRID = (192, 220, 192)
SEA = (206, 226, 246)
LAND = (150, 196, 150)
LABEL = (40, 60, 110)


def hline(c, x0, x1, y, colour):
    for x in range(x0, x1):
        c.blend(x, y, colour)


def background():
    """242 x 244: globe and sky rings around (78, 73), labels beside the text rows, bar area."""
    c = Canvas(242, 244, WHITE + (255,))
    cx, cy = 78, 73
    c.circle(cx, cy, 63, SEA)
    # a few land shapes, so the globe reads as one
    c.shape(lambda x, y: ((x - 60) / 22) ** 2 + ((y - 60) / 14) ** 2 <= 1, 36, 44, 84, 76, LAND)
    c.shape(lambda x, y: ((x - 100) / 12) ** 2 + ((y - 92) / 18) ** 2 <= 1, 86, 72, 114, 112, LAND)
    for r in (63, 42, 21):  # elevation 0, 30 and 60 degrees at 0.7 pixels a degree
        for i in range(720):
            a = i * math.pi / 360
            c.blend(int(round(cx + r * math.sin(a))), int(round(cy - r * math.cos(a))), (90, 110, 150))
    c.text(cx - 2, 0, "N", 1, LABEL)
    c.text(cx - 2, 137, "S", 1, LABEL)
    c.text(cx + 66, cy - 3, "E", 1, LABEL)
    c.text(cx - 72, cy - 3, "W", 1, LABEL)
    # labels on the right, just over the rows the panel writes into
    for text, x, y in (("DATE", 165, 4), ("TIME", 165, 29), ("LAT", 160, 62), ("LON", 160, 92), ("DOP", 160, 120)):
        c.text(x, y, text, 1, LABEL)
    # signal bars: black rules and light green grid lines
    hline(c, 0, 242, 149, BLACK)
    hline(c, 0, 242, 203, BLACK)
    for y in (155, 165, 175, 185):
        hline(c, 0, 242, y, GRID)
    for text, x, y in (("DIR", 5, 211), ("SPEED", 120, 211), ("ALT", 5, 230), ("PDOP", 120, 230)):
        c.text(x, y, text, 1, LABEL)
    return c


def icon():
    c = Canvas(32, 32)
    c.circle(16, 16, 14, (40, 90, 160))
    c.circle(16, 16, 9, SEA)
    c.circle(16, 16, 3, (220, 40, 40))
    return c


def main():
    os.makedirs(OUT, exist_ok=True)
    background().write_png(os.path.join(OUT, "status_background.png"), False)
    icon().write_png(os.path.join(OUT, "viewer.png"), True)


if __name__ == "__main__":
    main()
