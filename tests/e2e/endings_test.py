"""The editor's endings at the edges, on a terminal played by pty_driver: signals from
outside, a terminal that stops taking output, keys pressed as it ends, a key wait whose
poll fails, a limit on the size of the files it writes, and a paste that it refuses.

Usage: python3 endings_test.py PATH_TO_TORNAVEX_EDITOR [unittest options]
"""

import os
import shutil
import signal
import sys
import termios
import time
import unittest

from fixtures import puzzle_record, puzzles
from pty_driver import PtyTerminal

EDITOR = None

CATEGORY_PROMPT = "What is the puzzle CATEGORY?"
PASTE_START, PASTE_END = b"\x1b[200~", b"\x1b[201~"


class EndingTest(unittest.TestCase):
    def start(self, **options):
        # A terminal that never answers the queries: the keys are the legacy bytes.
        options.setdefault("answers", None)
        options.setdefault("term", "xterm-256color")
        terminal = PtyTerminal(EDITOR, **options)
        self.addCleanup(terminal.close)
        return terminal

    def start_at_main_menu(self, **options):
        terminal = self.start(**options)
        terminal.wait_for_text("[Select a MENU Option Number]")
        return terminal

    def assert_given_back(self, terminal):
        """The normal screen, the cursor shown, autowrap on, bracketed paste off, and the
        terminal's own line settings in force again."""
        model = terminal.model
        self.assertFalse(model.on_alternate, "still on the alternate screen")
        self.assertEqual((model.modes.get(25), model.modes.get(7), model.modes.get(2004)), (True, True, False))
        # On Linux the master's settings are those of the editor's side.
        lflag = termios.tcgetattr(terminal.fd)[3]
        self.assertEqual(lflag & (termios.ICANON | termios.ECHO | termios.ISIG),
                         termios.ICANON | termios.ECHO | termios.ISIG)

    def test_every_ending_signal_gives_the_terminal_back(self):
        ending = ["SIGUSR1", "SIGUSR2", "SIGALRM", "SIGPIPE", "SIGVTALRM", "SIGPROF", "SIGIO", "SIGPWR",
                  "SIGTRAP", "SIGSTKFLT", "SIGRTMIN", "SIGRTMAX", "SIGTERM"]
        for name in ending:
            with self.subTest(name):
                sig = getattr(signal, name)
                terminal = self.start_at_main_menu()
                os.kill(terminal.pid, sig)
                self.assertEqual(terminal.wait_for_exit(), -sig)
                self.assert_given_back(terminal)

    def test_signals_the_editor_was_started_to_ignore_stay_ignored(self):
        ignored = [signal.SIGHUP, signal.SIGUSR1, signal.SIGTERM, signal.SIGRTMIN, signal.SIGTSTP]
        terminal = self.start_at_main_menu(ignored_signals=ignored)
        for sig in ignored:
            os.kill(terminal.pid, sig)
        # Each one was thrown away as it came, so the editor is still there to quit.
        terminal.send(b"4")
        self.assertEqual(terminal.wait_for_exit(), 0)
        self.assert_given_back(terminal)

    def test_sigterm_ends_the_editor_while_the_terminal_takes_no_output(self):
        terminal = self.start_at_main_menu()
        # A flow-control stop: every write to the terminal waits until it is lifted.
        termios.tcflow(terminal.editor_terminal(), termios.TCOOFF)
        os.kill(terminal.pid, signal.SIGTERM)
        self.assertEqual(terminal.wait_for_exit(timeout=20), -signal.SIGTERM)
        # The sequences could not go out, but the line settings are the terminal's again.
        lflag = termios.tcgetattr(terminal.fd)[3]
        self.assertTrue(lflag & termios.ICANON and lflag & termios.ECHO and lflag & termios.ISIG)

    def test_ending_keys_pressed_as_the_editor_ends_do_not_kill_it(self):
        # Ctrl+\ held through the break stop, and Ctrl+C held after Quit: the press after
        # the one the editor took comes when the terminal is the shell's again, where the
        # key raises its signal.
        for name, before, held in (("Ctrl+\\ after the break stop", b"1", b"\x1c"),
                                   ("Ctrl+C after Quit", b"", b"\x03")):
            with self.subTest(name):
                for _ in range(5):
                    terminal = self.start_at_main_menu()
                    if before:
                        terminal.send(before)
                        terminal.wait_for_text(CATEGORY_PROMPT)
                        terminal.send(b"\x03")
                        terminal.wait_for_text("Hit any key to return to system")
                        time.sleep(0.6)  # the stop drops keys typed in its first moment
                    else:
                        terminal.send(b"4")
                    self.hold_key(terminal, held)
                    self.assertEqual(terminal.wait_for_exit(), 0)
                    terminal.close()

    @staticmethod
    def hold_key(terminal, key):
        """Sends the key as fast as the terminal takes it until the editor has ended."""
        deadline = time.monotonic() + 10
        os.set_blocking(terminal.fd, False)
        try:
            while terminal.status is None and time.monotonic() < deadline:
                try:
                    os.write(terminal.fd, key)
                except (BlockingIOError, OSError):
                    pass
                terminal.pump(0)
        finally:
            os.set_blocking(terminal.fd, True)

    def test_a_failing_poll_is_tried_again(self):
        if shutil.which("strace") is None:
            self.skipTest("strace is missing")
        for error in ("EAGAIN", "ENOMEM"):
            with self.subTest(error):
                # Every other poll of the editor fails with the error. (A sanitizer's leak
                # check at the exit would stop the editor through ptrace, which a traced
                # program cannot have.)
                terminal = self.start_at_main_menu(wrapper=(
                    "strace", "-f", "-o", "/dev/null", "-e", "trace=poll,ppoll",
                    "-e", f"inject=poll,ppoll:error={error}:when=2+2"),
                    environment={"ASAN_OPTIONS": "detect_leaks=0"})
                terminal.send(b"1")
                terminal.wait_for_text(CATEGORY_PROMPT)
                for key in b"ab\rcd\r":
                    terminal.send(bytes([key]))
                    time.sleep(0.02)
                terminal.wait_for_text("There Are  1  Puzzles.")
                terminal.send(b"4")
                self.assertEqual(terminal.wait_for_exit(), 0)
                self.assertEqual(terminal.file("TORNAVEX.DAT"), puzzle_record("AB", "CD"))

    def test_a_file_size_limit_is_a_full_disk(self):
        three = puzzles(3)
        cases = [
            ("add, the limit at the end of the last puzzle", b"1", len(three)),
            ("add, the limit inside the new puzzle", b"1", len(three) + 30),
            ("clear top ten, the limit after the fifth champion", b"3", 5 * 26),
        ]
        for name, choice, limit in cases:
            with self.subTest(name):
                terminal = self.start_at_main_menu(files={"TORNAVEX.DAT": three}, file_size_limit=limit)
                terminal.send(choice)
                if choice == b"1":
                    terminal.wait_for_text(CATEGORY_PROMPT)
                    terminal.send(b"ab\r")
                    terminal.wait_for_text("Type in the puzzle:")
                    terminal.send(b"cd\r")
                terminal.wait_for_text("Hit any key to return to system")
                self.assertTrue(any(row.startswith("Disk full") for row in terminal.rows()), terminal.rows())
                terminal.press_until_exit(b"x")
                self.assertEqual(terminal.wait_for_exit(), 0)
                self.assertEqual(terminal.file("TORNAVEX.DAT"), three)
                if choice == b"3":
                    self.assertEqual(len(terminal.file("CHAMP.DAT")), 5 * 26)

    def test_a_long_paste_past_the_end_of_the_line_rings_once_a_frame(self):
        terminal = self.start_at_main_menu()
        terminal.send(b"1")
        terminal.wait_for_text(CATEGORY_PROMPT)
        start = len(terminal.output)
        paste = b"a" * (1 << 20)
        terminal.send_all(PASTE_START + paste + PASTE_END + b"\r")
        # All of it read: the category is too long.
        terminal.wait_for_text("Press any key to continue.", timeout=60)
        bells = terminal.output[start:].count(b"\a")
        refused = len(paste) - 255
        self.assertGreaterEqual(bells, 1, "the refusal is still heard")
        # A bell reaches the terminal only with a frame or as the editor goes to wait for
        # more input: at most once for each read of the paste, of up to 4096 bytes, however
        # slowly it comes (before, every refused character rang).
        self.assertLessEqual(bells, len(paste) // 4096 + 2, f"{bells} bells for {refused} refused characters")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    EDITOR = os.path.abspath(sys.argv.pop(1))
    unittest.main()
