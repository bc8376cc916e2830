"""The editor behind the terminal layers people put between it and their terminal: mosh
with the TERM it sets, tmux with the pane's TERM set to xterm-256color, and GNU screen
as it comes. Each runs the same steps as the editor run straight in tmux (the reference),
and every screen, read back through the outer tmux, must match the reference cell by
cell, glyph and colours, with the cursor in the same place.

Usage: python3 layers_test.py PATH_TO_TORNAVEX_EDITOR LAYER [unittest options]
LAYER is mosh, tmux-xterm or screen. Where the layer's program is not installed, the
test says so and exits with status 77 (skipped).
"""

import os
import re
import shutil
import subprocess
import sys
import time
import unittest

from fixtures import list_line, puzzles
from tmux_driver import EditorSession

EDITOR = None
LAYER = None
SKIPPED = 77

# GNU screen as it comes, without the start-up notice that waits for a key.
SCREENRC = "startup_message off\n"


# A blank past a row's last written cell: tmux gives back no cell for it, so its colour is
# not known from the outer terminal, and it matches a blank of any colour.
CLEARED = (" ", "cleared")


def screen_of(session):
    """What the session's terminal shows, and the cursor. Every row is 80 cells of its
    glyph and colours; a blank's foreground shows nowhere and is left out."""
    screen = []
    for row in session.cells():
        cells = [(cell.char, cell.bg) if cell.char == " " else (cell.char, cell.fg, cell.bg) for cell in row]
        screen.append(cells + [CLEARED] * (80 - len(cells)))
    state = session.state()
    return screen, (state["cursor_y"], state["cursor_x"])


def settled_screen(session, timeout=10.0):
    """The screen once two reads 0.1 s apart agree: a frame seen whole."""
    deadline = time.monotonic() + timeout
    last = screen_of(session)
    while time.monotonic() < deadline:
        time.sleep(0.1)
        now = screen_of(session)
        if now == last:
            return now
        last = now
    raise AssertionError("the screen never settled")


def same_cell(a, b):
    return a == b or (a == CLEARED and b[0] == " ") or (b == CLEARED and a[0] == " ")


def differences(expected, seen, limit=8):
    """The first cells that differ, as text for a failure's message."""
    (expected_cells, expected_cursor), (seen_cells, seen_cursor) = expected, seen
    found = []
    if expected_cursor != seen_cursor:
        found.append(f"cursor at {seen_cursor}, not {expected_cursor}")
    if len(expected_cells) != len(seen_cells):
        found.append(f"{len(seen_cells)} rows, not {len(expected_cells)}")
    for row, (wanted, got) in enumerate(zip(expected_cells, seen_cells), 1):
        for column, (a, b) in enumerate(zip(wanted, got), 1):
            if not same_cell(a, b):
                found.append(f"row {row} column {column}: {b}, not {a}")
                if len(found) >= limit:
                    return found
    return found


class Layer:
    """How to run the wrapper through one layer: the program it needs and the pane's command."""

    def __init__(self, name):
        self.name = name
        self.server_pid = None

    def missing(self):
        needed = {"mosh": ("mosh-server", "mosh-client"), "tmux-xterm": (), "screen": ("screen",)}[self.name]
        return [program for program in needed if shutil.which(program) is None]

    def command(self, directory, env):
        if self.name == "tmux-xterm":
            return "env TERM=xterm-256color sh .run.sh"
        if self.name == "screen":
            with open(os.path.join(directory, ".screenrc"), "w") as out:
                out.write(SCREENRC)
            return "screen -c .screenrc sh .run.sh"
        # mosh: a server on this machine runs the wrapper; the pane runs its client, whose
        # terminal is described as xterm-256color, so the server sets that TERM inside.
        server_env = dict(env, LANG="C.UTF-8")
        server_env.pop("TMUX", None)
        result = subprocess.run(
            ["mosh-server", "new", "-i", "127.0.0.1", "-c", "256", "--", "sh", "-c", 'cd "$0" && exec sh .run.sh',
             directory],
            cwd=directory, env=server_env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)
        connect = re.search(rb"MOSH CONNECT (\d+) (\S+)", result.stdout)
        detached = re.search(rb"detached, pid = (\d+)", result.stderr)
        if not connect:
            raise RuntimeError("mosh-server did not start: " + result.stderr.decode(errors="replace"))
        if detached:
            self.server_pid = int(detached.group(1))
        port, key = connect.group(1).decode(), connect.group(2).decode()
        return f"env MOSH_KEY={key} TERM=xterm-256color LANG=C.UTF-8 mosh-client 127.0.0.1 {port}"

    def end(self):
        if self.server_pid:
            try:
                os.kill(self.server_pid, 9)
            except OSError:
                pass


class LayeredSession(EditorSession):
    """An editor session whose pane runs the wrapper through `layer`."""

    def __init__(self, binary, layer, files=None):
        self.layer = layer
        super().__init__(binary, files=files, layer=layer.command)

    def close(self):
        super().close()
        self.layer.end()


class LayersTest(unittest.TestCase):
    def run_steps(self, session):
        """The steps every run takes, each with what shows when it is done; gives the screens."""
        screens = []

        def step(keys, text=None, condition=None):
            for key in keys:
                if key.startswith("text:"):
                    session.send_text(key[5:])
                else:
                    session.send_keys(key)
            if text:
                session.wait_for_text(text, timeout=20)
            if condition:
                session.wait_until(lambda: condition(session.rows()), "the list moved", timeout=20)
            screens.append(settled_screen(session))

        step([], "[Select a MENU Option Number]")
        step(["2"], "TORNAVEX EDIT Menu")
        step(["3"], "Enter Puzzle # to start view: ?")
        step(["text:10", "Enter"], "Press [Esc] to return to EDIT Menu.")
        step(["PageDown"], condition=lambda rows: rows[0] == list_line(30))
        step(["Down"], condition=lambda rows: rows[0] == list_line(31))
        step(["Up"], condition=lambda rows: rows[0] == list_line(30))
        step(["End"], condition=lambda rows: rows[0] == list_line(31) and rows[19] == list_line(50))
        step(["Home"], condition=lambda rows: rows[0] == list_line(1))
        step(["Escape"], "TORNAVEX EDIT Menu")
        step(["1"], "Input The Puzzle To Find: ?")
        step(["text:puzzle 7", "Enter"], "Press any key to EDIT.")
        step(["x"], "4.  Return to EDIT Menu")
        step(["4"], "TORNAVEX EDIT Menu")
        step(["2"], "What Puzzle # Do You Want To Edit ?")
        step(["text:12", "Enter"], "4.  Return to EDIT Menu")
        step(["3"], "Verify Deletion of this Puzzle (Y or N)?")
        step(["text:n", "Enter"], "TORNAVEX EDIT Menu")
        step(["4"], "Input the Puzzle # to Delete:?")
        step(["text:49", "Enter"], "Verify Deletion of this Puzzle (Y or N)?")
        step(["text:n", "Enter"], "TORNAVEX EDIT Menu")
        step(["5"], "1.  Add Puzzle")
        # Clear Top Ten shows its two notices for a pause each; the menu after them is
        # the screen compared, since where a pause is caught differs from run to run.
        session.send_keys("3")
        session.wait_for_text("New CHAMP.DAT Created.", timeout=20)
        step([], "1.  Add Puzzle")
        step(["1"], "What is the puzzle CATEGORY?")
        step(["text:animals", "Enter"], "Type in the puzzle:")
        step(["text:the cat"], "? the cat")
        step(["Enter"], "There Are  51  Puzzles.")
        session.send_keys("4")
        self.assertEqual(session.exit_status(timeout=20), 0)
        return screens

    def test_every_screen_matches_the_editor_run_straight_in_tmux(self):
        files = {"TORNAVEX.DAT": puzzles(50)}
        with EditorSession(EDITOR, files=files) as reference:
            expected = self.run_steps(reference)
        layer = Layer(LAYER)
        session = LayeredSession(EDITOR, layer, files=files)
        self.addCleanup(session.close)
        seen = self.run_steps(session)
        for number, (wanted, got) in enumerate(zip(expected, seen), 1):
            with self.subTest(step=number):
                self.assertEqual(differences(wanted, got), [], f"step {number} under {LAYER}")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    EDITOR = os.path.abspath(sys.argv.pop(1))
    LAYER = sys.argv.pop(1)
    absent = Layer(LAYER).missing()
    if absent:
        print(f"skipped: {', '.join(absent)} not installed, so the editor cannot be run under {LAYER}")
        sys.exit(SKIPPED)
    unittest.main()
