#!/usr/bin/env python3
"""Draws VEMU's icon from the intro's own picture: the title word as the opening titles draw it,
in their stroke strings and colours, over the wallpaper of zeros in the intro's font.

usage: make-icons.py           write vemu.svg and vemu-small.svg (the build renders the PNGs)
       make-icons.py --check   exit 1 when the SVGs in the tree differ from what the intro draws

Coordinates are the intro's pixels shown 4:3, 5 units across and 6 down per pixel (the
1600 x 1200 picture of a screenshot), so the SVGs' view boxes are in those units. The strokes are
thicker than the intro's two pixels, or the word would vanish at icon sizes.
"""
import re
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
PIXEL_W, PIXEL_H = 5, 6
PEN_START = (160, 100)  # where the stroke pen stands when the title starts

MOVES = {"u": (0, -1), "d": (0, 1), "l": (-1, 0), "r": (1, 0),
         "e": (1, -1), "f": (1, 1), "g": (-1, 1), "h": (-1, -1)}


def read(relative):
    return (SOURCE / relative).read_text(encoding="utf-8")


def title_strikes():
    """The first strike of each letter of VEMU, from the scene's table (the exclamation mark
    left out: the word alone fills a square better)."""
    table = re.findall(r'\{"(c\d+[a-z0-9]*)", "[a-z0-9]*", \d+\},\s*// ([A-Z!])',
                       read("scenes/opening_titles.cpp"))
    strikes = [s for s, glyph in table if glyph != "!"]
    if [g for _, g in table] != list("VEMU!"):
        sys.exit("make-icons.py: the title table in scenes/opening_titles.cpp has changed shape")
    return strikes


def palette():
    levels = re.findall(r"\{(\d+), (\d+), (\d+)\},", read("screen/palette.h"))
    return ["#%02x%02x%02x" % tuple(int(v) for v in rgb) for rgb in levels[:16]]


def zero_glyph():
    match = re.search(r"\{48, \{((?:\s*\"[.#]{8}\",?){8})\}\}", read("screen/font_glyphs.inc"))
    return re.findall(r'"([.#]{8})"', match.group(1))


def polylines(strikes):
    """(colour, [points]) for every run of drawn moves, in intro pixels. The pen runs on through
    all the strings, as it does in the intro."""
    x, y = PEN_START
    color, lines = 15, []
    for strike in strikes:
        current = None
        for blank, cmd, count in re.findall(r"(b?)([a-z])(\d+)", strike):
            n = int(count)
            if cmd == "c":
                color = n
                continue
            dx, dy = MOVES[cmd]
            nx, ny = x + dx * n, y + dy * n
            if blank:
                current = None
            else:
                if current is None:
                    current = [(x, y)]
                    lines.append((color, current))
                current.append((nx, ny))
            x, y = nx, ny
    return lines


def shown(point):
    """A pen position as the centre of the two-pixel stroke the intro draws there: the second
    strike lies one pixel to the left, so the centre is the pixel's left edge."""
    x, y = point
    return x * PIXEL_W, (y + 0.5) * PIXEL_H


def svg(lines, colors, margin, stroke, wallpaper):
    points = [shown(p) for _, line in lines for p in line]
    left, right = min(p[0] for p in points), max(p[0] for p in points)
    top, bottom = min(p[1] for p in points), max(p[1] for p in points)
    side = round((right - left + stroke) / (1 - 2 * margin))
    cx, cy = (left + right) / 2, (top + bottom) / 2
    x0, y0 = round(cx - side / 2), round(cy - side / 2)
    corner = round(side * 0.09)
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" '
           f'viewBox="{x0} {y0} {side} {side}">',
           "  <title>VEMU</title>"]
    if wallpaper:
        cells = "".join(f"M{c * PIXEL_W} {r * PIXEL_H}h{PIXEL_W}v{PIXEL_H}h-{PIXEL_W}z"
                        for r, row in enumerate(zero_glyph()) for c, bit in enumerate(row)
                        if bit == "#")
        out += ["  <defs>",
                f'    <pattern id="zeros" patternUnits="userSpaceOnUse" width="{8 * PIXEL_W}" '
                f'height="{8 * PIXEL_H}">',
                f'      <path fill="{colors[8]}" d="{cells}"/>',
                "    </pattern>",
                "  </defs>"]
    rect = f'x="{x0}" y="{y0}" width="{side}" height="{side}" rx="{corner}"'
    out.append(f'  <rect {rect} fill="{colors[0]}"/>')
    if wallpaper:
        out.append(f'  <rect {rect} fill="url(#zeros)"/>')
    out.append(f'  <g fill="none" stroke-width="{stroke}" stroke-linecap="square" '
               f'stroke-linejoin="miter" stroke-miterlimit="4">')
    for color, line in lines:
        path = " ".join("%g,%g" % shown(p) for p in line)
        out.append(f'    <polyline stroke="{colors[color]}" points="{path}"/>')
    out += ["  </g>", "</svg>", ""]
    return "\n".join(out)


def drawings():
    lines, colors = polylines(title_strikes()), palette()
    return {HERE / "vemu.svg": svg(lines, colors, margin=0.08, stroke=40, wallpaper=True),
            HERE / "vemu-small.svg": svg(lines, colors, margin=0.04, stroke=80, wallpaper=False)}


def main():
    if sys.argv[1:] == ["--check"]:
        stale = [p.name for p, text in drawings().items() if p.read_text() != text]
        if stale:
            sys.exit(f"out of date with the intro: {', '.join(stale)} (run {Path(__file__).name})")
        return
    if sys.argv[1:]:
        sys.exit(__doc__)
    for path, text in drawings().items():
        path.write_text(text)


if __name__ == "__main__":
    main()
