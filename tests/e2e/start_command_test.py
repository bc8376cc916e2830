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
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EDITOR_RAN = "tornavex-editor: standard input and output must be a terminal\n"
FIRST_BUILD = "tornavex: building the editor, once, about a minute on a small machine\n"
REBUILD = "tornavex: the sources changed; building the editor again\n"
# A source that every build of the editor compiles.
SOURCE_FILE = os.path.join("src", "screens", "main_menu.cpp")


def copy_tree(destination):
    """The clone as a user has it: the sources, no build of its own."""
    shutil.copytree(SOURCE, destination, symlinks=True,
                    ignore=shutil.ignore_patterns("build", ".git", "__pycache__"))


def run(command, cwd, env, user=None):
    """Runs without a terminal; returns the exit status and everything written to stderr."""
    result = subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, user=user,
                            group=None if user is None else pwd.getpwnam(user).pw_gid,
                            extra_groups=None if user is None else [])
    return result.returncode, result.stdout.decode() + result.stderr.decode()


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
        self.assertRegex(output, r"\ntornavex: the build failed; its log is above and in "
                                 r"\S+/build\.log\n$")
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
