"""Data files for the end-to-end tests, built byte by byte as the game keeps them."""


def puzzle_record(category, puzzle):
    return category.ljust(20).encode("cp437") + puzzle.ljust(40).encode("cp437")


def puzzles(count):
    """`count` puzzles: number n is category "CAT n", puzzle "PUZZLE n"."""
    return b"".join(puzzle_record(f"CAT {n}", f"PUZZLE {n}") for n in range(1, count + 1))


def champion_record(name, score):
    return name.ljust(20).encode("cp437") + score.rjust(6).encode("cp437")


def default_champions():
    """What Clear Top Ten writes: PLAYER 1 to PLAYER 11, each with the score 0."""
    return b"".join(champion_record(f"PLAYER {n}", "0") for n in range(1, 12))


def list_line(n):
    """Puzzle n's line in the viewer, as puzzles() stores it."""
    return (f" {n} " + " " + f"CAT {n}".ljust(20) + " " + f"PUZZLE {n}").rstrip()


# The main menu with no puzzle, row after row, trailing blanks trimmed.
MAIN_MENU = [
    "",
    "                        ╔══════════════════════════════════╗",
    "                        ║ TORNAVEX Editor Main Menu V.1.40 ║",
    "                        ╚══════════════════════════════════╝",
    "                               There Are  0  Puzzles.",
    "", "", "",
    "                                  1.  Add Puzzle",
    "",
    "                                  2.  Edit Puzzle",
    "",
    "                                  3.  Clear Top Ten Tornavexers",
    "",
    "                                  4.  Quit",
    "", "", "", "", "", "", "", "",
    "                             [Select a MENU Option Number]",
    "",
]
