#!/usr/bin/env python3
"""Draws the main window's bitmaps into this folder (run it by hand; the build does not).

Picture buttons: 43 x 49, 24-bit, three looks each (normal, hot, disabled): a blue glyph
above the button's word. State images of the task list: one 75 x 15 strip of five 15 x 15
32-bit images whose alpha channel is the mask, and the same mask as a 1-bit bitmap.

Glyphs are drawn four times larger and scaled down, which gives smooth edges; the words are
drawn at their real size so that the small Chinese characters stay sharp.
Needs Debian's python3-pil and fonts-wqy-microhei.
"""
import math
import pathlib
import struct

from PIL import Image, ImageDraw, ImageFont

HERE = pathlib.Path(__file__).resolve().parent
FONT_FILE = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"

BUTTON_SIZE = (43, 49)
SCALE = 4
FACE = (235, 245, 254)           # the band behind the buttons
HOT_FACE = (190, 220, 250)       # the darker, rounded highlight
HOT_EDGE = (120, 170, 228)
BLUE = (24, 94, 196)
WORD_BLUE = (16, 72, 160)
FADED = (168, 186, 206)
GLYPH_BOX = (7, 3, 36, 32)       # where the glyph sits, in button pixels
# The buttons are 41 x 48, two pixels narrower and one lower than their images: the
# highlight keeps inside what shows, whether the image is drawn from the corner or centred.
HOT_BOX = (2, 1, 40, 47)

BUTTONS = [("config", "配置"), ("folder", "目录"), ("delete", "删除"), ("pause", "暂停"), ("start", "开始")]


# --- glyphs, drawn on a big canvas in a box of 116 x 116 units (29 px times SCALE) -------

def draw_gear(d, colour, hole):
    cx, cy, outer, inner, teeth = 58, 58, 50, 37, 8
    points = []
    for i in range(teeth * 4):
        angle = 2 * math.pi * i / (teeth * 4) - math.pi / 2
        r = outer if i % 4 in (1, 2) else inner
        points.append((cx + r * math.cos(angle), cy + r * math.sin(angle)))
    d.polygon(points, fill=colour)
    d.ellipse((cx - 38, cy - 38, cx + 38, cy + 38), fill=colour)
    d.ellipse((cx - 15, cy - 15, cx + 15, cy + 15), fill=hole)


def draw_folder(d, colour, hole):
    d.rounded_rectangle((6, 22, 52, 44), radius=8, fill=colour)           # tab
    d.rounded_rectangle((6, 34, 110, 104), radius=10, fill=colour)        # body
    # a curved arrow across the body: an arc that ends in an arrow head pointing right
    d.arc((22, 50, 86, 126), start=195, end=300, fill=hole, width=12)
    tip_x, tip_y = 92, 62
    d.polygon([(tip_x, tip_y), (66, 42), (70, 82)], fill=hole)


def draw_cross(d, colour, hole):
    for a, b in (((20, 20), (96, 96)), ((96, 20), (20, 96))):
        d.line((a, b), fill=colour, width=22)
    for x, y in ((20, 20), (96, 96), (96, 20), (20, 96)):
        d.ellipse((x - 11, y - 11, x + 11, y + 11), fill=colour)


def draw_pause(d, colour, hole):
    d.rounded_rectangle((24, 14, 48, 102), radius=7, fill=colour)
    d.rounded_rectangle((68, 14, 92, 102), radius=7, fill=colour)


def draw_start(d, colour, hole):
    d.polygon([(28, 10), (28, 106), (104, 58)], fill=colour)


GLYPHS = {"config": draw_gear, "folder": draw_folder, "delete": draw_cross,
          "pause": draw_pause, "start": draw_start}


def glyph_layer(name, colour, background):
    """The glyph, anti-aliased, as (RGB image, mask) at button-pixel size."""
    width, height = GLYPH_BOX[2] - GLYPH_BOX[0], GLYPH_BOX[3] - GLYPH_BOX[1]
    big = (width * SCALE, height * SCALE)
    mask = Image.new("L", big, 0)
    holes = Image.new("L", big, 0)
    GLYPHS[name](ImageDraw.Draw(mask), 255, 0)
    GLYPHS[name](ImageDraw.Draw(holes), 0, 255)   # the parts drawn in the face colour
    mask = Image.composite(Image.new("L", big, 0), mask, holes)
    mask = mask.resize((width, height), Image.LANCZOS)
    return Image.new("RGB", (width, height), colour), mask


def button_image(name, word, look):
    image = Image.new("RGB", BUTTON_SIZE, FACE)
    d = ImageDraw.Draw(image)
    if look == "hot":
        big = Image.new("RGB", (BUTTON_SIZE[0] * SCALE, BUTTON_SIZE[1] * SCALE), FACE)
        ImageDraw.Draw(big).rounded_rectangle(
            [c * SCALE for c in HOT_BOX], radius=6 * SCALE, fill=HOT_FACE, outline=HOT_EDGE, width=SCALE)
        image = big.resize(BUTTON_SIZE, Image.LANCZOS)
        d = ImageDraw.Draw(image)
    glyph_colour = FADED if look == "disabled" else BLUE
    word_colour = FADED if look == "disabled" else WORD_BLUE
    layer, mask = glyph_layer(name, glyph_colour, FACE)
    image.paste(layer, GLYPH_BOX[:2], mask)
    font = ImageFont.truetype(FONT_FILE, 12)
    left, top, right, bottom = d.textbbox((0, 0), word, font=font)
    x = (BUTTON_SIZE[0] - (right - left)) // 2 - left
    d.text((x, 34 - top), word, font=font, fill=word_colour)
    return image


# --- state images: 15 x 15 RGBA each ---------------------------------------------------

GREEN = (34, 160, 60, 255)
DARK_GREEN = (20, 110, 40, 255)
RED = (210, 40, 40, 255)
ORANGE = (230, 140, 20, 255)
CLOCK_BLUE = (40, 110, 200, 255)


def state_arrow(d):
    d.rectangle((22, 6, 38, 32), fill=GREEN)
    d.polygon([(8, 30), (52, 30), (30, 54)], fill=GREEN)


def state_pause(d):
    d.rounded_rectangle((12, 4, 23, 55), radius=2, fill=ORANGE)
    d.rounded_rectangle((36, 4, 47, 55), radius=2, fill=ORANGE)


def state_clock(d):
    d.ellipse((3, 3, 57, 57), fill=CLOCK_BLUE)
    d.ellipse((9, 9, 51, 51), fill=(255, 255, 255, 255))
    d.line((30, 30, 30, 14), fill=CLOCK_BLUE, width=5)
    d.line((30, 30, 42, 36), fill=CLOCK_BLUE, width=5)
    d.ellipse((26, 26, 34, 34), fill=CLOCK_BLUE)


def state_cross(d):
    d.line((12, 12, 48, 48), fill=RED, width=11)
    d.line((48, 12, 12, 48), fill=RED, width=11)


def state_check(d):
    d.line((8, 32, 24, 48), fill=GREEN, width=11)
    d.line((22, 48, 52, 12), fill=GREEN, width=11)
    d.ellipse((18, 42, 30, 54), fill=GREEN)


STATES = [state_arrow, state_pause, state_clock, state_cross, state_check]


def state_strip():
    strip = Image.new("RGBA", (15 * len(STATES), 15), (0, 0, 0, 0))
    for index, draw in enumerate(STATES):
        big = Image.new("RGBA", (60, 60), (0, 0, 0, 0))
        draw(ImageDraw.Draw(big))
        strip.paste(big.resize((15, 15), Image.LANCZOS), (15 * index, 0))
    return strip


# --- BMP writing: bottom-up rows, BITMAPINFOHEADER, no compression ---------------------

def bmp_bytes(width, height, bits, rows, palette=b""):
    """rows: top to bottom, each already packed to `bits` per pixel."""
    stride = (width * bits + 31) // 32 * 4
    pixels = b"".join(row.ljust(stride, b"\0") for row in reversed(rows))
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 2835, 2835,
                       len(palette) // 4, 0)
    return header + info + palette + pixels


def write_bmp24(path, image):
    rows = [bytes(c for x in range(image.width) for c in reversed(image.getpixel((x, y))))
            for y in range(image.height)]
    path.write_bytes(bmp_bytes(image.width, image.height, 24, rows))


def write_bmp32(path, image):
    rows = []
    for y in range(image.height):
        row = bytearray()
        for x in range(image.width):
            r, g, b, a = image.getpixel((x, y))
            row += bytes((b, g, r, a))   # straight (not premultiplied) alpha
        rows.append(bytes(row))
    path.write_bytes(bmp_bytes(image.width, image.height, 32, rows))


def write_mask(path, image, threshold=128):
    """1 bit per pixel; 1 (white) where the image is transparent, as image lists expect."""
    rows = []
    for y in range(image.height):
        bits = [1 if image.getpixel((x, y))[3] < threshold else 0 for x in range(image.width)]
        row = bytearray()
        for start in range(0, len(bits), 8):
            chunk = bits[start:start + 8] + [1] * (8 - len(bits[start:start + 8]))
            row.append(sum(bit << (7 - i) for i, bit in enumerate(chunk)))
        rows.append(bytes(row))
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    path.write_bytes(bmp_bytes(image.width, image.height, 1, rows, palette))


def main():
    for name, word in BUTTONS:
        for look in ("normal", "hot", "disabled"):
            write_bmp24(HERE / f"{name}_{look}.bmp", button_image(name, word, look))
    strip = state_strip()
    write_bmp32(HERE / "state_images.bmp", strip)
    write_mask(HERE / "state_mask.bmp", strip)


if __name__ == "__main__":
    main()
