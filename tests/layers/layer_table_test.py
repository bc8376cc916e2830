#!/usr/bin/env python3
"""The layer table of the developers' document is the build's: every library that
CMakeLists.txt makes with editor_layer is a row, with its folder, and the folders it may
include are its own and those of every library it links, directly or through others.

Usage: layer_table_test.py SOURCE_DIR DOCUMENT"""

import re
import sys
import unittest
from pathlib import Path

SOURCE_DIR = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2]
DOCUMENT = Path(sys.argv[2]) if len(sys.argv) > 2 else SOURCE_DIR / "docs" / "development.md"


def built_layers(cmake_text):
    """Each library's folder and the libraries it links, as CMakeLists.txt says."""
    folders = dict(re.findall(r"^editor_layer\((\w+) (\w+)", cmake_text, re.M))
    links = {name: [] for name in folders}
    for name, linked in re.findall(r"^target_link_libraries\((\w+) PUBLIC ([\w ]+)\)", cmake_text, re.M):
        if name in links:
            links[name] += [lib for lib in linked.split() if lib in folders]
    return folders, links


def reachable_folders(name, folders, links):
    seen, todo = set(), [name]
    while todo:
        lib = todo.pop()
        if lib not in seen:
            seen.add(lib)
            todo += links[lib]
    return {folders[lib] for lib in seen}


def documented_layers(document_text):
    """The table's rows: library, folder, the folders it may include."""
    rows = {}
    for line in document_text.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if len(cells) >= 3 and re.fullmatch(r"`\w+`", cells[0]) and cells[1].startswith("`src/"):
            name = cells[0].strip("`")
            folder = re.fullmatch(r"`src/(\w+)/`", cells[1]).group(1)
            may_include = set(re.findall(r"`(\w+)/`", cells[2]))
            rows[name] = (folder, may_include)
    return rows


class LayerTableTest(unittest.TestCase):
    def test_every_library_of_the_build_is_a_row_with_what_it_may_include(self):
        folders, links = built_layers((SOURCE_DIR / "CMakeLists.txt").read_text())
        self.assertGreater(len(folders), 1, "no editor_layer found in CMakeLists.txt")
        rows = documented_layers(DOCUMENT.read_text())
        self.assertEqual(sorted(rows), sorted(folders), f"the libraries of the table in {DOCUMENT.name}")
        for name, folder in folders.items():
            with self.subTest(library=name):
                self.assertEqual(rows[name][0], folder)
                self.assertEqual(rows[name][1], reachable_folders(name, folders, links))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
