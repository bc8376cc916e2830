"""The editor on a Linux virtual console: a real kernel in qemu, keys as PS/2 scan codes.

Usage: python3 vconsole_test.py STATIC_EDITOR PROBE CACHE_DIR [unittest options]

One machine is booted for the whole run (about ten seconds under software emulation);
each test starts the editor afresh on tty1, on a console reset as a login finds it. Every
case runs twice: under the kernel's own keymap, and under the keymap a Debian system
loads for a pc105 US keyboard (made from XKB by console-setup's ckbcomp and compiled by
kbd's loadkeys, loaded with busybox's loadkmap; the kernel's is put back after). Where
the machine cannot be had (no qemu, no kernel and no way to fetch one) the run says why
and ends with status 77, which the test suite counts as skipped; where Debian's keymap
cannot be made, its cases are skipped with the reason.
"""

import os
import sys
import time
import unittest

from fixtures import MAIN_MENU, list_line, puzzles
from vconsole_machine import Unavailable, boot

MACHINE = None

SCROLL, NUM, CAPS = 1, 2, 4
BLUE_LIGHT_GREY = 0x17
MENU_PROMPT = "[Select a MENU Option Number]"
VIEWER_FOOTER = "Press [Esc] to return to EDIT Menu."


class ConsoleTest(unittest.TestCase):
    debian_keymap = False  # the kernel's own keymap; see under_debian_keymap

    @classmethod
    def setUpClass(cls):
        if cls.debian_keymap:
            if MACHINE.keymap_missing:
                raise unittest.SkipTest(f"no Debian keymap: {MACHINE.keymap_missing}")
            status, output = MACHINE.shell("/bin/busybox dumpkmap > /tmp/kernel.bmap && "
                                           "/bin/busybox loadkmap < /etc/keymap.bmap")
            assert status == 0, output

    @classmethod
    def tearDownClass(cls):
        if cls.debian_keymap:
            status, output = MACHINE.shell("/bin/busybox loadkmap < /tmp/kernel.bmap")
            assert status == 0, output

    def setUp(self):
        MACHINE.reset_console()

    def start(self, files=None):
        """The editor started in a folder of its own, holding these files."""
        folder = f"/home/{self._testMethodName}"
        for name, data in (files or {}).items():
            MACHINE.put(f"{folder}/{name}", data)
        MACHINE.run_editor(folder)
        self.addCleanup(MACHINE.stop_editor)
        return folder

    def start_at_main_menu(self, files=None):
        folder = self.start(files)
        MACHINE.find(MENU_PROMPT)
        return folder

    def wait_until(self, condition, what, timeout=10):
        deadline = time.monotonic() + timeout
        while True:
            screen = MACHINE.screen()
            if condition(screen):
                return screen
            if time.monotonic() > deadline:
                self.fail(f"the console never showed {what}:\n{screen.text()}")
            time.sleep(0.05)

    def wait_for_list_from(self, start):
        return self.wait_until(lambda screen: screen.row(1) == list_line(start) and
                               VIEWER_FOOTER in screen.row(24), f"the list from {start}")

    def assert_locks(self, flags, what, lights=None):
        """The lock flags, and the lights showing them (or these lights), once they settle:
        the kernel sets the lights a moment after the flags."""
        expected = (flags, flags if lights is None else lights)
        deadline = time.monotonic() + 3
        while (shown := MACHINE.locks()[:2]) != expected and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(shown, expected, what)


class StartAndQuitTest(ConsoleTest):
    def test_start_up_switches_the_locks_off_and_draws_the_menu_in_light_grey_on_blue(self):
        MACHINE.set_locks(SCROLL | NUM | CAPS)
        self.assert_locks(SCROLL | NUM | CAPS, "before the start")
        self.start()
        screen = MACHINE.find(MENU_PROMPT)
        self.assertEqual(screen.rows(), MAIN_MENU)
        self.assertEqual({colour for row in screen.colours for colour in row}, {BLUE_LIGHT_GREY})
        self.assertEqual(screen.cursor, (24, 59))
        self.assert_locks(0, "after the start")

    def test_quit_leaves_the_locks_off_and_the_cleared_blue_screen(self):
        folder = self.start_at_main_menu()
        # Locks switched on while the editor runs are off again after Quit.
        MACHINE.press("caps_lock", "shift-num_lock")
        self.assert_locks(NUM | CAPS, "while the editor runs")
        MACHINE.press("4")
        self.assertEqual(MACHINE.wait_editor(), "exit 0")
        self.assert_locks(0, "after Quit")
        screen = MACHINE.screen()
        self.assertEqual(screen.rows(), [""] * 25)
        self.assertEqual({colour for row in screen.colours for colour in row}, {BLUE_LIGHT_GREY})
        self.assertEqual(screen.cursor, (1, 1))
        self.assertEqual(MACHINE.get(f"{folder}/TORNAVEX.DAT"), b"")

    def test_lights_set_apart_from_the_locks_get_back_what_they_showed(self):
        MACHINE.set_lights(CAPS)
        self.start_at_main_menu()
        self.assert_locks(0, "while the editor runs")
        MACHINE.press("4")
        self.assertEqual(MACHINE.wait_editor(), "exit 0")
        self.assert_locks(0, "after Quit", lights=CAPS)


class StopTest(ConsoleTest):
    """The console has one screen: what the editor leaves there is what stays, once."""

    def assert_left_as_it_stands(self, message):
        screen = MACHINE.find("Hit any key to return to system")
        self.assertEqual(sum(message in row for row in screen.rows()), 1)
        time.sleep(0.7)  # keys typed at once are dropped; this one comes after that
        MACHINE.press("spc")
        self.assertEqual(MACHINE.wait_editor(), "exit 0")
        after = MACHINE.screen()
        self.assertEqual(after.rows(), screen.rows())
        # The cursor waits at the start of the row below the last line, for the shell.
        last = max(number for number, row in enumerate(screen.rows(), 1) if row)
        self.assertEqual(after.cursor, (last + 1, 1))

    def test_break_stop_leaves_its_message_once(self):
        self.start_at_main_menu()
        MACHINE.press("1")
        MACHINE.find("What is the puzzle CATEGORY?")
        MACHINE.press("ctrl-backslash")
        self.assert_left_as_it_stands("*Break*")

    def test_fatal_stop_leaves_its_message_once(self):
        # A folder in the place of the puzzle file: it cannot be opened at start-up.
        self.start({"TORNAVEX.DAT/folder": b""})
        self.assert_left_as_it_stands("Path/File access error")


class LineEditorTest(ConsoleTest):
    def test_keys_the_console_sends_without_their_modifiers(self):
        self.start_at_main_menu()
        MACHINE.press("1")
        MACHINE.find("What is the puzzle CATEGORY?")
        # Ctrl+Left arrives as Left: one place back, not to the start of the word, and
        # the x typed there overwrites the d.
        MACHINE.type_text("ab cd")
        MACHINE.press("ctrl-left", "x")
        MACHINE.find("CATEGORY? ab cx")
        # Pause is passed over, and with the kernel's keymap Ctrl+Pause too, which sends
        # the same bytes; Ctrl+B is the word move.
        MACHINE.press("pause", *([] if self.debian_keymap else ["ctrl-pause"]), "ctrl-b", "y")
        MACHINE.find("CATEGORY? ab yx")
        MACHINE.press("ret")
        MACHINE.find("Type in the puzzle:")


class BreakKeyUnderDebianKeymapTest(ConsoleTest):
    debian_keymap = True

    def test_ctrl_pause_is_the_break_stop(self):
        self.start_at_main_menu()
        MACHINE.press("1")
        MACHINE.find("What is the puzzle CATEGORY?")
        # The keymap's Break: a break on the line, which the editor reads as Ctrl+Break.
        MACHINE.press("ctrl-pause")
        screen = MACHINE.find("Hit any key to return to system")
        self.assertEqual(sum("*Break*" in row for row in screen.rows()), 1)


class PauseTest(ConsoleTest):
    def test_shift_ctrl_or_alt_alone_ends_a_pause_of_clear_top_ten(self):
        self.start_at_main_menu()
        for key in ("shift", "ctrl", "alt"):
            with self.subTest(key=key):
                MACHINE.press("3")
                creating = MACHINE.find("Creating New CHAMP.DAT...")
                # The first pause runs its full 36 ticks, 1.98 s.
                created = MACHINE.find("New CHAMP.DAT Created.")
                self.assertGreaterEqual(created.clock - creating.clock, 1900)
                # The key alone, tapped, ends the second at once.
                MACHINE.key_event(key, True)
                time.sleep(0.08)
                MACHINE.key_event(key, False)
                menu = MACHINE.find(MENU_PROMPT)
                self.assertLess(menu.clock - created.clock, 1200)
                # It gave no key: the menu waits.
                time.sleep(0.3)
                self.assertIn(MENU_PROMPT, MACHINE.screen().row(24))


class ScrollLockTest(ConsoleTest):
    def test_scroll_lock_holds_the_editor_no_longer_than_its_next_drawing(self):
        self.start_at_main_menu()
        # The kernel holds the console's output: the Scroll Lock light shows the hold.
        MACHINE.press("scroll_lock")
        self.assert_locks(SCROLL, "Scroll Lock pressed at the menu")
        # The editor's next drawing finds the hold and lets the output go on.
        MACHINE.press("1")
        MACHINE.find("What is the puzzle CATEGORY?", timeout=5)
        self.assert_locks(0, "once the editor drew again")
        MACHINE.press("scroll_lock")
        self.assert_locks(SCROLL, "Scroll Lock pressed at the prompt")
        MACHINE.type_text("birds")
        MACHINE.find("What is the puzzle CATEGORY? birds", timeout=5)
        # Quit too, whose last bytes would otherwise wait for ever.
        MACHINE.press("esc", "ret")
        MACHINE.find(MENU_PROMPT)
        MACHINE.press("scroll_lock")
        self.assert_locks(SCROLL, "Scroll Lock pressed at the menu again")
        MACHINE.press("4")
        self.assertEqual(MACHINE.wait_editor(), "exit 0")
        self.assertEqual(MACHINE.screen().rows(), [""] * 25)
        self.assert_locks(0, "after Quit")
        # The shell gets its console back blocking, as it was.
        self.assertEqual(MACHINE.console_status_flags() & os.O_NONBLOCK, 0)


class ViewerTest(ConsoleTest):
    def to_viewer_prompt(self):
        self.start_at_main_menu({"TORNAVEX.DAT": puzzles(50)})
        MACHINE.press("2")
        MACHINE.find("TORNAVEX EDIT Menu")
        MACHINE.press("3")
        MACHINE.find("Enter Puzzle # to start view: ?")

    def to_list_from(self, start):
        self.to_viewer_prompt()
        MACHINE.type_text(f"{start}\n")
        screen = self.wait_for_list_from(start)
        self.assertEqual(screen.rows()[:24], [list_line(n) for n in range(start, start + 20)] + [
            "",
            "Press   Up Arrow [↑] or PgUp to move back.",
            "Press Down Arrow [↓] or PgDn to move forward.",
            VIEWER_FOOTER])

    def walk(self, steps):
        for key, start in steps:
            with self.subTest(key=key):
                MACHINE.press(key)
                self.wait_for_list_from(start)

    def test_both_pads_walk_the_list_with_num_lock_off_and_on(self):
        self.to_list_from(10)
        self.assert_locks(0, "in the viewer")
        # Num Lock off: the keypad's keys are the cursor keys of their own pad.
        self.walk([("kp_2", 11), ("kp_8", 10), ("kp_3", 30), ("kp_9", 10), ("kp_1", 31), ("kp_7", 1),
                   ("down", 2), ("up", 1), ("pgdn", 21), ("pgup", 1), ("end", 31), ("home", 1)])
        # The console sends no modifier with a cursor key: Shift+Down arrives as Down.
        self.walk([("shift-down", 2), ("up", 1)])
        # Num Lock on (Shift+Num Lock switches it: the kernel's keymap itself, Debian's
        # through the editor, which reads the key it sends): the keypad's 8 and 2 still
        # move one place; its 9, 3, 7 and 1 type digits, which the viewer passes over, so
        # the list stays until the next move.
        MACHINE.press("shift-num_lock")
        self.assert_locks(NUM, "after Shift+Num Lock")
        MACHINE.press("kp_9", "kp_3", "kp_7", "kp_1")
        self.walk([("kp_2", 2), ("kp_8", 1), ("pgdn", 21), ("end", 31), ("home", 1)])
        MACHINE.press("esc")
        MACHINE.find("TORNAVEX EDIT Menu")

    def test_num_lock_key_switches_the_lock_its_light_and_the_keypad(self):
        self.to_viewer_prompt()
        # With the application keypad on, the console sends ESC O P for the key.
        MACHINE.press("num_lock")
        self.assert_locks(NUM, "after Num Lock")
        # The keypad types digits now; its 9 is passed over in the list, its 2 is Down.
        MACHINE.press("kp_1", "kp_0", "ret")
        self.wait_for_list_from(10)
        MACHINE.press("kp_9", "kp_2")
        self.wait_for_list_from(11)
        # Off again: the keypad's 3 is PgDn.
        MACHINE.press("num_lock")
        self.assert_locks(0, "after Num Lock again")
        MACHINE.press("kp_3")
        self.wait_for_list_from(31)
        # The lock and a key right after it, read together, the key by the new state.
        MACHINE.press("num_lock", "kp_7", "kp_8")
        self.wait_for_list_from(30)
        self.assert_locks(NUM, "after Num Lock and two keys")


def under_debian_keymap(case):
    """The same cases with Debian's console keymap loaded."""
    return type(case.__name__ + "UnderDebianKeymap", (case,), {"debian_keymap": True})


for _case in (StartAndQuitTest, StopTest, LineEditorTest, PauseTest, ScrollLockTest, ViewerTest):
    globals()[_case.__name__ + "UnderDebianKeymap"] = under_debian_keymap(_case)
del _case


def main():
    global MACHINE
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    editor, probe, cache_dir = sys.argv[1:4]
    try:
        MACHINE = boot(editor, probe, cache_dir)
    except Unavailable as reason:
        print(f"vconsole_test: skipped: {reason}")
        sys.exit(77)
    print(f"vconsole_test: the machine booted in {MACHINE.boot_seconds:.1f} s", flush=True)
    try:
        program = unittest.main(argv=[sys.argv[0]] + sys.argv[4:], exit=False, verbosity=2)
    finally:
        MACHINE.close()
        MACHINE.cleanup()
    sys.exit(0 if program.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
