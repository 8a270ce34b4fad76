#!/usr/bin/python3
"""--reliability against R: KR-20 by psych's alpha, the split halves by R's cor.

A class of generated tests (two forms; some takers answer pseudo-words yes
often, one answers every pseudo-word yes so that cfg and delta_m are
undefined on a half) is written as an item log. q_vox_results gives
--reliability and --matrix of it; R reads the matrix and computes, per
form, KR-20 of all items, of the real words and of the pseudo-words with
psych::alpha (alpha of items scored 0/1 is KR-20), and for each reported
score the correlation of its odd-set and even-set halves with cor() and
Spearman-Brown. Every figure must agree to the 4 decimals printed.

    r_reliability_check.py --results BIN

Exits 77 (a skip) with a message where Rscript or psych is missing.
"""
import argparse
import csv
import io
import random
import shutil
import subprocess
import sys
import tempfile
import os

SKIP = 77
FORMS = (5, 17)
SCORES = ("h", "h_minus_f", "cfg", "delta_m", "isdt", "correct_av")

R_SCRIPT = r"""
suppressPackageStartupMessages(library(psych))
m <- read.csv(commandArgs(TRUE)[1], check.names = FALSE, stringsAsFactors = FALSE)
level <- (0:119) %% 6              # position p shows level (p - 1) %% 6
set <- (0:119) %/% 6 + 1
kr20 <- function(x) alpha(x, check.keys = FALSE, warnings = FALSE)$total$raw_alpha
score <- function(h, f, name) {
  if (name == "h") return(h)
  if (name == "h_minus_f") return(h - f)
  if (name == "correct_av") return(50 * (h + 1 - f))
  if (name == "cfg") return(ifelse(f == 1, NA, (h - f) / (1 - f)))
  if (name == "delta_m") return(ifelse(f == 1 | h == 0, NA, (h - f) / (1 - f) - f / h))
  a <- 4 * h * (1 - f); b <- (h - f) * (1 + h - f)
  ifelse(h >= f & h > 0 & a - b != 0, 1 - (a - 2 * b) / (a - b), NA)
}
for (code in sort(unique(m$code))) {
  right <- as.matrix(m[m$code == code, paste0("p", 1:120)])
  yes <- right; yes[, level == 0] <- 1 - right[, level == 0]
  cat(sprintf("%d,kr20,total,%.10f\n", code, kr20(right)))
  cat(sprintf("%d,kr20,real_words,%.10f\n", code, kr20(right[, level != 0])))
  cat(sprintf("%d,kr20,pseudo_words,%.10f\n", code, kr20(right[, level == 0])))
  half <- function(odd) {
    cols <- (set %% 2 == 1) == odd
    list(h = rowSums(yes[, cols & level != 0]) / 50, f = rowSums(yes[, cols & level == 0]) / 10)
  }
  o <- half(TRUE); e <- half(FALSE)
  for (name in c("h", "h_minus_f", "cfg", "delta_m", "isdt", "correct_av")) {
    x <- score(o$h, o$f, name); y <- score(e$h, e$f, name)
    r <- cor(x, y, use = "complete.obs")
    cat(sprintf("%d,split_half_r,%s,%.10f\n", code, name, r))
    cat(sprintf("%d,spearman_brown,%s,%.10f\n", code, name, 2 * r / (1 + r)))
  }
}
"""


def item_log(path):
    """Thirty tests of each form: ability and yes bias drawn per taker; every
    item answered both ways by someone, so that psych keeps every item."""
    rng = random.Random(30)
    rows = ["finished_utc,identity,code,word_list,position,set,word,level,answer,rt_ms"]
    for code in FORMS:
        for taker in range(30):
            ability, bias = rng.uniform(0.2, 0.95), rng.uniform(0.02, 0.5)
            if taker == 0:
                bias = 1.0  # every pseudo-word yes: f = 1 on both halves
            for p in range(1, 121):
                level = (p - 1) % 6
                chance = bias if level == 0 else ability - 0.08 * (level - 1)
                yes = rng.random() < chance
                rows.append(f"2026-12-17T09:{taker:02d}:00Z,T{code}-{taker},{code},English 10K,{p},"
                            f"{(p - 1) // 6 + 1},w{p},{level},{'yes' if yes else 'no'},")
    with open(path, "w", encoding="utf-8", newline="") as file:
        file.write("\r\n".join(rows) + "\r\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--results", required=True)
    args = parser.parse_args()
    rscript = shutil.which("Rscript")
    if not rscript:
        print("skipped: Rscript is not installed (Debian's r-base-core)")
        return SKIP
    if subprocess.run([rscript, "-e", "library(psych)"], capture_output=True).returncode != 0:
        print("skipped: R's psych package is not installed (Debian's r-cran-psych)")
        return SKIP
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "q_vox_items.csv")
        item_log(log)
        ours = {}
        table = subprocess.run([args.results, "--reliability", log], capture_output=True, text=True, check=True).stdout
        for row in csv.DictReader(io.StringIO(table)):
            if row["statistic"] in ("kr20", "split_half_r", "spearman_brown") and row["value"] != "":
                ours[(int(row["code"]), row["statistic"], row["score"])] = row["value"]
        matrix = os.path.join(folder, "matrix.csv")
        with open(matrix, "w", encoding="utf-8") as file:
            file.write(subprocess.run([args.results, "--matrix", log], capture_output=True, text=True, check=True).stdout)
        script = os.path.join(folder, "check.R")
        with open(script, "w", encoding="utf-8") as file:
            file.write(R_SCRIPT)
        theirs = subprocess.run([rscript, script, matrix], capture_output=True, text=True, check=True).stdout
    failures, compared = [], 0
    for line in theirs.splitlines():
        code, statistic, score, value = line.split(",")
        key = (int(code), statistic, score)
        if value == "NA":
            failures.append(f"{key}: R gives NA")
            continue
        expected = f"{float(value):.4f}"
        if expected == "-0.0000":
            expected = "0.0000"
        got = ours.get(key)
        compared += 1
        if got != expected:
            failures.append(f"{key}: q_vox_results {got}, R {expected} ({value})")
    expected_count = len(FORMS) * (3 + 2 * len(SCORES))
    if compared != expected_count:
        failures.append(f"R gave {compared} figures, not {expected_count}")
    for failure in failures:
        print(failure)
    print(f"{compared - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
