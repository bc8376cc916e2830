"""The bash completion of tornavex-puzzles: what it offers at each place of a command
line, in a bash that has sourced it as bash-completion would, and that its commands and
options are those the companion's own usage lists.

Usage: python3 completion_test.py COMPLETION_FILE TOOL [unittest options]
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

COMPLETION = TOOL = None


def offered(words, cwd):
    """What the completion offers for the last of `words`, as bash-completion asks it."""
    script = ('source "$0" && complete -p tornavex-puzzles >/dev/null && '
              'COMP_WORDS=("$@") && COMP_CWORD=$(($# - 1)) && { _tornavex_puzzles; true; } && '
              'printf "%s\\n" "${COMPREPLY[@]}"')
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", script, COMPLETION,
                             "tornavex-puzzles", *words],
                            cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
    return sorted(line for line in result.stdout.decode().split("\n") if line)


class CompletionTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tornavex-completion-")
        for path in ("game/new.csv", "game/notes.txt", "here.csv"):
            os.makedirs(os.path.join(cls.folder, os.path.dirname(path)), exist_ok=True)
            open(os.path.join(cls.folder, path), "w").close()
        os.mkdir(os.path.join(cls.folder, "game", "old"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_each_place_of_the_command_line(self):
        commands = ["champions", "check", "export", "find", "import", "list"]
        cases = (
            ([""], sorted(["-C", "--help", "--version"] + commands)),
            (["c"], ["champions", "check"]),
            (["--"], ["--help", "--version"]),
            (["-C", ""], ["game"]),
            (["-C", "game", ""], sorted(["-C", "--help", "--version"] + commands)),
            (["-C", "game", "ex"], ["export"]),
            (["import", "--"], ["--dry-run", "--help"]),
            (["list", "-"], ["--help"]),
            (["check", ""], []),
            (["find", ""], []),
            (["export", ""], ["game", "here.csv"]),
            # After -C DIR a file name is the program's inside DIR, and so is its completion.
            (["-C", "game", "import", "--dry-run", ""], ["new.csv", "notes.txt", "old"]),
            (["-C", "game", "import", "n"], ["new.csv", "notes.txt"]),
            (["-C", "game", "export", os.path.join(self.folder, "h")],
             [os.path.join(self.folder, "here.csv")]),
        )
        for words, expected in cases:
            with self.subTest(words):
                self.assertEqual(offered(words, self.folder), expected)

    def test_commands_and_options_are_those_of_the_usage(self):
        usage = subprocess.run([TOOL, "--help"], stdout=subprocess.PIPE, check=True).stdout.decode()
        section = lambda title: usage.split(f"\n{title}:\n", 1)[1].split("\n\n", 1)[0]
        commands = sorted(re.findall(r"(?m)^  ([a-z]+)", section("Commands")))
        options = set(re.findall(r"(?<![\w-])(-C|--[a-z-]+)", section("Options")))
        self.assertEqual(offered([""], self.folder), sorted(commands + sorted(options - {"--dry-run"})))
        self.assertEqual(offered(["import", "--"], self.folder), ["--dry-run", "--help"])


if __name__ == "__main__":
    COMPLETION, TOOL = os.path.abspath(sys.argv.pop(1)), os.path.abspath(sys.argv.pop(1))
    unittest.main()
