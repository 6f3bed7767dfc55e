#!/usr/bin/env python3
"""Draws the three small animations of the device dialogs as animated GIFs.

Run from this folder: python3 makeanimations.py
The GIFs use an uncompressed LZW stream (a clear code every 254 pixels), which
every GIF reader accepts.
"""
import math
import struct

SIZE = 48
PALETTE = [(255, 255, 255), (40, 110, 200), (170, 200, 235), (40, 160, 70), (200, 200, 200)]


def lzw_uncompressed(pixels):
    codes = []
    for i, p in enumerate(pixels):
        if i % 254 == 0:
            codes.append(256)
        codes.append(p)
    codes.append(257)
    out, acc, bits = bytearray(), 0, 0
    for code in codes:
        acc |= code << bits
        bits += 9
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes([8]) + bytes(blocks) + b"\x00"


def gif(frames, delay_cs):
    palette = PALETTE + [(0, 0, 0)] * (256 - len(PALETTE))
    data = b"GIF89a" + struct.pack("<HHBBB", SIZE, SIZE, 0xF7, 0, 0)
    data += b"".join(bytes(c) for c in palette)
    data += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"
    for pixels in frames:
        data += b"\x21\xF9\x04\x00" + struct.pack("<H", delay_cs) + b"\x00\x00"
        data += b"\x2C" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
        data += lzw_uncompressed(pixels)
    return data + b"\x3B"


def canvas():
    return [0] * (SIZE * SIZE)


def disc(pixels, cx, cy, r, colour):
    for y in range(SIZE):
        for x in range(SIZE):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                pixels[y * SIZE + x] = colour


def spinner():
    frames = []
    for step in range(8):
        pixels = canvas()
        for k in range(8):
            a = 2 * math.pi * k / 8
            colour = 1 if k == step else 2
            disc(pixels, 24 + 16 * math.cos(a), 24 + 16 * math.sin(a), 4, colour)
        frames.append(pixels)
    return frames


def tick():
    frames = []
    for grown in (0.5, 1.0):
        pixels = canvas()
        disc(pixels, 24, 24, 21, 3)
        points = [(13, 25), (21, 33), (36, 16)]
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            for t in range(101):
                f = t / 100 * grown
                disc(pixels, x0 + (x1 - x0) * f, y0 + (y1 - y0) * f, 2.5, 0)
        frames.append(pixels)
    return frames


def sending():
    frames = []
    for step in range(6):
        pixels = canvas()
        for x in range(4, 44):
            for y in range(34, 40):
                pixels[y * SIZE + x] = 4
        head = 8 + step * 6
        for y in range(8, 30):
            width = 11 - abs(y - 19)
            for x in range(head - 8, head + max(width, 0)):
                if 0 <= x < SIZE and (x < head or abs(y - 19) < width):
                    if x < head and abs(y - 19) > 3:
                        continue
                    pixels[y * SIZE + x] = 1
        frames.append(pixels)
    return frames


if __name__ == "__main__":
    for name, frames, delay in (("lazy-loading.gif", spinner(), 10), ("jobcomplete.gif", tick(), 40),
                                ("send-anim.gif", sending(), 12)):
        with open(name, "wb") as f:
            f.write(gif(frames, delay))
