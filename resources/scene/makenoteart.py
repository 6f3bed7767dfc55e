#!/usr/bin/env python3
"""Draws the notes drawing (notes.svg, one paper element per colour) and the small
icons of the note's menu as PNG files, and writes notes.qrc.

Run from this folder: python3 makenoteart.py
"""
import struct
import zlib

SIZE = 16

PAPERS = [
    ("yellow-notes", "#fff27a"), ("green-notes", "#b8f0a0"), ("red-notes", "#ff9c8f"),
    ("blue-notes", "#a9d4ff"), ("white-notes", "#ffffff"), ("pink-notes", "#ffc4e1"),
    ("orange-notes", "#ffc46b"), ("black-notes", "#3a3a3a"),
]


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


def swatch(rgb):
    p = blank()
    rect(p, 2, 2, 14, 14, (60, 60, 60, 255))
    rect(p, 3, 3, 13, 13, rgb + (255,))
    return p


def letter_a(p, x0, height, colour):
    # A plain capital A: two legs and a bar, bottom-aligned.
    top = SIZE - 2 - height
    for i in range(height):
        y = top + i
        half = i * 3 // height + 1
        p[y][x0 + 3 - half] = colour
        p[y][x0 + 3 + half] = colour
    rect(p, x0 + 1, top + height * 2 // 3, x0 + 6, top + height * 2 // 3 + 1, colour)


def font_size(extra=None):
    p = blank()
    dark = (40, 40, 40, 255)
    letter_a(p, 0, 7, dark)
    letter_a(p, 7, 12, dark)
    if extra == "+":
        rect(p, 11, 1, 16, 2, (30, 130, 30, 255))
        rect(p, 13, 0, 14, 4, (30, 130, 30, 255))
    elif extra == "-":
        rect(p, 11, 1, 16, 2, (180, 30, 30, 255))
    return p


def colours():
    p = blank()
    for i, rgb in enumerate([(220, 40, 40), (40, 160, 40), (40, 80, 220), (240, 200, 40)]):
        x = 1 + (i % 2) * 7
        y = 1 + (i // 2) * 7
        rect(p, x, y, x + 6, y + 6, rgb + (255,))
    return p


def delete_note():
    p = blank()
    red = (200, 30, 30, 255)
    for i in range(2, 14):
        for d in (0, 1):
            p[i][min(15, i + d)] = red
            p[i][max(0, 15 - i - d)] = red
    return p


def notes_svg():
    parts = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<svg xmlns="http://www.w3.org/2000/svg" width="880" height="100" viewBox="0 0 880 100">']
    for i, (element, fill) in enumerate(PAPERS):
        x = i * 110
        parts.append(f'  <g id="{element}">')
        parts.append(f'    <rect x="{x}" y="0" width="100" height="100" fill="{fill}" stroke="#8a8a6a" stroke-width="1"/>')
        parts.append(f'    <path d="M {x + 80} 100 L {x + 100} 80 L {x + 100} 100 Z" fill="#000000" fill-opacity="0.12"/>')
        parts.append('  </g>')
    parts.append('</svg>')
    return "\n".join(parts) + "\n"


ICONS = {
    "font-size.png": font_size(),
    "font-size-more.png": font_size("+"),
    "font-size-less.png": font_size("-"),
    "colors.png": colours(),
    "kirmizi.png": swatch((220, 40, 40)),
    "blue.png": swatch((40, 80, 220)),
    "green.png": swatch((40, 160, 40)),
    "black.png": swatch((0, 0, 0)),
    "white.png": swatch((255, 255, 255)),
    "sari.png": swatch((250, 220, 40)),
    "turuncu.png": swatch((250, 150, 30)),
    "pembe.png": swatch((250, 150, 200)),
    "deleteNote.png": delete_note(),
}

if __name__ == "__main__":
    with open("notes.svg", "w") as f:
        f.write(notes_svg())
    for name, pixels in ICONS.items():
        with open(name, "wb") as f:
            f.write(png(pixels))
    with open("notes.qrc", "w") as f:
        f.write('<RCC>\n    <qresource prefix="/images">\n')
        for name in ["notes.svg"] + sorted(ICONS):
            f.write(f"        <file>{name}</file>\n")
        f.write("    </qresource>\n</RCC>\n")
