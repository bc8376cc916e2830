#!/usr/bin/env python3
"""Starts the editor binary in a pseudo-terminal of 80 columns by 25 rows, in a fresh
directory, and prints the figures that only the real program can give:

- the bytes of the first frame that shows the main menu whole (the frame is written in
  one go just before the menu waits for a key), with the terminal set-up and queries;
- the peak resident memory (VmHWM), read while the main menu waits, and again after a
  visit of the puzzle viewer and a search through a file of 32,767 puzzles.

The time of a start comes from bench/start_probe.cpp, which reads it without this
driver's own costs.

Usage: bench/terminal_probe.py path/to/tornavex-editor [starts, default 20]
"""

import fcntl
import os
import select
import shutil
import statistics
import struct
import sys
import tempfile
import termios
import time

MENU_LAST_TEXT = b"[Select a MENU Option Number]"
FRAME_END = b"\x1b[?25h"  # a frame ends by showing the cursor at its place
FULL_COUNT = 32767


class Editor:
    """The editor running on the far side of a pseudo-terminal."""

    def __init__(self, binary, directory):
        master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.pid = os.fork()
        if self.pid == 0:
            os.close(master)
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(slave, fd)
            os.chdir(directory)
            env = dict(os.environ, TERM="xterm-256color")
            env.pop("COLORTERM", None)
            os.execve(binary, [binary], env)
        os.close(slave)
        self.fd = master
        self.output = b""

    def read_until(self, marker, after=0, timeout=30.0):
        """Reads until `marker` appears at or after offset `after`; gives its end."""
        deadline = time.perf_counter() + timeout
        while True:
            at = self.output.find(marker, after)
            if at >= 0:
                return at + len(marker)
            left = deadline - time.perf_counter()
            if left <= 0:
                raise TimeoutError(f"no {marker!r} after {timeout} s")
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                try:
                    chunk = os.read(self.fd, 65536)
                except OSError:
                    chunk = b""
                if not chunk:
                    raise EOFError("the editor ended early")
                self.output += chunk

    def first_menu(self):
        """The bytes up to the end of the first frame showing the whole main menu."""
        text_end = self.read_until(MENU_LAST_TEXT)
        return self.read_until(FRAME_END, text_end)

    def type(self, data):
        os.write(self.fd, data)

    def peak_kib(self):
        with open(f"/proc/{self.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        raise RuntimeError("no VmHWM")

    def quit(self):
        self.type(b"4")
        deadline = time.perf_counter() + 10
        while time.perf_counter() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                os.close(self.fd)
                return os.waitstatus_to_exitcode(status)
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                try:
                    os.read(self.fd, 65536)
                except OSError:
                    pass
        os.kill(self.pid, 9)
        os.waitpid(self.pid, 0)
        raise TimeoutError("the editor did not quit")


def full_puzzle_file(path):
    with open(path, "wb") as out:
        for n in range(1, FULL_COUNT + 1):
            out.write(f"{'CATEGORY ' + str(n):<20}{'PUZZLE ' + str(n):<40}".encode())


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    binary = os.path.abspath(args[0])
    starts = int(args[1]) if len(args) > 1 else 20
    scratch = tempfile.mkdtemp(prefix="tornavex-probe-")
    try:
        frame_bytes, menu_peaks = [], []
        for _ in range(starts):
            directory = tempfile.mkdtemp(dir=scratch)
            editor = Editor(binary, directory)
            frame_bytes.append(editor.first_menu())
            menu_peaks.append(editor.peak_kib())
            status = editor.quit()
            if status != 0:
                sys.exit(f"the editor ended with status {status}")
        print(f"bytes written up to the end of the first frame: {statistics.median(frame_bytes):.0f}")
        print(f"peak resident memory (VmHWM) at the main menu: {max(menu_peaks)} KiB")
        sys.stdout.flush()

        # A working session on a full file: the search for the last puzzle (whose match
        # waits for a key), then the viewer paged down and left, then quit.
        directory = tempfile.mkdtemp(dir=scratch)
        full_puzzle_file(os.path.join(directory, "TORNAVEX.DAT"))
        editor = Editor(binary, directory)
        editor.first_menu()
        seen = len(editor.output)
        editor.type(b"21" + f"PUZZLE {FULL_COUNT}".encode() + b"\r")
        seen = editor.read_until(b"Press any key to EDIT.", seen)
        editor.type(b"x")  # on to the EDIT screen
        seen = editor.read_until(FRAME_END, seen)
        editor.type(b"\x1b")  # saved as it was, and back to the edit menu
        seen = editor.read_until(b"Return to Main Editor Menu", seen)
        editor.type(b"3" + b"16000\r")
        seen = editor.read_until(b"Press [Esc] to return to EDIT Menu.", seen)
        for _ in range(20):
            editor.type(b"\x1b[6~")  # PgDn
        editor.type(b"\x1b")
        time.sleep(0.2)  # the lone Esc counts once the input has been quiet
        editor.type(b"5")  # the edit menu's way back to the main menu
        seen = editor.read_until(MENU_LAST_TEXT, seen)
        session_peak = editor.peak_kib()
        status = editor.quit()
        if status != 0:
            sys.exit(f"the editor ended with status {status}")

        print(f"peak resident memory after a search and a viewer visit on {FULL_COUNT} puzzles: "
              f"{session_peak} KiB (target under 4096 KiB)")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
