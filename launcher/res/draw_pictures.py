#!/usr/bin/env python3
"""Draws the launcher's pictures: the background, the three buttons (normal and pressed) and the icon.

Uses the painting helpers of the utility's picture script (standard library only).
Run it from anywhere; the files land in pictures/ beside this script.
"""

import importlib.util
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "pictures")
source_path = os.path.join(HERE, "..", "..", "logger", "res", "draw_pictures.py")
loader = importlib.util.spec_from_file_location("logger_pictures", source_path)
pictures = importlib.util.module_from_spec(loader)
loader.loader.exec_module(pictures)
Canvas = pictures.Canvas


# The picture control in pixels (324 x 217 dialog units at the template's font).
WIDTH, HEIGHT = 567, 407


def background():
    c = Canvas(WIDTH, HEIGHT)
    c.vgradient(0, 0, WIDTH, HEIGHT, (24, 52, 92), (70, 120, 170))
    c.circle(80, 180, 60, (230, 236, 244, 60))
    c.circle(80, 180, 40, (230, 236, 244, 90))
    c.circle(80, 180, 8, (120, 220, 140))
    label = "GPS TRACK LOGGER"
    c.text(20, 30, label, 3, (255, 255, 255), shadow=(0, 0, 0))
    return c


def button(text, face, pressed):
    c = Canvas(170, 40)
    top, bottom = (face, tuple(max(0, v - 60) for v in face)) if not pressed else \
        (tuple(max(0, v - 60) for v in face), face)
    c.round_rect(0, 0, 169, 39, 8, (20, 20, 30))
    c.round_rect(1, 1, 168, 38, 7, bottom)
    c.round_rect(2, 2, 167, 20, 6, top)
    width = pictures.text_width(text, 2)
    offset = 1 if pressed else 0
    c.text((170 - width) // 2 + offset, 13 + offset, text, 2, (255, 255, 255), shadow=(0, 0, 0))
    return c


def icon():
    c = Canvas(32, 32)
    c.round_rect(2, 4, 29, 27, 5, (40, 90, 160))
    c.circle(16, 16, 6, (120, 220, 140))
    return c


def main():
    os.makedirs(OUT, exist_ok=True)
    background().write_png(os.path.join(OUT, "background.png"), False)
    for name, text, face in (("utility", "UTILITY", (60, 150, 90)), ("driver", "USB DRIVER", (70, 110, 190)),
                             ("exit", "EXIT", (170, 70, 60))):
        button(text, face, False).write_png(os.path.join(OUT, name + ".png"), True)
        button(text, face, True).write_png(os.path.join(OUT, name + "_down.png"), True)
    icon().write_png(os.path.join(OUT, "setup.png"), True)


if __name__ == "__main__":
    main()
