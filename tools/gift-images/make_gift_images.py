#!/usr/bin/env python3
"""Draws one badge per line of gift_catalogue.tsv into resources/gift_images/ under the
listed file name: a rounded square coloured by price tier, the gift's initials and its coin
price. 96x96 pixels with bold shapes, so it still reads when shrunk to 28x28 and 20x20.

Uses ImageMagick's `convert`; metadata and timestamps are stripped so reruns give the same
bytes. Usage: make_gift_images.py [catalogue.tsv] [output folder]"""
import csv
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SIZE = 96
FONT = "DejaVu-Sans-Bold"

# (lowest price, fill colour, ring colour): cheap gifts cool, expensive ones warm.
TIERS = [
    (10000, "#d4a017", "#fff1b8"),
    (5000, "#c0392b", "#ffb3a7"),
    (1000, "#e67e22", "#ffd5a8"),
    (500, "#8e44ad", "#e1bee7"),
    (100, "#2471a3", "#aed6f1"),
    (10, "#1e8449", "#abebc6"),
    (0, "#566573", "#d5dbdb"),
]


def tier(coins):
    value = int(coins) if coins.isdigit() else 0
    for low, fill, ring in TIERS:
        if value >= low:
            return fill, ring
    return TIERS[-1][1:]


def initials(name):
    words = [w for w in re.split(r"[\s_\-]+", name) if w]
    if not words:
        return "?"
    if len(words) == 1:
        word = words[0]
        return (word[:2] if word[:2].isdigit() else word[:1].upper() + word[1:2].lower())
    return (words[0][:1] + words[1][:1]).upper()


def short_price(coins):
    if not coins.isdigit():
        return coins
    value = int(coins)
    if value >= 10000:
        return f"{value // 1000}K"
    if value >= 1000:
        text = f"{value / 1000:.1f}".rstrip("0").rstrip(".")
        return f"{text}K"
    return str(value)


def draw(path, name, coins):
    fill, ring = tier(coins)
    r = SIZE // 5
    cmd = [
        "convert", "-size", f"{SIZE}x{SIZE}", "xc:none",
        "-fill", fill, "-stroke", ring, "-strokewidth", "5",
        "-draw", f"roundrectangle 3,3 {SIZE - 4},{SIZE - 4} {r},{r}",
        "-stroke", "none", "-fill", "#00000066",
        "-draw", f"roundrectangle 6,{SIZE * 64 // 100} {SIZE - 7},{SIZE - 7} {r - 4},{r - 4}",
        "-font", FONT, "-fill", "white",
        "-pointsize", "44", "-gravity", "north", "-annotate", "+0+8", initials(name),
        "-pointsize", "22", "-gravity", "south", "-annotate", "+0+9", short_price(coins),
        "-strip", "-define", "png:exclude-chunks=date,time", "-define", "png:color-type=6",
        "PNG32:" + path,
    ]
    subprocess.run(cmd, check=True)


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "gift_catalogue.tsv")
    out_dir = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "resources", "gift_images")
    os.makedirs(out_dir, exist_ok=True)
    count = 0
    with open(source, encoding="utf-8", newline="") as fh:
        for row in csv.DictReader(fh, delimiter="\t"):
            draw(os.path.join(out_dir, row["file"]), row["name"], row["coins"])
            count += 1
    print(f"{count} gift images in {out_dir}")


if __name__ == "__main__":
    main()
