#!/usr/bin/env python3
"""Starts the editor binary in a pseudo-terminal of 80 columns by 25 rows, in a fresh
directory, and prints the figures that only the real program can give:

- the time from the exec of the editor to the end of the first frame that shows the main
  menu whole, as read here (the frame is written in one go just before the menu waits
  for a key);
- the bytes of that first frame;
- the peak resident memory (VmHWM), read while the main menu waits, and again after a
  visit of the puzzle viewer and a search through a file of 32,767 puzzles.

With --floor PATH, a program that only puts the terminal in raw mode and writes the
menu's last text once (bench/start_floor.cpp) is started in turn with the editor, and its
time from exec to that write is printed beside the editor's: the part of a start that the
machine charges whatever the program does.

Usage: bench/terminal_probe.py [--floor path/to/start_floor] path/to/tornavex-editor [starts, default 20]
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
        # The child tells the moment just before its exec: the clock is the system's
        # monotonic one, the same in both processes, so the fork is not counted.
        moment_read, moment_write = os.pipe()
        self.pid = os.fork()
        if self.pid == 0:
            os.close(master)
            os.close(moment_read)
            os.setsid()
            fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
            for fd in (0, 1, 2):
                os.dup2(slave, fd)
            os.chdir(directory)
            env = dict(os.environ, TERM="xterm-256color")
            env.pop("COLORTERM", None)
            os.write(moment_write, struct.pack("d", time.perf_counter()))
            os.close(moment_write)
            os.execve(binary, [binary], env)
        os.close(slave)
        os.close(moment_write)
        self.started = struct.unpack("d", os.read(moment_read, 8))[0]
        os.close(moment_read)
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
        """Seconds to the end of the first frame showing the whole main menu, and its bytes."""
        text_end = self.read_until(MENU_LAST_TEXT)
        frame_end = self.read_until(FRAME_END, text_end)
        return time.perf_counter() - self.started, frame_end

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
    floor = None
    if args[:1] == ["--floor"] and len(args) > 1:
        floor = os.path.abspath(args[1])
        args = args[2:]
    if not args:
        sys.exit(__doc__)
    binary = os.path.abspath(args[0])
    starts = int(args[1]) if len(args) > 1 else 20
    scratch = tempfile.mkdtemp(prefix="tornavex-probe-")
    try:
        times, frame_bytes, menu_peaks, floor_times = [], [], [], []
        for _ in range(starts):
            if floor:
                # Taken in turn with the editor's starts, so a slow spell falls on both.
                bare = Editor(floor, tempfile.mkdtemp(dir=scratch))
                floor_times.append(bare.first_menu()[0])
                bare.quit()
            directory = tempfile.mkdtemp(dir=scratch)
            editor = Editor(binary, directory)
            seconds, frame_end = editor.first_menu()
            times.append(seconds)
            frame_bytes.append(frame_end)
            menu_peaks.append(editor.peak_kib())
            status = editor.quit()
            if status != 0:
                sys.exit(f"the editor ended with status {status}")
        print(f"exec to first complete main menu: median {statistics.median(times) * 1e3:.2f} ms, "
              f"min {min(times) * 1e3:.2f} ms, max {max(times) * 1e3:.2f} ms ({starts} starts)")
        if floor_times:
            print(f"the same for a bare start (raw mode and one write, linked alike), in turn: "
                  f"median {statistics.median(floor_times) * 1e3:.2f} ms, "
                  f"min {min(floor_times) * 1e3:.2f} ms; the editor's own share: "
                  f"{(statistics.median(times) - statistics.median(floor_times)) * 1e3:.2f} ms")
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
