#!/usr/bin/python3
"""The test page in a real browser against a real q_vox_server.

Debian's Chromium runs headless under Selenium. Each test starts its own
server on 127.0.0.1 on a free port with a fresh working folder, takes tests
as a person would (mouse, keyboard, touch on a phone screen), and checks what
the page shows and what lands in the results file against the engine's own
form and scoring, which q_vox_results gives for the same code and answers.

    page_test.py --server BIN --results BIN --word-file PATH --web DIR --axe PATH [--shots DIR]

Screenshots of every screen go to --shots DIR (or $QVOX_WEB_SHOTS) when given.
"""
import argparse
import csv
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

from harness import Server, open_chromium, working_folder

ARGS = None
BANDS = ["6k", "7k", "8k", "9k", "10k", "err"]
DESKTOP = (1280, 800)
PHONE = (390, 844)


class Form:
    """The engine's form for one code: words in order and each item's band."""

    def __init__(self, code):
        out = subprocess.run([ARGS.results, "--form", str(code), "--key", "--word-file", ARGS.word_file],
                             check=True, capture_output=True).stdout.decode("utf-8")
        self.words, self.bands = [], []
        for line in out.splitlines():
            _, rest = line.split(" ", 1)
            word, band = rest.rsplit(" ", 1)
            self.words.append(word)
            self.bands.append("err" if band == "pseudo" else band)
        assert len(self.words) == 120, out

    def gauges_after(self, answers):
        counts = dict.fromkeys(BANDS, 0)
        for answer, band in zip(answers, self.bands):
            if answer == "y" and band in counts:
                counts[band] += 1
        return {band: min(count, 20) for band, count in counts.items()}


def expected_record(code, identity, answers, scratch):
    """The bytes q_vox would append for this identity, code and answers."""
    path = os.path.join(scratch, "expected_dat.txt")
    open(path, "wb").close()
    subprocess.run([ARGS.results, "--score", str(code), "--identity", identity, "--answers", answers,
                    "--append", path, "--word-file", ARGS.word_file], check=True, capture_output=True)
    with open(path, "rb") as file:
        return file.read()


def scores_of(record):
    fields = record.decode("cp1252").rsplit(":", 4)
    return fields[1].strip(), fields[2].strip()


# A pattern of answers with yes and no in every band, differing per test.
def answers_for(seed):
    return "".join("y" if (i * 7 + seed) % 5 < 3 else "n" for i in range(120))


class PageTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="qvox-web-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.workdir = working_folder(self.scratch, ARGS.word_file)
        self.server = Server(ARGS.server, self.workdir, ARGS.web)
        self.server.start()
        self.addCleanup(self.server.stop)
        self.browser = None

    def open_browser(self, size, touch=False):
        self.browser = open_chromium(self.scratch)
        self.addCleanup(self.browser.quit)
        self.browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": size[0], "height": size[1], "deviceScaleFactor": 1, "mobile": touch})
        if touch:
            self.browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        self.size = size
        return self.browser

    # ----- page helpers --------------------------------------------------

    def by_id(self, name):
        return self.browser.find_element(By.ID, name)

    def wait(self, condition, seconds=20, what="the page"):
        try:
            return WebDriverWait(self.browser, seconds, poll_frequency=0.02).until(lambda _: condition())
        except TimeoutException:
            self.fail(f"waited in vain for {what}; notice: {self.notice_text()!r}")

    def notice_text(self):
        try:
            return self.browser.execute_script(
                "const n = document.getElementById('notice'); return n.hidden ? '' : n.textContent;")
        except Exception:
            return "?"

    def shot(self, name):
        if ARGS.shots:
            os.makedirs(ARGS.shots, exist_ok=True)
            self.browser.save_screenshot(os.path.join(ARGS.shots, f"{name}-{self.size[0]}x{self.size[1]}.png"))

    def wait_item(self, number):
        """Waits until item NUMBER (1..120) is on show and painted; returns its word."""
        def shown():
            return self.browser.execute_script(
                "const w = document.getElementById('word');"
                "return document.getElementById('progress').textContent === arguments[0]"
                " && w.textContent !== '' && !document.getElementById('yes').disabled ? w.textContent : null;",
                f"Item {number} of 120")
        word = self.wait(shown, what=f"item {number}")
        # The page stamps the word's first frame in a requestAnimationFrame
        # asked for before this one, so after it the word counts as shown.
        self.browser.execute_async_script("requestAnimationFrame(() => arguments[0]());")
        return word

    def gauges(self):
        return self.browser.execute_script(
            "return Object.fromEntries(Array.from(document.querySelectorAll('.gauge'),"
            " g => [g.dataset.band, Number(g.getAttribute('aria-valuenow'))]));")

    def assert_fits(self):
        scroll = self.browser.execute_script(
            "const e = document.documentElement; return [e.scrollWidth, e.scrollHeight, innerWidth, innerHeight];")
        self.assertLessEqual(scroll[0], scroll[2], "the page scrolls sideways")
        self.assertLessEqual(scroll[1], scroll[3], "the page scrolls down")

    def assert_accessible(self, screen):
        with open(ARGS.axe, encoding="utf-8") as file:
            self.browser.execute_script(file.read())
        result = self.browser.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "axe.run(document, {resultTypes: ['violations']})"
            ".then(r => done(r.violations.map(v => ({id: v.id, impact: v.impact,"
            " nodes: v.nodes.map(n => n.target.join(' '))}))), e => done([{id: String(e), impact: 'critical'}]));")
        bad = [v for v in result if v["impact"] in ("serious", "critical")]
        self.assertEqual(bad, [], f"axe on the {screen} screen")

    def accessible_names(self, *names):
        return [self.by_id(name).accessible_name for name in names]

    # ----- the whole test ------------------------------------------------

    def take_test(self, code, identity, answers, press, reload_at=None, check_each_set=True):
        """Answers all 120 items with PRESS(index, yes); checks words and gauges."""
        form = Form(code)
        for index in range(120):
            if reload_at == index:
                self.browser.refresh()
            word = self.wait_item(index + 1)
            self.assertEqual(word, form.words[index], f"item {index + 1}")
            if index == 0:
                self.assert_fits()
            press(index, answers[index] == "y")
            if check_each_set and index % 6 == 5 and index < 119:
                self.wait_item(index + 2)
                self.assertEqual(self.gauges(), form.gauges_after(answers[:index + 1]), f"gauges after item {index + 1}")
        self.wait(lambda: self.by_id("end-screen").get_attribute("hidden") is None and self.by_id("raw").text != "",
                  what="the end screen")
        self.assertEqual(self.gauges(), form.gauges_after(answers))
        return form

    def assert_finished(self, code, identity, answers):
        expected = expected_record(code, identity, answers, self.scratch)
        raw, adjusted = scores_of(expected)
        self.assertEqual((self.by_id("raw").text, self.by_id("adjusted").text), (raw, adjusted))
        self.assertEqual(self.by_id("saved").text, "Your result was saved.")
        with open(os.path.join(self.workdir, "q_vox_dat.txt"), "rb") as file:
            self.assertEqual(file.read(), expected)
        # The item log: one row per item in form order, the answer given and
        # a response time the browser measured.
        with open(os.path.join(self.workdir, "q_vox_items.csv"), encoding="utf-8", newline="") as file:
            rows = list(csv.reader(file))[1:]
        form = Form(code)
        self.assertEqual([(row[-6], row[-4], row[-2]) for row in rows],
                         [(str(i + 1), form.words[i], "yes" if a == "y" else "no") for i, a in enumerate(answers)])
        for row in rows:
            self.assertRegex(row[-1], r"^\d+\.\d$", f"response time of item {row[-6]}")

    def start_by_mouse(self, identity, code):
        ActionChains(self.browser).click(self.by_id("identity")).send_keys(identity).perform()
        ActionChains(self.browser).click(self.by_id("code")).send_keys(str(code)).perform()
        ActionChains(self.browser).click(self.by_id("start")).perform()

    def click(self, index, yes):
        ActionChains(self.browser).click(self.by_id("yes" if yes else "no")).perform()

    # ----- tests ---------------------------------------------------------

    def test_mouse_on_a_desktop_screen(self):
        code, identity, answers = 4711, "Orla Fenwickham", answers_for(1)
        self.open_browser(DESKTOP).get(self.server.url)
        self.assertEqual(self.accessible_names("identity", "code", "start"), ["Identity", "Code", "Start"])
        self.assert_accessible("start")
        self.shot("start")
        self.start_by_mouse(identity, code)
        self.wait_item(1)
        self.assertEqual(self.accessible_names("yes", "no"), ["Yes", "No"])
        self.assert_accessible("test")

        def press(index, yes):
            if index == 40:
                self.shot("test")
                self.assert_fits()
            self.click(index, yes)
        self.take_test(code, identity, answers, press)
        self.assert_finished(code, identity, answers)
        self.assert_accessible("end")
        self.shot("end")

    def test_keyboard_with_a_reload_mid_set(self):
        code, identity, answers = 0, "Björn Kåre", answers_for(2)
        browser = self.open_browser(DESKTOP)
        browser.get(self.server.url)
        # Focus starts in the identity field; Tab, type, Enter.
        ActionChains(browser).send_keys(identity, Keys.TAB, str(code), Keys.ENTER).perform()

        def key(repeat):
            browser.execute_cdp_cmd("Input.dispatchKeyEvent", {
                "type": "keyDown", "key": "y", "code": "KeyY", "text": "y", "windowsVirtualKeyCode": 89,
                "autoRepeat": repeat})

        def press(index, yes):
            if index == 8:
                # A held key answers once: its repeats leave the next item alone.
                key(False)
                self.wait_item(10)
                key(True)
                key(True)
                browser.execute_cdp_cmd("Input.dispatchKeyEvent", {"type": "keyUp", "key": "y", "code": "KeyY",
                                                                   "windowsVirtualKeyCode": 89})
                browser.execute_async_script("requestAnimationFrame(() => arguments[0]());")
                self.assertEqual(self.by_id("progress").text, "Item 10 of 120")
                return
            keys = (("y", Keys.ARROW_LEFT) if yes else ("n", Keys.ARROW_RIGHT))[index % 2]
            ActionChains(browser).send_keys(keys).perform()
        answers = answers[:8] + "y" + answers[9:]
        # Item 10 comes after a reload: the page resumes in the middle of set 2.
        self.take_test(code, identity, answers, press, reload_at=9)
        self.assert_finished(code, identity, answers)

    def test_touch_on_a_phone_with_the_code_in_the_link(self):
        code, identity, answers = 1234, "<img src=x onerror=\"document.title='pwned'\">", answers_for(3)
        browser = self.open_browser(PHONE, touch=True)
        browser.get(self.server.url + "?code=1234")
        code_field = self.by_id("code")
        self.assertEqual((code_field.get_attribute("value"), code_field.get_attribute("readOnly")), ("1234", "true"))
        self.assert_fits()
        self.assert_accessible("start")
        self.shot("start")
        self.by_id("identity").send_keys(identity)
        self.tap("start")

        def press(index, yes):
            if index == 40:
                self.shot("test")
                self.assert_fits()
                self.assert_accessible("test")
            self.tap("yes" if yes else "no")
        self.take_test(code, identity, answers, press)
        self.assert_finished(code, identity, answers)
        self.assertEqual(self.by_id("taker").text, f"{identity} \u00b7 code 1234")
        self.assertEqual(browser.execute_script("return [document.title, document.querySelectorAll('img').length];"),
                         ["Q_Vox vocabulary test", 0])
        self.assert_fits()
        self.assert_accessible("end")
        self.shot("end")

    def test_bad_start_input_a_forgotten_test_and_early_presses(self):
        browser = self.open_browser(DESKTOP)
        browser.get(self.server.url + "?code=12x")
        self.assertIn('"12x" is not a number from 0 to 9999', self.notice_text())
        self.assertIsNone(self.by_id("code").get_attribute("readonly"))
        for identity, code, error in [("", "5", "Please type your name."),
                                      ("   ", "5", "Please type your name."),
                                      ("Ana", "", "The code is a whole number from 0 to 9999."),
                                      ("Ana", "10000", "The code is a whole number from 0 to 9999."),
                                      ("Ana", "-1", "The code is a whole number from 0 to 9999."),
                                      ("Ana", "2.5", "The code is a whole number from 0 to 9999.")]:
            for field, text in (("identity", identity), ("code", code)):
                self.by_id(field).clear()
                self.by_id(field).send_keys(text)
            self.by_id("start").click()
            self.wait(lambda: self.by_id("start-error").text == error, what=error)
            self.assertIsNone(self.by_id("start-screen").get_attribute("hidden"))

        # A test the server does not know (another server, a cleared folder)
        # leads back to the start with a word why.
        browser.execute_script("localStorage.setItem('qvox.test', JSON.stringify("
                               "{token: '00000000000000000000000000000000', set: 3, answers: 'yy', rt: [1, 2]}));")
        browser.refresh()
        self.wait(lambda: "no longer knows" in self.notice_text(), what="the forgotten-test notice")
        self.assertIsNone(self.by_id("start-screen").get_attribute("hidden"))
        self.assertIsNone(browser.execute_script("return localStorage.getItem('qvox.test');"))

        # A key press stamped before the word's frame is no answer.
        self.by_id("identity").clear()
        self.by_id("identity").send_keys("Ana")
        self.by_id("code").clear()
        self.by_id("code").send_keys("5", Keys.ENTER)
        self.wait_item(1)
        browser.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": "keyDown", "key": "y", "code": "KeyY", "text": "y", "windowsVirtualKeyCode": 89,
            "timestamp": time.time() - 1.0})
        browser.execute_async_script("requestAnimationFrame(() => arguments[0]());")
        self.assertEqual(self.by_id("progress").text, "Item 1 of 120")
        ActionChains(browser).send_keys("y").perform()
        self.wait_item(2)

    def test_a_failed_save_is_said_and_resumes_from_a_stored_test(self):
        # Sets 1 to 19 through the API; the page takes over from what a
        # browser would have stored, as after a reload.
        def call(method, path, body=None):
            request = urllib.request.Request(self.server.url.rstrip("/") + path, method=method,
                                             data=None if body is None else json.dumps(body).encode(),
                                             headers={"Content-Type": "application/json"})
            with urllib.request.urlopen(request, timeout=10) as response:
                return json.load(response)
        test = call("POST", "/api/tests", {"identity": "Ana", "code": 9})
        token = test["test"]
        for number in range(1, 20):
            call("POST", f"/api/tests/{token}/sets/{number}", {"answers": "nnnnnn", "rt_ms": [None] * 6})
        results_file = os.path.join(self.workdir, "q_vox_dat.txt")
        os.remove(results_file)
        os.mkdir(results_file)  # a folder where the results file should be: the append fails

        browser = self.open_browser(DESKTOP)
        browser.get(self.server.url)
        browser.execute_script("localStorage.setItem('qvox.test', JSON.stringify(arguments[0]));",
                               {"token": token, "set": 20, "answers": "", "rt": []})
        browser.refresh()
        for number in range(115, 121):
            self.wait_item(number)
            ActionChains(browser).send_keys("n").perform()
        self.wait(lambda: self.by_id("saved").text != "", what="the saved line")
        reason = call("GET", f"/api/tests/{token}").get("reason", "")
        self.assertTrue(reason)
        self.assertEqual(self.by_id("saved").text, f"Your result was NOT saved ({reason}). "
                         "Please tell the person giving the test and note your scores.")
        self.assertTrue(os.path.isdir(results_file))
        self.shot("not-saved")

    def tap(self, name):
        box = self.browser.execute_script(
            "const r = document.getElementById(arguments[0]).getBoundingClientRect();"
            "return [r.left + r.width / 2, r.top + r.height / 2];", name)
        point = [{"x": box[0], "y": box[1]}]
        self.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
        self.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def test_server_lost_mid_set_then_back(self):
        code, identity, answers = 77, "Ana", answers_for(4)
        self.open_browser(DESKTOP).get(self.server.url)
        self.start_by_mouse(identity, code)

        def press(index, yes):
            if index == 14:
                self.server.stop()
            self.click(index, yes)
            if index == 17:
                # The sixth answer cannot go out: the page says so and keeps it.
                self.wait(lambda: "lost" in self.notice_text(), what="the lost-connection notice")
                self.shot("lost")
                self.server.start()
                self.by_id("notice").find_element(By.TAG_NAME, "button").click()
        self.take_test(code, identity, answers, press)
        self.assert_finished(code, identity, answers)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--results", required=True)
    parser.add_argument("--word-file", required=True)
    parser.add_argument("--web", required=True, help="the page's folder, served as the web root")
    parser.add_argument("--axe", required=True)
    parser.add_argument("--shots", default=os.environ.get("QVOX_WEB_SHOTS"))
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
