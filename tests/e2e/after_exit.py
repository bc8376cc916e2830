"""Stands in for the shell that started the editor: runs the command given, then reads
what the terminal sends in the next 0.3 seconds, byte by byte as a shell's line editor
would get it, and prints it as `left: HEX` before ending with the command's status.

Usage: python3 after_exit.py COMMAND [ARGUMENTS]
"""

import os
import select
import subprocess
import sys
import termios
import time

status = subprocess.call(sys.argv[1:])
found = termios.tcgetattr(0)
modes = [list(field) if isinstance(field, list) else field for field in found]
modes[3] &= ~(termios.ICANON | termios.ECHO)
modes[6][termios.VMIN], modes[6][termios.VTIME] = 0, 0
termios.tcsetattr(0, termios.TCSANOW, modes)
left = b""
deadline = time.monotonic() + 0.3
while (wait := deadline - time.monotonic()) > 0:
    ready, _, _ = select.select([0], [], [], wait)
    if ready:
        left += os.read(0, 4096)
termios.tcsetattr(0, termios.TCSANOW, found)
print(f"left: {left.hex()}", flush=True)
sys.exit(status if status >= 0 else 128 - status)
