#!/usr/bin/env python3
"""Draws every picture the program ships, all our own artwork (no game artwork):

- the application icon (an orange ring on a dark square, every pixel opaque) at the sizes the
  bundle lists in config/app.json and as web/public/app-icon.png;
- one portrait per hero of web/match/hero-catalog.json under web/public/heroes/: a tile in the
  colour of the hero's primary attribute with a short abbreviation of its name, and a neutral
  placeholder.svg; and the same portraits at half the size under web/public/hero-thumbnails/ for
  the places that draw them small;
- the rank images under web/public/ranks/: a medal of each tier's colour with its number, and one
  to five stars.

The output is deterministic (fixed drawing, zlib level 9), so a test regenerates everything and
compares bytes. Run from anywhere: generate_images.py [--out DIR] writes below DIR (default: the
repository) at the same relative paths."""
import argparse
import json
import math
import os
import struct
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))

# ---------------------------------------------------------------------------------------------
# PNG and ICO writing


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png_rgba(width, height, rows):
    """Rows of (r, g, b) or (r, g, b, a) tuples as an 8-bit RGBA PNG."""
    raw = b"".join(b"\x00" + bytes(v for p in row for v in (*p[:3], p[3] if len(p) > 3 else 255)) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(raw, 9)) + _chunk(b"IEND", b"")


def png_indexed(width, height, palette, rows):
    """Rows of palette indices (bytes-like) as an 8-bit palette PNG; (r, g, b, a) entries with a < 255
    get a transparency chunk."""
    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)
    plte = b"".join(bytes(colour[:3]) for colour in palette)
    alphas = bytes(colour[3] if len(colour) > 3 else 255 for colour in palette)
    chunks = _chunk(b"IHDR", header) + _chunk(b"PLTE", plte)
    if any(a < 255 for a in alphas):
        chunks += _chunk(b"tRNS", alphas.rstrip(b"\xff"))
    return b"\x89PNG\r\n\x1a\n" + chunks + _chunk(b"IDAT", zlib.compress(raw, 9)) + _chunk(b"IEND", b"")


def ico(images):
    """An ICO file of (size, png bytes) entries, each stored as PNG."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    directory = b""
    for size, data in images:
        side = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return header + directory + b"".join(data for _, data in images)


# ---------------------------------------------------------------------------------------------
# The application icon

BACKGROUND = (20, 26, 38)
RING = (232, 86, 58)
CENTRE = (240, 236, 226)


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def coverage(distance, inner, outer):
    """Anti-aliased coverage of a band between two radii for a pixel at `distance`."""
    return max(0.0, min(1.0, outer - distance + 0.5)) * max(0.0, min(1.0, distance - inner + 0.5))


def icon_pixel(x, y, size):
    # Drawn on a 32-unit grid; one pixel is `unit` grid units, so edges stay one pixel soft.
    unit = 32 / size
    d = math.hypot((x + 0.5) * unit - 16, (y + 0.5) * unit - 16) / unit
    scale = size / 32
    colour = mix(BACKGROUND, RING, coverage(d, 8.0 * scale, 13.0 * scale))
    return mix(colour, CENTRE, max(0.0, min(1.0, 3.5 * scale - d + 0.5)))


def app_icon(size):
    return png_rgba(size, size, [[icon_pixel(x, y, size) for x in range(size)] for y in range(size)])


# ---------------------------------------------------------------------------------------------
# Letters: a 5 x 7 pixel font of the capitals and digits, drawn in blocks

FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "J": ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "10001", "11001", "10101", "10011", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11111", "00010", "00100", "00010", "00001", "10001", "01110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
}
GLYPH_W, GLYPH_H = 5, 7


def text_width(text, scale):
    return len(text) * GLYPH_W * scale + (len(text) - 1) * scale


def draw_text(rows, text, left, top, scale, index):
    for n, letter in enumerate(text):
        x0 = left + n * (GLYPH_W + 1) * scale
        for gy, line in enumerate(FONT[letter]):
            for gx, bit in enumerate(line):
                if bit == "1":
                    fill_rect(rows, x0 + gx * scale, top + gy * scale, scale, scale, index)


def fill_rect(rows, left, top, width, height, index):
    for y in range(max(0, top), min(len(rows), top + height)):
        row = rows[y]
        start, end = max(0, left), min(len(row), left + width)
        if end > start:
            row[start:end] = bytes([index]) * (end - start)


def blank(width, height, index=0):
    return [bytearray([index]) * width for _ in range(height)]


# ---------------------------------------------------------------------------------------------
# Hero portraits

PORTRAIT = (256, 144)
SMALL_PORTRAITS = {"drow_ranger": (128, 72)}

# Our own palette per primary attribute: (tile, border and letters).
ATTRIBUTE_COLOURS = {
    "strength": ((150, 42, 36), (248, 214, 200)),
    "agility": ((36, 122, 58), (214, 246, 210)),
    "intelligence": ((36, 78, 150), (208, 224, 250)),
    "universal": ((118, 78, 150), (236, 220, 248)),
}
ATTRIBUTES = {
    "strength": "axe earthshaker pudge sven tiny kunkka slardar tidehunter skeleton_king dragon_knight life_stealer "
    "omniknight huskar night_stalker doom_bringer spirit_breaker alchemist chaos_knight treant ogre_magi undying "
    "centaur shredder bristleback tusk elder_titan legion_commander earth_spirit abyssal_underlord phoenix mars "
    "dawnbreaker primal_beast largo",
    "agility": "antimage bloodseeker drow_ranger juggernaut morphling nevermore phantom_lancer razor riki sniper "
    "faceless_void phantom_assassin templar_assassin viper luna clinkz bounty_hunter weaver spectre ursa gyrocopter "
    "meepo naga_siren slark medusa troll_warlord ember_spirit terrorblade arc_warden monkey_king hoodwink kez",
    "intelligence": "crystal_maiden puck storm_spirit zuus lina lion shadow_shaman witch_doctor lich tinker necrolyte "
    "warlock queenofpain death_prophet pugna leshrac furion enchantress jakiro ancient_apparition silencer "
    "obsidian_destroyer shadow_demon rubick disruptor keeper_of_the_light skywrath_mage oracle grimstroke ringmaster "
    "muerta",
    "universal": "bane mirana sand_king vengefulspirit windrunner enigma beastmaster venomancer dazzle rattletrap "
    "dark_seer broodmother batrider chen invoker lycan brewmaster lone_druid nyx_assassin wisp visage magnataur "
    "abaddon techies winter_wyvern dark_willow pangolier void_spirit snapfire marci",
}
ATTRIBUTE_OF = {name: attribute for attribute, names in ATTRIBUTES.items() for name in names.split()}


def abbreviation(display_name):
    """Initials of a name of several words ("Queen of Pain" -> "QOP"), else its first three letters."""
    words = [w for w in display_name.replace("-", " ").replace("'", "").split() if w]
    letters = "".join(w[0] for w in words) if len(words) > 1 else words[0][:3]
    return letters.upper()[:4]


def hero_portrait_rows(name, display_name):
    """A hero's portrait as (width, height, [tile, ink], rows of palette indices)."""
    width, height = SMALL_PORTRAITS.get(name, PORTRAIT)
    tile, ink = ATTRIBUTE_COLOURS[ATTRIBUTE_OF[name]]
    rows = blank(width, height, 0)
    border = max(2, width // 64)
    for side in ((0, 0, width, border), (0, height - border, width, border), (0, 0, border, height),
                 (width - border, 0, border, height)):
        fill_rect(rows, *side, 1)
    text = abbreviation(display_name)
    scale = (8 if len(text) <= 3 else 6) * width // 256
    left = (width - text_width(text, scale)) // 2
    top = (height - GLYPH_H * scale) // 2
    draw_text(rows, text, left, top, scale, 1)
    return width, height, [tile, ink], rows


def hero_portrait(name, display_name):
    return png_indexed(*hero_portrait_rows(name, display_name))


def hero_thumbnail(name, display_name):
    """The portrait at half its width and height (each pixel the mean of four), for the places
    that draw it at most 64 x 36 (twice that on a doubled screen); a portrait already that small
    is itself."""
    width, height, (tile, ink), rows = hero_portrait_rows(name, display_name)
    if (width, height) != PORTRAIT:
        return png_indexed(width, height, [tile, ink], rows)
    # Index k: k of the four pixels are ink.
    halved = [bytearray(rows[y][x] + rows[y][x + 1] + rows[y + 1][x] + rows[y + 1][x + 1]
                        for x in range(0, width, 2)) for y in range(0, height, 2)]
    palette = [mix(tile, ink, k / 4) for k in range(5)]
    return png_indexed(width // 2, height // 2, palette, halved)


PLACEHOLDER_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="64" height="36" viewBox="0 0 64 36">
  <rect width="64" height="36" fill="#2a2f3a"/>
  <circle cx="32" cy="14" r="7" fill="#5b6272"/>
  <path d="M18 34c2-8 8-12 14-12s12 4 14 12z" fill="#5b6272"/>
</svg>
"""

# ---------------------------------------------------------------------------------------------
# Rank medals and stars (256 x 256, transparent around the drawing)

RANK_SIZE = 256
TRANSPARENT = (0, 0, 0, 0)
MEDALS = {
    "rank_1": ("1", (120, 104, 80)),
    "rank_2": ("2", (96, 128, 112)),
    "rank_3": ("3", (60, 130, 140)),
    "rank_4": ("4", (70, 110, 170)),
    "rank_5": ("5", (170, 140, 60)),
    "rank_6": ("6", (60, 160, 190)),
    "rank_7": ("7", (190, 160, 90)),
    "rank_8": ("8", (170, 60, 50)),
    "rank_8b": ("8", (200, 200, 210)),
    "rank_8c": ("8", (230, 190, 60)),
}
MEDAL_RIM = (40, 34, 30, 255)
MEDAL_INK = (250, 246, 236, 255)
STAR_GOLD = (246, 200, 70, 255)


def inside_circle(x, y, cx, cy, r):
    return (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r


def medal(number, colour):
    size = RANK_SIZE
    rows = blank(size, size, 0)
    centre = size / 2
    for y in range(size):
        row = rows[y]
        for x in range(size):
            if inside_circle(x, y, centre, centre, 110):
                row[x] = 1
            if inside_circle(x, y, centre, centre, 96):
                row[x] = 2
    scale = 16
    draw_text(rows, number, (size - text_width(number, scale)) // 2, (size - GLYPH_H * scale) // 2, scale, 3)
    return png_indexed(size, size, [TRANSPARENT, MEDAL_RIM, (*colour, 255), MEDAL_INK], rows)


def star_points(cx, cy, outer, inner):
    return [
        (cx + (outer if k % 2 == 0 else inner) * math.sin(k * math.pi / 5),
         cy - (outer if k % 2 == 0 else inner) * math.cos(k * math.pi / 5))
        for k in range(10)
    ]


def inside_polygon(px, py, points):
    inside = False
    for i, (x1, y1) in enumerate(points):
        x2, y2 = points[i - 1]
        if (y1 > py) != (y2 > py) and px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


def stars(count):
    size = RANK_SIZE
    rows = blank(size, size, 0)
    spacing = size / 5
    stars_at = [star_points(size / 2 + (i - (count - 1) / 2) * spacing, size - 34, 24, 10) for i in range(count)]
    for y in range(size - 64, size - 4):
        row = rows[y]
        for x in range(size):
            if any(inside_polygon(x + 0.5, y + 0.5, points) for points in stars_at):
                row[x] = 1
    return png_indexed(size, size, [TRANSPARENT, STAR_GOLD], rows)


# ---------------------------------------------------------------------------------------------


def outputs():
    """Every generated file: relative path -> bytes."""
    with open(os.path.join(ROOT, "config", "app.json"), encoding="utf-8") as f:
        bundle_icons = json.load(f)["bundle_icons"]
    with open(os.path.join(ROOT, "web", "match", "hero-catalog.json"), encoding="utf-8") as f:
        heroes = json.load(f)

    files = {}
    icon_sizes = {"icons/32x32.png": 32, "icons/128x128.png": 128, "icons/128x128@2x.png": 256}
    for path in bundle_icons:
        if path.endswith(".ico"):
            files[path] = ico([(size, app_icon(size)) for size in (16, 32, 48, 256)])
        else:
            files[path] = app_icon(icon_sizes[path])
    files["web/public/app-icon.png"] = app_icon(1254)
    for hero in heroes:
        files["web/public/heroes/%s.png" % hero["name"]] = hero_portrait(hero["name"], hero["display_name"])
        files["web/public/hero-thumbnails/%s.png" % hero["name"]] = hero_thumbnail(hero["name"], hero["display_name"])
    files["web/public/heroes/placeholder.svg"] = PLACEHOLDER_SVG.encode("utf-8")
    for key, (number, colour) in MEDALS.items():
        files["web/public/ranks/%s.png" % key] = medal(number, colour)
    for count in range(1, 6):
        files["web/public/ranks/stars_%d.png" % count] = stars(count)
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", default=ROOT, help="folder to write below (default: the repository)")
    out = parser.parse_args().out
    for path, data in outputs().items():
        target = os.path.join(out, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
