#!/usr/bin/python3
"""Compiles a skin text (key = value lines) into the skin kit's binary format, whose
layout skin_kit/skin_format.h documents. Usage: make_skin_file.py SOURCE OUTPUT"""
import struct
import sys

COLOURS = ["window_background", "label_text", "label_background", "edit_text", "edit_background",
           "button_text", "button_face", "button_border", "button_pressed_face", "list_text",
           "list_background"]


def read_source(path):
    values = {}
    with open(path, encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            key, separator, value = line.partition("=")
            if not separator:
                sys.exit(f"{path}:{number}: expected key = value")
            values[key.strip()] = value.strip()
    return values


def colour(text):
    red, green, blue = (int(part) for part in text.split(","))
    for part in (red, green, blue):
        if not 0 <= part <= 255:
            sys.exit(f"colour part out of range: {text}")
    return red | green << 8 | blue << 16


def compile_skin(values):
    missing = [key for key in COLOURS + ["font_face", "font_height", "font_weight"] if key not in values]
    if missing:
        sys.exit("missing: " + ", ".join(missing))
    face = values["font_face"].encode("utf-16-le")
    if not 1 <= len(face) // 2 <= 31:
        sys.exit("font_face must have 1 to 31 characters")
    body = b"".join(struct.pack("<I", colour(values[key])) for key in COLOURS)
    body += struct.pack("<iiH", int(values["font_height"]), int(values["font_weight"]), len(face) // 2) + face
    length = 16 + len(body)
    return b".SHE" + struct.pack("<HHII", 1, len(COLOURS), length, sum(body) & 0xFFFFFFFF) + body


def main():
    source, output = sys.argv[1:3]
    with open(output, "wb") as target:
        target.write(compile_skin(read_source(source)))


if __name__ == "__main__":
    main()
