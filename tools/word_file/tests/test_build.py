import os
import stat
import tempfile
import unittest
from pathlib import Path

from word_file.build import lay_out, write_whole


class LayOutTest(unittest.TestCase):
    def test_puts_levels_1_to_5_then_the_pseudo_word_on_each_line(self):
        columns = {level: [f"w{level}x{i}" for i in range(120)] for level in range(6)}
        lines = lay_out(columns)
        self.assertEqual(len(lines), 120)
        self.assertEqual(lines[0], "".join(f"{level}w{level}x0".ljust(15)
                                           for level in (1, 2, 3, 4, 5, 0)))


class WriteWholeTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = Path(self.folder.name) / "q_vox_res" / "english10k.txt"

    def tearDown(self):
        self.folder.cleanup()

    def test_replaces_the_file_and_leaves_nothing_else(self):
        write_whole(self.path, b"old\r\n")
        write_whole(self.path, b"new\r\n")
        self.assertEqual(self.path.read_bytes(), b"new\r\n")
        self.assertEqual(os.listdir(self.path.parent), ["english10k.txt"])
        self.assertEqual(stat.S_IMODE(self.path.stat().st_mode), 0o644)

    def test_a_failed_write_keeps_the_old_file_and_removes_its_temporary(self):
        write_whole(self.path, b"old\r\n")
        with self.assertRaises(TypeError):
            write_whole(self.path, "not bytes")
        self.assertEqual(self.path.read_bytes(), b"old\r\n")
        self.assertEqual(os.listdir(self.path.parent), ["english10k.txt"])


if __name__ == "__main__":
    unittest.main()
