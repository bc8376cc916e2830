"""The editor on a real terminal: what it draws, and what it leaves behind.

Usage: python3 terminal_test.py PATH_TO_TORNAVEX_EDITOR [unittest options]
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest
import unittest.mock

from fixtures import MAIN_MENU
from tmux_driver import EditorSession

EDITOR = None


class TerminalTest(unittest.TestCase):
    def start(self, **options):
        session = EditorSession(EDITOR, **options)
        self.addCleanup(session.close)
        return session

    def start_at_main_menu(self):
        session = self.start()
        session.wait_for_text("[Select a MENU Option Number]")
        return session

    def assert_restored(self, session):
        """The shell's terminal as it was: normal screen, cursor shown, modes and settings back."""
        state = session.state()
        self.assertEqual(state["alternate_on"], 0, "still on the alternate screen")
        self.assertEqual(state["cursor_flag"], 1, "cursor hidden")
        self.assertEqual(state["keypad_flag"], 0, "application keypad left on")
        self.assertEqual(state["wrap_flag"], 1, "autowrap left off")
        self.assertEqual(session.file("stty.after"), session.file("stty.before"))

    def test_main_menu_is_light_grey_on_blue(self):
        session = self.start_at_main_menu()
        self.assertEqual(session.rows(), MAIN_MENU)
        cells = session.cells()
        self.assertEqual(len(cells), 25)
        for number, row in enumerate(cells, 1):
            self.assertEqual(len(row), 80, f"row {number}")
            colours = {(cell.fg, cell.bg) for cell in row}
            self.assertEqual(colours, {(7, 1)}, f"row {number}")
        state = session.state()
        self.assertEqual(state["alternate_on"], 1)
        # The cursor waits after the prompt, at row 24, column 59 (tmux counts from 0).
        self.assertEqual((state["cursor_y"], state["cursor_x"], state["cursor_flag"]), (23, 58, 1))
        self.assertEqual(state["keypad_flag"], 1)
        self.assertEqual(state["wrap_flag"], 0)
        self.assertEqual(session.file("TORNAVEX.DAT"), b"")

    def test_quit_gives_the_terminal_back(self):
        session = self.start_at_main_menu()
        # Keys the menu ignores first, from several kinds of sequence.
        session.send_keys("Up", "F1", "KP8", "Home", "a", "Enter")
        session.send_keys("4")
        self.assertEqual(session.exit_status(), 0)
        self.assert_restored(session)

    def test_pasted_choice_is_typed_text(self):
        session = self.start_at_main_menu()
        session.paste("4")
        self.assertEqual(session.exit_status(), 0)
        self.assert_restored(session)

    def test_the_settings_after_the_run_are_read_only_once_written(self):
        # A slow stty: the shell makes the file it writes to at once, and stty fills it
        # half a second later. The run counts as over only once the settings are there.
        slow = tempfile.mkdtemp(prefix="tornavex-slow-stty-")
        self.addCleanup(shutil.rmtree, slow, True)
        with open(os.path.join(slow, "stty"), "w") as out:
            out.write(f'#!/bin/sh\nsleep 0.5\nexec {shutil.which("stty")} "$@"\n')
        os.chmod(os.path.join(slow, "stty"), 0o755)
        with unittest.mock.patch.dict(os.environ, PATH=slow + os.pathsep + os.environ["PATH"]):
            session = self.start_at_main_menu()
        session.send_keys("4")
        self.assertEqual(session.exit_status(), 0)
        self.assertNotEqual(session.file("stty.before"), b"")
        self.assert_restored(session)

    def test_sigterm_gives_the_terminal_back(self):
        session = self.start_at_main_menu()
        os.kill(session.editor_pid(), signal.SIGTERM)
        self.assertEqual(session.exit_status(), 128 + signal.SIGTERM)
        self.assert_restored(session)

    def test_sighup_gives_the_terminal_back(self):
        session = self.start_at_main_menu()
        os.kill(session.editor_pid(), signal.SIGHUP)
        self.assertEqual(session.exit_status(), 128 + signal.SIGHUP)
        self.assert_restored(session)

    def test_editor_ends_when_its_window_is_killed(self):
        session = self.start_at_main_menu()
        pid = session.editor_pid()
        session.kill_window()

        def gone():
            try:
                with open(f"/proc/{pid}/stat") as stat:
                    return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
            except FileNotFoundError:
                return True

        session.wait_until(gone, "the editor to end")

    def test_idle_main_menu_uses_no_processor_time(self):
        session = self.start_at_main_menu()
        pid = session.editor_pid()
        before = session.cpu_ticks(pid)
        time.sleep(2)  # a resource check over a span of idle time, not a timing test
        used = session.cpu_ticks(pid) - before
        self.assertLessEqual(used, 2, f"{used} clock ticks in two idle seconds")

    def test_stop_gives_the_terminal_back_until_the_editor_goes_on(self):
        session = self.start(job_control=True)
        session.wait_for_text("[Select a MENU Option Number]")
        os.kill(session.editor_pid(), signal.SIGTSTP)
        session.wait_for_text("Stopped")
        state = session.state()
        self.assertEqual((state["alternate_on"], state["cursor_flag"], state["keypad_flag"], state["wrap_flag"]),
                         (0, 1, 0, 1))
        session.shell("stty -g > stty.stopped")
        session.wait_until(lambda: session.file("stty.stopped"), "the settings while stopped")
        self.assertEqual(session.file("stty.stopped"), session.file("stty.before"))

        session.shell("fg")
        session.wait_until(lambda: session.state()["alternate_on"] == 1, "the alternate screen again")
        session.wait_until(lambda: session.rows() == MAIN_MENU, "the main menu redrawn")
        session.send_keys("4")
        session.wait_until(lambda: session.state()["alternate_on"] == 0, "the end")
        session.end_shell_run()
        self.assertEqual(session.exit_status(), 0)
        self.assert_restored(session)

    def test_small_window_asks_for_a_larger_one_until_it_is(self):
        session = self.start_at_main_menu()
        session.resize(60, 20)
        session.wait_for_text("Enlarge the window to 80x25")
        session.wait_for_text("(it is 60x20 now)")
        session.resize(100, 30)
        session.wait_for_text("[Select a MENU Option Number]")
        rows = session.rows()
        self.assertEqual(rows[:25], MAIN_MENU)
        self.assertEqual(rows[25:], [""] * 5)

    def test_fatal_stop_leaves_its_message_on_the_normal_screen(self):
        # A directory where the puzzle file should be: it cannot be opened.
        session = self.start(directories=["TORNAVEX.DAT"])
        session.wait_for_text("Hit any key to return to system")
        message = next(row for row in session.rows() if "error" in row)
        # Keys typed just after the failure are dropped, so keep pressing until it ends.
        session.wait_until(lambda: session.send_keys("x") or session.has_file("exit.status"), "the stop to end")
        self.assertEqual(session.exit_status(), 0)
        self.assert_restored(session)
        # The message heads the normal screen; the stop's screen went with the alternate one.
        # (Below it may stand a last "x", echoed by the shell once the editor was gone.)
        rows = [row for row in session.rows() if row]
        self.assertEqual(rows[0], message)
        self.assertNotIn("Hit any key to return to system", rows)

    def test_without_a_terminal_it_says_so_and_touches_nothing(self):
        with tempfile.TemporaryDirectory() as directory:
            result = subprocess.run([EDITOR], cwd=directory, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=10)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn(b"terminal", result.stderr)
            self.assertEqual(result.stdout, b"")
            self.assertEqual(os.listdir(directory), [])

    def test_a_dumb_or_unnamed_terminal_is_refused_like_a_missing_one(self):
        for term in ("dumb", "", None):
            with self.subTest(term=term), tempfile.TemporaryDirectory() as directory:
                env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"}
                if term is not None:
                    env["TERM"] = term
                master, slave = os.openpty()
                self.addCleanup(os.close, master)
                try:
                    modes = termios.tcgetattr(slave)
                    result = subprocess.run([EDITOR], cwd=directory, env=env, stdin=slave, stdout=slave,
                                            stderr=subprocess.PIPE, timeout=10)
                    self.assertEqual(termios.tcgetattr(slave), modes)
                finally:
                    os.close(slave)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"TERM", result.stderr)
                # Not one byte reached the terminal, and no file was made.
                os.set_blocking(master, False)
                try:
                    drawn = os.read(master, 4096)
                except OSError:  # nothing was written, and the other side is closed
                    drawn = b""
                self.assertEqual(drawn, b"")
                self.assertEqual(os.listdir(directory), [])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    EDITOR = os.path.abspath(sys.argv.pop(1))
    unittest.main()
