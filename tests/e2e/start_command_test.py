"""The start command `tornavex` of a clone, reached the ways a user reaches it.

Each case works on a copy of this source tree in a temporary folder, with its own HOME
and cache, and builds the real editor there: so the builds are shared between the cases
where the story allows it. The editor is started without a terminal, where it says so
and exits with status 1: that line shows that the start command got as far as running
the editor it built.

Usage: python3 start_command_test.py [unittest options]
"""

import os
import pty
import pwd
import re
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EDITOR_RAN = "tornavex-editor: standard input and output must be a terminal\n"
FIRST_BUILD = "tornavex: building the editor, once, about a minute on a small machine\n"
COMPANION_FIRST_BUILD = "tornavex-puzzles: building the companion, once, about a minute on a small machine\n"
REBUILD = "tornavex: the sources changed; building the editor again\n"
# A source that every build of the editor compiles.
SOURCE_FILE = os.path.join("src", "screens", "main_menu.cpp")


def copy_tree(destination):
    """The clone as a user has it: the sources, no build of its own."""
    shutil.copytree(SOURCE, destination, symlinks=True,
                    ignore=shutil.ignore_patterns("build", ".git", "__pycache__"))


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as cmake:
        return re.search(r"^project\(\S+ VERSION (\S+)", cmake.read(), re.MULTILINE).group(1)


def run_apart(command, cwd, env, user=None, stdin_bytes=None):
    """Runs without a terminal; returns the exit status, standard output and standard error."""
    result = subprocess.run(command, cwd=cwd, env=env, input=stdin_bytes or b"",
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, user=user,
                            group=None if user is None else pwd.getpwnam(user).pw_gid,
                            extra_groups=None if user is None else [])
    return result.returncode, result.stdout.decode(), result.stderr.decode()


def run(command, cwd, env, user=None, stdin_bytes=None):
    """Runs without a terminal; returns the exit status and everything written to stderr."""
    status, out, err = run_apart(command, cwd, env, user, stdin_bytes)
    return status, out + err


def run_with_terminal_stderr(command, cwd, env):
    """Runs with stderr on a pseudo-terminal, as in a user's shell; returns status and output."""
    master, slave = pty.openpty()
    process = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                               stdout=slave, stderr=slave)
    os.close(slave)
    output = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # every holder of the terminal has closed it
            break
        if not chunk:
            break
        output += chunk
    os.close(master)
    return process.wait(), output.decode(errors="replace")


class StartCommandTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="tornavex-start-")
        # Readable by the other user of the last case.
        os.chmod(cls.root, 0o755)
        cls.home = os.path.join(cls.root, "home")
        os.makedirs(os.path.join(cls.home, "bin"))
        cls.env = {
            "HOME": cls.home,
            "XDG_CACHE_HOME": os.path.join(cls.home, "cache"),
            "PATH": os.path.join(cls.home, "bin") + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
            "LANG": "C.UTF-8",
            "TERM": "xterm",
        }
        cls.clone = os.path.join(cls.root, "clone")
        copy_tree(cls.clone)
        # The first start of all, in a shell's terminal.
        cls.first_status, cls.first_output = run_with_terminal_stderr(
            [os.path.join(cls.clone, "tornavex")], cls.root, cls.env)
        cls.clone_after_first = sorted(os.listdir(cls.clone))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, ignore_errors=True)

    def start(self, path, cwd=None, env=None, user=None):
        return run([path], cwd or self.root, env or self.env, user)

    def assert_built_and_ran(self, result, announcement):
        status, output = result
        self.assertTrue(output.startswith(announcement), output)
        self.assertTrue(output.endswith(EDITOR_RAN), output)
        self.assertEqual(status, 1, output)

    def assert_silent_start(self, result):
        """Nothing to build: the editor's own line and nothing else."""
        self.assertEqual(result, (1, EDITOR_RAN))

    def test_first_start_counts_the_steps_then_clears_the_line(self):
        self.assertEqual(self.first_status, 1, self.first_output)
        output = self.first_output.replace("\r\n", "\n")
        self.assertTrue(output.startswith(FIRST_BUILD), output)
        self.assertRegex(output, r"\r  step 1 of [0-9]+ ")
        # The last step counted, then the line cleared before the editor writes.
        self.assertRegex(output, r"\r  step ([0-9]+) of \1 \r\x1b\[K" + EDITOR_RAN + "$")
        self.assertNotIn("Building CXX", output, "the build's own lines reach the terminal")
        self.assertNotIn("build", self.clone_after_first, "the clone got a build folder")

    def test_second_start_is_silent_also_through_a_symlink_on_path(self):
        link = os.path.join(self.home, "bin", "tornavex")
        if not os.path.lexists(link):
            os.symlink(os.path.join(self.clone, "tornavex"), link)
        elsewhere = tempfile.mkdtemp(dir=self.root)
        for case, command in (("by its path", os.path.join(self.clone, "tornavex")),
                              ("by its name on PATH", "tornavex")):
            with self.subTest(case):
                self.assert_silent_start(self.start(command, cwd=elsewhere))
        self.assertEqual(os.listdir(elsewhere), [], "the start command wrote into the directory")

    def test_copied_clone_builds_its_own_sources_and_moved_clone_still_starts(self):
        copy = os.path.join(self.root, "copy")
        subprocess.run(["cp", "-a", self.clone, copy], check=True)
        # A fault in the copy only: its failing build shows that it compiles its own files.
        with open(os.path.join(copy, SOURCE_FILE), "a") as source:
            source.write("\nthis line does not compile;\n")
        status, output = self.start(os.path.join(copy, "tornavex"))
        self.assertEqual(status, 1, output)
        self.assertTrue(output.startswith(FIRST_BUILD), output)
        self.assertIn(os.path.join(copy, SOURCE_FILE), output, "the log names no failing source")
        self.assertIn("error:", output)
        match = re.search(r"\ntornavex: the build failed; the first error is above, the whole log "
                          r"in (\S+/build\.log)\n$", output)
        self.assertTrue(match, output)
        # The first error alone, on a screen of 25 rows, not the build's steps.
        self.assertNotRegex(output, r"\[[0-9]+/[0-9]+\]", output)
        self.assertLess(output.count("\n"), 20, output)
        with open(match.group(1), encoding="utf-8", errors="replace") as log:
            self.assertRegex(log.read(), r"\[[0-9]+/[0-9]+\] ", "the log lacks the build's steps")
        self.assertNotIn(EDITOR_RAN, output)
        # The original clone never noticed.
        self.assert_silent_start(self.start(os.path.join(self.clone, "tornavex")))

        shutil.copy(os.path.join(self.clone, SOURCE_FILE), os.path.join(copy, SOURCE_FILE))
        self.assert_built_and_ran(self.start(os.path.join(copy, "tornavex")), REBUILD)
        self.assert_silent_start(self.start(os.path.join(copy, "tornavex")))

        moved = os.path.join(self.root, "moved and renamed")
        os.rename(copy, moved)
        self.assert_built_and_ran(self.start(os.path.join(moved, "tornavex")), FIRST_BUILD)
        self.assert_silent_start(self.start(os.path.join(moved, "tornavex")))

    def test_help_version_and_unknown_arguments_build_start_and_touch_nothing(self):
        usage = "usage: tornavex [--help | --version]\n"
        version = f"tornavex {project_version()}\n"
        cases = (
            (["--help"], 0, usage, ""),
            (["-h"], 0, usage, ""),
            (["--version"], 0, version, ""),
            (["--versoin"], 2, "", "tornavex: unknown argument '--versoin'\n" + usage),
            (["TORNAVEX.DAT"], 2, "", "tornavex: unknown argument 'TORNAVEX.DAT'\n" + usage),
            (["--help", "--version"], 2, "", "tornavex: one option at most\n" + usage),
        )
        for arguments, status, out_start, err_start in cases:
            with self.subTest(arguments):
                place = tempfile.mkdtemp(dir=self.root)
                cache = os.path.join(place, "cache")
                os.mkdir(cache)
                os.mkdir(os.path.join(place, "work"))
                result = run_apart([os.path.join(self.clone, "tornavex")] + arguments,
                                   os.path.join(place, "work"), dict(self.env, XDG_CACHE_HOME=cache))
                self.assertEqual(result[0], status, result)
                self.assertTrue(result[1].startswith(out_start), result)
                self.assertTrue(result[2].startswith(err_start), result)
                self.assertEqual(result[1] == "", status != 0, result)
                self.assertEqual(os.listdir(os.path.join(place, "work")), [], "a file was made")
                self.assertEqual(os.listdir(cache), [], "something was built")
                if arguments == ["--help"]:
                    # The manual page by a path that works from wherever the command is run.
                    self.assertIn(f"man -l {os.path.join(os.path.realpath(self.clone), 'man', 'tornavex-editor.1')}\n",
                                  result[1])

    def test_companion_builds_beside_the_editor_and_keeps_its_input(self):
        command = os.path.join(self.clone, "tornavex-puzzles")
        work = tempfile.mkdtemp(dir=self.root)
        # Its standard input reaches the companion whole, past the build.
        status, output = self.start_with_input([command, "import", "-"], work,
                                               b"category,puzzle\nanimals,a fish\n")
        self.assertEqual(status, 0, output)
        self.assertTrue(output.startswith(COMPANION_FIRST_BUILD), output)
        self.assertRegex(output, r"\nadded 1 puzzle\b[^\n]*\n$")
        with open(os.path.join(work, "TORNAVEX.DAT"), "rb") as puzzles:
            self.assertEqual(puzzles.read(), b"ANIMALS".ljust(20) + b"A FISH".ljust(40))
        self.assertEqual(run([command, "--version"], work, self.env),
                         (0, f"tornavex-puzzles {project_version()}\n"))
        # The editor's build in the same folder is untouched.
        self.assert_silent_start(self.start(os.path.join(self.clone, "tornavex")))

    def test_companion_without_cli11_says_which_package_to_install(self):
        copy = os.path.join(self.root, "no-cli11")
        copy_tree(copy)
        # A machine without the package: the configure finds no CLI11 anywhere.
        cmakelists = os.path.join(copy, "CMakeLists.txt")
        with open(cmakelists, encoding="utf-8") as source:
            text = source.read()
        self.assertIn("find_package(CLI11 CONFIG)", text)
        with open(cmakelists, "w", encoding="utf-8") as source:
            source.write(text.replace("find_package(CLI11 CONFIG)",
                                      "find_package(CLI11 CONFIG PATHS /nonexistent NO_DEFAULT_PATH)"))
        for attempt in ("first", "again"):
            with self.subTest(attempt):
                status, output = self.start(os.path.join(copy, "tornavex-puzzles"))
                self.assertEqual(status, 1, output)
                self.assertTrue(output.endswith(
                    "tornavex-puzzles: CLI11 is missing, which the companion needs; "
                    "as root: apt-get install libcli11-dev\n"), output)
                self.assertEqual(output.count("\n"), 2, output)

    def start_with_input(self, command, cwd, stdin_bytes):
        return run(command, cwd, self.env, stdin_bytes=stdin_bytes)

    @unittest.skipUnless(os.geteuid() == 0, "needs root to start as a second user")
    def test_clone_of_another_user_builds_in_the_cache_of_whoever_starts_it(self):
        # The clone's owner has built in it the old way: a build folder nobody else may write.
        os.makedirs(os.path.join(self.clone, "build", "release"), exist_ok=True)
        os.chmod(os.path.join(self.clone, "build"), 0o700)
        user = "nobody"
        cache = os.path.join(self.root, "nobody-cache")
        os.mkdir(cache)
        os.chown(cache, pwd.getpwnam(user).pw_uid, pwd.getpwnam(user).pw_gid)
        env = dict(self.env, HOME="/nonexistent", XDG_CACHE_HOME=cache)
        command = os.path.join(self.clone, "tornavex")
        self.assert_built_and_ran(self.start(command, env=env, user=user), FIRST_BUILD)
        self.assert_silent_start(self.start(command, env=env, user=user))

        # Without a cache to write, one line says what to do.
        env = dict(self.env, HOME="/nonexistent")
        del env["XDG_CACHE_HOME"]
        status, output = self.start(command, env=env, user=user)
        self.assertEqual(status, 1)
        self.assertRegex(output, r"^tornavex: cannot write the build folder /nonexistent/\.cache/"
                                 r"tornavex/\S+; set XDG_CACHE_HOME to a folder you can write\n$")


if __name__ == "__main__":
    unittest.main()
