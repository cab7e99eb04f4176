#!/usr/bin/env python3
"""Decodes every PNG in the folder given with Pillow (checksums included); fails on none or a bad one."""
import pathlib
import sys
import zlib

from PIL import Image

folder = pathlib.Path(sys.argv[1])
files = sorted(folder.glob("*.png"))
if not files:
    sys.exit(f"no screenshots in {folder}")
bad = 0
for path in files:
    try:
        with Image.open(path) as image:
            image.verify()           # chunk CRCs
        with Image.open(path) as image:
            image.load()             # zlib stream and Adler-32
            print(f"{path.name}: {image.size[0]}x{image.size[1]} {image.mode}")
    except (OSError, SyntaxError, zlib.error) as error:
        print(f"{path.name}: {error}")
        bad += 1
sys.exit(1 if bad else 0)
