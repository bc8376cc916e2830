"""The editor on a terminal of the kitty keyboard protocol (and one of win32-input-mode),
played by pty_driver: what it asks, what it pushes and pops, and how it reads the events.

Usage: python3 kitty_test.py PATH_TO_TORNAVEX_EDITOR [unittest options]
"""

import os
import re
import signal
import sys
import time
import unittest

from fixtures import default_champions, puzzle_record, puzzles
from pty_driver import DA1_QUERY, PtyTerminal, kitty_key, kitty_text, win32_key, win32_text

EDITOR = None

# Kitty key codes.
KP_1, KP_2, KP_8, KP_9 = 57400, 57401, 57407, 57408
KP_UP, KP_DOWN, KP_PAGE_DOWN, KP_HOME, KP_END = 57419, 57420, 57422, 57423, 57424
LEFT_SHIFT, PAUSE = 57441, 57362
NUM_LOCK = 128 + 1  # the mods parameter of a key pressed with Num Lock on
PRESS, REPEAT, RELEASE = 1, 2, 3

PUSHED_FLAGS = 31


class KittyTerminalTest(unittest.TestCase):
    def start(self, **options):
        terminal = PtyTerminal(EDITOR, **options)
        self.addCleanup(terminal.close)
        return terminal

    def start_at_main_menu(self, **options):
        terminal = self.start(**options)
        # Kitty events only once the editor asked for them, as a real terminal does.
        if options.get("answers", "kitty") == "kitty":
            terminal.wait_until(lambda: terminal.pushes, "the kitty flags pushed")
        terminal.wait_for_text("1.  Add Puzzle")
        return terminal

    def wait_for_window(self, terminal, start):
        terminal.wait_until(lambda: terminal.rows()[0].startswith(f" {start} "), f"the list from puzzle {start}")

    def assert_popped_before_leaving_the_screen(self, terminal):
        self.assertEqual(terminal.kitty_stack, [])
        last_push = terminal.pushes[-1][1]
        tail = terminal.output[last_push:]
        pop, leave = tail.rfind(b"\x1b[<u"), tail.rfind(b"\x1b[?1049l")
        self.assertGreaterEqual(pop, 0, "no pop")
        # The alternate screen has its own stack: the flags come off it while it is shown.
        self.assertLess(pop, leave)

    def test_flags_are_pushed_on_the_answer_and_popped_at_quit(self):
        terminal = self.start(answer_now=False)
        terminal.wait_until(lambda: DA1_QUERY in terminal.output, "the queries")
        self.assertIn(b"\x1b[?u", terminal.output)
        self.assertEqual(terminal.pushes, [])
        # A key typed before the terminal answers is not lost.
        terminal.send(b"2")
        terminal.answer_queries()
        terminal.wait_until(lambda: terminal.pushes, "the kitty flags pushed")
        flags, offset = terminal.pushes[0]
        self.assertEqual(flags, PUSHED_FLAGS)
        self.assertGreaterEqual(offset, terminal.answered_at)
        terminal.wait_for_text("TORNAVEX EDIT Menu")
        terminal.send(kitty_key(27))  # Esc
        terminal.wait_for_text("1.  Add Puzzle")
        terminal.send(kitty_text("4"))
        self.assertEqual(terminal.wait_for_exit(), 0)
        self.assert_popped_before_leaving_the_screen(terminal)
        # Once the terminal said it has synchronized output, every frame is one update; the
        # end of one more on the way out ends any that a signal would have cut short.
        markers = b"".join(re.findall(rb"\x1b\[\?2026([hl])", terminal.output[offset:]))
        self.assertRegex(markers, rb"^(hl)+l$")

    def test_viewer_moves_by_the_keypad_and_the_cursor_pad(self):
        terminal = self.start_at_main_menu(files={"TORNAVEX.DAT": puzzles(50)})
        terminal.send(kitty_text("23"))
        terminal.wait_for_text("Enter Puzzle # to start view:")
        terminal.send(kitty_text("10\r"))
        self.wait_for_window(terminal, 10)
        steps = [
            ("keypad Down", kitty_key(KP_DOWN), 11),
            ("keypad 8 with Num Lock", kitty_key(KP_8, NUM_LOCK, text="8"), 10),
            ("cursor-pad Down", b"\x1b[B", 11),
            ("its release, then keypad 2 with Num Lock", b"\x1b[1;1:3B" + kitty_key(KP_2, NUM_LOCK, text="2"), 12),
            ("a repeat of keypad Up", kitty_key(KP_UP, 1, REPEAT), 11),
            ("keypad PgDn", kitty_key(KP_PAGE_DOWN), 31),
            # Its 9 with Num Lock is a digit, which the viewer passes over.
            ("keypad 9 with Num Lock, then keypad Down", kitty_key(KP_9, NUM_LOCK, text="9") + kitty_key(KP_DOWN), 32),
            ("keypad Home", kitty_key(KP_HOME), 1),
            ("keypad End", kitty_key(KP_END), 31),
            ("Shift alone, then cursor-pad Home", kitty_key(LEFT_SHIFT, 2) + b"\x1b[H", 1),
            # The terminal's Num Lock, which the editor cannot switch off, leaves the cursor
            # pad navigating.
            ("cursor-pad Down with Num Lock, then keypad Down", b"\x1b[1;129B" + kitty_key(KP_DOWN), 3),
            ("keypad 1 with Num Lock, then keypad Up", kitty_key(KP_1, NUM_LOCK, text="1") + kitty_key(KP_UP), 2),
        ]
        for name, keys, start in steps:
            with self.subTest(name):
                terminal.send(keys)
                self.wait_for_window(terminal, start)
        terminal.send(kitty_key(27))
        terminal.wait_for_text("TORNAVEX EDIT Menu")
        terminal.send(kitty_text("54"))
        self.assertEqual(terminal.wait_for_exit(), 0)
        self.assert_popped_before_leaving_the_screen(terminal)

    def test_shift_alone_ends_each_pause_of_clear_top_ten(self):
        terminal = self.start_at_main_menu()
        terminal.send(kitty_text("3"))
        # Each pause lasts 36 ticks, 1.98 s; Shift must end it well before that.
        for shown, then in (("Creating New CHAMP.DAT...", "New CHAMP.DAT Created."),
                            ("New CHAMP.DAT Created.", "1.  Add Puzzle")):
            with self.subTest(shown):
                terminal.wait_for_text(shown)
                pressed = time.monotonic()
                terminal.send(kitty_key(LEFT_SHIFT, 2))
                terminal.wait_for_text(then)
                self.assertLess(time.monotonic() - pressed, 1.5)
        self.assertEqual(terminal.file("CHAMP.DAT"), default_champions())

    def test_ctrl_pause_at_a_prompt_is_the_break_stop(self):
        terminal = self.start_at_main_menu()
        terminal.send(kitty_text("1"))
        terminal.wait_for_text("What is the puzzle CATEGORY?")
        # Pause alone is no break; Ctrl+Pause is Ctrl+Break, written at the edit position.
        # (A break takes effect before keys still waiting, so the text goes first.)
        terminal.send(kitty_text("AB") + kitty_key(PAUSE) + kitty_text("C"))
        terminal.wait_for_text("CATEGORY? ABC")
        terminal.send(kitty_key(PAUSE, 5))
        terminal.wait_for_text("Hit any key to return to system")
        self.assertIn(" What is the puzzle CATEGORY? ABC*Break*", terminal.rows())
        terminal.press_until_exit(kitty_text("x"))
        self.assertEqual(terminal.wait_for_exit(), 0)
        self.assert_popped_before_leaving_the_screen(terminal)
        # The break's row stays on the normal screen.
        self.assertIn("What is the puzzle CATEGORY? ABC*Break*", "\n".join(terminal.rows()))
        self.assertEqual(terminal.file("TORNAVEX.DAT"), b"")

    def test_a_paste_is_typed_text_and_cannot_break(self):
        terminal = self.start_at_main_menu()
        terminal.send(kitty_text("1"))
        terminal.wait_for_text("What is the puzzle CATEGORY?")
        # Events and control bytes inside the paste: Ctrl+Pause, Ctrl+C, Ctrl+\, Shift.
        terminal.send(b"\x1b[200~ab" + kitty_key(PAUSE, 5) + kitty_key(99, 5) + b"\x03\x1c" +
                      kitty_key(LEFT_SHIFT, 2) + b"c\r\x1b[201~")
        terminal.wait_for_text("Type in the puzzle:")
        self.assertIn(" What is the puzzle CATEGORY? abc", terminal.rows())
        terminal.send(kitty_text("dog\r"))
        terminal.wait_for_text("There Are  1  Puzzles.")
        self.assertEqual(terminal.file("TORNAVEX.DAT"), puzzle_record("ABC", "DOG"))

    def test_every_way_out_pops_the_flags_and_a_stop_pushes_them_again(self):
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGSEGV):
            with self.subTest(signal.Signals(sig).name):
                terminal = self.start_at_main_menu()
                os.kill(terminal.pid, sig)
                self.assertEqual(terminal.wait_for_exit(), -sig)
                self.assert_popped_before_leaving_the_screen(terminal)
        # A stop gives the terminal back and takes it again on going on (here at once: the
        # editor's process group has no shell to wait in).
        terminal = self.start_at_main_menu()
        os.kill(terminal.pid, signal.SIGTSTP)
        terminal.wait_until(lambda: len(terminal.pushes) == 2, "the flags pushed again")
        between = terminal.output[terminal.pushes[0][1]:terminal.pushes[1][1]]
        self.assertIn(b"\x1b[<u", between)
        self.assertEqual(terminal.kitty_stack, [PUSHED_FLAGS])
        terminal.send(kitty_text("4"))
        self.assertEqual(terminal.wait_for_exit(), 0)
        self.assert_popped_before_leaving_the_screen(terminal)

    def test_a_key_released_after_the_way_out_never_reaches_the_shell(self):
        # The key that quits comes up only once the editor has left the key protocol: its
        # release report must not be left for the shell to read.
        cases = [
            ("kitty", "xterm-kitty", kitty_text("4"), kitty_key(ord("4"), event=RELEASE), b"\x1b[<u"),
            ("win32", "xterm-256color", win32_key(0x34, 5, ord("4")), win32_key(0x34, 5, ord("4"), down=0),
             b"\x1b[?9001l"),
        ]
        for answers, term, press, release, leave in cases:
            with self.subTest(answers):
                terminal = self.start(answers=answers, term=term, after_exit=True)
                terminal.wait_until(lambda: terminal.pushes or b"\x1b[?9001h" in terminal.output, "the protocol")
                terminal.wait_for_text("1.  Add Puzzle")
                terminal.answer_later = False
                terminal.send(press)
                terminal.wait_until(lambda: leave in terminal.output[terminal.answered_at:], "the protocol left")
                time.sleep(0.05)
                terminal.send(release)
                # A terminal answers in order: a request made on the way out is answered
                # after the release it sent before reading it.
                deadline = time.monotonic() + 0.2
                while terminal.requests_unanswered() == 0 and time.monotonic() < deadline:
                    terminal.pump()
                if terminal.requests_unanswered() > 0:
                    terminal.answer_late_request()
                self.assertEqual(terminal.wait_for_exit(), 0)
                left = re.search(rb"left: ([0-9a-f]*)", terminal.output)
                self.assertIsNotNone(left, "the stand-in shell said nothing")
                self.assertEqual(left.group(1), b"")

    def test_a_terminal_that_never_answers_keeps_the_legacy_keys(self):
        terminal = self.start_at_main_menu(answers=None, files={"TORNAVEX.DAT": puzzles(50)})
        self.assertIn(DA1_QUERY, terminal.output)
        terminal.send(b"23")
        terminal.wait_for_text("Enter Puzzle # to start view:")
        # A legacy Down while the number is typed: captured, and acted on after the input.
        terminal.send(b"10\x1b[B\r")
        self.wait_for_window(terminal, 11)
        terminal.send(b"\x1b")
        terminal.wait_for_text("TORNAVEX EDIT Menu")
        terminal.send(b"54")
        self.assertEqual(terminal.wait_for_exit(), 0)
        self.assertEqual(terminal.pushes, [])
        for never in (b"\x1b[<u", b"\x1b[?2026h", b"\x1b[?9001h"):
            self.assertNotIn(never, terminal.output)

    def test_win32_input_mode_where_the_terminal_knows_it(self):
        terminal = self.start(answers="win32", term="xterm-256color", files={"TORNAVEX.DAT": puzzles(50)})
        terminal.wait_until(lambda: b"\x1b[?9001h" in terminal.output, "win32-input-mode set")
        terminal.wait_for_text("1.  Add Puzzle")
        terminal.send(win32_text("23"))
        terminal.wait_for_text("Enter Puzzle # to start view:")
        terminal.send(win32_text("10\r"))
        self.wait_for_window(terminal, 10)
        enhanced, num_lock = 0x100, 0x20
        steps = [
            ("keypad Down", win32_key(0x28, 80) + win32_key(0x28, 80, down=0), 11),
            ("cursor-pad Up", win32_key(0x26, 72, state=enhanced) + win32_key(0x26, 72, down=0, state=enhanced), 10),
            ("keypad 8 with Num Lock", win32_key(0x68, 72, ord("8"), state=num_lock), 9),
            ("keypad 9 with Num Lock, then keypad Down",
             win32_key(0x69, 73, ord("9"), state=num_lock) + win32_key(0x28, 80), 10),
            ("cursor-pad PgDn", win32_key(0x22, 81, state=enhanced), 30),
        ]
        for name, keys, start in steps:
            with self.subTest(name):
                terminal.send(keys)
                self.wait_for_window(terminal, start)
        terminal.send(win32_key(0x1B, 1, 27))
        terminal.wait_for_text("TORNAVEX EDIT Menu")
        terminal.send(win32_text("54"))
        self.assertEqual(terminal.wait_for_exit(), 0)
        tail = terminal.output[terminal.output.rfind(b"\x1b[?9001h"):]
        self.assertLess(tail.find(b"\x1b[?9001l"), tail.find(b"\x1b[?1049l"))
        self.assertGreater(tail.find(b"\x1b[?9001l"), 0)
        self.assertEqual(terminal.pushes, [])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    EDITOR = os.path.abspath(sys.argv.pop(1))
    unittest.main()
