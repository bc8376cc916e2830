"""Runs the editor in a private tmux server, as an operator at an 80x25 terminal would.

A session starts the editor in a fresh temporary directory through a small shell script
that notes the terminal's settings before and after the run, the editor's process id and
its exit status, and then keeps the pane open, so that what the editor left behind on
the terminal can still be looked at. Keys go in with send_keys; the screen comes back as
text (rows) or as cells with their PC colours (cells); display() reads tmux's view of the
terminal state (alternate screen, cursor, modes).
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

# PC colour of each ANSI colour 0 to 7: the two orders swap blue and red.
PC_OF_ANSI = (0, 4, 2, 6, 1, 5, 3, 7)

# stty.after is the sign that the run is over, so it appears only whole: written under
# another name and then renamed, since the shell makes the file before stty writes to it.
WRAPPER = """\
stty -g > stty.before
sh -c 'echo $$ > editor.pid; exec "$0"' "$EDITOR_BINARY"
echo $? > exit.status
stty -g > stty.after.part && mv stty.after.part stty.after
exec sleep 600
"""


class Cell:
    __slots__ = ("char", "fg", "bg")

    def __init__(self, char, fg, bg):
        self.char, self.fg, self.bg = char, fg, bg

    def __repr__(self):
        return f"Cell({self.char!r}, fg={self.fg}, bg={self.bg})"


class EditorSession:
    """One editor in one tmux pane of `width` x `height`; use it as a context manager.

    `files` (name to bytes) and `directories` are made in the editor's directory first.
    With `job_control`, the editor is a job of an interactive shell instead, which can be
    stopped and brought back with fg; the test then types the shell's commands itself
    (shell()), and ends the run with end_shell_run(). `layer`, given the directory and the
    environment, gives the command line that runs the wrapper (`sh .run.sh`) through
    another terminal layer in the pane.
    """

    def __init__(self, binary, width=80, height=25, files=None, directories=(), job_control=False,
                 layer=None):
        self.binary = os.path.abspath(binary)
        self.directory = tempfile.mkdtemp(prefix="tornavex-e2e-")
        self.socket = os.path.join(self.directory, ".tmux-socket")
        for name in directories:
            os.mkdir(os.path.join(self.directory, name))
        for name, data in (files or {}).items():
            with open(os.path.join(self.directory, name), "wb") as out:
                out.write(data)
        with open(os.path.join(self.directory, ".run.sh"), "w") as out:
            out.write(WRAPPER)
        # A known terminal: tmux's own TERM inside, 16 colours, UTF-8.
        env = {k: v for k, v in os.environ.items() if k not in ("TMUX", "COLORTERM")}
        env.update(EDITOR_BINARY=self.binary, LANG="C.UTF-8")
        self._env = env
        command = ("bash --norc --noprofile -i" if job_control
                   else layer(self.directory, env) if layer else "sh .run.sh")
        self._tmux("new-session", "-d", "-s", "editor", "-x", str(width), "-y", str(height),
                   "-c", self.directory, command)
        if job_control:
            self.shell("PS1='$ '; stty -g > stty.before; "
                       "sh -c 'echo $$ > editor.pid; exec \"$EDITOR_BINARY\"'")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], env=self._env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._end_stragglers()
        shutil.rmtree(self.directory, ignore_errors=True)

    def _end_stragglers(self, grace=2.0):
        """Ends what still runs in the session's directory once its terminal is gone.

        The editor ends on the hangup by itself; a sanitizer build can be caught at its
        exit, when the leak checker stops the process just as the hangup's SIGCONT comes
        and cancels that stop, and then spins for ever. No run may outlive its test.
        """
        def left():
            pids = []
            for entry in os.listdir("/proc"):
                if not entry.isdigit():
                    continue
                try:
                    if os.readlink(f"/proc/{entry}/cwd").startswith(self.directory):
                        pids.append(int(entry))
                except OSError:
                    pass
            return pids
        deadline = time.monotonic() + grace
        while left() and time.monotonic() < deadline:
            time.sleep(0.05)
        for pid in left():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass

    def _tmux(self, *args):
        result = subprocess.run(["tmux", "-u", "-f", os.devnull, "-S", self.socket, *args],
                                env=self._env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if result.returncode != 0:
            raise RuntimeError(f"tmux {' '.join(args)}: {result.stderr.decode(errors='replace')}")
        return result.stdout.decode("utf-8", errors="replace")

    # Input.

    def send_keys(self, *keys):
        """tmux key names (Up, F1, Escape, C-c) or texts, each pressed in turn."""
        self._tmux("send-keys", "-t", "editor", *keys)

    def send_text(self, text):
        self._tmux("send-keys", "-t", "editor", "-l", text)

    def shell(self, command):
        """Types a command line into the interactive shell (job_control only)."""
        self.send_text(command)
        self.send_keys("Enter")

    def end_shell_run(self):
        """Notes the exit status and the settings, as the wrapper does (job_control only)."""
        self.shell("echo $? > exit.status; stty -g > stty.after.part && mv stty.after.part stty.after")

    def paste(self, text):
        """Pastes as a terminal does, in bracketed paste markers when the editor asked for them."""
        self._tmux("set-buffer", "-b", "e2e", text)
        self._tmux("paste-buffer", "-p", "-d", "-b", "e2e", "-t", "editor")

    def kill_window(self):
        """Closes the editor's window, and with it the terminal, as a user closing it does."""
        self._tmux("kill-window", "-t", "editor")

    def resize(self, width, height):
        self._tmux("resize-window", "-t", "editor", "-x", str(width), "-y", str(height))

    # What the terminal shows.

    def rows(self):
        """The screen's rows as text, trailing blanks trimmed."""
        text = self._tmux("capture-pane", "-p", "-t", "editor")
        return [line.rstrip() for line in text.split("\n")[:-1]]

    def cells(self):
        """The screen as rows of Cells, colours as PC colours (None: the terminal's default)."""
        text = self._tmux("capture-pane", "-p", "-e", "-N", "-t", "editor")
        fg = bg = None
        screen = []
        for line in text.split("\n")[:-1]:
            row = []
            for token in re.finditer(r"\x1b\[([0-9;]*)m|(.)", line):
                if token.group(2) is not None:
                    row.append(Cell(token.group(2), fg, bg))
                    continue
                fg, bg = _apply_sgr(token.group(1), fg, bg)
            screen.append(row)
        return screen

    def display(self, fmt):
        return self._tmux("display-message", "-p", "-t", "editor", fmt).strip()

    def state(self):
        """tmux's view of the terminal modes, as a dict of ints."""
        names = ("alternate_on", "cursor_x", "cursor_y", "cursor_flag", "keypad_flag", "wrap_flag")
        values = self.display(" ".join("#{%s}" % name for name in names)).split()
        return dict(zip(names, map(int, values)))

    # The run.

    def wait_until(self, condition, what, timeout=10.0):
        """Polls until condition() is true; fails with `what` and the screen otherwise."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                if condition():
                    return
            except (OSError, ValueError, RuntimeError):
                pass
            if time.monotonic() > deadline:
                try:
                    screen = "\n".join(self.rows())
                except RuntimeError:
                    screen = "(no screen: tmux is gone)"
                raise AssertionError(f"timed out waiting for {what}; the screen shows:\n" + screen)
            time.sleep(0.02)

    def wait_for_text(self, text, timeout=10.0):
        self.wait_until(lambda: any(text in row for row in self.rows()), repr(text), timeout)

    def file(self, name):
        with open(os.path.join(self.directory, name), "rb") as data:
            return data.read()

    def has_file(self, name):
        return os.path.exists(os.path.join(self.directory, name))

    def editor_pid(self):
        self.wait_until(lambda: self.file("editor.pid").strip(), "the editor's process id")
        return int(self.file("editor.pid"))

    def exit_status(self, timeout=10.0):
        """The editor's exit status as the shell saw it (128 + n for signal n)."""
        self.wait_until(lambda: self.has_file("stty.after") and self.file("exit.status").strip(),
                        "the editor to end", timeout)
        return int(self.file("exit.status"))

    def cpu_ticks(self, pid):
        """User and system time of the process, in clock ticks."""
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])


def _apply_sgr(parameters, fg, bg):
    numbers = [int(n) if n else 0 for n in parameters.split(";")] if parameters else [0]
    i = 0
    while i < len(numbers):
        n = numbers[i]
        if n == 0:
            fg = bg = None
        elif 30 <= n <= 37:
            fg = PC_OF_ANSI[n - 30]
        elif 90 <= n <= 97:
            fg = 8 + PC_OF_ANSI[n - 90]
        elif n == 39:
            fg = None
        elif 40 <= n <= 47:
            bg = PC_OF_ANSI[n - 40]
        elif 100 <= n <= 107:
            bg = 8 + PC_OF_ANSI[n - 100]
        elif n == 49:
            bg = None
        elif n in (38, 48) and i + 1 < len(numbers):
            # 256-colour and RGB forms are kept as they are: the editor never sends them
            # in 16-colour mode, so seeing one is a finding.
            count = 3 if numbers[i + 1] == 5 else 5
            value = ("extended", tuple(numbers[i + 1:i + count]))
            if n == 38:
                fg = value
            else:
                bg = value
            i += count - 1
        i += 1
    return fg, bg
