"""The Debian package as built: what lintian says of it, its control fields, and what it
unpacks to. Nothing is installed into the machine.

Usage: python3 package_test.py PATH_TO_DEB [unittest options]
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEB = None


def output_of(*command):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE).stdout.decode()


def packaging_notes():
    with open(os.path.join(SOURCE, "docs", "development.md"), encoding="utf-8") as notes:
        text = notes.read()
    return text.split("\n## Packaging\n", 1)[1].split("\n## ", 1)[0]


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as cmake:
        return re.search(r"^project\(\S+ VERSION (\S+)", cmake.read(), re.MULTILINE).group(1)


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.unpacked = tempfile.mkdtemp(prefix="tornavex-deb-")
        subprocess.run(["dpkg-deb", "-x", DEB, cls.unpacked], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.unpacked, ignore_errors=True)

    def field(self, name):
        return output_of("dpkg-deb", "-f", DEB, name).rstrip("\n")

    def test_lintian_finds_no_error_and_only_warnings_the_notes_explain(self):
        result = subprocess.run(["lintian", "--no-tag-display-limit", DEB],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        report = result.stdout.decode()
        self.assertNotRegex(report, r"(?m)^E: ", report)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        section = packaging_notes()
        for tag in re.findall(r"(?m)^W: \S+ (\S+)", report):
            with self.subTest(tag):
                self.assertIn(f"`{tag}`", section, "a lintian warning the packaging notes do not explain")

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "tornavex")
        self.assertEqual(self.field("Version"), project_version())
        self.assertEqual(self.field("Architecture"), output_of("dpkg", "--print-architecture").strip())
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^@<>\s]+@[^@<>\s]+>$")
        self.assertEqual(self.field("Section"), "utils")
        self.assertEqual(self.field("Priority"), "optional")
        # Found from the binaries' libraries, each with the least version that they need.
        depends = dict(re.fullmatch(r"(\S+) \((>= \S+)\)", d).groups()
                       for d in self.field("Depends").split(", "))
        self.assertIn("libc6", depends)
        self.assertIn("libstdc++6", depends)
        synopsis, *paragraph = self.field("Description").split("\n")
        self.assertTrue(synopsis and len(synopsis) < 80, synopsis)
        self.assertGreaterEqual(len(paragraph), 2)
        self.assertTrue(all(line.startswith(" ") and len(line) <= 80 for line in paragraph))

    def test_contents_are_what_the_notes_list(self):
        listing = output_of("dpkg-deb", "-c", DEB)
        files = {line.split()[-1].lstrip(".") for line in listing.splitlines()
                 if not line.startswith("d")}
        listed = set(re.findall(r"(?m)^(/usr/\S+)$", packaging_notes()))
        self.assertEqual(files, listed)
        # Everything belongs to root, as the package manager installs it.
        owners = {line.split()[1] for line in listing.splitlines()}
        self.assertEqual(owners, {"root/root"})

    def test_unpacked_editor_runs(self):
        editor = os.path.join(self.unpacked, "usr", "bin", "tornavex-editor")
        result = subprocess.run([editor], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(),
                         "tornavex-editor: standard input and output must be a terminal\n")


if __name__ == "__main__":
    DEB = sys.argv.pop(1)
    unittest.main()
