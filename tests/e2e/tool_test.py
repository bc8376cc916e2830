"""tornavex-puzzles itself: its command line, its exit statuses, its manual pages, and the
editor and the tool at work on one file at the same time.

Usage: python3 tool_test.py PATH_TO_TORNAVEX_PUZZLES PATH_TO_TORNAVEX_EDITOR VERSION MAN_DIR
       [unittest options, test names]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from fixtures import default_champions, puzzle_record, puzzles

TOOL = EDITOR = VERSION = MAN_DIR = None


def list_line(n, width=1):
    """Puzzle n's line in the tool's listing, as puzzles() stores it."""
    return f"{n:>{width}}  " + f"CAT {n}".ljust(20) + f"  PUZZLE {n}"


class ToolTest(unittest.TestCase):
    def setUp(self):
        self.directory = tempfile.mkdtemp(prefix="tornavex-tool-")
        self.addCleanup(shutil.rmtree, self.directory, True)

    def put(self, name, data):
        with open(os.path.join(self.directory, name), "wb") as out:
            out.write(data)

    def bytes_of(self, name):
        with open(os.path.join(self.directory, name), "rb") as data:
            return data.read()

    def tool(self, *arguments, input=b"", cwd=None, stdout=subprocess.PIPE):
        return subprocess.run([TOOL, *arguments], input=input, stdout=stdout, stderr=subprocess.PIPE,
                              cwd=cwd or self.directory, timeout=30)

    def test_help_version_and_usage_errors(self):
        helped = self.tool("--help")
        self.assertEqual((helped.returncode, helped.stderr), (0, b""))
        usage = helped.stdout.decode()
        self.assertTrue(usage.startswith("Usage: tornavex-puzzles [-C DIR] COMMAND"), usage)
        self.assertEqual(self.tool("list", "--help").stdout.decode(), usage)
        version = self.tool("--version")
        self.assertEqual((version.returncode, version.stdout.decode()), (0, f"tornavex-puzzles {VERSION}\n"))
        for arguments in [(), ("frobnicate",), ("find",), ("list", "0"), ("list", "5", "3"), ("list", "x"),
                          ("import",), ("export", "a", "b"), ("--bogus", "list"), ("check", "extra")]:
            with self.subTest(arguments):
                wrong = self.tool(*arguments)
                self.assertEqual(wrong.returncode, 2)
                self.assertEqual(wrong.stdout, b"")
                message, _, rest = wrong.stderr.decode().partition("\n\n")
                self.assertTrue(message.startswith("tornavex-puzzles: "), message)
                self.assertEqual(rest, usage)

    def test_dash_c_works_on_the_files_of_another_directory(self):
        self.put("TORNAVEX.DAT", puzzles(2))
        elsewhere = tempfile.mkdtemp(prefix="tornavex-elsewhere-")
        self.addCleanup(shutil.rmtree, elsewhere, True)
        listed = self.tool("-C", self.directory, "list", cwd=elsewhere)
        self.assertEqual((listed.returncode, listed.stdout.decode().splitlines()), (0, [list_line(1), list_line(2)]))
        added = self.tool("-C", self.directory, "import", "-", input=b"category,puzzle\ncat 3,puzzle 3\n",
                          cwd=elsewhere)
        self.assertEqual((added.returncode, added.stderr), (0, b"added 1 puzzle, refused 0 lines\n"))
        self.assertEqual(self.bytes_of("TORNAVEX.DAT"), puzzles(3))
        self.assertEqual(os.listdir(elsewhere), [])
        missing = self.tool("-C", os.path.join(self.directory, "nowhere"), "list")
        self.assertEqual(missing.returncode, 2)
        self.assertIn(b"nowhere: No such file or directory", missing.stderr)

    def test_exit_statuses(self):
        self.put("TORNAVEX.DAT", puzzles(3))
        self.put("CHAMP.DAT", default_champions())
        cases = [
            (("find", "puzzle 2"), b"", 0),
            (("find", "zebra"), b"", 1),
            (("check",), b"", 0),
            (("champions",), b"", 0),
            (("import", "-"), b"category,puzzle\nx,new\n", 0),
            (("import", "-"), b"category,puzzle\nx,new\n", 1),
            (("import", "-"), b"no header\n", 2),
            (("import", "missing.csv"), b"", 2),
            (("export", os.path.join(self.directory, "nowhere", "out.csv")), b"", 2),
        ]
        for arguments, given, status in cases:
            with self.subTest(arguments, input=given):
                self.assertEqual(self.tool(*arguments, input=given).returncode, status)
        self.put("TORNAVEX.DAT", puzzles(3) + puzzle_record("cat", "lower"))
        self.assertEqual(self.tool("check").returncode, 1)
        os.remove(os.path.join(self.directory, "TORNAVEX.DAT"))
        for command in ("list", "find", "export", "check"):
            with self.subTest(command):
                arguments = (command, "x") if command == "find" else (command,)
                self.assertEqual(self.tool(*arguments).returncode, 2)
                self.assertFalse(os.path.exists(os.path.join(self.directory, "TORNAVEX.DAT")))

    def test_standard_output_that_cannot_be_written_is_a_failure(self):
        self.put("TORNAVEX.DAT", puzzles(3))
        with open("/dev/full", "wb") as full:
            listed = self.tool("list", stdout=full)
        self.assertEqual(listed.returncode, 2)
        self.assertIn(b"standard output", listed.stderr)

    def test_export_and_import_through_the_real_program(self):
        self.put("TORNAVEX.DAT", puzzles(500) + puzzle_record("CAFÉ, \"BAR\"", " ÜBER"))
        exported = self.tool("export")
        self.assertEqual(exported.returncode, 0)
        self.assertTrue(exported.stdout.startswith(b"category,puzzle\r\nCAT 1,PUZZLE 1\r\n"))
        self.assertTrue(exported.stdout.endswith("\"CAFÉ, \"\"BAR\"\"\",\" ÜBER\"\r\n".encode()))
        empty = tempfile.mkdtemp(prefix="tornavex-empty-")
        self.addCleanup(shutil.rmtree, empty, True)
        imported = self.tool("import", "-", input=exported.stdout, cwd=empty)
        self.assertEqual(imported.returncode, 0, imported.stderr)
        with open(os.path.join(empty, "TORNAVEX.DAT"), "rb") as data:
            self.assertEqual(data.read(), self.bytes_of("TORNAVEX.DAT"))

    def test_manual_pages_show_with_man(self):
        if not shutil.which("man"):
            self.skipTest("man is not installed")
        for page, name in (("tornavex-editor.1", "tornavex-editor"), ("tornavex-puzzles.1", "tornavex-puzzles")):
            with self.subTest(page):
                shown = subprocess.run(["man", "-l", os.path.join(MAN_DIR, page)], stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, env={**os.environ, "MANPAGER": "cat",
                                                                    "MANWIDTH": "80"}, timeout=30)
                self.assertEqual((shown.returncode, shown.stderr), (0, b""))
                text = shown.stdout.decode()
                self.assertIn("NAME", text)
                self.assertIn(name, text)
                self.assertIn("EXIT STATUS", text)


class EditorAndToolTest(unittest.TestCase):
    """The editor at its main menu and the tool on the same TORNAVEX.DAT."""

    def test_each_sees_the_others_puzzles_at_its_next_count(self):
        from tmux_driver import EditorSession

        session = EditorSession(EDITOR, files={"TORNAVEX.DAT": puzzles(2)})
        self.addCleanup(session.close)
        session.wait_for_text("There Are  2  Puzzles.")
        imported = subprocess.run([TOOL, "-C", session.directory, "import", "-"],
                                  input=b"category,puzzle\ncat 3,puzzle 3\n", stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=30)
        self.assertEqual((imported.returncode, imported.stderr), (0, b"added 1 puzzle, refused 0 lines\n"))
        # The menus show the count as the editor last took it; the viewer's list counts
        # afresh for every line it draws.
        self.assertIn("There Are  2  Puzzles.", session.rows()[4])
        session.send_keys("2")
        session.wait_for_text("TORNAVEX EDIT Menu")
        session.send_keys("3")
        session.wait_for_text("Enter Puzzle # to start view: ?")
        session.send_text("2")
        session.send_keys("Enter")
        session.wait_for_text("Press [Esc] to return to EDIT Menu.")
        self.assertEqual(session.rows()[1], " 3  " + "CAT 3".ljust(20) + " PUZZLE 3")

        # And the other way: a puzzle the editor adds is in the tool's next listing.
        session.send_keys("Escape")
        session.wait_for_text("TORNAVEX EDIT Menu")
        session.send_keys("5")
        session.wait_for_text("1.  Add Puzzle")
        session.send_keys("1")
        session.wait_for_text("What is the puzzle CATEGORY?")
        session.send_text("cat 4")
        session.send_keys("Enter")
        session.wait_for_text("Type in the puzzle:")
        session.send_text("puzzle 4")
        session.send_keys("Enter")
        session.wait_for_text("There Are  4  Puzzles.")
        listed = subprocess.run([TOOL, "-C", session.directory, "list", "3"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=30)
        self.assertEqual(listed.stdout.decode().splitlines(), [list_line(3), list_line(4)])
        self.assertEqual(session.file("TORNAVEX.DAT"), puzzles(4))


if __name__ == "__main__":
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    TOOL, EDITOR, VERSION, MAN_DIR = (os.path.abspath(a) if i != 2 else a
                                      for i, a in enumerate(sys.argv[1:5]))
    del sys.argv[1:5]
    unittest.main()
