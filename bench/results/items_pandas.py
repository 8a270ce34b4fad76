"""The item table of q_vox_results --items, computed with pandas: what an
analyst would write instead. Reads one item log and prints the same table
(word, level, takers, yes, yes_rate, mean_rt_ms, median_rt_ms, item_total_n,
item_total_r, weak) in the same order, and the KR-20 of each form with
Feldt's 95 % interval on standard error, as the program does:

- a taker is the rows that share finished_utc, identity, code and
  word_list; complete when each of the 120 positions was answered once;
- an answer is right when it is yes to a real word or no to a pseudo-word;
- item_total_r is the correlation of an item's score with the rest of the
  taker's total, over complete takers;
- a pseudo-word is weak when its yes rate passes that of the weakest real
  band, a real word when its item_total_r is negative;
- KR-20 per form (code, word list) over its complete takers, from ten.

    /usr/bin/python3 items_pandas.py q_vox_items.csv > items.csv
"""
import math
import sys

import numpy as np
import pandas as pd

BANDS = {"pseudo": "pseudo", "Err": "pseudo", "0": "pseudo", "6k": "6k", "1": "6k", "7k": "7k", "2": "7k",
         "8k": "8k", "3": "8k", "9k": "9k", "4": "9k", "10k": "10k", "5": "10k"}
ORDER = {"6k": 1, "7k": 2, "8k": 3, "9k": 4, "10k": 5, "pseudo": 6}
TAKER = ["code", "word_list", "finished_utc", "identity"]
POSITIONS = 120


def beta_fraction(a, b, x):
    """The continued fraction of the incomplete beta function (modified Lentz)."""
    tiny = 1e-300
    c, d = 1.0, 1 - (a + b) * x / (a + 1)
    d = 1 / (d if abs(d) >= tiny else tiny)
    h = d
    for m in range(1, 10001):
        m2 = 2.0 * m
        for aa in (m * (b - m) * x / ((a + m2 - 1) * (a + m2)), -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1))):
            d = 1 + aa * d
            d = d if abs(d) >= tiny else tiny
            c = 1 + aa / c
            c = c if abs(c) >= tiny else tiny
            d = 1 / d
            step = d * c
            h *= step
        if abs(step - 1) < 1e-15:
            break
    return h


def incomplete_beta(a, b, x):
    if x <= 0:
        return 0.0
    if x >= 1:
        return 1.0
    front = math.exp(math.lgamma(a + b) - math.lgamma(a) - math.lgamma(b) + a * math.log(x) + b * math.log1p(-x))
    if x < (a + 1) / (a + b + 2):
        return front * beta_fraction(a, b, x) / a
    return 1 - front * beta_fraction(b, a, 1 - x) / b


def f_quantile(p, d1, d2):
    low, high = 0.0, 1.0
    for _ in range(200):
        if high - low <= 1e-17:
            break
        mid = (low + high) / 2
        if incomplete_beta(d1 / 2, d2 / 2, mid) < p:
            low = mid
        else:
            high = mid
    x = (low + high) / 2
    return d2 * x / (d1 * (1 - x))


def fixed(value, decimals):
    """As the program writes a figure: empty when undefined, no sign on a zero."""
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return ""
    text = f"{value:.{decimals}f}"
    return text[1:] if text.startswith("-") and not text.strip("-0.") else text


log = pd.read_csv(sys.argv[1], dtype={"identity": str, "word": str, "level": str, "answer": str, "word_list": str,
                                      "finished_utc": str}, keep_default_na=False, na_values={"rt_ms": [""]})
log["band"] = log["level"].map(BANDS)
log["order"] = log["band"].map(ORDER)
log["yes"] = log["answer"] == "yes"
log["right"] = (log["yes"] == (log["band"] != "pseudo")).astype(np.int64)

# Complete takers: 120 rows, each position once.
takers = log.groupby(TAKER, sort=False)
rows = takers["position"].transform("size")
distinct = takers["position"].transform("nunique")
complete = log[(rows == POSITIONS) & (distinct == POSITIONS)].copy()
complete["total"] = complete.groupby(TAKER, sort=False)["right"].transform("sum")
complete["rest"] = complete["total"] - complete["right"]
complete["xy"] = complete["right"] * complete["rest"]
complete["yy"] = complete["rest"] * complete["rest"]
sums = complete.groupby(["order", "word"], sort=True).agg(
    n=("right", "size"), x=("right", "sum"), y=("rest", "sum"), yy=("yy", "sum"), xy=("xy", "sum"))

table = log.groupby(["order", "word"], sort=True).agg(
    level=("band", "first"), takers=("yes", "size"), yes=("yes", "sum"),
    mean_rt_ms=("rt_ms", "mean"), median_rt_ms=("rt_ms", "median"))
table = table.join(sums)
table[["n", "x", "y", "yy", "xy"]] = table[["n", "x", "y", "yy", "xy"]].fillna(0).astype(np.int64)
# The corrected item-total correlation from its sums; x is 0 or 1, so the
# sum of x squared is the sum of x.
n, x, y = table["n"].astype(float), table["x"].astype(float), table["y"].astype(float)
sx = n * x - x * x
sy = n * table["yy"].astype(float) - y * y
r = (n * table["xy"].astype(float) - x * y) / np.sqrt(sx * sy)
table["item_total_r"] = r.where((sx > 0) & (sy > 0))
table["yes_rate"] = table["yes"] / table["takers"]

bands = table[table["level"] != "pseudo"].groupby("level")[["yes", "takers"]].sum()
weakest = (bands["yes"] / bands["takers"]).min() if len(bands) else None
table["weak"] = ""
if weakest is not None:
    table.loc[(table["level"] == "pseudo") & (table["yes_rate"] > weakest),
              "weak"] = "pseudo-word answered yes more than a real band"
table.loc[(table["level"] != "pseudo") & (table["item_total_r"] < 0), "weak"] = "negative item-total correlation"

table = table.reset_index()
table["item_total_n"] = table["n"]
table["yes_rate"] = table["yes_rate"].map(lambda v: fixed(v, 4))
table["mean_rt_ms"] = table["mean_rt_ms"].map(lambda v: fixed(v, 1))
table["median_rt_ms"] = table["median_rt_ms"].map(lambda v: fixed(v, 1))
table["item_total_r"] = table["item_total_r"].map(lambda v: fixed(v, 3))
table.to_csv(sys.stdout, columns=["word", "level", "takers", "yes", "yes_rate", "mean_rt_ms", "median_rt_ms",
                                  "item_total_n", "item_total_r", "weak"], index=False, lineterminator="\r\n")

# KR-20 per form over its complete takers, with Feldt's 95 % interval.
per_taker = complete.groupby(["code", "word_list"] + TAKER[2:], sort=True)["right"].sum().rename("total")
by_position = complete.pivot_table(index=["code", "word_list"], columns="position", values="right", aggfunc="sum")
for (code, word_list), totals in per_taker.groupby(level=[0, 1], sort=True):
    count = len(totals)
    text = f"form {code} ({word_list}): KR-20 "
    if count < 10:
        print(f"{text}too few takers ({count})", file=sys.stderr)
        continue
    p = by_position.loc[(code, word_list)].to_numpy(dtype=float) / count
    sum_pq = float(np.sum(p * (1 - p)))
    t = totals.to_numpy(dtype=np.int64)
    variance = float(count * int(np.sum(t * t)) - int(np.sum(t)) ** 2) / (count * count)
    if variance == 0:
        print(f"{text}undefined (every taker has the same total) from {count} takers", file=sys.stderr)
        continue
    kr20 = POSITIONS / (POSITIONS - 1) * (1 - sum_pq / variance)
    d1 = count - 1.0
    d2 = d1 * (POSITIONS - 1)
    low = 1 - (1 - kr20) * f_quantile(0.975, d1, d2)
    high = 1 - (1 - kr20) * f_quantile(0.025, d1, d2)
    print(f"{text}{kr20:.4f}, 95% CI {low:.4f} to {high:.4f}, from {count} takers", file=sys.stderr)
