#!/usr/bin/python3
"""A big class's downloads from the server (a benchmark, not a test).

Starts its own q_vox_server on a fresh folder on 127.0.0.1, makes a teacher
and a class, and gives the class's folder a results file and an item log of
TESTS finished tests (made once by make_class and kept in the build tree).
Then, in turns so that a busy machine slows both alike, downloads
results.csv through the server and runs `q_vox_results --csv` on the same
files: the time to the first byte and the throughput of each, and their
ratio. Also the first byte and the whole of matrix.csv and of the item log,
and the server's peak memory (VmHWM) before the downloads and after them.
With --report-tests N, also the two PDF reports of a class of N of the tests.

    download_bench.py --server BIN --results BIN --make-class BIN --word-file PATH
                      [--tests 100000] [--runs 5] [--data DIR] [--report-tests 2000]
"""
import argparse
import http.client
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "web"))
from harness import Server, working_folder  # noqa: E402

PIECE = 1 << 20


def peak_kb(pid):
    with open(f"/proc/{pid}/status", encoding="ascii") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def download(port, cookie, path):
    """Time to the first body byte, whole time, bytes of the body (chunks decoded)."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=600)
    began = time.perf_counter()
    connection.request("GET", path, headers={"Cookie": cookie})
    response = connection.getresponse()
    if response.status != 200:
        raise RuntimeError(f"{path}: {response.status} {response.read()[:200]!r}")
    first = None
    size = 0
    while True:
        piece = response.read1(PIECE)
        if not piece:
            break
        if first is None:
            first = time.perf_counter() - began
        size += len(piece)
    whole = time.perf_counter() - began
    connection.close()
    return first or whole, whole, size


def command_line(program, args):
    """The same for the command line's own output through a pipe."""
    began = time.perf_counter()
    child = subprocess.Popen([program] + args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    first = None
    size = 0
    while True:
        piece = child.stdout.read1(PIECE)
        if not piece:
            break
        if first is None:
            first = time.perf_counter() - began
        size += len(piece)
    child.wait()
    whole = time.perf_counter() - began
    if child.returncode != 0:
        raise RuntimeError(f"{program} {' '.join(args)}: exit {child.returncode}")
    return first or whole, whole, size


def place(source, target):
    try:
        os.link(source, target)
    except OSError:
        shutil.copyfile(source, target)


def reports(server, workdir, results_file, tests, scratch):
    """The class report and the taker reports of a class of the first `tests`
    records: the PDF is made whole before it is sent, so the first byte
    waits for the drawing; the server's memory should not grow with it."""
    part = os.path.join(scratch, "report-class.txt")
    with open(results_file, "rb") as source, open(part, "wb") as target:
        for number, line in enumerate(source):
            if number == tests:
                break
            target.write(line)
    cookie, _, files = class_of(server, workdir, f"reports {tests}", {"q_vox_dat.txt": part})
    before = peak_kb(server.process.pid)
    for name in ("class-report.pdf", "taker-reports.pdf"):
        first, whole, size = download(server.port, cookie, files + name)
        print(f"server {name} of {tests} tests: first byte {first:.2f} s, whole {whole:.2f} s, {size / 1e6:.1f} MB")
    print(f"server peak memory (VmHWM): {before / 1024:.1f} MB before the reports, "
          f"{peak_kb(server.process.pid) / 1024:.1f} MB after")


def class_of(server, workdir, name, files):
    """Signs the teacher "bench" in and makes a class whose folder holds files
    (its name there -> the file to place); returns the session cookie and the
    class's download path."""
    port = server.port
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    origin = {"Content-Type": "application/json", "Origin": f"http://127.0.0.1:{port}"}
    connection.request("POST", "/api/session", json.dumps({"user": "bench", "password": "a bench password"}),
                       origin)
    response = connection.getresponse()
    response.read()
    cookie = response.getheader("Set-Cookie").split(";")[0]
    connection.request("POST", "/api/classes", json.dumps({"name": name}), {**origin, "Cookie": cookie})
    record = json.loads(connection.getresponse().read())
    connection.close()
    folder = os.path.join(workdir, record["folder"])
    for target, source in files.items():
        os.remove(os.path.join(folder, target))
        place(source, os.path.join(folder, target))
    return cookie, folder, f"/api/classes/{record['class']}/files/"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--results", required=True)
    parser.add_argument("--make-class", required=True)
    parser.add_argument("--word-file", required=True)
    parser.add_argument("--tests", type=int, default=100000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--data", default=None, help="where the generated class is kept between runs")
    parser.add_argument("--report-tests", type=int, default=0,
                        help="also the two PDF reports of a class of this many of the tests (0: not)")
    args = parser.parse_args()

    data = args.data or os.path.join(os.path.dirname(os.path.abspath(args.make_class)), "..", "download")
    data = os.path.join(data, str(args.tests))
    os.makedirs(data, exist_ok=True)
    results_file = os.path.join(data, "q_vox_dat.txt")
    item_log = os.path.join(data, "q_vox_items.csv")
    if not (os.path.exists(results_file) and os.path.exists(item_log)):
        subprocess.run([args.make_class, results_file, str(args.tests), "7", "--items", item_log, args.word_file],
                       check=True)

    scratch = tempfile.mkdtemp(prefix="qvox-download-bench-")
    workdir = working_folder(scratch, args.word_file)
    subprocess.run([args.server, "user", "add", "bench", workdir], input=b"a bench password\n", check=True,
                   capture_output=True)
    server = Server(args.server, workdir, os.path.join(os.path.dirname(__file__), "..", "..", "web"))
    server.start()
    try:
        port = server.port
        cookie, folder, files = class_of(server, workdir, "big",
                                         {"q_vox_dat.txt": results_file, "q_vox_items.csv": item_log})
        # Both sides read the same files from the page cache.
        subprocess.run(["cat", results_file, item_log], stdout=subprocess.DEVNULL, check=True)

        before = peak_kb(server.process.pid)
        served, direct = [], []
        for _ in range(args.runs):
            served.append(download(port, cookie, files + "results.csv"))
            direct.append(command_line(args.results, ["--csv", os.path.join(folder, "q_vox_dat.txt")]))
        if {s[2] for s in served} != {d[2] for d in direct}:
            raise RuntimeError(f"sizes differ: {served} {direct}")
        size = served[0][2]
        matrix = download(port, cookie, files + "matrix.csv")
        log = download(port, cookie, files + "q_vox_items.csv")
        after = peak_kb(server.process.pid)

        def line(what, runs):
            first = statistics.median(r[0] for r in runs) * 1000
            whole = statistics.median(r[1] for r in runs)
            return first, whole, f"{what}: first byte {first:.1f} ms, whole {whole * 1000:.0f} ms, " \
                                 f"{runs[0][2] / whole / 1e6:.0f} MB/s"

        print(f"class of {args.tests} finished tests: results file {os.path.getsize(results_file) / 1e6:.1f} MB, "
              f"item log {os.path.getsize(item_log) / 1e6:.0f} MB; results.csv {size / 1e6:.1f} MB; "
              f"medians of {args.runs} runs, taking turns")
        s_first, s_whole, text = line("server results.csv", served)
        print(text)
        d_first, d_whole, text = line("q_vox_results --csv", direct)
        print(text)
        print(f"ratio server/command line: first byte {s_first / d_first:.2f}, whole {s_whole / d_whole:.2f} "
              f"(throughput {d_whole / s_whole:.2f} of the command line's)")
        print(f"server matrix.csv: first byte {matrix[0] * 1000:.1f} ms, whole {matrix[1] * 1000:.0f} ms, "
              f"{matrix[2] / 1e6:.1f} MB")
        print(f"server q_vox_items.csv: first byte {log[0] * 1000:.1f} ms, whole {log[1] * 1000:.0f} ms, "
              f"{log[2] / log[1] / 1e6:.0f} MB/s")
        print(f"server peak memory (VmHWM): {before / 1024:.1f} MB before the downloads, {after / 1024:.1f} MB after")
        if args.report_tests:
            reports(server, workdir, results_file, args.report_tests, scratch)
    finally:
        server.stop()
        shutil.rmtree(scratch, True)


if __name__ == "__main__":
    main()
