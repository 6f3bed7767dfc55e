#!/usr/bin/env python3
"""Draws the status popup's and the discovery page's animations (48 x 48, a few frames each) as GIF files.

The encoder keeps every LZW code 8 bits wide (minimum code size 7, a clear code every
100 pixels), so each code is one byte and no compression table is needed."""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 48
WHITE, BLUE, LIGHT, GREEN, ORANGE, RED, DARK = range(7)
PALETTE = [(255, 255, 255), (6, 113, 161), (190, 220, 240), (60, 160, 80), (240, 160, 30), (200, 50, 50),
           (45, 55, 75)]


def canvas():
    return [[WHITE] * SIZE for _ in range(SIZE)]


def disc(img, cx, cy, r, colour):
    for y in range(SIZE):
        for x in range(SIZE):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                img[y][x] = colour


def rect(img, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(SIZE, y1)):
        for x in range(max(0, x0), min(SIZE, x1)):
            img[y][x] = colour


def line(img, x0, y0, x1, y1, colour, width=3):
    steps = int(max(abs(x1 - x0), abs(y1 - y0))) * 2 + 1
    for i in range(steps + 1):
        t = i / steps
        disc(img, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, colour)


def triangle(img, colour):
    for y in range(6, 42):
        half = (y - 6) * 20 // 36
        rect(img, 24 - half, y, 24 + half + 1, y + 1, colour)


def connecting():
    frames = []
    for step in range(8):
        img = canvas()
        for i in range(8):
            a = 2 * math.pi * i / 8
            disc(img, 24 + 16 * math.cos(a), 24 + 16 * math.sin(a), 4, BLUE if i == step else LIGHT)
        frames.append(img)
    return frames


def send_anim():
    frames = []
    for step in range(6):
        img = canvas()
        rect(img, 8, 38, 40, 42, DARK)
        top = 30 - step * 4
        rect(img, 21, top + 6, 27, top + 16, BLUE)
        for y in range(8):
            rect(img, 24 - y, top + y, 24 + y + 1, top + y + 1, BLUE)
        frames.append(img)
    return frames


def job_complete():
    frames = []
    for r in (14, 17, 20, 20):
        img = canvas()
        disc(img, 24, 24, r, GREEN)
        line(img, 15, 25, 21, 31, WHITE)
        line(img, 21, 31, 33, 17, WHITE)
        frames.append(img)
    return frames


def warning():
    frames = []
    for colour in (ORANGE, RED):
        img = canvas()
        triangle(img, colour)
        rect(img, 22, 16, 27, 31, WHITE)
        rect(img, 22, 34, 27, 38, WHITE)
        frames.append(img)
    return frames


def info():
    frames = []
    for colour in (BLUE, LIGHT):
        img = canvas()
        disc(img, 24, 24, 20, colour)
        rect(img, 21, 20, 27, 37, WHITE)
        rect(img, 21, 11, 27, 16, WHITE)
        frames.append(img)
    return frames


def discovering():
    frames = []
    for step in range(8):
        img = canvas()
        for r in (20, 13, 6):
            for a in range(0, 360, 4):
                t = math.radians(a)
                disc(img, 24 + r * math.cos(t), 24 + r * math.sin(t), 0.8, LIGHT)
        a = 2 * math.pi * step / 8
        line(img, 24, 24, 24 + 20 * math.cos(a), 24 + 20 * math.sin(a), BLUE)
        frames.append(img)
    return frames


def encode(frames, delay=10):
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", SIZE, SIZE, 0xF6, 0, 0)  # global table of 128 colours
    table = PALETTE + [(0, 0, 0)] * (128 - len(PALETTE))
    for r, g, b in table:
        out += bytes((r, g, b))
    out += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for img in frames:
        out += b"\x21\xF9\x04\x04" + struct.pack("<H", delay) + b"\x00\x00"
        out += b"\x2C" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
        out += b"\x07"  # minimum code size: codes are 8 bits wide
        pixels = [p for row in img for p in row]
        codes = bytearray()
        for i in range(0, len(pixels), 100):
            codes.append(128)  # clear
            codes += bytes(pixels[i:i + 100])
        codes.append(129)  # end of information
        for i in range(0, len(codes), 255):
            chunk = codes[i:i + 255]
            out.append(len(chunk))
            out += chunk
        out.append(0)
    out.append(0x3B)
    return bytes(out)


GIFS = {"connecting.gif": connecting, "send-anim.gif": send_anim, "jobcomplete.gif": job_complete,
        "warning.gif": warning, "info.gif": info, "discovering.gif": discovering}

if __name__ == "__main__":
    for name, draw in GIFS.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(encode(draw()))
