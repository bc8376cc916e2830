"""Every screen of the editor on a real terminal through tmux: what it shows, and what it
leaves in the files.

Usage: python3 screens_test.py PATH_TO_TORNAVEX_EDITOR [unittest options, test names]
"""

import os
import sys
import unittest

from fixtures import champion_record, default_champions, list_line, puzzle_record, puzzles
from tmux_driver import EditorSession

EDITOR = None


def frame(column, title):
    """The three rows of a screen's frame, at `column`, around `title`."""
    pad = " " * (column - 1)
    bar = "═" * len(title)
    return [pad + "╔" + bar + "╗", pad + "║" + title + "║", pad + "╚" + bar + "╝"]


class ScreenTest(unittest.TestCase):
    def start(self, **options):
        session = EditorSession(EDITOR, **options)
        self.addCleanup(session.close)
        return session

    def start_at_main_menu(self, **options):
        session = self.start(**options)
        session.wait_for_text("1.  Add Puzzle")
        return session

    def to_edit_menu(self, session):
        session.send_keys("2")
        session.wait_for_text("TORNAVEX EDIT Menu")

    def type_line(self, session, text):
        session.send_text(text)
        session.send_keys("Enter")

    def assert_rows(self, session, expected):
        """Rows by number (from 1) as they must read, trailing blanks trimmed."""
        rows = session.rows()
        for number, text in expected.items():
            self.assertEqual(rows[number - 1], text, f"row {number}")

    def assert_light_grey_on_blue(self, session):
        for number, row in enumerate(session.cells(), 1):
            self.assertEqual({(cell.fg, cell.bg) for cell in row}, {(7, 1)}, f"row {number}")

    def bell_rang(self, session):
        return session.display("#{window_bell_flag}") == "1"


class AddTest(ScreenTest):
    def test_a_new_puzzle_is_stored_in_upper_case_and_counted(self):
        session = self.start_at_main_menu()
        session.send_keys("1")
        session.wait_for_text("What is the puzzle CATEGORY?")
        self.type_line(session, "animals")
        session.wait_for_text("Type in the puzzle:")
        session.send_text("the cat")
        session.wait_for_text("? the cat")
        rows = session.rows()
        self.assertEqual(rows[1:4], frame(30, " TORNAVEX Editor V.1.40 "))
        self.assert_rows(session, {5: " " * 31 + "* ADD  PUZZLE # 1  *",
                                   12: " What is the puzzle CATEGORY? animals",
                                   14: " Type in the puzzle:",
                                   16: "? the cat"})
        self.assert_light_grey_on_blue(session)
        session.send_keys("Enter")
        session.wait_for_text("There Are  1  Puzzles.")
        self.assertEqual(session.file("TORNAVEX.DAT"), puzzle_record("ANIMALS", "THE CAT"))

    def test_a_puzzle_already_stored_is_refused(self):
        stored = puzzles(3)
        session = self.start_at_main_menu(files={"TORNAVEX.DAT": stored})
        self.assertFalse(self.bell_rang(session))
        session.send_keys("1")
        session.wait_for_text("What is the puzzle CATEGORY?")
        self.type_line(session, "other")
        session.wait_for_text("Type in the puzzle:")
        self.type_line(session, "puzzle 2")
        session.wait_for_text("THIS PUZZLE ALREADY EXISTS AS PUZZLE # 2")
        self.assert_rows(session, {23: " " * 29 + "Press any key to continue."})
        self.assertTrue(self.bell_rang(session))
        session.send_keys("x")
        session.wait_for_text("There Are  3  Puzzles.")
        self.assertEqual(session.file("TORNAVEX.DAT"), stored)


class EditTest(ScreenTest):
    def test_edit_menu_shows_its_choices_and_esc_leaves_it(self):
        session = self.start_at_main_menu(files={"TORNAVEX.DAT": puzzles(3)})
        self.to_edit_menu(session)
        rows = session.rows()
        self.assertEqual(rows[1:4], frame(32, " TORNAVEX EDIT Menu "))
        column = " " * 31
        self.assert_rows(session, {5: column + "There Are  3  Puzzles.",
                                   9: column + "1.  Find The # Of A Puzzle To Edit",
                                   11: column + "2.  Edit Puzzle & Category",
                                   13: column + "3.  View Puzzles",
                                   15: column + "4.  Delete a puzzle.",
                                   17: column + "5.  Return to Main Editor Menu",
                                   24: " " * 29 + "[Select a MENU Option Number]"})
        self.assert_light_grey_on_blue(session)
        session.send_keys("Escape")
        session.wait_for_text("1.  Add Puzzle")

    def test_a_located_puzzle_is_edited_and_saved(self):
        session = self.start_at_main_menu(files={"TORNAVEX.DAT": puzzles(3)})
        self.to_edit_menu(session)
        session.send_keys("2")
        session.wait_for_text("What Puzzle # Do You Want To Edit ?")
        self.assertEqual(session.rows()[1:4], frame(32, "    LOCATE PUZZLE   "))
        self.type_line(session, "2")
        session.wait_for_text("4.  Return to EDIT Menu")
        self.assertEqual(session.rows()[1:4], frame(32, "        EDIT        "))
        self.assert_rows(session, {6: " " * 31 + "Puzzle # 2",
                                   8: " " * 31 + "PUZZLE: PUZZLE 2",
                                   9: " " * 29 + "CATEGORY: CAT 2",
                                   12: " " * 19 + "Select:     1.  Edit PUZZLE",
                                   14: " " * 31 + "2.  Edit CATEGORY",
                                   16: " " * 31 + "3.  Delete this puzzle",
                                   18: " " * 31 + "4.  Return to EDIT Menu"})
        self.assert_light_grey_on_blue(session)
        session.send_keys("1")
        session.wait_for_text("Input PUZZLE:")
        self.type_line(session, "a new text")
        session.wait_until(lambda: session.rows()[7] == " " * 31 + "PUZZLE: A NEW TEXT", "the new puzzle shown")
        session.send_keys("2")
        session.wait_for_text("Input CATEGORY:")
        self.type_line(session, "new cat")
        session.wait_until(lambda: session.rows()[8] == " " * 29 + "CATEGORY: NEW CAT", "the new category shown")
        session.send_keys("4")
        session.wait_for_text("TORNAVEX EDIT Menu")
        self.assertEqual(session.file("TORNAVEX.DAT"),
                         puzzles(1) + puzzle_record("NEW CAT", "A NEW TEXT") + puzzles(3)[120:])

    def test_a_number_out_of_range_beeps_and_goes_back(self):
        stored = puzzles(3)
        session = self.start_at_main_menu(files={"TORNAVEX.DAT": stored})
        self.to_edit_menu(session)
        self.assertFalse(self.bell_rang(session))
        session.send_keys("2")
        session.wait_for_text("What Puzzle # Do You Want To Edit ?")
        self.type_line(session, "4")
        session.wait_for_text("5.  Return to Main Editor Menu")
        session.wait_until(lambda: self.bell_rang(session), "the bell")
        self.assertEqual(session.file("TORNAVEX.DAT"), stored)

    def test_search_finds_a_stored_puzzle_and_opens_it(self):
        stored = puzzles(5)
        session = self.start_at_main_menu(files={"TORNAVEX.DAT": stored})
        self.to_edit_menu(session)
        session.send_keys("1")
        session.wait_for_text("Input The Puzzle To Find: ?")
        self.assertEqual(session.rows()[1:4], frame(32, "    PUZZLE SEARCH   "))
        self.type_line(session, "puzzle 3")
        session.wait_for_text("Press any key to EDIT.")
        self.assert_rows(session, {10: " Input The Puzzle To Find: ? puzzle 3",
                                   12: " This is puzzle # 3",
                                   13: "It is in CATEGORY: CAT 3",
                                   24: " " * 29 + "Press any key to EDIT."})
        session.send_keys("x")
        session.wait_for_text("4.  Return to EDIT Menu")
        self.assert_rows(session, {6: " " * 31 + "Puzzle # 3", 8: " " * 31 + "PUZZLE: PUZZLE 3"})
        session.send_keys("Escape")  # saves the puzzle as it stands
        session.wait_for_text("TORNAVEX EDIT Menu")
        self.assertEqual(session.file("TORNAVEX.DAT"), stored)

    def test_search_offers_a_missing_puzzle(self):
        stored = puzzles(3)
        for answer in ("n", "Y"):
            with self.subTest(answer):
                session = self.start_at_main_menu(files={"TORNAVEX.DAT": stored})
                self.to_edit_menu(session)
                session.send_keys("1")
                session.wait_for_text("Input The Puzzle To Find: ?")
                self.type_line(session, "new one")
                session.wait_for_text("Do You Wish To Add This As A New Puzzle?")
                self.assert_rows(session, {12: " " * 19 + "THIS PUZZLE IS NOT IN THE DATA FILE",
                                           14: " " * 19 + "Do You Wish To Add This As A New Puzzle?"})
                session.send_keys("x", answer)
                if answer == "n":
                    session.wait_for_text("TORNAVEX EDIT Menu")
                    self.assertEqual(session.file("TORNAVEX.DAT"), stored)
                    continue
                session.wait_for_text("What Category?")
                self.type_line(session, "birds")
                session.wait_for_text("4.  Return to EDIT Menu")
                self.assert_rows(session, {6: " " * 31 + "Puzzle # 4",
                                           8: " " * 31 + "PUZZLE: NEW ONE",
                                           9: " " * 29 + "CATEGORY: BIRDS"})
                session.send_keys("4")
                session.wait_for_text("There Are  4  Puzzles.")
                self.assertEqual(session.file("TORNAVEX.DAT"), stored + puzzle_record("BIRDS", "NEW ONE"))


class ViewerTest(ScreenTest):
    def test_both_pads_move_the_list(self):
        stored = puzzles(50)
        session = self.start_at_main_menu(files={"TORNAVEX.DAT": stored})
        self.to_edit_menu(session)
        session.send_keys("3")
        session.wait_for_text("Enter Puzzle # to start view: ?")
        rows = session.rows()
        self.assertEqual(rows[1:4], frame(32, "   TORNAVEX VIEW    "))
        self.assert_rows(session, {5: " " * 31 + "There Are  50  Puzzles."})
        self.type_line(session, "10")
        session.wait_for_text("Press [Esc] to return to EDIT Menu.")
        self.assertEqual(session.rows()[:24], [list_line(n) for n in range(10, 30)] + [
            "",
            "Press   Up Arrow [↑] or PgUp to move back.",
            "Press Down Arrow [↓] or PgDn to move forward.",
            "Press [Esc] to return to EDIT Menu."])
        self.assert_light_grey_on_blue(session)
        # The keypad's keys come as SS3 sequences after the editor's ESC =, the cursor
        # pad's as CSI sequences; both move the list alike.
        steps = [("KP2", 11), ("KP8", 10), ("KP3", 30), ("KP9", 10), ("KP1", 31), ("KP7", 1),
                 ("Down", 2), ("Up", 1), ("PageDown", 21), ("PageUp", 1), ("End", 31), ("Home", 1),
                 ("Left", 1), ("Right", 1), ("x", 1), ("Down", 2)]
        for key, start in steps:
            with self.subTest(key):
                session.send_keys(key)
                session.wait_until(lambda: session.rows()[0] == list_line(start), f"the list from {start}")
        # The last page: places beyond puzzle 50 and row 21 are blank.
        session.send_keys("End", "Down")
        session.wait_until(lambda: session.rows()[0] == list_line(32), "the list from 32")
        rows = session.rows()
        self.assertEqual(rows[:21], [list_line(n) for n in range(32, 51)] + ["", ""])
        session.send_keys("Escape")
        session.wait_for_text("TORNAVEX EDIT Menu")
        self.assertEqual(session.file("TORNAVEX.DAT"), stored)


class DeleteTest(ScreenTest):
    def test_delete_screen_moves_the_last_puzzle_into_the_place(self):
        session = self.start_at_main_menu(files={"TORNAVEX.DAT": puzzles(10)})
        self.to_edit_menu(session)
        session.send_keys("4")
        session.wait_for_text("Input the Puzzle # to Delete:?")
        self.assertEqual(session.rows()[1:4], frame(32, "    DELETE PUZZLE   "))
        self.type_line(session, "3")
        session.wait_for_text("Verify Deletion of this Puzzle (Y or N)?")
        self.assert_rows(session, {6: "Puzzle # 3", 8: "PUZZLE: PUZZLE 3", 9: "CATEGORY: CAT 3", 10: "",
                                   20: "Verify Deletion of this Puzzle (Y or N)?"})
        self.type_line(session, "y")
        session.wait_for_text("DELETING PUZZLE # 3")
        session.wait_for_text("There Are  9  Puzzles.")
        records = [puzzles(10)[60 * i:60 * (i + 1)] for i in range(10)]
        self.assertEqual(session.file("TORNAVEX.DAT"), b"".join(records[:2] + [records[9]] + records[3:9]))

    def test_edit_screen_asks_on_its_own_screen(self):
        stored = puzzles(3)
        session = self.start_at_main_menu(files={"TORNAVEX.DAT": stored})
        self.to_edit_menu(session)
        session.send_keys("2")
        session.wait_for_text("What Puzzle # Do You Want To Edit ?")
        self.type_line(session, "2")
        session.wait_for_text("4.  Return to EDIT Menu")
        session.send_keys("3")
        session.wait_for_text("Verify Deletion of this Puzzle (Y or N)?")
        # The EDIT screen stays; an answer that is neither Y nor N is asked again there.
        self.assert_rows(session, {6: " " * 31 + "Puzzle # 2", 18: " " * 31 + "4.  Return to EDIT Menu"})
        session.send_text("maybe")
        session.wait_until(lambda: session.state()["cursor_x"] == 46, "the answer typed")
        session.send_keys("Enter")
        session.wait_until(lambda: (session.state()["cursor_y"], session.state()["cursor_x"]) == (19, 41),
                           "the question again")
        self.type_line(session, "no")
        session.wait_for_text("TORNAVEX EDIT Menu")
        self.assertEqual(session.file("TORNAVEX.DAT"), stored)

        session.send_keys("2")
        session.wait_for_text("What Puzzle # Do You Want To Edit ?")
        self.type_line(session, "2")
        session.wait_for_text("4.  Return to EDIT Menu")
        session.send_keys("3")
        session.wait_for_text("Verify Deletion of this Puzzle (Y or N)?")
        self.type_line(session, "Yes")
        session.wait_for_text("DELETING PUZZLE # 2")
        session.wait_for_text("There Are  2  Puzzles.")
        self.assertEqual(session.file("TORNAVEX.DAT"), stored[:60] + stored[120:])


class ClearTopTenTest(ScreenTest):
    def test_champion_list_is_reset_and_later_records_kept(self):
        twelfth = champion_record("KEPT", "999")
        old = b"".join(champion_record(f"OLD {n}", str(n * 100)) for n in range(1, 12)) + twelfth
        stored = puzzles(2)
        session = self.start_at_main_menu(files={"CHAMP.DAT": old, "TORNAVEX.DAT": stored})
        session.send_keys("3")
        for text in ("Creating New CHAMP.DAT...", "New CHAMP.DAT Created."):
            session.wait_for_text(text)
            self.assertEqual(session.rows(), [text] + [""] * 24)
        session.wait_for_text("There Are  2  Puzzles.")
        self.assertEqual(session.file("CHAMP.DAT"), default_champions() + twelfth)
        self.assertEqual(session.file("TORNAVEX.DAT"), stored)


class StopTest(ScreenTest):
    def assert_ends_restored(self, session):
        # Keys typed just after the stop are dropped, so keep pressing until it ends.
        session.wait_until(lambda: session.send_keys("x") or session.has_file("exit.status"), "the stop to end")
        self.assertEqual(session.exit_status(), 0)
        state = session.state()
        self.assertEqual((state["alternate_on"], state["cursor_flag"], state["keypad_flag"], state["wrap_flag"]),
                         (0, 1, 0, 1))
        self.assertEqual(session.file("stty.after"), session.file("stty.before"))

    def test_a_champion_file_that_cannot_be_opened_is_the_fatal_stop(self):
        session = self.start_at_main_menu(directories=["CHAMP.DAT"])
        session.send_keys("3")
        session.wait_for_text("Hit any key to return to system")
        rows = session.rows()
        # The message on a new row below the announcement's line end.
        self.assertEqual(rows[:2], ["Creating New CHAMP.DAT...", ""])
        self.assertTrue(rows[2].startswith("Path/File access error"), rows[2])
        self.assertEqual(rows[3:5], ["", "Hit any key to return to system"])
        message = rows[2]
        self.assert_ends_restored(session)
        self.assertEqual([row for row in session.rows() if row][0], message)
        self.assertTrue(os.path.isdir(os.path.join(session.directory, "CHAMP.DAT")))

    def test_break_keys_at_a_prompt_are_the_break_stop(self):
        # Ctrl+\ stands in for Ctrl+Break, which writes at the edit position; Ctrl+C writes
        # after the text typed.
        for key, line in (("C-\\", " What is the puzzle CATEGORY? ab*Break*"),
                          ("C-c", " What is the puzzle CATEGORY? abc*Break*")):
            with self.subTest(key):
                session = self.start_at_main_menu()
                session.send_keys("1")
                session.wait_for_text("What is the puzzle CATEGORY?")
                session.send_text("abc")
                session.send_keys("Left")
                session.wait_until(lambda: session.state()["cursor_x"] == 32, "the cursor on the c")
                session.send_keys(key)
                session.wait_for_text("Hit any key to return to system")
                rows = session.rows()
                self.assertEqual(rows[11:13], [line, "Hit any key to return to system"])
                self.assert_ends_restored(session)
                self.assertEqual([row for row in session.rows() if row][0], line)
                self.assertEqual(session.file("TORNAVEX.DAT"), b"")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    EDITOR = os.path.abspath(sys.argv.pop(1))
    unittest.main()
