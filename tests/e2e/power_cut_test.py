"""Power cuts on a real kernel: the editor on an ext4 disk in qemu, the plug pulled.

Usage: python3 power_cut_test.py STATIC_EDITOR PROBE CACHE_DIR [--expect-loss]

The machine of the virtual console test boots with a raw disk image made here (ext4 as
mkfs.ext4 makes it, 4 KiB blocks, mounted with the defaults: data=ordered), whose writes
reach the image before the machine is told they are done, and whose requests are slowed
to 20 a second so that a cut can fall between any two of them. The editor runs on the
disk; qemu is killed at a chosen moment of a changing task: once the screen has reported
the save, or once the disk has completed a given number of writes since the key that
began the task. The next boot mounts the disk (the kernel replays its journal) and the
files are checked against what the screen had reported before the cut: every reported
save is there whole, every record is one that was there or was being written, a delete
is done, not done, or leaves the last puzzle twice (its last record possibly zeroed by
the cut, which the editor's next start finishes). That start is checked too, and its
files are the next task's. One boot a task, and one more at the end.

With --expect-loss the editor given is one without its syncs, and the run passes only if
the checks find a reported save lost at least once: the proof that they can fail.

Where qemu, the kernel or mkfs.ext4 cannot be had the run says why and ends with status
77, which the test suite counts as skipped.
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

from fixtures import champion_record, default_champions, puzzle_record, puzzles
from vconsole_machine import Unavailable, build_initramfs, disk_modules, fetch_kernel, start, static_busybox

FOLDER = "/mnt/games"
PUZZLES, CHAMPIONS = "TORNAVEX.DAT", "CHAMP.DAT"
RECORD = 60
CHAMPION_RECORD = 26
MENU_PROMPT = "[Select a MENU Option Number]"
DISK_IOPS = 20
REPORT_TIMEOUT = 20
# About how many writes the disk completes in the session of the random cuts.
SESSION_WRITES = 16


def count_line(count):
    return f"There Are  {count}  Puzzles."


def old_champions():
    """A CHAMP.DAT unlike the one Clear Top Ten writes, record for record."""
    return b"".join(champion_record(f"OLD {n}", str(100 * n)) for n in range(1, 12))


def records(data, size):
    return [data[at:at + size] for at in range(0, len(data), size)]


class Broken(Exception):
    """A state after a cut that the editor does not promise."""


# ---- the tasks -------------------------------------------------------------------------
# Each task starts at the main menu and ends there. `begin` types up to the key that sets
# the change going, `start_keys` is that key, `report` the text of the screen that says
# the change is done. For a task cut before its report, `check` raises Broken for files
# that the cut may not leave, or names the state it found, and `settled` gives the files
# as the editor's next start leaves them. A reported task must have left exactly what
# expected_after gives.

class Add:
    def __init__(self, category, puzzle):
        self.category, self.puzzle = category, puzzle
        self.record = puzzle_record(category.upper(), puzzle.upper())

    def __str__(self):
        return f"add {self.puzzle!r}"

    def begin(self, machine, before):
        self.count = len(before[PUZZLES]) // RECORD
        machine.press("1")
        machine.find("What is the puzzle CATEGORY?")
        machine.type_text(self.category + "\n")
        machine.find("Type in the puzzle:")
        machine.type_text(self.puzzle)

    start_keys = ("ret",)

    def report(self):
        return count_line(self.count + 1)

    def finish(self, machine):
        machine.find(MENU_PROMPT)

    def check(self, before, after):
        check_champions_unchanged(before, after)
        if after[PUZZLES] == before[PUZZLES] + self.record:
            return "stored"
        if after[PUZZLES] != before[PUZZLES]:
            raise Broken(f"{self}: the file is neither as it was nor with the record added")
        return "not stored"

    def settled(self, before, after):
        return after


class Delete:
    def __init__(self, number):
        self.number = number

    def __str__(self):
        return f"delete {self.number}"

    def begin(self, machine, before):
        self.count = len(before[PUZZLES]) // RECORD
        machine.press("2")
        machine.find("TORNAVEX EDIT Menu")
        machine.press("4")
        machine.find("Input the Puzzle # to Delete:")
        machine.type_text(f"{self.number}\n")
        machine.find("Verify Deletion of this Puzzle (Y or N)")
        machine.type_text("y")

    start_keys = ("ret",)

    def report(self):
        return count_line(self.count - 1)

    def finish(self, machine):
        machine.press("5")
        machine.find(MENU_PROMPT)

    def states(self, before):
        """Not done, the last puzzle twice, done."""
        old = records(before[PUZZLES], RECORD)
        twice = old.copy()
        twice[self.number - 1] = old[-1]
        return b"".join(old), b"".join(twice), b"".join(twice[:-1])

    def cut_short(self, before, after):
        """Whether the file is the last puzzle twice with its last record zeroed from its
        start as a cut zeroes it: up to the next 512 bytes of the file at least."""
        _, twice, done = self.states(before)
        if after is None or len(after) != len(twice) or after[:len(done)] != done:
            return False
        last = after[len(done):]
        zeroed = len(last) - len(last.lstrip(b"\0"))
        at_least = min(RECORD, 512 - len(done) % 512)
        return zeroed >= at_least and last[zeroed:] == twice[len(done) + zeroed:]

    def check(self, before, after):
        check_champions_unchanged(before, after)
        not_done, twice, done = self.states(before)
        if after[PUZZLES] == done:
            return "done"
        if after[PUZZLES] == not_done:
            return "not done"
        if after[PUZZLES] == twice:
            return "the last puzzle twice"
        if self.cut_short(before, after[PUZZLES]):
            return "the last puzzle twice, the last record zeroed"
        raise Broken(f"{self}: the file is none of the states a delete may leave")

    def settled(self, before, after):
        if self.cut_short(before, after[PUZZLES]):
            return dict(after, **{PUZZLES: self.states(before)[2]})
        return after


class ClearTopTen:
    def __str__(self):
        return "Clear Top Ten"

    def begin(self, machine, before):
        pass

    start_keys = ("3",)

    def report(self):
        return "New CHAMP.DAT Created."

    def finish(self, machine):
        machine.find(MENU_PROMPT)

    def check(self, before, after):
        if after[PUZZLES] != before[PUZZLES]:
            raise Broken(f"{self}: TORNAVEX.DAT changed")
        new = default_champions()
        if after[CHAMPIONS] == new:
            return "created"
        if after[CHAMPIONS] is None and before[CHAMPIONS] is None:
            return "not created"
        got = after[CHAMPIONS] or b""
        old = records(before[CHAMPIONS] or b"", CHAMPION_RECORD)
        for n, record in enumerate(records(got, CHAMPION_RECORD)):
            choices = records(new, CHAMPION_RECORD)[n:n + 1] + old[n:n + 1]
            if record not in choices:
                raise Broken(f"{self}: CHAMP.DAT record {n + 1} is {record!r}, neither the old nor the new one")
        if len(got) < len(before[CHAMPIONS] or b""):
            raise Broken(f"{self}: CHAMP.DAT got shorter")
        fresh = sum(a == b for a, b in zip(records(got, CHAMPION_RECORD), records(new, CHAMPION_RECORD)))
        return f"{fresh} of its records written"

    def settled(self, before, after):
        return after


def check_champions_unchanged(before, after):
    if after[CHAMPIONS] != before[CHAMPIONS]:
        raise Broken("CHAMP.DAT changed in a task that does not write it")


# ---- the runs --------------------------------------------------------------------------

class Cut:
    """When the plug is pulled: once task `after_report` (an index) has been reported, or
    once the disk has completed `writes` writes since the first task's start key."""

    def __init__(self, writes=None, after_report=None, champions=None):
        self.writes, self.after_report = writes, after_report
        self.champions = champions  # CHAMP.DAT put on the disk before the tasks, if any

    def __str__(self):
        return f"after the report of task {self.after_report + 1}" if self.writes is None \
            else f"after {self.writes} disk writes"


def run_tasks(machine, tasks, cut, before):
    """Runs the tasks until the cut, then pulls the plug; gives how many were reported."""
    reported = 0
    base = None
    files = before
    for index, task in enumerate(tasks):
        task.begin(machine, files)
        if base is None:
            base = machine.disk_writes()
        machine.press(*task.start_keys)
        deadline = time.monotonic() + REPORT_TIMEOUT
        while True:
            if cut.writes is not None and machine.disk_writes() - base >= cut.writes:
                machine.pull_plug()
                return reported
            if machine.shows(task.report()):
                break
            if time.monotonic() > deadline:
                raise AssertionError(f"{task}: never reported:\n{machine.screen().text()}")
        reported += 1
        if cut.after_report == index:
            machine.pull_plug()
            return reported
        task.finish(machine)
        files = expected_after(task, files)
    print(f"power_cut_test: the tasks took {machine.disk_writes() - base} disk writes in all", flush=True)
    machine.pull_plug()
    return reported


def expected_after(task, before):
    if isinstance(task, Add):
        return dict(before, **{PUZZLES: before[PUZZLES] + task.record})
    if isinstance(task, Delete):
        return dict(before, **{PUZZLES: task.states(before)[2]})
    return dict(before, **{CHAMPIONS: default_champions()})


def judge(tasks, before, reported, after):
    """Raises Broken unless `after` is what the cut may leave; gives the files the editor's
    next start should leave, and what the cut left."""
    files = before
    for task in tasks[:reported]:
        files = expected_after(task, files)
    if reported == len(tasks):
        if after != files:
            raise Broken(f"every task was reported, but the files differ from what they reported: "
                         f"{summary(after)} instead of {summary(files)}")
        return after, "all done"
    task = tasks[reported]
    found = task.check(files, after)
    return task.settled(files, after), f"{task}: {found}"


def summary(files):
    return ", ".join(f"{name} {'missing' if data is None else str(len(data)) + ' bytes'}"
                     for name, data in files.items())


class Disk:
    def __init__(self, folder, files):
        self.path = os.path.join(folder, "disk.img")
        root = os.path.join(folder, "root")
        games = os.path.join(root, FOLDER.split("/")[-1])
        os.makedirs(games)
        for name, data in files.items():
            if data is not None:
                with open(os.path.join(games, name), "wb") as f:
                    f.write(data)
        for path in [games] + [os.path.join(games, name) for name in os.listdir(games)]:
            os.chown(path, 1000, 1000)  # the user the machine's agent runs the editor as
        made = subprocess.run(["mkfs.ext4", "-q", "-F", "-b", "4096", "-E",
                               "lazy_itable_init=0,lazy_journal_init=0", "-d", root, self.path, "32M"],
                              capture_output=True, text=True)
        if made.returncode != 0:
            raise Unavailable(f"mkfs.ext4 failed: {made.stderr.strip()}")


class PowerCutRun:
    def __init__(self, kernel, initramfs, cache_dir, work):
        self.kernel, self.initramfs, self.cache_dir, self.work = kernel, initramfs, cache_dir, work
        self.boots = 0
        self.cut_short_deletes = 0

    def boot(self, disk):
        folder = tempfile.mkdtemp(prefix="machine-", dir=self.work)
        machine = start(self.kernel, self.initramfs, folder, self.cache_dir, disk=disk.path, disk_iops=DISK_IOPS)
        self.boots += 1
        status, output = machine.shell("grep ' /mnt ' /proc/mounts")
        if status != 0:
            machine.close()
            raise AssertionError(f"the disk is not mounted:\n{open(machine.boot_log).read()[-2000:]}")
        return machine

    @staticmethod
    def files(machine):
        return {name: machine.get(f"{FOLDER}/{name}") for name in (PUZZLES, CHAMPIONS)}

    def start_editor(self, machine, expected):
        """The editor started on the files: the count it shows, and the files after its start."""
        machine.reset_console()
        machine.run_editor(FOLDER)
        count = len(expected[PUZZLES] or b"") // RECORD
        machine.find(MENU_PROMPT)
        if not machine.shows(count_line(count)):
            raise Broken(f"the editor's start shows {machine.screen().row(5).strip()!r}, "
                         f"not {count_line(count)!r}")
        after = self.files(machine)
        if after[PUZZLES] != expected[PUZZLES]:
            raise Broken(f"after the editor's start TORNAVEX.DAT holds {len(after[PUZZLES] or b'')} bytes, "
                         f"not {len(expected[PUZZLES] or b'')}")
        return after

    def run(self, disk, files, plan):
        """Each (tasks, cut) of the plan in turn on the disk; gives the states found broken."""
        broken = []
        machine = self.boot(disk)
        try:
            files = self.start_editor(machine, files)
            for tasks, cut in plan:
                if cut.champions is not None:
                    machine.put(f"{FOLDER}/{CHAMPIONS}", cut.champions)
                    machine.shell("sync")
                    files = dict(files, **{CHAMPIONS: cut.champions})
                what = f"{', '.join(str(task) for task in tasks)}, cut {cut}"
                reported = run_tasks(machine, tasks, cut, files)
                machine.close()
                machine = self.boot(disk)
                after = self.files(machine)
                try:
                    settled, found = judge(tasks, files, reported, after)
                    if settled != after:
                        self.cut_short_deletes += 1
                    files = self.start_editor(machine, settled)
                    print(f"power_cut_test: {what}: {reported} reported; {found}", flush=True)
                except Broken as reason:
                    print(f"power_cut_test: {what}: {reported} reported; BROKEN: {reason}", flush=True)
                    broken.append(f"{what}: {reason}")
                    # The next task starts from whatever this start leaves.
                    machine.reset_console()
                    machine.run_editor(FOLDER)
                    machine.find(MENU_PROMPT)
                    files = self.files(machine)
        finally:
            machine.close()
        return broken


def plan_for_the_promises(seed):
    """Cuts after the add's report and inside its sync; at every write of a delete (its
    copy's sync, its cut and the sync after it); inside Clear Top Ten and after its report;
    and at a random write of a session of all three."""
    plan = [
        ([Add("birds", "a robin")], Cut(after_report=0)),
        ([Add("birds", "a wren")], Cut(writes=1)),
    ]
    plan += [([Delete(50)], Cut(writes=k)) for k in range(0, 8)]
    plan += [([ClearTopTen()], Cut(writes=k, champions=old_champions())) for k in (1, 3)]
    plan += [([ClearTopTen()], Cut(after_report=0, champions=old_champions()))]
    chooser = random.Random(seed)
    for n in range(2):
        session = [Add("fish", f"a pike {n}"), Delete(1), ClearTopTen(), Add("fish", f"a carp {n}")]
        plan.append((session, Cut(writes=chooser.randint(1, SESSION_WRITES), champions=old_champions())))
    return plan


def plan_for_the_loss():
    """Each changing task cut right after its report."""
    return [([Add("trees", "an oak")], Cut(after_report=0)), ([Delete(50)], Cut(after_report=0)),
            ([ClearTopTen()], Cut(after_report=0, champions=old_champions()))]


def main():
    arguments = [argument for argument in sys.argv[1:] if not argument.startswith("--")]
    expect_loss = "--expect-loss" in sys.argv[1:]
    if len(arguments) != 3:
        sys.exit(__doc__)
    editor, probe, cache_dir = arguments
    try:
        if not shutil.which("qemu-system-x86_64"):
            raise Unavailable("qemu-system-x86_64 is missing (install qemu-system-x86)")
        if not shutil.which("mkfs.ext4"):
            raise Unavailable("mkfs.ext4 is missing (install e2fsprogs)")
        if os.geteuid() != 0:
            raise Unavailable("only root can give the disk's files to the editor's user")
        kernel = fetch_kernel(cache_dir)
        modules = disk_modules(kernel)
        if not modules:
            raise AssertionError(f"the disk's modules are missing beside {kernel}")
        initramfs = build_initramfs(os.path.join(cache_dir, f"initramfs-{os.path.basename(editor)}-disk.gz"),
                                    editor, probe, static_busybox(), modules)
    except Unavailable as reason:
        print(f"power_cut_test: skipped: {reason}")
        sys.exit(77)
    seed = int(os.environ.get("POWER_CUT_SEED", time.time_ns() % 1000000))
    print(f"power_cut_test: seed {seed} (POWER_CUT_SEED={seed} runs the same cuts again)", flush=True)
    plan = plan_for_the_loss() if expect_loss else plan_for_the_promises(seed)
    files = {PUZZLES: puzzles(100), CHAMPIONS: old_champions()}
    work = tempfile.mkdtemp(prefix="power-cut-")
    started = time.monotonic()
    try:
        run = PowerCutRun(kernel, initramfs, cache_dir, work)
        try:
            broken = run.run(Disk(work, files), files, plan)
        except Unavailable as reason:
            print(f"power_cut_test: skipped: {reason}")
            sys.exit(77)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"power_cut_test: {len(plan)} cuts, {run.boots} boots in {time.monotonic() - started:.0f} s; "
          f"{run.cut_short_deletes} delete(s) cut short in the cut and finished by the next start; "
          f"{len(broken)} broken", flush=True)
    if expect_loss:
        if not broken:
            print("power_cut_test: FAILED: without its syncs the editor lost nothing, so these checks prove nothing")
            sys.exit(1)
        sys.exit(0)
    for reason in broken:
        print(f"power_cut_test: FAILED: {reason}")
    sys.exit(1 if broken else 0)


if __name__ == "__main__":
    main()
