#!/usr/bin/env python3
"""Draws the IEC 61850 browser's tree and picker icons as PNG files.

Run from this folder: python3 makeicons.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "nodewright"))
from makeshellicons import BLUE, DARK, GREEN, GREY, LIGHT, ORANGE, RED, YELLOW, Canvas, write  # noqa: E402


def device():
    c = Canvas(16)
    c.rect(1, 2, 15, 12, DARK)
    c.rect(2, 3, 14, 11, LIGHT)
    c.rect(6, 12, 10, 14, DARK)
    c.rect(3, 14, 13, 15, DARK)
    return c


def node():
    c = Canvas(16)
    c.rect(2, 2, 14, 14, BLUE)
    c.rect(5, 5, 11, 11, LIGHT)
    return c


def data_object():
    c = Canvas(16)
    c.circle(8, 8, 6, GREEN, fill=True)
    c.circle(8, 8, 2, LIGHT, fill=True)
    return c


def dataset():
    c = Canvas(16)
    for top in (2, 7, 12):
        c.rect(2, top, 14, top + 3, ORANGE)
    return c


def report(band):
    c = Canvas(16)
    c.rect(3, 1, 13, 15, GREY)
    c.rect(4, 2, 12, 14, LIGHT)
    for y in (5, 8, 11):
        c.rect(5, y, 11, y + 1, DARK)
    if band:
        c.rect(3, 1, 13, 4, RED)
    return c


def attribute():
    c = Canvas(16)
    c.polygon([(8, 2), (14, 8), (8, 14), (2, 8)], YELLOW)
    c.polygon([(8, 5), (11, 8), (8, 11), (5, 8)], ORANGE)
    return c


def find():
    c = Canvas(16)
    c.circle(6, 6, 4, DARK, w=2)
    c.line(9, 9, 14, 14, DARK, 2)
    return c


def clean():
    c = Canvas(16)
    c.line(4, 4, 12, 12, RED, 2)
    c.line(12, 4, 4, 12, RED, 2)
    return c


ICONS = {
    "DEVICE.png": device, "LN.png": node, "DO.png": data_object, "DS.png": dataset,
    "RP.png": lambda: report(False), "BR.png": lambda: report(True), "DA.png": attribute,
    "find.png": find, "clean_pane_small.png": clean, "clean.png": clean,
}

if __name__ == "__main__":
    write(os.path.join(HERE, "images"), ICONS)
