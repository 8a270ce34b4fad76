"""The item table of q_vox_results --items, computed with pandas: what an
analyst would write instead. Reads one item log, prints the same columns
(word, level, takers, yes, yes_rate, mean_rt_ms, median_rt_ms) in the same
order. Spared the KR-20 of each form, so it does less than the program.
    python3 items_pandas.py q_vox_items.csv > items.csv
"""
import sys

import pandas as pd

BANDS = {"pseudo": "pseudo", "Err": "pseudo", "0": "pseudo", "6k": "6k", "1": "6k", "7k": "7k", "2": "7k",
         "8k": "8k", "3": "8k", "9k": "9k", "4": "9k", "10k": "10k", "5": "10k"}
ORDER = {"6k": 1, "7k": 2, "8k": 3, "9k": 4, "10k": 5, "pseudo": 6}

log = pd.read_csv(sys.argv[1], dtype={"identity": str, "word": str, "level": str, "answer": str},
                  keep_default_na=False, na_values={"rt_ms": [""]})
log["band"] = log["level"].map(BANDS)
log["order"] = log["band"].map(ORDER)
log["yes"] = log["answer"] == "yes"
table = log.groupby(["order", "word"], sort=True).agg(
    level=("band", "first"), takers=("yes", "size"), yes=("yes", "sum"),
    mean_rt_ms=("rt_ms", "mean"), median_rt_ms=("rt_ms", "median"))
table["yes_rate"] = table["yes"] / table["takers"]
table = table.reset_index()
table["yes_rate"] = table["yes_rate"].map("{:.4f}".format)
table["mean_rt_ms"] = table["mean_rt_ms"].map("{:.1f}".format)
table["median_rt_ms"] = table["median_rt_ms"].map("{:.1f}".format)
table.to_csv(sys.stdout, columns=["word", "level", "takers", "yes", "yes_rate", "mean_rt_ms", "median_rt_ms"],
             index=False, lineterminator="\r\n")
