#!/usr/bin/env python3
"""Draws the gate pictures named by iconFile in gateTypes.xml and writes
gatetypes.qrc. Each picture is a 32x32 PNG: a frame coloured by the gate's
output type with the gate's short name in a small pixel font.

Run from anywhere: python3 resources/model/makegateicons.py
"""
import os
import struct
import xml.dom.minidom
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZE = 32

# 3x5 pixel font; each glyph is five rows of three bits.
FONT = {
    "A": ["010", "101", "111", "101", "101"], "B": ["110", "101", "110", "101", "110"],
    "C": ["011", "100", "100", "100", "011"], "D": ["110", "101", "101", "101", "110"],
    "E": ["111", "100", "110", "100", "111"], "F": ["111", "100", "110", "100", "100"],
    "G": ["011", "100", "101", "101", "011"], "H": ["101", "101", "111", "101", "101"],
    "I": ["111", "010", "010", "010", "111"], "J": ["001", "001", "001", "101", "010"],
    "K": ["101", "101", "110", "101", "101"], "L": ["100", "100", "100", "100", "111"],
    "M": ["101", "111", "111", "101", "101"], "N": ["110", "101", "101", "101", "101"],
    "O": ["010", "101", "101", "101", "010"], "P": ["110", "101", "110", "100", "100"],
    "Q": ["010", "101", "101", "110", "011"], "R": ["110", "101", "110", "101", "101"],
    "S": ["011", "100", "010", "001", "110"], "T": ["111", "010", "010", "010", "010"],
    "U": ["101", "101", "101", "101", "111"], "V": ["101", "101", "101", "101", "010"],
    "W": ["101", "101", "111", "111", "101"], "X": ["101", "101", "010", "101", "101"],
    "Y": ["101", "101", "010", "010", "010"], "Z": ["111", "001", "010", "100", "111"],
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["110", "001", "010", "100", "111"], "3": ["110", "001", "010", "001", "110"],
    "4": ["101", "101", "111", "001", "001"], "5": ["111", "100", "110", "001", "110"],
    "6": ["011", "100", "111", "101", "111"], "7": ["111", "001", "010", "010", "010"],
    "8": ["111", "101", "111", "101", "111"], "9": ["111", "101", "111", "001", "110"],
    "/": ["001", "001", "010", "100", "100"], "-": ["000", "000", "111", "000", "000"],
}

COLOURS = {  # frame colour by output type
    "LOGIC_IO": (46, 139, 87), "WORD_IO": (30, 100, 200), "ANALOG_IO": (220, 120, 20),
    "LONG_IO": (130, 60, 170),
}


def png(pixels):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def draw(short_name, output_type):
    frame = COLOURS.get(output_type, (90, 90, 90)) + (255,)
    clear = (0, 0, 0, 0)
    fill = (255, 255, 255, 255)
    ink = (20, 20, 20, 255)
    pixels = [[clear] * SIZE for _ in range(SIZE)]
    for y in range(2, SIZE - 2):
        for x in range(2, SIZE - 2):
            edge = x < 4 or y < 4 or x >= SIZE - 4 or y >= SIZE - 4
            corner = (x in (2, SIZE - 3)) and (y in (2, SIZE - 3))
            if not corner:
                pixels[y][x] = frame if edge else fill
    text = [c for c in short_name.upper() if c in FONT][:5]
    scale = 2 if len(text) <= 3 else 1
    width = len(text) * 4 * scale - scale
    x0 = (SIZE - width) // 2
    y0 = (SIZE - 5 * scale) // 2
    for i, c in enumerate(text):
        for row, bits in enumerate(FONT[c]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            pixels[y0 + row * scale + dy][x0 + (i * 4 + col) * scale + dx] = ink
    return png(pixels)


def text_of(gate, tag):
    nodes = gate.getElementsByTagName(tag)
    return "".join(n.data for n in nodes[0].childNodes if n.nodeType in (n.TEXT_NODE, n.CDATA_SECTION_NODE)) if nodes else ""


def main():
    document = xml.dom.minidom.parse(os.path.join(HERE, "gateTypes.xml"))
    icons = []
    for gate in document.getElementsByTagName("gate"):
        name = text_of(gate, "iconFile")
        if not name or name in icons:
            continue
        icons.append(name)
        with open(os.path.join(HERE, "images", name), "wb") as f:
            f.write(draw(text_of(gate, "shortName"), text_of(gate, "outputType")))
    lines = ["<RCC>", '    <qresource prefix="/">', "        <file>gateTypes.xml</file>", "    </qresource>",
             '    <qresource prefix="/images">']
    lines += ['        <file alias="%s">images/%s</file>' % (n, n) for n in icons]
    lines += ["    </qresource>", "</RCC>", ""]
    with open(os.path.join(HERE, "gatetypes.qrc"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
