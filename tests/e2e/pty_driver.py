"""Runs the editor on a pseudo-terminal whose other end this driver plays.

The driver is the terminal: it answers the editor's start-up queries as the terminal it
plays would (a kitty keyboard protocol terminal, one with win32-input-mode, or one that
never answers), keeps the kitty flag stack the editor pushes and pops, sends key events
as bytes, and keeps a small model of the screen (ScreenModel) fed with everything the
editor writes. Only the Python standard library is used.
"""

import fcntl
import os
import pty
import re
import resource
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time

CSI = "\x1b["

KITTY_QUERY = b"\x1b[?u"
DA1_QUERY = b"\x1b[c"
SYNC_QUERY = b"\x1b[?2026$p"
WIN32_QUERY = b"\x1b[?9001$p"


def kitty_key(code, mods=1, event=1, text=None):
    """A kitty keyboard protocol event: CSI code ; mods:event ; text u."""
    fields = [str(code)]
    mod_field = str(mods) if event == 1 else f"{mods}:{event}"
    if text is not None:
        fields += [mod_field, ":".join(str(ord(c)) for c in text)]
    elif mod_field != "1":
        fields.append(mod_field)
    return (CSI + ";".join(fields) + "u").encode()


def kitty_text(text):
    """Each character typed as a kitty event with its text, as the flags 8 and 16 send it."""
    out = b""
    for c in text:
        if c == "\r":
            out += kitty_key(13)
        else:
            code = ord(c.lower())
            mods = 2 if c.isupper() else 1
            out += kitty_key(code, mods, text=c)
    return out


def win32_key(vk, sc, char=0, down=1, state=0, repeat=1):
    """A win32-input-mode event: CSI Vk ; Sc ; Uc ; Kd ; Cs ; Rc _."""
    return f"{CSI}{vk};{sc};{char};{down};{state};{repeat}_".encode()


def win32_text(text):
    """Each character as a key down and a key up, as win32-input-mode sends them."""
    out = b""
    for c in text:
        vk = 0x0D if c == "\r" else ord(c.upper())
        out += win32_key(vk, 0, ord(c), 1) + win32_key(vk, 0, ord(c), 0)
    return out


class ScreenModel:
    """Enough of a VT terminal for what the editor writes: two screens (normal and
    alternate), cursor moves, erase of the screen, a line or either part of them and of
    characters, text as UTF-8 and the repeat of the last glyph, a scroll region with rows
    inserted and deleted, autowrap on or off. Colours are not kept; the tmux suite checks those."""

    def __init__(self, rows=25, columns=80):
        self.rows, self.columns = rows, columns
        self.normal = self._blank()
        self.alternate = self._blank()
        self.on_alternate = False
        self.row = self.column = 0
        self.autowrap = True
        self.pending_wrap = False
        self.top, self.bottom = 0, rows - 1  # the scroll region
        self.last_glyph = None
        self.modes = {}  # private mode number -> True (set) or False (reset), as last sent
        self._rest = b""

    def _blank(self):
        return [[" "] * self.columns for _ in range(self.rows)]

    @property
    def screen(self):
        return self.alternate if self.on_alternate else self.normal

    def text_rows(self):
        return ["".join(row).rstrip() for row in self.screen]

    def feed(self, data):
        data = self._rest + data
        self._rest = b""
        i = 0
        while i < len(data):
            byte = data[i]
            if byte == 0x1B:
                end = self._escape(data, i)
                if end is None:
                    self._rest = data[i:]
                    return
                i = end
            elif byte < 0x20 or byte == 0x7F:
                self._control(byte)
                i += 1
            else:
                length = 1 if byte < 0x80 else 2 if byte < 0xE0 else 3 if byte < 0xF0 else 4
                if i + length > len(data):
                    self._rest = data[i:]
                    return
                self._glyph(data[i:i + length].decode("utf-8", errors="replace"))
                i += length

    def _control(self, byte):
        if byte == 0x0D:
            self.column, self.pending_wrap = 0, False
        elif byte == 0x0A:
            self._line_feed()
        elif byte == 0x08:
            self.column = max(0, self.column - 1)

    def _line_feed(self):
        self.pending_wrap = False
        if self.row == self.rows - 1:
            self.screen.pop(0)
            self.screen.append([" "] * self.columns)
        else:
            self.row += 1

    def _glyph(self, char):
        if self.pending_wrap and self.autowrap:
            self.column = 0
            self._line_feed()
        self.screen[self.row][self.column] = char
        self.last_glyph = char
        if self.column < self.columns - 1:
            self.column += 1
        else:
            self.pending_wrap = True

    def _escape(self, data, i):
        if i + 1 >= len(data):
            return None
        kind = data[i + 1]
        if kind in (ord("="), ord(">")):
            return i + 2
        if kind != ord("["):
            return i + 2
        end = i + 2
        while end < len(data) and 0x20 <= data[end] <= 0x3F:
            end += 1
        if end >= len(data):
            return None
        self._csi(data[i + 2:end].decode(), chr(data[end]))
        return end + 1

    def _csi(self, parameters, final):
        if parameters.startswith("?") and final in "hl":
            for mode in parameters[1:].split(";"):
                if not mode.isdigit():
                    continue
                number, on = int(mode), final == "h"
                self.modes[number] = on
                if number == 7:
                    self.autowrap = on
                elif number == 1049 and on != self.on_alternate:
                    self.on_alternate = on
                    if on:
                        self.alternate = self._blank()
            return
        if parameters[:1] in ("?", ">", "<", "="):
            return
        numbers = [int(n) if n.isdigit() else 0 for n in parameters.split(";")] if parameters else []

        def at(index, default=1):
            return numbers[index] if index < len(numbers) and numbers[index] > 0 else default

        self.pending_wrap = False
        if final == "H":
            self.row, self.column = at(0) - 1, at(1) - 1
        elif final == "G":
            self.column = at(0) - 1
        elif final == "d":
            self.row = at(0) - 1
        elif final == "C":
            self.column += at(0)
        elif final == "D":
            self.column -= at(0)
        elif final == "A":
            self.row -= at(0)
        elif final == "B":
            self.row += at(0)
        elif final == "J":
            screen = self.screen
            how = numbers[0] if numbers else 0
            if how == 0:
                screen[self.row][self.column:] = [" "] * (self.columns - self.column)
            first, last = (0, self.rows) if how >= 2 else (self.row + 1, self.rows) if how == 0 else (0, self.row)
            for r in range(first, last):
                screen[r] = [" "] * self.columns
            if how == 1:
                screen[self.row][:self.column + 1] = [" "] * (self.column + 1)
        elif final == "K":
            line = self.screen[self.row]
            how = numbers[0] if numbers else 0
            first = self.column if how == 0 else 0
            last = self.column + 1 if how == 1 else self.columns
            line[first:last] = [" "] * (last - first)
        elif final == "X":
            line = self.screen[self.row]
            end = min(self.columns, self.column + at(0))
            line[self.column:end] = [" "] * (end - self.column)
        elif final == "b" and self.last_glyph is not None:
            line = self.screen[self.row]
            for _ in range(at(0)):
                line[self.column] = self.last_glyph
                self.column = min(self.column + 1, self.columns - 1)
        elif final == "r":
            self.top, self.bottom = at(0) - 1, at(1, self.rows) - 1
            self.row = self.column = 0
        elif final in "LM" and self.top <= self.row <= self.bottom:
            band = self.screen[self.row:self.bottom + 1]
            count = min(at(0), len(band))
            blank = [[" "] * self.columns for _ in range(count)]
            band = blank + band[:-count] if final == "L" else band[count:] + blank
            self.screen[self.row:self.bottom + 1] = band
            self.column = 0
        if final != "b":
            self.last_glyph = None
        self.row = min(max(self.row, 0), self.rows - 1)
        self.column = min(max(self.column, 0), self.columns - 1)


class PtyTerminal:
    """The editor on a pseudo-terminal of 80x25 that this object plays.

    `answers` says what the terminal says to the editor's queries: "kitty" (kitty keyboard
    flags, synchronized output), "win32" (win32-input-mode known, no kitty), or None
    (never a word, not even to DA1). With answer_queries=False the queries are left
    unanswered until answer_queries() is called. A device attributes request that comes
    later is answered at once too, as a terminal does, unless answer_later is False. With
    after_exit=True the editor runs under after_exit.py, which then prints what a shell
    would have read after it. `wrapper` is a command that runs the editor (as strace does),
    `file_size_limit` the editor's limit on the size of a file it writes, in bytes, and
    `environment` more variables for it, `ignored_signals` the signals it is started to
    ignore (as nohup starts a program). Use it as a context manager.
    """

    def __init__(self, binary, answers="kitty", files=None, directories=(), term="xterm-kitty",
                 answer_now=True, after_exit=False, wrapper=(), file_size_limit=None, environment=None,
                 ignored_signals=()):
        self.directory = tempfile.mkdtemp(prefix="tornavex-pty-")
        for name in directories:
            os.mkdir(os.path.join(self.directory, name))
        for name, data in (files or {}).items():
            with open(os.path.join(self.directory, name), "wb") as out:
                out.write(data)
        self.answers = answers
        self.output = b""
        self.model = ScreenModel()
        self.kitty_stack = []
        self.pushes = []  # every kitty push, as (flags, offset in the output)
        self.answered_at = None  # offset in the output where the queries were answered
        self.status = None
        self._scanned = 0
        self._answer_now = answer_now
        self.answer_later = True
        self._requests_answered = 0  # device attributes requests, the start-up's included
        self._extra_fds = []
        env = {"TERM": term, "LANG": "C.UTF-8", "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
               **(environment or {})}
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(self.directory)
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
                # As a shell starts a program: Python ignores these two, and an ignored
                # signal would stay ignored across the exec.
                for sig in (signal.SIGPIPE, signal.SIGXFSZ):
                    signal.signal(sig, signal.SIG_DFL)
                for sig in ignored_signals:
                    signal.signal(sig, signal.SIG_IGN)
                if file_size_limit is not None:
                    resource.setrlimit(resource.RLIMIT_FSIZE, (file_size_limit, file_size_limit))
                if after_exit:
                    stand_in = os.path.join(os.path.dirname(os.path.abspath(__file__)), "after_exit.py")
                    os.execve(sys.executable, [sys.executable, stand_in, binary], env)
                command = [*wrapper, binary]
                os.execvpe(command[0], command, env)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        for fd in [self.fd, *self._extra_fds]:
            try:
                os.close(fd)
            except OSError:
                pass
        shutil.rmtree(self.directory, ignore_errors=True)

    # The terminal's side.

    def send(self, data):
        os.write(self.fd, data)

    def send_all(self, data, chunk=65536):
        """Sends `data`, however long, reading what the editor writes meanwhile, so that
        neither side waits for the other."""
        sent = 0
        while sent < len(data):
            if self.status is not None:
                raise AssertionError(f"the editor ended with {sent} of {len(data)} bytes sent")
            _, writable, _ = select.select([], [self.fd], [], 0.01)
            if writable:
                os.set_blocking(self.fd, False)
                try:
                    sent += os.write(self.fd, data[sent:sent + chunk])
                except BlockingIOError:
                    pass
                finally:
                    os.set_blocking(self.fd, True)
            self.pump(0)

    def editor_terminal(self):
        """A descriptor of the editor's own side of the pseudo-terminal, to act on it as
        the terminal's driver does (a flow-control stop)."""
        fd = os.open(f"/proc/{self.pid}/fd/0", os.O_RDWR | os.O_NOCTTY)
        self._extra_fds.append(fd)
        return fd

    def answer_queries(self):
        """Answers the start-up queries as the terminal played does, in the order asked."""
        if self.answered_at is not None or self.answers is None:
            return
        self.answered_at = len(self.output)
        replies = b""
        for query in re.findall(rb"\x1b\[\?u|\x1b\[\?2026\$p|\x1b\[\?9001\$p|\x1b\[c", self.output):
            if query == KITTY_QUERY and self.answers == "kitty":
                flags = self.kitty_stack[-1] if self.kitty_stack else 0
                replies += f"{CSI}?{flags}u".encode()
            elif query == SYNC_QUERY:
                replies += f"{CSI}?2026;{2 if self.answers == 'kitty' else 0}$y".encode()
            elif query == WIN32_QUERY:
                replies += f"{CSI}?9001;{2 if self.answers == 'win32' else 0}$y".encode()
            elif query == DA1_QUERY:
                replies += b"\x1b[?62;22c"
        self.send(replies)

    def pump(self, timeout=0.05):
        """Reads what the editor wrote, if anything, within `timeout` seconds."""
        if self.status is not None:
            return
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if ready:
            try:
                data = os.read(self.fd, 65536)
            except OSError:  # the editor is gone: its side of the pty is closed
                data = b""
            if data:
                self._take(data)
            else:
                self._reap()
        else:
            self._reap(block=False)

    def _take(self, data):
        self.output += data
        self.model.feed(data)
        # The kitty flag stack, as the terminal keeps it. The last few bytes may be the
        # start of a push or pop still to come, so they are looked at again next time.
        scanned_to = self._scanned
        for match in re.finditer(rb"\x1b\[([<>])(\d*)u", self.output[self._scanned:]):
            offset = self._scanned + match.start()
            scanned_to = self._scanned + match.end()
            if match.group(1) == b">":
                flags = int(match.group(2) or 0)
                self.kitty_stack.append(flags)
                self.pushes.append((flags, offset))
            else:
                for _ in range(int(match.group(2) or 1)):
                    if self.kitty_stack:
                        self.kitty_stack.pop()
        self._scanned = max(scanned_to, len(self.output) - 8)
        if self._answer_now and self.answered_at is None and DA1_QUERY in self.output:
            self.answer_queries()
        if self.answered_at is not None and self._requests_answered == 0:
            self._requests_answered = 1
        if self.answer_later and self.answers is not None and self._requests_answered:
            while self.output.count(DA1_QUERY) > self._requests_answered:
                self.answer_late_request()

    def answer_late_request(self):
        """Answers the oldest device attributes request not answered yet."""
        self._requests_answered += 1
        self.send(b"\x1b[?62;22c")

    def requests_unanswered(self):
        return self.output.count(DA1_QUERY) - self._requests_answered

    def _reap(self, block=False):
        try:
            pid, status = os.waitpid(self.pid, 0 if block else os.WNOHANG)
        except ChildProcessError:
            return
        if pid == self.pid:
            self.status = status

    def wait_until(self, condition, what, timeout=10.0):
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what}; the screen shows:\n" +
                                     "\n".join(self.model.text_rows()))
            self.pump()

    def wait_for_text(self, text, timeout=10.0):
        self.wait_until(lambda: any(text in row for row in self.model.text_rows()), repr(text), timeout)

    def press_until_exit(self, key, timeout=10.0):
        """Presses `key` every so often until the editor ends, as at a stop that drops the
        keys typed just after it. Once the editor is gone the terminal echoes what comes,
        so no more than one key goes after that."""
        deadline = time.monotonic() + timeout
        while self.status is None:
            if time.monotonic() > deadline:
                raise AssertionError("timed out pressing keys until the editor ends")
            self.send(key)
            pressed = time.monotonic()
            while self.status is None and time.monotonic() - pressed < 0.15:
                self.pump()

    def wait_for_exit(self, timeout=10.0):
        self.wait_until(lambda: self.status is not None, "the editor to end", timeout)
        # What it wrote last.
        while True:
            ready, _, _ = select.select([self.fd], [], [], 0)
            if not ready:
                break
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                break
            if not data:
                break
            self._take(data)
        return os.waitstatus_to_exitcode(self.status)

    def rows(self):
        return self.model.text_rows()

    def file(self, name):
        with open(os.path.join(self.directory, name), "rb") as data:
            return data.read()

    def has_file(self, name):
        return os.path.exists(os.path.join(self.directory, name))
