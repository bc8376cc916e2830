"""A Linux virtual console for the editor: a kernel booted in qemu under software emulation.

The machine has Debian's kernel (fetched once with apt-get download and unpacked without
installing it) and a small initramfs built here: busybox, the editor linked statically and
the test's agent, vconsole_probe. The agent runs the editor on tty1 as its controlling
terminal and answers requests on the second serial port; keys go in as PS/2 scan codes
through qemu's QMP socket. Given a disk, the machine also loads the kernel's own modules
for a virtio disk and ext4 (from the same package) and mounts the disk on /mnt. KVM is
used where /dev/kvm can be opened, software emulation elsewhere.

Also a script: python3 vconsole_machine.py EDITOR PROBE CACHE_DIR builds the image into
CACHE_DIR and boots it once, printing how long that took.
"""

import contextlib
import fcntl
import glob
import gzip
import json
import os
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import time

KERNEL_PACKAGE = "linux-image-amd64"


class Unavailable(Exception):
    """The machine cannot be had here; the message says why."""


# ---- the image -------------------------------------------------------------------------

def _kernel_package_names():
    """The kernel image package that the metapackage stands for, then the metapackage."""
    names = []
    try:
        depends = subprocess.run(["apt-cache", "depends", KERNEL_PACKAGE], capture_output=True,
                                 text=True, timeout=60).stdout
    except (OSError, subprocess.TimeoutExpired):
        depends = ""
    for line in depends.splitlines():
        line = line.strip()
        if line.startswith("Depends: linux-image-"):
            names.append(line.split()[1])
    return names


# The modules a disk needs, which Debian's kernel does not have built in; those they
# depend on are found in the modules themselves. crc32c is what ext4 asks the kernel's
# crypto layer for, by name, for its metadata checksums.
DISK_MODULES = ("virtio_pci", "virtio_blk", "crc32c_generic", "ext4")


def _module_depends(path):
    with open(path, "rb") as f:
        data = f.read()
    at = data.find(b"\0depends=")
    if at < 0:
        return []
    end = data.index(b"\0", at + 1)
    return [name.decode().replace("-", "_") for name in data[at + 9:end].split(b",") if name]


def _keep_disk_modules(unpacked, target):
    """Copies the disk's modules and those they depend on into target, named so that their
    sorted order is an order to load them in."""
    paths = {}
    for root, _, names in os.walk(os.path.join(unpacked, "lib", "modules")):
        for name in names:
            if name.endswith(".ko"):
                paths[name[:-3].replace("-", "_")] = os.path.join(root, name)
    order = []

    def visit(name):
        if name in order:
            return
        if name not in paths:
            raise Unavailable(f"the kernel package has no module {name}")
        for needed in _module_depends(paths[name]):
            visit(needed)
        order.append(name)

    for name in DISK_MODULES:
        visit(name)
    part = target + ".part"
    shutil.rmtree(part, ignore_errors=True)
    os.makedirs(part)
    for number, name in enumerate(order):
        shutil.copyfile(paths[name], os.path.join(part, f"{number:02d}-{name}.ko"))
    shutil.rmtree(target, ignore_errors=True)
    os.replace(part, target)


def _modules_folder(kernel):
    return os.path.join(os.path.dirname(kernel), "modules-" + os.path.basename(kernel)[len("vmlinuz-"):])


def disk_modules(kernel):
    """The disk's modules for this kernel, in the order to load them."""
    return sorted(glob.glob(os.path.join(_modules_folder(kernel), "*.ko")))


@contextlib.contextmanager
def _cache_held(cache_dir):
    """The cache to this process alone while the block runs: the tests that boot a machine
    run side by side on one cache, and the first of them fetches what the others wait for."""
    os.makedirs(cache_dir, exist_ok=True)
    with open(os.path.join(cache_dir, ".fetching"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def fetch_kernel(cache_dir):
    """The path of a vmlinuz in cache_dir, with its disk modules beside it, fetched with
    apt-get download when missing."""
    with _cache_held(cache_dir):
        return _fetch_kernel_held(cache_dir)


def _fetch_kernel_held(cache_dir):
    found = sorted(glob.glob(os.path.join(cache_dir, "boot", "vmlinuz-*")))
    if found and disk_modules(found[-1]):
        return found[-1]
    if os.geteuid() != 0 or not shutil.which("apt-get") or not shutil.which("dpkg-deb"):
        raise Unavailable(f"no kernel in {cache_dir}, and only root can fetch {KERNEL_PACKAGE} "
                          "with apt-get download")
    names = _kernel_package_names()
    if not names:
        raise Unavailable(f"apt-cache knows no kernel image behind {KERNEL_PACKAGE} "
                          "(run apt-get update as root)")
    os.makedirs(cache_dir, exist_ok=True)
    download = tempfile.mkdtemp(prefix="kernel-", dir=cache_dir)
    try:
        fetched = subprocess.run(["apt-get", "download", "-o", "APT::Sandbox::User=root", names[0]],
                                 cwd=download, capture_output=True, text=True, timeout=600)
        debs = glob.glob(os.path.join(download, "*.deb"))
        if fetched.returncode != 0 or not debs:
            raise Unavailable(f"apt-get download {names[0]} failed: {fetched.stderr.strip()[-300:]}")
        # The kernel and the few modules of the disk; the package's others are not needed.
        unpacked = os.path.join(download, "unpacked")
        subprocess.run(["dpkg-deb", "-x", debs[0], unpacked], check=True, timeout=600)
        kernels = glob.glob(os.path.join(unpacked, "boot", "vmlinuz-*"))
        if not kernels:
            raise Unavailable(f"{debs[0]} holds no boot/vmlinuz")
        os.makedirs(os.path.join(cache_dir, "boot"), exist_ok=True)
        target = os.path.join(cache_dir, "boot", os.path.basename(kernels[0]))
        _keep_disk_modules(unpacked, _modules_folder(target))
        shutil.copyfile(kernels[0], target + ".part")
        os.replace(target + ".part", target)
        return target
    finally:
        shutil.rmtree(download, ignore_errors=True)


KEYMAP_PACKAGES = ("console-setup", "keyboard-configuration", "xkb-data", "kbd")
DEBIAN_KEYMAP = "debian-pc105-us.bmap"


def fetch_debian_keymap(cache_dir):
    """The path of Debian's console keymap for a pc105 US keyboard in the kernel's binary
    form, made as console-setup makes it, from XKB with ckbcomp, then compiled by kbd's
    loadkeys -b; the packages are fetched with apt-get download and only unpacked."""
    with _cache_held(cache_dir):
        return _fetch_debian_keymap_held(cache_dir)


def _fetch_debian_keymap_held(cache_dir):
    target = os.path.join(cache_dir, DEBIAN_KEYMAP)
    if os.path.exists(target):
        return target
    for tool in ("apt-get", "dpkg-deb", "perl"):
        if not shutil.which(tool):
            raise Unavailable(f"{tool} is missing, so Debian's console keymap cannot be made")
    if os.geteuid() != 0:
        raise Unavailable("only root can fetch the keymap's packages with apt-get download")
    os.makedirs(cache_dir, exist_ok=True)
    download = tempfile.mkdtemp(prefix="keymap-", dir=cache_dir)
    try:
        fetched = subprocess.run(["apt-get", "download", "-o", "APT::Sandbox::User=root", *KEYMAP_PACKAGES],
                                 cwd=download, capture_output=True, text=True, timeout=600)
        debs = glob.glob(os.path.join(download, "*.deb"))
        if fetched.returncode != 0 or len(debs) != len(KEYMAP_PACKAGES):
            raise Unavailable(f"apt-get download {' '.join(KEYMAP_PACKAGES)} failed: "
                              f"{fetched.stderr.strip()[-300:]}")
        unpacked = os.path.join(download, "unpacked")
        for deb in debs:
            subprocess.run(["dpkg-deb", "-x", deb, unpacked], check=True, timeout=600)
        source = subprocess.run(["perl", os.path.join(unpacked, "usr/bin/ckbcomp"),
                                 "-I" + os.path.join(unpacked, "usr/share/X11/xkb"), "-model", "pc105", "-layout", "us"],
                                capture_output=True, timeout=120)
        if source.returncode != 0 or b"keycode" not in source.stdout:
            raise Unavailable(f"ckbcomp made no keymap: {source.stderr.decode(errors='replace')[-300:]}")
        binary = subprocess.run([os.path.join(unpacked, "bin/loadkeys"), "-b"], input=source.stdout,
                                capture_output=True, timeout=120)
        if binary.returncode != 0 or not binary.stdout.startswith(b"bkeymap"):
            raise Unavailable(f"loadkeys -b gave no binary keymap: {binary.stderr.decode(errors='replace')[-300:]}")
        with open(target + ".part", "wb") as f:
            f.write(binary.stdout)
        os.replace(target + ".part", target)
        return target
    finally:
        shutil.rmtree(download, ignore_errors=True)


def _cpio_entry(number, name, mode, data=b""):
    fields = [number, mode, 0, 0, 1, 0, len(data), 0, 0, 0, 0, len(name) + 1, 0]
    header = b"070701" + b"".join(b"%08X" % field for field in fields)
    entry = header + name.encode() + b"\0"
    entry += b"\0" * (-len(entry) % 4)
    entry += data + b"\0" * (-len(data) % 4)
    return entry


# With modules, a disk: they are loaded, and the disk mounted on /mnt as a system mounts
# its ext4 file systems by default, once the kernel has found it.
INIT_SCRIPT = b"""#!/bin/busybox sh
/bin/busybox mount -t devtmpfs devtmpfs /dev
/bin/busybox mount -t proc proc /proc
for module in /lib/modules/*.ko; do
    [ -e "$module" ] && /bin/busybox insmod "$module"
done
if [ -d /lib/modules ]; then
    for tick in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
        [ -b /dev/vda ] && break
        /bin/busybox sleep 0.1
    done
    /bin/busybox mount -t ext4 /dev/vda /mnt || echo "init: the disk did not mount"
fi
exec /bin/vconsole-probe /dev/ttyS1
"""


def _console_terminfo():
    """The folder and the bytes of this system's terminfo entry for the Linux console."""
    for folder in ("lib/terminfo", "usr/share/terminfo", "etc/terminfo"):
        entry = os.path.join("/", folder, "l", "linux")
        if os.path.exists(entry):
            with open(entry, "rb") as f:
                return folder, f.read()
    raise Unavailable("no terminfo entry for the Linux console (install ncurses-base)")


def build_initramfs(path, editor, probe, busybox, modules=(), keymap=None):
    """A gzip'd newc archive: /init, busybox, the editor, the agent, and the console's
    terminfo entry where the editor's terminfo library looks for it; these modules, which
    init loads in their order; and a binary keymap as /etc/keymap.bmap."""
    def program(source):
        with open(source, "rb") as f:
            return f.read()

    terminfo_folder, terminfo = _console_terminfo()
    parts = terminfo_folder.split("/") + ["l"]
    terminfo_folders = [("/".join(parts[:n]), stat.S_IFDIR | 0o755, b"") for n in range(1, len(parts) + 1)]

    files = [
        ("bin", stat.S_IFDIR | 0o755, b""),
        ("dev", stat.S_IFDIR | 0o755, b""),
        ("proc", stat.S_IFDIR | 0o755, b""),
        ("mnt", stat.S_IFDIR | 0o755, b""),
        ("tmp", stat.S_IFDIR | 0o1777, b""),
        ("init", stat.S_IFREG | 0o755, INIT_SCRIPT),
        ("bin/busybox", stat.S_IFREG | 0o755, program(busybox)),
        ("bin/tornavex-editor", stat.S_IFREG | 0o755, program(editor)),
        ("bin/vconsole-probe", stat.S_IFREG | 0o755, program(probe)),
        *terminfo_folders,
        (terminfo_folder + "/l/linux", stat.S_IFREG | 0o644, terminfo),
    ]
    if modules:
        files += [("lib", stat.S_IFDIR | 0o755, b""), ("lib/modules", stat.S_IFDIR | 0o755, b"")]
        files += [("lib/modules/" + os.path.basename(module), stat.S_IFREG | 0o644, program(module))
                  for module in modules]
    if keymap:
        files += [("etc", stat.S_IFDIR | 0o755, b""), ("etc/keymap.bmap", stat.S_IFREG | 0o644, program(keymap))]
    files.append(("TRAILER!!!", 0, b""))
    with gzip.open(path + ".part", "wb", compresslevel=1) as out:
        out.write(b"".join(_cpio_entry(number, *file) for number, file in enumerate(files, 1)))
    os.replace(path + ".part", path)
    return path


def static_busybox():
    for candidate in ("/bin/busybox", "/usr/bin/busybox"):
        if os.path.exists(candidate):
            described = subprocess.run(["file", "-L", candidate], capture_output=True, text=True).stdout \
                if shutil.which("file") else "statically linked"
            if "dynamically linked" not in described:
                return candidate
    raise Unavailable("no static busybox (install busybox-static)")


# ---- the screen ------------------------------------------------------------------------

# The glyphs below 32 that the editor shows (the viewer's arrows); the rest as code page 437.
_LOW_GLYPHS = {0: " ", 24: "↑", 25: "↓", 26: "→", 27: "←"}


def _glyph(byte):
    if byte < 32:
        return _LOW_GLYPHS.get(byte, "?")
    return bytes([byte]).decode("cp437")


class Screen:
    """The console's screen memory: its characters, colour bytes and cursor."""

    def __init__(self, memory, clock):
        self.clock = clock  # the machine's clock in ms when it was read
        self.height, self.width, column, row = memory[0], memory[1], memory[2], memory[3]
        self.cursor = (row + 1, column + 1)
        cells = memory[4:]
        self.characters = [cells[2 * r * self.width:2 * (r + 1) * self.width:2] for r in range(self.height)]
        self.colours = [cells[2 * r * self.width + 1:2 * (r + 1) * self.width:2] for r in range(self.height)]

    def rows(self):
        """Every row as text, trailing blanks trimmed."""
        return ["".join(_glyph(b) for b in row).rstrip() for row in self.characters]

    def row(self, number):
        return self.rows()[number - 1]

    def text(self):
        return "\n".join(self.rows())


# ---- the machine -----------------------------------------------------------------------

class _Link:
    """One line out, one line back, over a stream socket."""

    def __init__(self, path, timeout):
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.sock.connect(path)
                break
            except OSError:
                self.sock.close()
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        self.buffer = b""

    def read_line(self, timeout):
        deadline = time.monotonic() + timeout
        while b"\n" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no answer from the machine")
            self.sock.settimeout(left)
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("the machine closed the link")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return line.decode().rstrip("\r")

    def send_line(self, text):
        self.sock.sendall(text.encode() + b"\n")

    def close(self):
        self.sock.close()


class Machine:
    """A booted machine: requests to the agent, keys through QMP."""

    def __init__(self, kernel, initramfs, work_dir, boot_timeout=90, disk=None, disk_iops=None,
                 accelerator="tcg"):
        """disk: a raw image, as a virtio disk whose writes reach the image before the
        machine is told they are done; disk_iops: at most so many requests a second."""
        qemu = shutil.which("qemu-system-x86_64")
        if not qemu:
            raise Unavailable("qemu-system-x86_64 is missing (install qemu-system-x86)")
        self.work_dir = work_dir
        qmp_path = os.path.join(work_dir, "qmp.sock")
        probe_path = os.path.join(work_dir, "probe.sock")
        self.boot_log = os.path.join(work_dir, "boot.log")
        command = [
            qemu, "-accel", accelerator, "-m", "256", "-smp", "1",
            "-nodefaults", "-no-user-config", "-vga", "std", "-display", "none", "-no-reboot",
            "-kernel", kernel, "-initrd", initramfs,
            "-append", "console=ttyS0 panic=-1 quiet",
            "-serial", "file:" + self.boot_log,
            "-chardev", f"socket,id=probe,path={probe_path},server=on,wait=off",
            "-serial", "chardev:probe",
            "-qmp", f"unix:{qmp_path},server=on,wait=off",
        ]
        if disk:
            drive = f"file={disk},format=raw,if=virtio,cache=writethrough,id=disk"
            if disk_iops:
                drive += f",throttling.iops-total={disk_iops}"
            command += ["-drive", drive]
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT)
        try:
            self._wait_for_socket(qmp_path)
            self.qmp = _Link(qmp_path, 10)
            self.qmp.read_line(10)  # the greeting
            self._qmp("qmp_capabilities")
            self.probe = _Link(probe_path, 10)
            started = time.monotonic()
            if self.probe.read_line(boot_timeout) != "READY":
                raise Unavailable("the machine's agent did not start")
            self.boot_seconds = time.monotonic() - started
        except BaseException:
            self.close()
            raise

    def _wait_for_socket(self, path):
        deadline = time.monotonic() + 20
        while not os.path.exists(path):
            if self.process.poll() is not None:
                output = self.process.stdout.read().decode(errors="replace")
                raise Unavailable(f"qemu cannot run here: {output.strip()[-400:]}")
            if time.monotonic() > deadline:
                raise Unavailable("qemu did not open its QMP socket")
            time.sleep(0.05)

    def close(self):
        for link in ("qmp", "probe"):
            if hasattr(self, link):
                getattr(self, link).close()
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        if self.process.stdout:
            self.process.stdout.close()

    def pull_plug(self):
        """The machine stops dead: what its disk had been told is written is on the image,
        nothing more."""
        self.process.kill()
        self.process.wait()

    # -- QMP

    def _qmp(self, command, **arguments):
        request = {"execute": command}
        if arguments:
            request["arguments"] = arguments
        self.qmp.send_line(json.dumps(request))
        while True:
            reply = json.loads(self.qmp.read_line(10))
            if "return" in reply:
                return reply["return"]
            if "error" in reply:
                raise RuntimeError(f"QMP {command}: {reply['error']}")

    def disk_writes(self):
        """How many write requests the disk has completed."""
        for device in self._qmp("query-blockstats"):
            if device.get("device") == "disk" or device.get("qdev", "").startswith("/machine/peripheral/disk"):
                return device["stats"]["wr_operations"]
        raise RuntimeError("the machine has no disk")

    def press(self, *chords, hold_ms=40):
        """Each chord is one key or keys held together ("a", "shift-a", "ctrl-pause"), in qcodes."""
        for chord in chords:
            keys = [{"type": "qcode", "data": name} for name in chord.split("-")]
            self._qmp("send-key", keys=keys, **{"hold-time": hold_ms})

    def type_text(self, text):
        names = {" ": "spc", ".": "dot", "\n": "ret", "-": "minus"}
        chords = []
        for char in text:
            if char.isupper():
                chords.append("shift-" + char.lower())
            else:
                chords.append(names.get(char, char))
        self.press(*chords)

    def key_event(self, name, down):
        """One press or release alone, as a modifier key gives it."""
        event = {"type": "key", "data": {"down": down, "key": {"type": "qcode", "data": name}}}
        self._qmp("input-send-event", events=[event])

    # -- the agent

    def ask(self, request, timeout=30):
        self.probe.send_line(request)
        return self.probe.read_line(timeout)

    def put(self, path, data):
        assert self.ask(f"put {path} {data.hex()}") == "OK", path

    def get(self, path):
        reply = self.ask(f"get {path}")
        return None if reply == "MISSING" else bytes.fromhex(reply.split(" ", 1)[1] if " " in reply else "")

    def shell(self, command, timeout=30):
        """busybox sh -c command in the machine, as root: its status and output."""
        reply = self.ask(f"sh {command.encode().hex()}", timeout)
        assert reply.startswith("OK "), reply
        parts = reply.split(" ")
        return int(parts[1]), bytes.fromhex(parts[2] if len(parts) > 2 else "").decode(errors="replace")

    def reset_console(self):
        """No editor, and the console as a login finds it: reset, its locks at their defaults."""
        assert self.ask("reset") == "OK"

    def run_editor(self, folder):
        reply = self.ask(f"run {folder}")
        assert reply.startswith("OK"), reply

    def wait_editor(self, timeout=10):
        """ "exit N", "signal N", or None when it still runs after timeout seconds."""
        reply = self.ask(f"wait {int(timeout * 1000)}", timeout + 10)
        return reply[3:] if reply.startswith("OK ") else None

    def stop_editor(self):
        self.ask("stop")

    @staticmethod
    def _screen_of(reply):
        _, clock, memory = reply.split(" ")
        return Screen(bytes.fromhex(memory), int(clock))

    def screen(self):
        return self._screen_of(self.ask("screen"))

    def shows(self, text):
        """Whether the screen shows text now."""
        return self.ask(f"shows {text.encode('cp437').hex()}") == "YES"

    def find(self, text, timeout=10, shown=True):
        """The screen once it shows text (or, with shown=False, once it no longer does)."""
        word = "find" if shown else "lose"
        reply = self.ask(f"{word} {int(timeout * 1000)} {text.encode('cp437').hex()}", timeout + 10)
        screen = self._screen_of(reply)
        if not reply.startswith("OK"):
            state = "shows" if not shown else "does not show"
            raise AssertionError(f"the console still {state} {text!r}:\n{screen.text()}")
        return screen

    def locks(self):
        """The lock flags (Scroll 1, Num 2, Caps 4), the lights in the same bits, the keys held."""
        reply = self.ask("locks")
        assert reply.startswith("OK "), reply
        flags, lights, shifts = (int(part) for part in reply.split()[1:])
        return flags & 7, lights, shifts

    def console_status_flags(self):
        """The file status flags of the console as the editor's session opened it."""
        reply = self.ask("modes")
        assert reply.startswith("OK "), reply
        return int(reply.split()[1], 8)

    def set_locks(self, flags):
        assert self.ask(f"setlocks {flags}") == "OK"

    def set_lights(self, lights):
        assert self.ask(f"setlights {lights}") == "OK"


# Written into the cache folder once KVM has failed to boot the machine: a /dev/kvm that
# opens is not always one that runs a guest (nested virtualisation can spin for ever).
KVM_REFUSED = "kvm-does-not-boot"


def start(kernel, initramfs, work_dir, cache_dir, **options):
    """A booted Machine: under KVM where /dev/kvm opens and has not failed here before,
    else, or when KVM gives no agent within 20 seconds, under software emulation."""
    refused = os.path.join(cache_dir, KVM_REFUSED)
    if os.access("/dev/kvm", os.R_OK | os.W_OK) and not os.path.exists(refused):
        try:
            return Machine(kernel, initramfs, work_dir, boot_timeout=20, accelerator="kvm", **options)
        except (Unavailable, TimeoutError, ConnectionError) as reason:
            with open(refused, "w") as note:
                note.write(f"{reason}\n")
            for name in ("qmp.sock", "probe.sock"):
                if os.path.exists(os.path.join(work_dir, name)):
                    os.unlink(os.path.join(work_dir, name))
    return Machine(kernel, initramfs, work_dir, **options)


def boot(editor, probe, cache_dir):
    """A booted machine with this editor and agent, its image built into cache_dir; with
    Debian's console keymap in it where that can be made (machine.keymap_missing says why
    not, or is None)."""
    if not shutil.which("qemu-system-x86_64"):
        raise Unavailable("qemu-system-x86_64 is missing (install qemu-system-x86)")
    kernel = fetch_kernel(cache_dir)
    busybox = static_busybox()
    try:
        keymap, keymap_missing = fetch_debian_keymap(cache_dir), None
    except Unavailable as reason:
        keymap, keymap_missing = None, str(reason)
    initramfs = build_initramfs(os.path.join(cache_dir, "initramfs.gz"), editor, probe, busybox, keymap=keymap)
    work_dir = tempfile.mkdtemp(prefix="vconsole-")
    try:
        machine = start(kernel, initramfs, work_dir, cache_dir)
    except BaseException:
        shutil.rmtree(work_dir, ignore_errors=True)
        raise
    machine.cleanup = lambda: shutil.rmtree(work_dir, ignore_errors=True)
    machine.keymap_missing = keymap_missing
    return machine


if __name__ == "__main__":
    started = time.monotonic()
    machine = boot(*sys.argv[1:4])
    print(f"booted in {time.monotonic() - started:.1f} s (agent up after {machine.boot_seconds:.1f} s)")
    machine.close()
    machine.cleanup()
