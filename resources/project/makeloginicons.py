#!/usr/bin/env python3
"""Draws the connection panel's login-state icons as PNG files, with the canvas of
the diagram editor's icon script.

Run from this folder: python3 makeloginicons.py
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "nodewright"))

from makeshellicons import BLUE, GREEN, GREY, LIGHT, RED, Canvas  # noqa: E402


def person(c, colour):
    c.circle(13, 10, 6, colour, fill=True)
    c.polygon([(2, 29), (3, 21), (8, 17), (18, 17), (23, 21), (24, 29)], colour)


def badge(c, colour):
    c.circle(24, 23, 8, LIGHT, fill=True)
    c.circle(24, 23, 7, colour, fill=True)


def login():
    c = Canvas(32)
    person(c, BLUE)
    badge(c, GREEN)
    c.line(20, 23, 23, 26, LIGHT, 2)
    c.line(23, 26, 28, 20, LIGHT, 2)
    return c


def not_login():
    c = Canvas(32)
    person(c, GREY)
    badge(c, RED)
    c.rect(20, 22, 29, 25, LIGHT)
    return c


ICONS = {"login-icon.png": login, "not-login-icon.png": not_login}

if __name__ == "__main__":
    folder = os.path.join(HERE, "images")
    os.makedirs(folder, exist_ok=True)
    for name, draw in ICONS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(draw().png())
