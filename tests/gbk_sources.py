#!/usr/bin/env python3
"""Fails when a C or C++ source of the program holds a character that GBK cannot encode.

The compiler turns literals into GB18030 (see the top CMakeLists.txt); for GBK characters
that gives the GBK bytes, but any other character would silently become a four-byte
sequence that the program's GBK texts must never hold.
"""
import os
import pathlib
import sys

root = pathlib.Path(sys.argv[1])
SUFFIXES = {".c", ".cpp", ".h", ".hpp", ".inc"}


def sources():
    """The sources outside build trees, whose folders are not even entered: tests running
    meanwhile make and remove folders there."""
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = sorted(d for d in subfolders if d != "build" and not d.startswith(("build-", ".")))
        for name in sorted(files):
            if pathlib.Path(name).suffix in SUFFIXES:
                yield pathlib.Path(folder) / name


bad = []
for path in sources():
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        for char in line:
            if ord(char) > 0x7F:
                try:
                    char.encode("gbk")
                except UnicodeEncodeError:
                    bad.append(f"{path.relative_to(root)}:{number}: U+{ord(char):04X}")
print("\n".join(bad) if bad else "every source character is GBK")
sys.exit(1 if bad else 0)
