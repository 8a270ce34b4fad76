import tempfile
import unittest
from pathlib import Path
from unittest import mock

from word_file import sources
from word_file.languages import Language
from word_file.settings import BuildError
from word_file.sources import parse_js_array


class ParseJsArrayTest(unittest.TestCase):
    def test_reads_the_strings_of_an_exported_array(self):
        self.assertEqual(parse_js_array('module.exports = ["4r5e", "arse", "b!tch"];\n'),
                         ["4r5e", "arse", "b!tch"])

    def test_a_changed_or_broken_list_is_an_error_not_an_empty_list(self):
        for text in ["module.exports = {};", 'module.exports = ["a", ];',
                     "module.exports = [1, 2];"]:
            with self.subTest(text=text), self.assertRaises(BuildError):
                parse_js_array(text)


class MissingInputTest(unittest.TestCase):
    def test_a_missing_input_names_its_file_and_how_to_get_it(self):
        with tempfile.TemporaryDirectory() as folder, \
                mock.patch.object(sources, "DICT_DIR", Path(folder)), \
                mock.patch.object(sources, "NPM_DIR", Path(folder)):
            for read in [lambda: sources.read_dict("american-insane"),
                         sources.read_first_names, sources.read_profanity]:
                with self.subTest(read=read), \
                        self.assertRaisesRegex(BuildError, f"cannot read {folder}/.*--no-install"):
                    read()


class LanguageListTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = Path(self.folder.name) / "svenska"

    def tearDown(self):
        self.folder.cleanup()

    def test_a_list_is_read_in_its_own_encoding(self):
        self.path.write_bytes("unga\nr\xe4v\n".encode("latin-1"))
        swedish = Language("Swedish", "wswedish", str(self.path), "latin-1")
        self.assertEqual(sources.read_language(swedish), {"unga", "rav"})

    def test_a_missing_mis_encoded_or_empty_list_is_an_error_naming_it(self):
        cases = [(None, "cannot read .*svenska \\(Swedish\\).*--no-install"),
                 (b"r\xe4v\n", "svenska \\(Swedish\\) is not utf-8"),
                 (b"l'eau\n", "svenska \\(Swedish\\) holds no words")]
        for data, message in cases:
            with self.subTest(message=message):
                if data is not None:
                    self.path.write_bytes(data)
                with self.assertRaisesRegex(BuildError, message):
                    sources.read_language(Language("Swedish", "wswedish", str(self.path)))


class ScowlLevelsTest(unittest.TestCase):
    def test_a_word_takes_the_smallest_level_of_any_spelling_list(self):
        with tempfile.TemporaryDirectory() as folder, \
                mock.patch.object(sources, "SCOWL_DIR", Path(folder)):
            for size in sources.SCOWL_SIZES:
                (Path(folder) / f"english-words.{size}").write_text("")
            (Path(folder) / "english-words.35").write_text("budge\nsheer\n")
            (Path(folder) / "english-words.10").write_text("sheer\n")
            (Path(folder) / "american-words.20").write_text("color\nbudge\n")
            self.assertEqual(sources.read_scowl_levels(),
                             {"sheer": 10, "color": 20, "budge": 20})


if __name__ == "__main__":
    unittest.main()
