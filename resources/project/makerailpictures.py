#!/usr/bin/env python3
"""Draws the product pictures of the rail view, the rail, the address switches and
the configurator's icons as PNG files.

Run from this folder: python3 makerailpictures.py
Every product picture is 250 pixels high; the widths below set the rail's geometry.
"""
import os
import struct
import zlib

HEIGHT = 250


def png(width, height, rows):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


class Canvas:
    def __init__(self, width, height, colour=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.rows = [[colour] * width for _ in range(height)]

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            row = self.rows[y]
            for x in range(max(0, x0), min(self.width, x1)):
                row[x] = colour

    def frame(self, x0, y0, x1, y1, colour):
        self.rect(x0, y0, x1, y0 + 1, colour)
        self.rect(x0, y1 - 1, x1, y1, colour)
        self.rect(x0, y0, x0 + 1, y1, colour)
        self.rect(x1 - 1, y0, x1, y1, colour)

    def disc(self, cx, cy, r, colour):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r and 0 <= x < self.width and 0 <= y < self.height:
                    self.rows[y][x] = colour

    def save(self, name):
        with open(name, "wb") as f:
            f.write(png(self.width, self.height, self.rows))


BODY = (236, 238, 240, 255)
EDGE = (90, 96, 104, 255)
TERMINAL = (60, 64, 70, 255)
SCREW = (170, 176, 184, 255)
CPU_BAND = (52, 98, 170, 255)
EXT_BAND = (64, 150, 80, 255)
PANEL_GLASS = (30, 40, 52, 255)
LED = (250, 170, 40, 255)


def product_width(n):
    """CPU pictures 0-29 are wide, expansion pictures 30-73 narrow, panels 74-75 widest."""
    if n >= 74:
        return 350 if n == 75 else 300
    if n >= 30:
        return 44 + (n % 5) * 12
    return 140 + (n % 6) * 20


def product(n):
    w = product_width(n)
    c = Canvas(w, HEIGHT)
    c.rect(0, 10, w, HEIGHT - 10, BODY)
    c.frame(0, 10, w, HEIGHT - 10, EDGE)
    for y0 in (14, HEIGHT - 36):
        c.rect(3, y0, w - 3, y0 + 22, TERMINAL)
        for x in range(8, w - 6, 12):
            c.disc(x, y0 + 11, 4, SCREW)
    band = CPU_BAND if n < 30 or n >= 74 else EXT_BAND
    c.rect(3, 42, w - 3, 60, band)
    if n >= 74:
        c.rect(12, 70, w - 12, 190, PANEL_GLASS)
    else:
        for i in range(min(8, (w - 10) // 10)):
            c.disc(10 + i * 10, 72, 3, LED)
    return c


def rail():
    c = Canvas(650, 50, (0, 0, 0, 0))
    c.rect(0, 8, 650, 42, (184, 188, 194, 255))
    c.rect(0, 8, 650, 12, (140, 144, 150, 255))
    c.rect(0, 38, 650, 42, (140, 144, 150, 255))
    for x in range(10, 650, 40):
        c.rect(x, 20, x + 22, 30, (120, 124, 130, 255))
    return c


def rotary_switch():
    c = Canvas(267, 133, (0, 0, 0, 0))
    c.rect(0, 0, 267, 133, (40, 44, 52, 255))
    for cx in (67, 200):
        c.disc(cx, 74, 48, (20, 22, 26, 255))
        c.disc(cx, 74, 40, (210, 60, 50, 255))
    return c


def id_switch():
    c = Canvas(110, 80, (238, 81, 97, 255))
    c.frame(0, 0, 110, 80, (128, 128, 128, 255))
    return c


def folder(colour):
    c = Canvas(32, 32)
    c.rect(2, 6, 14, 10, colour)
    c.rect(2, 9, 30, 27, colour)
    c.frame(2, 9, 30, 27, EDGE)
    return c


def module_icon():
    c = Canvas(32, 32)
    c.rect(8, 3, 24, 29, BODY)
    c.frame(8, 3, 24, 29, EDGE)
    c.rect(9, 9, 23, 13, EXT_BAND)
    return c


def delete_icon():
    c = Canvas(16, 16)
    for i in range(12):
        c.rect(2 + i, 2 + i, 4 + i, 4 + i, (200, 40, 40, 255))
        c.rect(12 - i, 2 + i, 14 - i, 4 + i, (200, 40, 40, 255))
    return c


def add_icon():
    c = Canvas(16, 16)
    c.rect(7, 2, 9, 14, (40, 150, 60, 255))
    c.rect(2, 7, 14, 9, (40, 150, 60, 255))
    return c


def app_icon():
    c = Canvas(32, 32)
    c.rect(3, 3, 29, 29, CPU_BAND)
    c.rect(8, 8, 24, 24, BODY)
    c.rect(12, 12, 20, 20, LED)
    return c


if __name__ == "__main__":
    os.makedirs("rail/products", exist_ok=True)
    for n in range(76):
        product(n).save("rail/products/%d.png" % n)
    rail().save("rail/railmount.png")
    rotary_switch().save("rail/rotary_switch.png")
    id_switch().save("rail/id_switch.png")
    folder((120, 160, 220, 255)).save("rail/cpu-folder-icon.png")
    folder((240, 180, 80, 255)).save("rail/110extension-folder-icon.png")
    folder((110, 190, 120, 255)).save("rail/211extension-folder-icon.png")
    folder((190, 130, 200, 255)).save("rail/200extension-folder-icon.png")
    app_icon().save("rail/app-icon.png")
    module_icon().save("rail/mode_Output.png")
    delete_icon().save("rail/edit-delete.png")
    add_icon().save("rail/list-add.png")
