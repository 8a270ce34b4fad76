import tempfile
import unittest
from pathlib import Path
from unittest import mock

from word_file import sources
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


if __name__ == "__main__":
    unittest.main()
