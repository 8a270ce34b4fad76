#!/usr/bin/env python3
"""Rebuilds data/q_vox_res/english10k.txt; the tool itself is the package
tools/word_file (see its __init__.py and data/WORDS.md). Same as running
`python3 -m tools.word_file` from the repository root."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from word_file.build import main  # noqa: E402

if __name__ == "__main__":
    sys.exit(main())
