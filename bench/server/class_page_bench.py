#!/usr/bin/python3
"""The class page's live update under a big class (a benchmark, not a test).

Starts its own q_vox_server on a fresh folder on 127.0.0.1, makes a teacher
and a class, finishes FINISHED tests and leaves IN_PROGRESS tests at set 5
through the API, then times GET /api/classes/ID/takers: the first full look,
and updates while a few takers answer a set between looks (bytes sent and
the server's time, p50 and p99).

    class_page_bench.py --server BIN --word-file PATH [--finished 5000] [--in-progress 500] [--rounds 200]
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

SET = json.dumps({"answers": "yynyny", "rt_ms": [600, 700, 800, 900, 1000, 1100]})


class Client:
    def __init__(self, port, cookie=None):
        self.connection = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
        self.headers = {"Content-Type": "application/json", "Origin": f"http://127.0.0.1:{port}"}
        if cookie:
            self.headers["Cookie"] = cookie

    def call(self, method, path, body=None):
        try:
            self.connection.request(method, path, body, self.headers)
            response = self.connection.getresponse()
        except (http.client.RemoteDisconnected, BrokenPipeError, ConnectionResetError):
            # Closed by the server after its idle timeout: a new connection.
            self.connection.close()
            self.connection.request(method, path, body, self.headers)
            response = self.connection.getresponse()
        data = response.read()
        return response, data


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--word-file", required=True)
    parser.add_argument("--finished", type=int, default=5000)
    parser.add_argument("--in-progress", type=int, default=500)
    parser.add_argument("--rounds", type=int, default=200)
    args = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="qvox-class-bench-")
    workdir = working_folder(scratch, args.word_file)
    subprocess.run([args.server, "user", "add", "bench", workdir], input=b"a bench password\n", check=True,
                   capture_output=True)
    server = Server(args.server, workdir, os.path.join(os.path.dirname(__file__), "..", "..", "web"))
    server.command += ["--new-tests-per-minute", "1000000"]
    server.start()
    try:
        client = Client(server.port)
        response, _ = client.call("POST", "/api/session", json.dumps({"user": "bench", "password": "a bench password"}))
        cookie = response.getheader("Set-Cookie").split(";")[0]
        teacher = Client(server.port, cookie)
        _, body = teacher.call("POST", "/api/classes", json.dumps({"name": "big", "attempts": "any"}))
        record = json.loads(body)
        token = record["link"].split("class=")[1]
        path = f"/api/classes/{record['class']}/takers"

        started = time.monotonic()
        busy = []
        for n in range(args.finished + args.in_progress):
            _, body = client.call("POST", "/api/tests", json.dumps({"identity": f"Taker {n}", "class": token}))
            test = json.loads(body)["test"]
            last = 20 if n < args.finished else 4
            for number in range(1, last + 1):
                client.call("POST", f"/api/tests/{test}/sets/{number}", SET)
            if n >= args.finished:
                busy.append(test)
        print(f"filled {args.finished} finished and {args.in_progress} in progress in {time.monotonic() - started:.0f} s")

        began = time.perf_counter()
        _, body = teacher.call("GET", path)
        first = time.perf_counter() - began
        cursor = json.loads(body)["cursor"]
        print(f"first look: {len(json.loads(body)['takers'])} entries, {len(body)} bytes, {first * 1000:.0f} ms")

        times, sizes = [], []
        answered = {test: 4 for test in busy}
        for round_ in range(args.rounds):
            # Between two looks (two seconds in a room) about a tenth of the
            # takers in progress answer a set.
            for test in busy[round_ % 10::10][:max(1, args.in_progress // 10)]:
                if answered[test] < 19:
                    answered[test] += 1
                    client.call("POST", f"/api/tests/{test}/sets/{answered[test]}", SET)
            began = time.perf_counter()
            _, body = teacher.call("GET", f"{path}?since={cursor}")
            times.append(time.perf_counter() - began)
            sizes.append(len(body))
            cursor = json.loads(body)["cursor"]
        times.sort()
        p50 = times[len(times) // 2] * 1000
        p99 = times[min(len(times) - 1, int(len(times) * 0.99))] * 1000
        print(f"update ({args.rounds} looks, ~{max(1, args.in_progress // 10)} changes each): "
              f"p50 {p50:.1f} ms, p99 {p99:.1f} ms, bytes per update median {statistics.median(sizes):.0f}, "
              f"max {max(sizes)}")
    finally:
        server.stop()
        shutil.rmtree(scratch, True)


if __name__ == "__main__":
    main()
