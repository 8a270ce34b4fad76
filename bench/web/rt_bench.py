#!/usr/bin/python3
"""How exactly the page measures response times.

Starts q_vox_server on a free loopback port with a scratch folder, opens the
page in Debian's headless Chromium under Selenium and takes whole tests,
pressing each answer through the DevTools protocol at a scripted delay after
the frame that first showed the word. It compares the rt_ms the page sends
with the scripted delay, in two ways:

  stamped  the key event carries its time (Input.dispatchKeyEvent's
           timestamp = the word's frame + the delay): what is left is the
           page's own arithmetic and the browser's clock coarsening.
  live     the key event is sent when the delay has passed on this
           process's clock, with no time of its own. The press then really
           happens somewhere between the send and DevTools' acknowledgement;
           the error is how far rt_ms lies outside that window, and the
           window's width (the driver's latency) is printed beside it.

    bench/web/rt_bench.py --server build/server/q_vox_server [--tests 1]
    bench/web/rt_bench.py --url http://127.0.0.1:8080/

It prints, per mode, the median and 95th percentile of |rt_ms - delay|,
their min and max, and the clock's resolution as the page sees it.
"""
import argparse
import os
import shutil
import statistics
import sys
import tempfile
import time

from selenium.webdriver.common.by import By

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "web"))
from harness import Server, open_chromium, working_folder  # noqa: E402

# Delays in ms after the word's frame; fractions show whether sub-millisecond
# parts survive.
DELAYS = [180.0, 237.4, 310.25, 402.9, 515.6, 650.05]

# Watches the page from outside it: the frame time of each word (the page's
# own requestAnimationFrame was asked for first, so both see the same frame)
# and the rt_ms of every set the page sends.
PROBE = """
window.__frames = []; window.__sent = [];
new MutationObserver(() => {
  const text = document.getElementById('word').textContent;
  if (text !== '') requestAnimationFrame(t => window.__frames.push(t));
}).observe(document.getElementById('word'), {childList: true, characterData: true, subtree: true});
const originalFetch = window.fetch;
window.fetch = (url, init) => {
  if (init && init.body && /\\/sets\\//.test(url)) window.__sent.push(JSON.parse(init.body).rt_ms);
  return originalFetch(url, init);
};
"""


def start_server(binary, word_file, scratch):
    web = os.path.join(HERE, "..", "..", "web")
    server = Server(binary, working_folder(scratch, word_file), web)
    server.start()
    return server, server.url


def key_event(browser, kind, stamp=None):
    event = {"type": kind, "key": "y", "code": "KeyY", "windowsVirtualKeyCode": 89}
    if kind == "keyDown":
        event["text"] = "y"
    if stamp is not None:
        event["timestamp"] = stamp
    browser.execute_cdp_cmd("Input.dispatchKeyEvent", event)


def take_test(browser, url, mode):
    # A fresh start each time: the page would resume the last test it stored.
    browser.execute_cdp_cmd("Storage.clearDataForOrigin", {"origin": url.rstrip("/"), "storageTypes": "local_storage"})
    browser.execute_script("try { sessionStorage.clear(); } catch (e) {}")
    # Practice items are the page's own and never sent: left out here.
    browser.get(url + "?practice=0")
    deadline = time.monotonic() + 20
    while not browser.execute_script("return document.documentElement.dataset.ready === 'true';"):
        if time.monotonic() > deadline:
            raise RuntimeError("the page did not load")
        time.sleep(0.01)
    browser.find_element(By.ID, "identity").send_keys("Bench")
    browser.find_element(By.ID, "code").send_keys("42")
    browser.execute_script(PROBE)
    origin = browser.execute_script("return performance.timeOrigin;")
    browser.find_element(By.ID, "start").click()
    delays, windows = [], []
    for index in range(120):
        deadline = time.monotonic() + 20
        while True:
            frames = browser.execute_script("return window.__frames;")
            if len(frames) > index:
                break
            if time.monotonic() > deadline:
                raise RuntimeError(f"item {index + 1} never shown")
            time.sleep(0.002)
        frame = frames[index]
        delay = DELAYS[index % len(DELAYS)]
        delays.append(delay)
        target = (origin + frame + delay) / 1000.0  # seconds since the epoch
        if mode == "stamped":
            key_event(browser, "keyDown", target)
        else:
            wait = target - time.time()
            if wait > 0.002:
                time.sleep(wait - 0.002)
            while time.time() < target:
                pass
            # The press happened somewhere between sending it and its
            # acknowledgement, which comes once the page has handled it.
            sent_at = time.time()
            key_event(browser, "keyDown")
            acked_at = time.time()
            shown = origin + frame
            windows.append((sent_at * 1000 - shown, acked_at * 1000 - shown))
        key_event(browser, "keyUp")
    deadline = time.monotonic() + 20
    while browser.execute_script("return document.getElementById('raw').textContent;") == "":
        if time.monotonic() > deadline:
            raise RuntimeError("the test did not finish")
        time.sleep(0.01)
    sent = [value for batch in browser.execute_script("return window.__sent;") for value in batch]
    if len(sent) != 120:
        raise RuntimeError(f"{len(sent)} response times sent, not 120")
    if mode == "stamped":
        return [abs(rt - delay) for rt, delay in zip(sent, delays)], [rt - delay for rt, delay in zip(sent, delays)]
    # Live: the error is how far rt_ms lies outside the window in which the
    # press really happened; the window's width is the driver's own latency.
    outside = [max(low - rt, rt - high, 0.0) for rt, (low, high) in zip(sent, windows)]
    return outside, ([high - low for low, high in windows], [rt - low for rt, (low, _) in zip(sent, windows)])


def clock_resolution(browser):
    return browser.execute_script("""
        const steps = [];
        let last = performance.now();
        const end = last + 50;
        while (steps.length < 2000 && last < end) {
          const now = performance.now();
          if (now !== last) { steps.push(now - last); last = now; }
        }
        steps.sort((a, b) => a - b);
        return {min: steps[0], median: steps[steps.length >> 1], isolated: self.crossOriginIsolated};
    """)


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[1])
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--server", help="q_vox_server to start on a free loopback port")
    where.add_argument("--url", help="a server already running (its tests are left in its folder)")
    parser.add_argument("--word-file", default=os.path.join(HERE, "..", "..", "data", "q_vox_res", "english10k.txt"),
                        help="with --server: the word file its folder gets (the shipped one)")
    parser.add_argument("--tests", type=int, default=1, help="whole tests per mode (120 presses each)")
    args = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="qvox-rt-bench-")
    server, url = (None, args.url) if args.url else start_server(args.server, args.word_file, scratch)
    browser = None
    try:
        browser = open_chromium(scratch)
        browser.set_window_size(1280, 800)
        browser.get(url)
        resolution = clock_resolution(browser)
        print(f"performance.now() steps: smallest {resolution['min']:.4f} ms, median {resolution['median']:.4f} ms,"
              f" crossOriginIsolated={resolution['isolated']}")
        for mode in ("stamped", "live"):
            errors, signed, into = [], [], []
            for _ in range(max(1, min(args.tests, 10))):
                absolute, raw = take_test(browser, url, mode)
                errors += absolute
                if mode == "stamped":
                    signed += raw
                else:
                    signed += raw[0]
                    into += raw[1]
            figures = (f"{mode:8} n={len(errors)}  |error| median {statistics.median(errors):.3f} ms,"
                       f" p95 {percentile(errors, 0.95):.3f} ms, min {min(errors):.3f} ms, max {max(errors):.3f} ms;")
            if mode == "stamped":
                print(figures, f"signed median {statistics.median(signed):+.3f} ms")
            else:
                print(figures, f"press window (send to acknowledgement) median {statistics.median(signed):.3f} ms,"
                      f" p95 {percentile(signed, 0.95):.3f} ms; event stamped {statistics.median(into):.3f} ms"
                      f" (median) after the send")
    finally:
        if browser:
            browser.quit()
        if server:
            server.stop()
        shutil.rmtree(scratch, True)


if __name__ == "__main__":
    main()
