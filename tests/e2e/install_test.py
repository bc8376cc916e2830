"""What `cmake --install` puts in place: installed into a temporary DESTDIR under the
prefix /usr, the tree holds the programs, their manual pages and the documentation, and
nothing else; the pages render cleanly; the installed editor runs on a terminal.

Usage: python3 install_test.py BUILD_DIR SOURCE_DIR VERSION [--with-tool] [unittest options]
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

from tmux_driver import EditorSession

BUILD = SOURCE = VERSION = None
WITH_TOOL = "--with-tool" in sys.argv


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.destdir = tempfile.mkdtemp(prefix="tornavex-install-")
        result = subprocess.run(["cmake", "--install", BUILD, "--prefix", "/usr"],
                                env=dict(os.environ, DESTDIR=cls.destdir),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        cls.install_output = result.stdout.decode(errors="replace")
        cls.install_status = result.returncode

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.destdir, ignore_errors=True)

    def setUp(self):
        self.assertEqual(self.install_status, 0, self.install_output)

    def installed(self, path):
        return os.path.join(self.destdir, path.lstrip("/"))

    def programs(self):
        return ["tornavex-editor"] + (["tornavex-puzzles"] if WITH_TOOL else [])

    def test_tree_holds_exactly_the_programs_pages_and_documents(self):
        expected = {"/usr/share/doc/tornavex/" + name
                    for name in ("README.md", "copyright", "changelog.gz")}
        expected |= {"/usr/share/doc/tornavex/docs/" + name
                     for name in ("companion.md", "development.md", "performance.md", "terminals.md")}
        expected |= {"/usr/share/doc/tornavex/docs/images/" + name for name in ("main-menu.svg", "viewer.svg")}
        for program in self.programs():
            expected |= {"/usr/bin/" + program, f"/usr/share/man/man1/{program}.1.gz"}
        if WITH_TOOL:
            expected.add("/usr/share/bash-completion/completions/tornavex-puzzles")
        found = set()
        for directory, _, files in os.walk(self.destdir):
            found |= {"/" + os.path.relpath(os.path.join(directory, name), self.destdir)
                      for name in files}
        self.assertEqual(found, expected)
        for program in self.programs():
            mode = os.stat(self.installed("/usr/bin/" + program)).st_mode
            self.assertTrue(mode & stat.S_IXOTH, f"{program} is not executable for everyone")
        with open(self.installed("/usr/share/doc/tornavex/README.md"), "rb") as installed, \
                open(os.path.join(SOURCE, "README.md"), "rb") as source:
            self.assertEqual(installed.read(), source.read())

    def test_manual_pages_render_without_warnings(self):
        for program in self.programs():
            with self.subTest(program):
                page = self.installed(f"/usr/share/man/man1/{program}.1.gz")
                result = subprocess.run(["man", "--warnings", "-l", page],
                                        env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"),
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                text = result.stdout.decode()
                self.assertEqual(result.stderr.decode(), "")
                self.assertEqual(result.returncode, 0)
                self.assertIn("NAME", text)
                self.assertIn(program, text)
                self.assertLessEqual(max(len(line) for line in text.splitlines()), 80)

    def test_installed_editor_shows_the_main_menu_and_quits(self):
        with EditorSession(self.installed("/usr/bin/tornavex-editor")) as session:
            session.wait_for_text(f"TORNAVEX Editor Main Menu V.{VERSION}")
            session.send_keys("4")
            self.assertEqual(session.exit_status(), 0)

    @unittest.skipUnless(WITH_TOOL, "the build has no companion tool")
    def test_installed_tool_prints_the_version(self):
        result = subprocess.run([self.installed("/usr/bin/tornavex-puzzles"), "--version"],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertIn(VERSION, result.stdout.decode())


if __name__ == "__main__":
    BUILD, SOURCE, VERSION = sys.argv[1:4]
    del sys.argv[1:4]
    if WITH_TOOL:
        sys.argv.remove("--with-tool")
    unittest.main()
