#!/usr/bin/env python3
"""Draws the diagram editor's tool-bar icons, cursors and the host's edit icons as PNG files.

Run from this folder: python3 makeshellicons.py
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
HOST = os.path.join(HERE, "..", "..", "src", "libs", "hostframework", "coreplugin", "images")

CLEAR = (0, 0, 0, 0)
DARK = (45, 55, 75, 255)
BLUE = (60, 120, 200, 255)
LIGHT = (228, 236, 248, 255)
ORANGE = (235, 140, 40, 255)
GREEN = (60, 160, 80, 255)
RED = (200, 50, 50, 255)
GREY = (150, 155, 165, 255)
YELLOW = (250, 215, 80, 255)


class Canvas:
    def __init__(self, size):
        self.size = size
        self.p = [[CLEAR for _ in range(size)] for _ in range(size)]

    def dot(self, x, y, c):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.p[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.dot(x, y, c)

    def frame(self, x0, y0, x1, y1, c, w=1):
        self.rect(x0, y0, x1, y0 + w, c)
        self.rect(x0, y1 - w, x1, y1, c)
        self.rect(x0, y0, x0 + w, y1, c)
        self.rect(x1 - w, y0, x1, y1, c)

    def line(self, x0, y0, x1, y1, c, w=2):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(steps + 1):
            t = i / steps
            x = x0 + (x1 - x0) * t
            y = y0 + (y1 - y0) * t
            self.rect(int(round(x - w / 2)), int(round(y - w / 2)), int(round(x - w / 2)) + w,
                      int(round(y - w / 2)) + w, c)

    def circle(self, cx, cy, r, c, fill=False, w=2):
        for y in range(self.size):
            for x in range(self.size):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if (fill and d <= r) or (not fill and r - w <= d <= r):
                    self.dot(x, y, c)

    def polygon(self, points, c):
        for y in range(self.size):
            for x in range(self.size):
                if inside(points, x + 0.5, y + 0.5):
                    self.dot(x, y, c)

    def png(self):
        raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in self.p)

        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

        header = struct.pack(">IIBBBBB", self.size, self.size, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def inside(points, x, y):
    result = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def arrow_pointer(c, colour=DARK):
    c.polygon([(6, 3), (6, 25), (11, 20), (15, 29), (19, 27), (15, 18), (22, 18)], colour)


def pointer():
    c = Canvas(32)
    arrow_pointer(c)
    return c


def linepointer():
    c = Canvas(32)
    c.rect(2, 6, 10, 14, BLUE)
    c.rect(22, 18, 30, 26, BLUE)
    c.line(10, 10, 16, 10, DARK)
    c.line(16, 10, 16, 22, DARK)
    c.line(16, 22, 22, 22, DARK)
    return c


def block(c, x0, y0, x1, y1, colour=ORANGE):
    c.rect(x0, y0, x1, y1, colour)
    c.frame(x0, y0, x1, y1, DARK)


def insert():
    c = Canvas(32)
    block(c, 8, 8, 24, 26)
    c.line(3, 13, 8, 13, DARK)
    c.line(3, 21, 8, 21, DARK)
    c.line(24, 17, 29, 17, DARK)
    c.rect(22, 1, 24, 9, GREEN)
    c.rect(19, 4, 27, 6, GREEN)
    return c


def textpointer():
    c = Canvas(32)
    c.rect(7, 5, 25, 9, DARK)
    c.rect(14, 5, 18, 27, DARK)
    c.rect(11, 25, 21, 27, DARK)
    return c


def label(c, colour=BLUE):
    c.polygon([(3, 10), (21, 10), (29, 16), (21, 22), (3, 22)], colour)
    c.line(6, 16, 17, 16, LIGHT, 2)


def hatlabel():
    c = Canvas(32)
    label(c)
    return c


def groupblocks():
    c = Canvas(32)
    for x in range(2, 30, 4):
        c.rect(x, 2, x + 2, 3, DARK)
        c.rect(x, 29, x + 2, 30, DARK)
    for y in range(2, 30, 4):
        c.rect(2, y, 3, y + 2, DARK)
        c.rect(29, y, 30, y + 2, DARK)
    block(c, 7, 7, 15, 15)
    block(c, 17, 17, 25, 25)
    return c


def contact(inverted):
    c = Canvas(32)
    c.line(1, 16, 10, 16, DARK)
    c.line(22, 16, 31, 16, DARK)
    c.rect(10, 6, 12, 27, DARK)
    c.rect(20, 6, 22, 27, DARK)
    if inverted:
        c.line(23, 7, 9, 26, RED)
    return c


def coil(inverted):
    c = Canvas(32)
    c.line(1, 16, 8, 16, DARK)
    c.line(24, 16, 31, 16, DARK)
    c.circle(16, 16, 9, DARK)
    if inverted:
        c.line(22, 8, 10, 24, RED)
    return c


def floppy(c, colour=BLUE):
    c.rect(4, 4, 28, 28, colour)
    c.rect(9, 4, 23, 12, LIGHT)
    c.rect(18, 6, 21, 10, DARK)
    c.rect(8, 17, 24, 28, LIGHT)
    c.frame(4, 4, 28, 28, DARK)


def save():
    c = Canvas(32)
    floppy(c)
    return c


def saveas():
    c = Canvas(32)
    floppy(c)
    c.line(17, 27, 29, 15, ORANGE, 3)
    return c


def settings():
    c = Canvas(32)
    for k in range(8):
        a = k * math.pi / 4
        c.line(16 + 8 * math.cos(a), 16 + 8 * math.sin(a), 16 + 13 * math.cos(a), 16 + 13 * math.sin(a), GREY, 4)
    c.circle(16, 16, 10, GREY, fill=True)
    c.circle(16, 16, 4, LIGHT, fill=True)
    return c


def magnifier(c, colour=DARK):
    c.circle(13, 13, 9, colour, w=3)
    c.line(19, 19, 28, 28, colour, 4)


def zoom(sign):
    c = Canvas(32)
    magnifier(c)
    c.rect(9, 12, 18, 14, DARK)
    if sign == "+":
        c.rect(12, 9, 14, 18, DARK)
    if sign == "=":
        c.rect(9, 15, 18, 17, DARK)
        c.rect(9, 10, 18, 12, DARK)
        c.rect(9, 12, 18, 14, CLEAR)
    return c


def search():
    c = Canvas(32)
    c.circle(13, 13, 9, LIGHT, fill=True)
    magnifier(c, BLUE)
    return c


def tofront():
    c = Canvas(32)
    block(c, 4, 4, 18, 18, GREY)
    block(c, 12, 12, 28, 28, ORANGE)
    return c


def toback():
    c = Canvas(32)
    block(c, 12, 12, 28, 28, GREY)
    block(c, 4, 4, 18, 18, ORANGE)
    return c


def properties():
    c = Canvas(32)
    c.rect(5, 3, 27, 29, LIGHT)
    c.frame(5, 3, 27, 29, DARK)
    for y in (9, 15, 21):
        c.rect(9, y, 23, y + 2, BLUE)
    return c


def align(horizontal):
    c = Canvas(32)
    if horizontal:
        c.rect(2, 15, 30, 17, RED)
        block(c, 4, 8, 12, 24)
        block(c, 18, 11, 28, 21)
    else:
        c.rect(15, 2, 17, 30, RED)
        block(c, 8, 4, 24, 12)
        block(c, 11, 18, 21, 28)
    return c


def plug(c, connected):
    colour = GREEN if connected else GREY
    c.rect(4, 12, 14, 20, colour)
    c.rect(1, 14, 4, 18, colour)
    c.rect(18, 12, 28, 20, colour)
    c.rect(28, 14, 31, 18, colour)
    c.rect(14, 13, 16, 15, DARK)
    c.rect(14, 17, 16, 19, DARK)
    if not connected:
        c.line(10, 26, 22, 6, RED, 2)


def disconnected():
    c = Canvas(32)
    plug(c, False)
    return c


def upload():
    c = Canvas(32)
    c.polygon([(16, 3), (27, 15), (20, 15), (20, 24), (12, 24), (12, 15), (5, 15)], BLUE)
    c.rect(5, 26, 27, 29, DARK)
    return c


def background():
    c = Canvas(32)
    c.rect(0, 0, 32, 32, (190, 190, 190, 255))
    return c


def cursor(mark):
    c = Canvas(32)
    c.polygon([(0, 0), (0, 14), (4, 10), (10, 10)], DARK)
    glyph = {"ins": insert, "link": linepointer, "text": textpointer, "label": hatlabel,
             "group": groupblocks, "libio": libio, "sub": subroutine}[mark]()
    for y in range(32):
        for x in range(32):
            px = glyph.p[y][x]
            if px[3] and x % 2 == 0 and y % 2 == 0:
                c.dot(12 + x // 2, 12 + y // 2, px)
    return c


def libio():
    c = Canvas(32)
    c.polygon([(4, 8), (20, 8), (28, 16), (20, 24), (4, 24)], GREEN)
    c.frame(4, 8, 20, 24, DARK)
    return c


def subroutine():
    c = Canvas(32)
    block(c, 5, 5, 27, 27, BLUE)
    block(c, 10, 10, 22, 22, ORANGE)
    return c


def folder():
    c = Canvas(32)
    c.rect(3, 7, 14, 11, ORANGE)
    c.rect(3, 10, 29, 27, YELLOW)
    c.frame(3, 10, 29, 27, DARK)
    return c


def subroutine_block():
    c = Canvas(32)
    block(c, 6, 4, 26, 28, BLUE)
    for y in (9, 16, 23):
        c.line(1, y, 6, y, DARK)
        c.line(26, y, 31, y, DARK)
    c.rect(11, 9, 21, 23, LIGHT)
    return c


def simu_mode():
    c = Canvas(32)
    c.rect(3, 6, 29, 24, LIGHT)
    c.frame(3, 6, 29, 24, DARK)
    c.polygon([(12, 10), (22, 15), (12, 20)], GREEN)
    c.rect(13, 25, 19, 28, DARK)
    c.rect(9, 28, 23, 30, DARK)
    return c


def online_mode():
    c = Canvas(32)
    c.rect(3, 6, 29, 24, LIGHT)
    c.frame(3, 6, 29, 24, DARK)
    for i, x in enumerate((7, 12, 17, 22)):
        c.rect(x, 20 - 3 * i, x + 3, 21, BLUE)
    c.rect(13, 25, 19, 28, DARK)
    c.rect(9, 28, 23, 30, DARK)
    return c


def play():
    c = Canvas(32)
    c.polygon([(8, 5), (27, 16), (8, 27)], GREEN)
    return c


def stop():
    c = Canvas(32)
    c.rect(7, 7, 25, 25, RED)
    return c


def box_border():
    c = Canvas(32)
    c.rect(0, 0, 32, 25, (70, 80, 95, 255))
    c.frame(0, 0, 32, 32, (70, 80, 95, 255), 2)
    return c


def input_state(on):
    c = Canvas(32)
    c.circle(16, 16, 12, GREEN if on else GREY, fill=True)
    c.circle(16, 16, 12, DARK)
    return c


def led(on):
    c = Canvas(32)
    c.circle(16, 14, 10, (255, 60, 40, 255) if on else (110, 40, 40, 255), fill=True)
    c.circle(16, 14, 10, DARK)
    c.rect(11, 24, 13, 30, GREY)
    c.rect(19, 24, 21, 30, GREY)
    return c


def gauge():
    c = Canvas(32)
    c.circle(16, 18, 13, LIGHT, fill=True)
    c.circle(16, 18, 13, DARK)
    c.line(16, 18, 24, 9, RED, 2)
    return c


def relay(on):
    c = Canvas(32)
    c.rect(4, 6, 28, 26, LIGHT)
    c.frame(4, 6, 28, 26, DARK)
    c.circle(10, 16, 3, DARK, fill=True)
    c.circle(24, 16, 3, DARK, fill=True)
    if on:
        c.line(10, 16, 24, 16, GREEN, 3)
    else:
        c.line(10, 16, 22, 9, RED, 3)
    return c


def ethernet(c, colour=BLUE):
    c.rect(6, 8, 26, 24, colour)
    c.rect(10, 24, 22, 28, colour)
    for x in (9, 13, 17, 21):
        c.rect(x, 10, x + 2, 15, LIGHT)


def usb(c, colour=BLUE):
    c.rect(14, 4, 18, 24, colour)
    c.polygon([(10, 8), (16, 1), (22, 8)], colour)
    c.line(16, 16, 8, 11, colour, 2)
    c.line(16, 19, 24, 14, colour, 2)
    c.circle(16, 26, 4, colour, fill=True)


def lock(c, locked):
    colour = RED if locked else GREEN
    c.rect(20, 20, 31, 31, colour)
    c.frame(21, 14, 30, 22, colour, 2) if locked else c.frame(24, 14, 31, 22, colour, 2)


def link_state(kind, locked):
    c = Canvas(32)
    (ethernet if kind == "ethernet" else usb)(c)
    lock(c, locked)
    return c


def plain_link(kind):
    c = Canvas(32)
    (ethernet if kind == "ethernet" else usb)(c)
    return c


def delete16():
    c = Canvas(16)
    c.line(3, 3, 13, 13, RED, 3)
    c.line(13, 3, 3, 13, RED, 3)
    return c


def zoomoriginal16():
    c = Canvas(16)
    c.circle(7, 7, 6, DARK, w=2)
    c.line(10, 10, 15, 15, DARK, 2)
    c.rect(6, 4, 8, 10, DARK)
    return c


def copy():
    c = Canvas(32)
    c.rect(4, 4, 18, 22, LIGHT)
    c.frame(4, 4, 18, 22, DARK)
    c.rect(13, 10, 27, 28, LIGHT)
    c.frame(13, 10, 27, 28, DARK)
    return c


def paste():
    c = Canvas(32)
    c.rect(6, 6, 26, 29, ORANGE)
    c.frame(6, 6, 26, 29, DARK)
    c.rect(11, 3, 21, 9, GREY)
    c.rect(10, 12, 22, 26, LIGHT)
    return c


def cut():
    c = Canvas(32)
    c.line(10, 3, 20, 20, DARK, 2)
    c.line(22, 3, 12, 20, DARK, 2)
    c.circle(10, 24, 5, DARK)
    c.circle(22, 24, 5, DARK)
    return c


def turn(redo):
    c = Canvas(32)
    for k in range(0, 181, 6):
        a = math.radians(k)
        x = 16 + 9 * math.cos(a) * (1 if redo else -1)
        y = 18 - 9 * math.sin(a)
        c.rect(int(x) - 1, int(y) - 1, int(x) + 2, int(y) + 2, BLUE)
    tip = 25 if redo else 7
    c.polygon([(tip - 6, 17), (tip + 6, 17), (tip, 25)], BLUE)
    return c


def help_icon():
    c = Canvas(32)
    c.circle(16, 16, 13, BLUE, fill=True)
    c.circle(16, 12, 5, LIGHT, w=2)
    c.rect(11, 10, 14, 14, BLUE)
    c.rect(15, 16, 18, 20, LIGHT)
    c.rect(15, 22, 18, 25, LIGHT)
    return c


class Scaled(Canvas):
    """A canvas of any size drawn in 32-unit design coordinates."""

    def __init__(self, size):
        super().__init__(size)
        self.k = size / 32.0

    def _s(self, v):
        return int(round(v * self.k))

    def rect(self, x0, y0, x1, y1, c):
        Canvas.rect(self, self._s(x0), self._s(y0), max(self._s(x1), self._s(x0) + 1),
                    max(self._s(y1), self._s(y0) + 1), c)

    def frame(self, x0, y0, x1, y1, c, w=1):
        k = self.k
        Canvas.frame(self, self._s(x0), self._s(y0), self._s(x1), self._s(y1), c, max(1, int(round(w * k))))

    def line(self, x0, y0, x1, y1, c, w=2):
        k = self.k
        Canvas.line(self, x0 * k, y0 * k, x1 * k, y1 * k, c, max(1, int(round(w * k))))

    def circle(self, cx, cy, r, c, fill=False, w=2):
        k = self.k
        Canvas.circle(self, cx * k, cy * k, r * k, c, fill, max(1.0, w * k))

    def polygon(self, points, c):
        Canvas.polygon(self, [(x * self.k, y * self.k) for x, y in points], c)


def sheet(c, x0, y0, x1, y1, colour=LIGHT):
    c.rect(x0, y0, x1, y1, colour)
    c.frame(x0, y0, x1, y1, DARK)


def printer(size):
    c = Scaled(size)
    sheet(c, 9, 3, 23, 14)
    c.rect(3, 12, 29, 24, GREY)
    c.frame(3, 12, 29, 24, DARK)
    sheet(c, 8, 20, 24, 30)
    c.rect(24, 15, 27, 17, GREEN)
    if size >= 64:
        # the large printer carries printed lines on its sheet
        for y in (23, 25, 27):
            c.rect(10, y, 22, y + 0.5, BLUE)
    return c


def document(mark_colour, letters):
    c = Scaled(32)
    c.polygon([(6, 2), (20, 2), (27, 9), (27, 30), (6, 30)], LIGHT)
    c.frame(6, 2, 27, 30, DARK)
    c.polygon([(20, 2), (27, 9), (20, 9)], GREY)
    c.rect(3, 14, 25, 24, mark_colour)
    x = 5
    for letter in letters:
        # block letters: a bar per letter is enough at this size
        c.rect(x, 16, x + 4, 22, LIGHT)
        if letter in "DSP":
            c.rect(x + 1, 17, x + 3, 18, mark_colour)
        x += 6
    return c


def diagram():
    c = Scaled(32)
    c.rect(3, 5, 12, 13, ORANGE)
    c.frame(3, 5, 12, 13, DARK)
    c.rect(20, 18, 29, 26, ORANGE)
    c.frame(20, 18, 29, 26, DARK)
    c.line(12, 9, 16, 9, DARK)
    c.line(16, 9, 16, 22, DARK)
    c.line(16, 22, 20, 22, DARK)
    return c


def configure(size):
    c = Scaled(size)
    for i in range(8):
        a = i * math.pi / 4
        c.line(16 + 8 * math.cos(a), 16 + 8 * math.sin(a), 16 + 14 * math.cos(a), 16 + 14 * math.sin(a), DARK, 5)
    c.circle(16, 16, 10, DARK, fill=True)
    c.circle(16, 16, 4, LIGHT, fill=True)
    return c


def fit(width_only):
    c = Scaled(22)
    sheet(c, 7, 4, 25, 28)
    c.line(2, 16, 30, 16, BLUE, 3)
    c.polygon([(1, 16), (6, 11), (6, 21)], BLUE)
    c.polygon([(31, 16), (26, 11), (26, 21)], BLUE)
    if not width_only:
        c.line(16, 1, 16, 31, BLUE, 3)
        c.polygon([(16, 0), (11, 5), (21, 5)], BLUE)
        c.polygon([(16, 32), (11, 27), (21, 27)], BLUE)
    return c


def zoom_sized(size, sign):
    c = Scaled(size)
    magnifier(c)
    c.rect(8, 12, 19, 14.5, DARK)
    if sign == "+":
        c.rect(12, 8, 14.5, 19, DARK)
    return c


def orientation(landscape):
    c = Scaled(22)
    if landscape:
        sheet(c, 2, 8, 30, 25)
    else:
        sheet(c, 8, 2, 25, 30)
    c.rect(12, 12, 20, 20, BLUE)
    return c


def arrow(size, left, double):
    c = Scaled(size)
    tips = [10, 20] if double else [16]
    for tip in tips:
        if left:
            c.polygon([(tip - 8, 16), (tip + 6, 5), (tip + 6, 27)], BLUE)
        else:
            c.polygon([(tip + 8, 16), (tip - 6, 5), (tip - 6, 27)], BLUE)
    return c


def pages(count):
    c = Scaled(22)
    if count == 1:
        sheet(c, 9, 3, 23, 29)
    elif count == 2:
        sheet(c, 2, 6, 15, 26)
        sheet(c, 17, 6, 30, 26)
    else:
        for x in (2, 12, 22):
            for y in (3, 17):
                sheet(c, x, y, x + 8, y + 12)
    return c


def print_frame(size):
    c = Scaled(size)
    sheet(c, 5, 2, 27, 30, CLEAR)
    c.frame(9, 6, 23, 26, BLUE, 2)
    return c


def print_button(size):
    c = Scaled(size)
    sheet(c, 9, 3, 23, 14)
    c.rect(3, 12, 29, 24, GREY)
    c.frame(3, 12, 29, 24, DARK)
    sheet(c, 8, 20, 24, 30)
    return c


# Print dialog and preview icons: (folder under ico/, file name) -> drawing.
PRINT_ICONS = {
    ("32x32", "printer.png"): lambda: printer(32),
    ("128x128", "printer.png"): lambda: printer(128),
    ("32x32", "application-pdf.png"): lambda: document(RED, "PDF"),
    ("32x32", "image-x-eps.png"): lambda: document(BLUE, "EPS"),
    ("", "diagram.png"): diagram,
    ("22x22", "view_fit_width.png"): lambda: fit(True),
    ("22x22", "view_fit_window.png"): lambda: fit(False),
    ("22x22", "landscape.png"): lambda: orientation(True),
    ("22x22", "portrait.png"): lambda: orientation(False),
    ("22x22", "single_page.png"): lambda: pages(1),
    ("22x22", "two_pages.png"): lambda: pages(2),
    ("22x22", "all_pages.png"): lambda: pages(6),
}
for _size in (16, 22):
    _folder = "%dx%d" % (_size, _size)
    PRINT_ICONS.update({
        (_folder, "configure.png"): lambda s=_size: configure(s),
        (_folder, "zoom-in.png"): lambda s=_size: zoom_sized(s, "+"),
        (_folder, "zoom-out.png"): lambda s=_size: zoom_sized(s, "-"),
        (_folder, "arrow-left-double.png"): lambda s=_size: arrow(s, True, True),
        (_folder, "arrow-left.png"): lambda s=_size: arrow(s, True, False),
        (_folder, "arrow-right.png"): lambda s=_size: arrow(s, False, False),
        (_folder, "arrow-right-double.png"): lambda s=_size: arrow(s, False, True),
        (_folder, "document-print-frame.png"): lambda s=_size: print_frame(s),
        (_folder, "document-print.png"): lambda s=_size: print_button(s),
    })


ICONS = {
    "pointer.png": pointer, "linepointer.png": linepointer, "INSERT.png": insert,
    "textpointer.png": textpointer, "hatLabel.png": hatlabel, "groupBlocks.png": groupblocks,
    "contact-icon.png": lambda: contact(False), "coil-icon.png": lambda: coil(False),
    "contact-inverted-icon.png": lambda: contact(True), "coil-inverted-icon.png": lambda: coil(True),
    "save.png": save, "saveas.png": saveas, "c_settings.png": settings,
    "zoomInIcon.png": lambda: zoom("+"), "zoomOutIcon.png": lambda: zoom("-"),
    "zoomNormIcon.png": lambda: zoom("="), "search-icon.png": search,
    "bringtofront.png": tofront, "sendtoback.png": toback, "PropertiesIcon.png": properties,
    "horizontal-align.png": lambda: align(True), "vertical-align.png": lambda: align(False),
    "disconnected.png": disconnected, "Upload.png": upload, "background1.png": background,
    "ins_cursor.png": lambda: cursor("ins"), "link_cursor.png": lambda: cursor("link"),
    "text_cursor.png": lambda: cursor("text"), "lineLabelCursor.png": lambda: cursor("label"),
    "groupBlocksCursor.png": lambda: cursor("group"), "libIOCursor.png": lambda: cursor("libio"),
    "subRoutineCursor.png": lambda: cursor("sub"), "libIOs.png": libio,
    "folder3.png": folder, "search.png": search, "subRoutineBlock.png": subroutine_block,
    "SIMU_n.png": simu_mode, "ONLINE_n.png": online_mode, "play.png": play, "stop.png": stop,
    "QGroupBoxBorder.png": box_border, "noInput.png": lambda: input_state(False),
    "yesInput.png": lambda: input_state(True), "ledOff.png": lambda: led(False), "ledOn.png": lambda: led(True),
    "ethernet_checked_unlocked.png": lambda: link_state("ethernet", False),
    "ethernet_checked_locked.png": lambda: link_state("ethernet", True),
    "usb_checked_unlocked.png": lambda: link_state("usb", False),
    "usb_checked_locked.png": lambda: link_state("usb", True),
    "ethernet.png": lambda: plain_link("ethernet"), "usb.png": lambda: plain_link("usb"),
    "gauge.png": gauge, "relay_off.png": lambda: relay(False), "relay_on.png": lambda: relay(True),
}

def updown16(up):
    c = Canvas(16)
    tip, base = (2, 9) if up else (14, 7)
    c.polygon([(8, tip), (14, base), (2, base)], BLUE)
    c.rect(6, 8 if up else 2, 10, 14 if up else 8, BLUE)
    return c


def listadd16():
    c = Canvas(16)
    c.rect(7, 2, 9, 14, GREEN)
    c.rect(2, 7, 14, 9, GREEN)
    return c


def refresh16():
    # An open ring with an arrow head at its end.
    c = Canvas(16)
    c.circle(8, 8, 5, GREEN, w=2)
    c.rect(8, 1, 15, 7, CLEAR)
    c.polygon([(8, 0), (13, 3), (8, 7)], GREEN)
    return c


SMALL = {"edit-delete.png": delete16, "view-refresh.png": refresh16, "zoom-original.png": zoomoriginal16,
         "go-up.png": lambda: updown16(True), "go-down.png": lambda: updown16(False), "list-add.png": listadd16}

def plus():
    c = Canvas(32)
    c.rect(13, 5, 19, 27, GREEN)
    c.rect(5, 13, 27, 19, GREEN)
    return c


def code_symbol(kind):
    """The host's code-model marks: function, enumeration, variable, class."""
    c = Canvas(32)
    if kind == "func":
        c.polygon([(16, 3), (29, 16), (16, 29), (3, 16)], (150, 80, 190, 255))
    elif kind == "enum":
        c.rect(5, 6, 27, 26, YELLOW)
        c.frame(5, 6, 27, 26, DARK)
        for y in (11, 15, 19):
            c.rect(9, y, 23, y + 2, DARK)
    elif kind == "var":
        c.circle(16, 16, 11, BLUE, fill=True)
        c.circle(16, 16, 4, LIGHT, fill=True)
    else:
        c.rect(6, 6, 26, 26, ORANGE)
        c.frame(6, 6, 26, 26, DARK, 2)
        c.rect(11, 11, 21, 14, LIGHT)
    return c


HOST_ICONS = {
    "editcopy.png": copy, "editpaste.png": paste, "editcut.png": cut,
    "undo.png": lambda: turn(False), "redo.png": lambda: turn(True), "category_help.png": help_icon,
    "plus.png": plus,
}

def remove_field():
    """The version-control plug-in's "remove field" mark: a red bar."""
    c = Canvas(16)
    c.rect(3, 7, 13, 9, RED)
    return c


def info_icon():
    c = Canvas(16)
    c.circle(8, 8, 7, BLUE, fill=True)
    c.rect(7, 7, 9, 12, LIGHT)
    c.rect(7, 4, 9, 5, LIGHT)
    return c


HOST_OTHER = {"vcsbase/removesubmitfield.png": remove_field, "info-icon.png": info_icon}

HOST_CODEMODEL = {name + ".png": (lambda k=name: code_symbol(k)) for name in ("func", "enum", "var", "class")}


def write(folder, icons):
    os.makedirs(folder, exist_ok=True)
    for name, draw in icons.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(draw().png())


if __name__ == "__main__":
    write(os.path.join(HERE, "images"), ICONS)
    write(os.path.join(HERE, "ico", "16x16"), SMALL)
    write(HOST, HOST_ICONS)
    write(os.path.join(HOST, "codemodel"), HOST_CODEMODEL)
    for name, draw in HOST_OTHER.items():
        write(os.path.join(HOST, os.path.dirname(name)), {os.path.basename(name): draw})
    for (folder, name), draw in PRINT_ICONS.items():
        write(os.path.join(HERE, "ico", folder), {name: draw})
