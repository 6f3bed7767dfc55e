#!/usr/bin/env python3
"""Draws the small icons of the plug-in and the table helpers as PNG files.

Run from this folder: python3 makeicons.py
"""
import struct
import zlib

SIZE = 32


def png(pixels):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def blank():
    return [[(0, 0, 0, 0) for _ in range(SIZE)] for _ in range(SIZE)]


def rect(p, x0, y0, x1, y1, colour):
    for y in range(y0, y1):
        for x in range(x0, x1):
            p[y][x] = colour


def frame(p, x0, y0, x1, y1, colour):
    rect(p, x0, y0, x1, y0 + 1, colour)
    rect(p, x0, y1 - 1, x1, y1, colour)
    rect(p, x0, y0, x0 + 1, y1, colour)
    rect(p, x1 - 1, y0, x1, y1, colour)


DARK = (50, 60, 80, 255)
BLUE = (60, 120, 200, 255)
LIGHT = (225, 235, 250, 255)
ORANGE = (240, 150, 50, 255)
GREEN = (70, 160, 90, 255)


def table():
    p = blank()
    rect(p, 3, 5, 29, 27, LIGHT)
    rect(p, 3, 5, 29, 10, BLUE)
    for y in (15, 20):
        rect(p, 3, y, 29, y + 1, DARK)
    for x in (11, 20):
        rect(p, x, 10, x + 1, 27, DARK)
    frame(p, 3, 5, 29, 27, DARK)
    return p


def device():
    p = blank()
    rect(p, 8, 4, 24, 28, LIGHT)
    frame(p, 8, 4, 24, 28, DARK)
    for i in range(4):
        rect(p, 4, 8 + 5 * i, 8, 10 + 5 * i, DARK)
        rect(p, 24, 8 + 5 * i, 28, 10 + 5 * i, DARK)
    rect(p, 12, 8, 20, 14, ORANGE)
    return p


def display():
    p = blank()
    rect(p, 2, 4, 30, 28, (190, 190, 190, 255))
    for y in range(4, 28, 4):
        for x in range(2, 30, 4):
            p[y][x] = DARK
    rect(p, 11, 8, 21, 22, ORANGE)
    frame(p, 11, 8, 21, 22, DARK)
    return p


def find():
    p = blank()
    for y in range(SIZE):
        for x in range(SIZE):
            d = (x - 13) ** 2 + (y - 13) ** 2
            if 64 <= d <= 100:
                p[y][x] = DARK
            elif d < 64:
                p[y][x] = LIGHT
    for i in range(9):
        rect(p, 19 + i, 19 + i, 22 + i, 22 + i, DARK)
    return p


def tools():
    p = blank()
    rect(p, 4, 4, 28, 28, LIGHT)
    frame(p, 4, 4, 28, 28, DARK)
    rect(p, 8, 9, 24, 12, GREEN)
    rect(p, 8, 15, 20, 18, BLUE)
    rect(p, 8, 21, 16, 24, ORANGE)
    return p


def clean():
    p = blank()
    for i in range(20):
        rect(p, 6 + i, 6 + i, 9 + i, 9 + i, DARK)
        rect(p, 23 - i, 6 + i, 26 - i, 9 + i, DARK)
    return p


def wizard():
    p = blank()
    rect(p, 5, 3, 27, 29, LIGHT)
    frame(p, 5, 3, 27, 29, DARK)
    rect(p, 9, 8, 23, 12, BLUE)
    rect(p, 9, 15, 19, 17, DARK)
    rect(p, 9, 20, 21, 22, DARK)
    for i in range(6):
        rect(p, 20 + i, 24 - i, 22 + i, 26 - i, ORANGE)
    return p


if __name__ == "__main__":
    for name, pixels in (("pravane/table.png", table()), ("pravane/unconfigured.png", device()),
                         ("pravane/ProjectDependencies.png", display()), ("pravane/compmanager.png", tools()),
                         ("database/find.png", find()),
                         ("pravane/gui.png", wizard()), ("pickers/clean_pane_small.png", clean())):
        with open(name, "wb") as f:
            f.write(png(pixels))
