#!/usr/bin/python3
"""The taker's page in a real browser against a real q_vox_server.

Debian's Chromium runs headless under Selenium. One server (127.0.0.1, a free
port, a fresh working folder) and one browser serve most cases, each case in
a fresh tab with its own screen size, input and language; a case that must
break the server's folder gets a server of its own. Tests are taken as
learners take them (mouse, keyboard, touch; English, Arabic, German), and
what the page shows and what lands in the results file is checked against
the engine's own form and scoring, which q_vox_results gives for the same
code and answers.

    page_test.py --server BIN --results BIN --word-file PATH --web DIR --axe PATH [--shots DIR]

Screenshots of every screen go to --shots DIR (or $QVOX_WEB_SHOTS) when given.
"""
import argparse
import csv
import json
import os
import re
import shutil
import sqlite3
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

from harness import Server, new_tab, open_chromium, working_folder

ARGS = None
BANDS = ["6k", "7k", "8k", "9k", "10k", "err"]
DESKTOP = (1280, 800)
PHONE = (390, 844)
PHONE_LANDSCAPE = (844, 390)
# A 1280x800 screen at 200 % zoom (the device scale doubles too), and the
# narrowest reflow width WCAG asks for (400 % zoom of 1280 px).
ZOOM_200 = (640, 400, 2)
ZOOM_400 = (320, 568)
NETBOOK = (1024, 600)
# 1280x800 at 400 % zoom: the page must still reflow and scroll.
ZOOM_400_SHORT = (320, 200)
# The Unicode isolates the page puts around a name inside a sentence.
ISOLATES = dict.fromkeys(map(ord, "\u2068\u2069"))

def messages(language):
    with open(os.path.join(ARGS.web, "lib", "messages", f"{language}.json"), encoding="utf-8") as file:
        return json.load(file)


def practice_items():
    """The practice words and their kinds, as the test's code holds them."""
    with open(os.path.join(ARGS.web, "take", "test.js"), encoding="utf-8") as file:
        items = re.findall(r"\{ word: '([^']+)', kind: '(\w+)' \}", file.read())
    assert len(items) == 3, items
    return [{"word": word, "kind": kind} for word, kind in items]


LANGUAGE_OPTION = re.compile(r'<option value="([^"]+)" lang="[^"]+">([^<]+)</option>')


def page_languages(web):
    """The languages the page's chooser lists: {code: name}."""
    with open(os.path.join(web, "take", "index.html"), encoding="utf-8") as file:
        return dict(LANGUAGE_OPTION.findall(file.read()))


def fill(text, **params):
    return re.sub(r"\{(\w+)\}", lambda m: str(params[m.group(1)]) if m.group(1) in params else m.group(0), text)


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
    return int(fields[1].strip()), int(fields[2].strip())


def sentence_keys(adjusted, made_up):
    """The learner's sentence as the server names it (the steps it uses)."""
    level = ("result.high" if adjusted >= 4000 else "result.good" if adjusted >= 2500
             else "result.some" if adjusted >= 1000 else "result.few")
    return [level] + (["result.madeup"] if made_up >= 2 else [])


# A pattern of answers with yes and no in every band, differing per test.
def answers_for(seed):
    return "".join("y" if (i * 7 + seed) % 5 < 3 else "n" for i in range(120))


def api_call(url, method, path, body=None):
    request = urllib.request.Request(url.rstrip("/") + path, method=method,
                                     data=None if body is None else json.dumps(body).encode(),
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as response:
        return json.load(response)


# Every control the page shows that a finger or a pointer must reach, and
# for each whether the point at its centre is its own (nothing lies over it).
CONTROLS_HIT = """
const bad = [];
for (const el of document.querySelectorAll('button, input, select, summary, a[href]')) {
  if (el.closest('[hidden]') || el.getClientRects().length === 0) continue;
  el.scrollIntoView({block: 'center', inline: 'center'});
  const r = el.getBoundingClientRect();
  const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
  if (!hit || !(hit === el || el.contains(hit))) bad.push((el.id || el.tagName) + ' under ' + (hit ? hit.id || hit.className || hit.tagName : 'nothing'));
}
window.scrollTo(0, 0);
return bad;
"""

# Whether the instructions are all there: shown, not clipped, not covered.
INSTRUCTIONS_SHOWN = """
const intro = document.getElementById('intro');
if (intro.closest('[hidden]') || intro.getClientRects().length === 0) return 'hidden';
const style = getComputedStyle(intro);
if (style.visibility !== 'visible' || intro.scrollHeight > intro.clientHeight + 1) return 'clipped';
for (const item of intro.querySelectorAll('p, li')) {
  item.scrollIntoView({block: 'center'});
  const r = item.getBoundingClientRect();
  if (r.height < 8) return 'squeezed: ' + item.textContent;
  const hit = document.elementFromPoint(r.left + 4, r.top + r.height / 2);
  if (!hit || !item.contains(hit) && hit !== item) return 'covered: ' + item.textContent;
}
window.scrollTo(0, 0);
return 'shown';
"""


class PageTest(unittest.TestCase):
    browser = None

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="qvox-web-")
        cls.workdir = working_folder(cls.scratch, ARGS.word_file)
        cls.shared_server = Server(ARGS.server, cls.workdir, ARGS.web)
        cls.shared_server.start()
        cls.browser = open_chromium(cls.scratch)
        with open(ARGS.axe, encoding="utf-8") as file:
            cls.axe_source = file.read()

    @classmethod
    def tearDownClass(cls):
        if cls.browser:
            cls.browser.quit()
        cls.shared_server.stop()
        shutil.rmtree(cls.scratch, True)

    def setUp(self):
        self.server = self.shared_server
        self.size = DESKTOP

    def own_server(self, web=None):
        """A server of this test's own, in a folder of its own."""
        scratch = tempfile.mkdtemp(prefix="qvox-web-own-", dir=self.scratch)
        self.workdir = working_folder(scratch, ARGS.word_file)
        self.server = Server(ARGS.server, self.workdir, web or ARGS.web)
        self.server.start()
        self.addCleanup(self.server.stop)
        self.addCleanup(setattr, self, "workdir", type(self).workdir)

    def open_page(self, size, query="", touch=False, languages="en-US,en", media=None):
        """A fresh tab at SIZE (width, height[, device scale]) with the page
        at QUERY, the browser's languages LANGUAGES; waits until it is ready."""
        browser = self.browser
        new_tab(browser)
        browser.execute_cdp_cmd("Storage.clearDataForOrigin", {
            "origin": self.server.url.rstrip("/"), "storageTypes": "local_storage"})
        width, height, scale = (size + (1,))[:3]
        browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": touch})
        browser.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5})
        browser.execute_cdp_cmd("Network.enable", {})
        browser.execute_cdp_cmd("Network.setUserAgentOverride", {
            "userAgent": browser.execute_script("return navigator.userAgent;"), "acceptLanguage": languages})
        browser.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": media or []})
        # Whatever the page throws is kept, for a failed wait to show.
        browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": (
            "window.__errors = [];"
            "addEventListener('error', e => window.__errors.push(String(e.message)));"
            "addEventListener('unhandledrejection', e => window.__errors.push('unhandled: ' + String("
            "e.reason && e.reason.stack || e.reason)));")})
        self.size = size
        self.load(query)
        return browser

    def load(self, query=""):
        self.browser.get(self.server.url + query)
        self.wait_ready()

    def wait_ready(self):
        self.wait(lambda: self.browser.execute_script("return document.documentElement.dataset.ready === 'true';"),
                  what="the page to load")

    # ----- page helpers --------------------------------------------------

    def by_id(self, name):
        return self.browser.find_element(By.ID, name)

    def shown(self, name):
        return self.browser.execute_script(
            "const e = document.getElementById(arguments[0]);"
            "return !!e && !e.closest('[hidden]') && e.getClientRects().length > 0;", name)

    def text(self, name):
        # The test's screens are there once its code is: None before.
        return self.browser.execute_script("return document.getElementById(arguments[0])?.textContent ?? null;", name)

    def wait(self, condition, seconds=20, what="the page"):
        try:
            return WebDriverWait(self.browser, seconds, poll_frequency=0.02).until(lambda _: condition())
        except TimeoutException:
            where = self.browser.execute_script(
                "return [document.getElementById('progress')?.textContent, document.getElementById('word')?.textContent,"
                " document.getElementById('yes')?.getAttribute('aria-disabled'), window.__errors,"
                " sessionStorage.getItem('qvox.test')];")
            self.fail(f"waited in vain for {what}; notice: {self.notice_text()!r}; progress, word, closed: {where}")

    def notice_text(self):
        try:
            return self.browser.execute_script(
                "return document.getElementById('notice').hidden ? ''"
                " : document.getElementById('notice-text').textContent;")
        except Exception:
            return "?"

    def shot(self, name):
        if ARGS.shots:
            os.makedirs(ARGS.shots, exist_ok=True)
            size = "x".join(map(str, self.size))
            lang = self.browser.execute_script("return document.documentElement.lang;")
            self.browser.save_screenshot(os.path.join(ARGS.shots, f"{lang}-{name}-{size}.png"))

    def wait_item(self, number):
        """Waits until item NUMBER (1..120) is on show and painted; returns its word."""
        def shown():
            return self.browser.execute_script(
                "const w = document.getElementById('word'), p = document.getElementById('progress');"
                "return w && p.dataset.number === String(arguments[0]) && w.textContent !== ''"
                " && document.getElementById('yes').getAttribute('aria-disabled') === 'false'"
                " && !document.getElementById('test-screen').hidden"
                " && document.getElementById('practice-head').hidden ? w.textContent : null;", number)
        word = self.wait(shown, what=f"item {number}")
        # The page stamps the word's first frame in a requestAnimationFrame
        # asked for before this one, so after it the word counts as shown.
        self.browser.execute_async_script("requestAnimationFrame(() => arguments[0]());")
        return word

    def gauges(self):
        return self.browser.execute_script(
            "return Object.fromEntries(Array.from(document.querySelectorAll('.gauge'),"
            " g => [g.dataset.band, Number(g.getAttribute('aria-valuenow'))]));")

    def assert_screen(self, screen):
        """What every screen owes a learner at any size: no sideways scroll,
        every control its own at its centre, nothing axe finds serious."""
        widths = self.browser.execute_script(
            "return [document.documentElement.scrollWidth, innerWidth];")
        self.assertLessEqual(widths[0], widths[1], f"the {screen} screen scrolls sideways at {self.size}")
        self.assertEqual(self.browser.execute_script(CONTROLS_HIT), [], f"covered controls on the {screen} screen")
        self.assert_accessible(screen)
        self.shot(screen)

    def assert_accessible(self, screen):
        if not self.browser.execute_script("return typeof axe !== 'undefined';"):
            self.browser.execute_script(self.axe_source)
        result = self.browser.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "axe.run(document, {runOnly: {type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa',"
            " 'wcag22aa', 'best-practice']}, resultTypes: ['violations']})"
            ".then(r => done(r.violations.map(v => ({id: v.id, impact: v.impact,"
            " nodes: v.nodes.map(n => n.target.join(' '))}))), e => done([{id: String(e), impact: 'critical'}]));")
        bad = [v for v in result if v["impact"] in ("serious", "critical")]
        self.assertEqual(bad, [], f"axe on the {screen} screen at {self.size}")

    def active_id(self):
        return self.browser.execute_script("return document.activeElement && document.activeElement.id;")

    # ----- input ---------------------------------------------------------

    def click(self, name):
        element = self.by_id(name)
        self.browser.execute_script("arguments[0].scrollIntoView({block: 'center'});", element)
        ActionChains(self.browser).click(element).perform()

    def tap(self, name, lift=True):
        box = self.browser.execute_script(
            "const e = document.getElementById(arguments[0]); e.scrollIntoView({block: 'center'});"
            "const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];", name)
        point = [{"x": box[0], "y": box[1]}]
        self.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": point})
        if lift:
            self.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def keys(self, *keys):
        ActionChains(self.browser).send_keys(*keys).perform()

    def space_on(self, name):
        """Space on button NAME, reaching it by Tab / Shift+Tab from Yes or No."""
        active = self.active_id()
        if active != name:
            self.assertIn(active, ("yes", "no"), "the focus left the answer buttons")
            if name == "no":
                self.keys(Keys.TAB)
            else:
                ActionChains(self.browser).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
        self.assertEqual(self.active_id(), name)
        self.keys(Keys.SPACE)

    def press(self, how, name):
        if how == "mouse":
            self.click(name)
        elif how == "touch":
            self.tap(name)
        else:
            self.space_on(name) if name in ("yes", "no") else self.keys(Keys.SPACE)

    # ----- the whole test ------------------------------------------------

    def start(self, identity, code, how):
        if how == "keyboard":
            # The focus starts in the name field; Tab, the code, Enter.
            self.assertEqual(self.active_id(), "identity")
            self.keys(identity, Keys.TAB, str(code), Keys.ENTER)
            return
        self.by_id("identity").send_keys(identity)
        if code is not None:
            self.by_id("code").send_keys(str(code))
        self.press(how, "start")

    def practise(self, how, language, answers="yny"):
        """The three practice items, with their feedback, by HOW."""
        texts = messages(language)
        items = practice_items()
        for number, (item, answer) in enumerate(zip(items, answers), start=1):
            self.wait(lambda: self.shown("practice-head") and self.by_id("progress").get_attribute("data-number")
                      == str(number) and self.text("word") == item["word"], what=f"practice item {number}")
            self.browser.execute_async_script("requestAnimationFrame(() => arguments[0]());")
            if number == 1:
                self.assertEqual(self.text("progress"), fill(texts["practice.progress"], number=1))
                self.assertFalse(self.shown("gauges"), "gauges during practice")
                if how == "keyboard":
                    self.assertEqual(self.active_id(), "yes")
                self.assert_screen("practice")
            self.press(how, "yes" if answer == "y" else "no")
            key = f"practice.{item['kind']}.{'yes' if answer == 'y' else 'no'}"
            self.wait(lambda: self.shown("feedback"), what="the practice feedback")
            self.assertEqual(self.text("feedback-text"), fill(texts[key], word=item["word"]))
            self.wait(lambda: self.active_id() == "next", what="the focus on the next button")
            if number == 3:
                self.assertEqual(self.text("next"), texts["practice.begin"])
                self.assert_screen("practice-end")
            self.press(how, "next")

    def take_test(self, code, answers, how, reload_at=None):
        """Answers all 120 items by HOW; checks words, gauges and the focus."""
        form = Form(code)
        for index in range(120):
            if reload_at == index:
                self.browser.refresh()
                self.wait_ready()
            word = self.wait_item(index + 1)
            self.assertEqual(word, form.words[index], f"item {index + 1}")
            if how == "keyboard" and index % 6 == 0:
                # Sent sets never take the focus off the answers.
                self.assertIn(self.active_id(), ("yes", "no"), f"focus at item {index + 1}")
            if index == 40:
                self.assert_screen("test")
            if how == "touch" and index == 119:
                # The finger lifts only once the end is on screen: nothing it
                # lifts over (New test, say) may take that touch as a click.
                self.tap("yes" if answers[index] == "y" else "no", lift=False)
                self.wait(lambda: self.shown("end-screen") and self.text("saved") != "", what="the end")
                self.browser.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})
                self.browser.execute_async_script("setTimeout(arguments[0], 300);")
                self.assertTrue(self.shown("end-screen"), "the lifted finger left the end screen")
                break
            self.press(how, "yes" if answers[index] == "y" else "no")
            if index % 6 == 5 and index < 119:
                self.wait_item(index + 2)
                self.assertEqual(self.gauges(), form.gauges_after(answers[:index + 1]), f"gauges after item {index + 1}")
        self.wait(lambda: self.shown("end-screen") and self.text("saved") != "", seconds=60, what="the end screen")
        self.assertEqual(self.gauges(), form.gauges_after(answers))
        return form

    def assert_finished(self, code, identity, answers, language="en", scores_shown=True):
        """The end screen in LANGUAGE, the record and the item log's rows."""
        texts = messages(language)
        expected = expected_record(code, identity, answers, self.scratch)
        raw, adjusted = scores_of(expected)
        made_up = Form(code).gauges_after(answers)["err"]
        keys = sentence_keys(adjusted, made_up)
        # The end is said at once: its heading has the focus.
        self.assertEqual(self.active_id(), "end-heading")
        self.assertEqual(self.text("end-heading"), texts["end.heading"])
        self.assertEqual(self.text("saved"), texts["end.saved"])
        sentence = self.text("sentence")
        if scores_shown:
            self.assertEqual(self.by_id("sentence").get_attribute("data-keys"), " ".join(keys))
            number = self.browser.execute_script("return new Intl.NumberFormat(document.documentElement.lang)"
                                                 ".format(arguments[0]);", adjusted)
            self.assertEqual(sentence, " ".join(fill(texts[k], adjusted=number, made_up=made_up) for k in keys))
            self.assertFalse(self.by_id("scores").get_attribute("open"), "the scores are there for who opens them")
            self.click("scores") if self.size[0] > 400 else self.tap("scores")
            self.wait(lambda: self.by_id("raw").is_displayed(), what="the scores")
            digits = self.browser.execute_script(
                "return [document.getElementById('raw').textContent, document.getElementById('adjusted').textContent]"
                ".map(t => Number(t.replace(/[^0-9]/g, '')));")
            self.assertEqual(digits, [raw, adjusted])
        else:
            self.assertEqual(sentence, texts["end.no_scores"])
            self.assertFalse(self.shown("scores"))
            self.assertFalse(self.shown("gauges"))
        with open(os.path.join(self.workdir, "q_vox_dat.txt"), "rb") as file:
            self.assertTrue(file.read().endswith(expected), "the record appended last")
        # The item log: one row per item in form order, the answer given and
        # a response time the browser measured.
        # Columns by their names: the log has a test id after the time.
        with open(os.path.join(self.workdir, "q_vox_items.csv"), encoding="utf-8", newline="") as file:
            rows = list(csv.DictReader(file))[-120:]
        form = Form(code)
        self.assertEqual([(row["position"], row["word"], row["answer"]) for row in rows],
                         [(str(i + 1), form.words[i], "yes" if a == "y" else "no") for i, a in enumerate(answers)])
        for row in rows:
            self.assertRegex(row["rt_ms"], r"^\d+\.\d$", f"response time of item {row['position']}")
        self.assertEqual(len({row["test_id"] for row in rows}), 1, "one test, one id")
        self.assertEqual({row["identity"] for row in rows}, {identity.replace("\t", " ")}, "the name as typed")

    def fast_forward(self, identity, code, query=""):
        """A test answered through the API up to its last set, then opened in
        this tab as after a reload; returns its token."""
        token = api_call(self.server.url, "POST", "/api/tests", {"identity": identity, "code": code})["test"]
        for number in range(1, 20):
            api_call(self.server.url, "POST", f"/api/tests/{token}/sets/{number}",
                     {"answers": "nnnnnn", "rt_ms": [None] * 6})
        self.browser.execute_script("sessionStorage.setItem('qvox.test', JSON.stringify(arguments[0]));",
                                    {"token": token, "set": 20, "answers": "", "rt": [], "link": query})
        self.load(query)
        return token

    # ----- whole tests: three languages, three inputs ----------------------

    def test_english_by_keyboard_on_a_desktop_with_a_reload_mid_set(self):
        code, identity, answers = 4711, "Orla Fenwickham", answers_for(1)
        self.open_page(DESKTOP)
        texts = messages("en")
        # The instructions come before Start, in plain words.
        intro = self.text("intro")
        for key in ("start.time", "start.madeup", "start.guess"):
            self.assertIn(texts[key], intro)
        self.assertLess(self.by_id("intro").rect["y"], self.by_id("start").rect["y"])
        self.assertEqual([self.by_id(n).accessible_name for n in ("identity", "code", "start")],
                         ["Your name", "Test code", "Start"])
        self.assertEqual(self.by_id("identity").get_attribute("autocomplete"), "off")
        self.assertEqual(self.browser.execute_script(INSTRUCTIONS_SHOWN), "shown")
        self.assert_screen("start")
        self.start(identity, code, "keyboard")
        self.practise("keyboard", "en")
        self.wait_item(1)
        self.assertEqual(self.active_id(), "yes")
        self.assertEqual([self.by_id(n).accessible_name for n in ("yes", "no")], ["Yes", "No"])
        # Item 10 comes after a reload: the same tab resumes mid-set.
        self.take_test(code, answers, "keyboard", reload_at=9)
        self.assert_finished(code, identity, answers)
        self.assert_screen("end")
        # Nothing of it stays for the next student: a reload starts afresh.
        self.browser.refresh()
        self.wait_ready()
        self.assertTrue(self.shown("start-screen"))
        self.assertEqual((self.by_id("identity").get_attribute("value"), self.text("taker")), ("", ""))
        self.assertNotIn(identity, self.browser.find_element(By.TAG_NAME, "body").text)

    def test_arabic_by_touch_on_a_phone_right_to_left(self):
        code, identity, answers = 1234, "ليلى Haddad", answers_for(3)
        self.open_page(PHONE, touch=True, languages="ar-EG,ar")
        texts = messages("ar")
        self.assertEqual(self.browser.execute_script(
            "return [document.documentElement.lang, document.documentElement.dir, document.title,"
            " document.documentElement.dataset.missingTexts || '']"), ["ar", "rtl", texts["page.title"], ""])
        self.assertEqual(self.by_id("language").get_attribute("value"), "ar")
        self.assertEqual(self.by_id("identity").accessible_name, texts["start.name"])
        self.assert_screen("start")
        self.start(identity, code, "touch")
        self.practise("touch", "ar", answers="nyy")
        self.wait_item(1)
        # Right to left: Yes is the right-hand button, the word stays English.
        yes, no = self.by_id("yes").rect, self.by_id("no").rect
        self.assertGreater(yes["x"], no["x"])
        self.assertEqual(self.by_id("word").get_attribute("dir"), "ltr")
        self.take_test(code, answers, "touch")
        self.assert_finished(code, identity, answers, "ar")
        self.assertEqual(self.text("taker").translate(ISOLATES), fill(texts["taker.line"], name=identity, code=code))
        self.assert_screen("end")

    def test_german_from_the_browser_by_mouse_in_phone_landscape(self):
        code, identity, answers = 77, "Jörg Äbi", answers_for(4)
        self.open_page(PHONE_LANDSCAPE, languages="de-AT,de")
        texts = messages("de")
        self.assertEqual(self.browser.execute_script("return document.documentElement.lang;"), "de")
        self.assertEqual(self.text("start-heading"), texts["start.heading"])
        self.assertEqual(self.browser.execute_script(INSTRUCTIONS_SHOWN), "shown")
        self.assert_screen("start")
        self.start(identity, code, "mouse")
        self.practise("mouse", "de", answers="yyn")
        self.take_test(code, answers, "mouse")
        self.assert_finished(code, identity, answers, "de")
        self.assert_screen("end")

    # ----- every screen at every size ------------------------------------

    def test_every_screen_at_every_size_and_zoom(self):
        sizes = [DESKTOP, PHONE, PHONE_LANDSCAPE, ZOOM_200, ZOOM_400, NETBOOK, ZOOM_400_SHORT]
        for number, size in enumerate(sizes):
            with self.subTest(size=size):
                self.open_page(size, touch=size in (PHONE, PHONE_LANDSCAPE))
                self.assertEqual(self.browser.execute_script(INSTRUCTIONS_SHOWN), "shown")
                self.assert_screen("start")
                self.by_id("identity").send_keys("Ana")
                self.by_id("code").send_keys(str(100 + number))
                self.click("start")
                self.wait(lambda: self.shown("practice-head"), what="practice")
                self.assert_screen("practice")
                self.click("yes")
                self.wait(lambda: self.shown("feedback"), what="feedback")
                self.assert_screen("feedback")
                # The rest of the way through the API, then the last set here.
                self.fast_forward("Ana", 200 + number)
                self.wait_item(115)
                self.assert_screen("test")
                for item in range(115, 121):
                    self.wait_item(item)
                    self.click("yes" if item % 2 else "no")
                self.wait(lambda: self.shown("end-screen") and self.text("saved") != "", what="the end")
                self.click("scores")
                self.assert_screen("end")

    # ----- shared computers ----------------------------------------------

    def test_a_shared_computer_gives_the_next_student_a_clean_start(self):
        texts = messages("en")
        self.open_page(DESKTOP, "?practice=0")
        self.start("First Student", 31, "mouse")
        for item in range(1, 9):
            self.wait_item(item)
            self.click("yes")
        self.wait_item(9)
        stored = self.browser.execute_script("return localStorage.getItem('qvox.test');")
        # A new tab on the same computer (the browser keeps localStorage).
        new_tab(self.browser)
        self.load("?practice=0")
        self.assertTrue(self.shown("start-screen"))
        self.assertFalse(self.shown("start-form"))
        self.assertEqual(self.text("resume-question").translate(ISOLATES),
                         fill(texts["resume.question"], name="First Student"))
        self.assert_screen("resume")
        # "I am someone else": a clean start, the first test forgotten here.
        self.click("resume-no")
        self.assertTrue(self.shown("start-form"))
        self.assertEqual((self.by_id("identity").get_attribute("value"), self.active_id()), ("", "identity"))
        self.assertIsNone(self.browser.execute_script("return localStorage.getItem('qvox.test');"))
        self.start("Second Student", 32, "mouse")
        self.wait_item(1)
        self.assertEqual(self.text("taker").translate(ISOLATES), "Second Student · test code 32")
        # The first student comes back to their tab's link: "Continue as".
        self.browser.execute_script("localStorage.setItem('qvox.test', arguments[0]);", stored)
        new_tab(self.browser)
        self.load("?practice=0")
        self.click("resume-yes")
        self.wait_item(9)
        self.assertEqual(self.text("taker").translate(ISOLATES), "First Student · test code 31")
        # Another link (another class or code) is never offered it.
        self.browser.execute_script("localStorage.setItem('qvox.test', arguments[0]);", stored)
        new_tab(self.browser)
        self.load("?code=5")
        self.assertFalse(self.shown("resume"))
        self.assertTrue(self.shown("start-form"))

    # ----- classes -------------------------------------------------------

    def test_a_name_the_code_page_lacks_is_shown_as_typed_after_a_reload(self):
        """The result line has "?" for what Windows-1252 lacks; the page shows
        the name as typed wherever it shows it, also for a test it resumed
        from the server (a reload, another tab on the same computer)."""
        texts = messages("en")
        self.open_page(DESKTOP, "?practice=0")
        for identity, code in (("Nguyễn Thị Hương", 61), ("王小明", 62)):
            with self.subTest(identity=identity):
                expected = fill(texts["taker.line"], name=identity, code=code)
                self.fast_forward(identity, code, "?practice=0")
                self.wait_item(115)
                self.assertEqual(self.text("taker").translate(ISOLATES), expected)
                # Another tab on the same computer asks whether to go on with it.
                new_tab(self.browser)
                self.load("?practice=0")
                self.assertEqual(self.text("resume-question").translate(ISOLATES),
                                 fill(texts["resume.question"], name=identity))
                self.click("resume-yes")
                for item in range(115, 121):
                    self.wait_item(item)
                    self.click("no")
                self.wait(lambda: self.shown("end-screen") and self.text("saved") != "", what="the end")
                self.assertEqual(self.text("taker").translate(ISOLATES), expected)

    def fake_class(self, info, refusal=None):
        """The page's class look-up answered with INFO (None: 404), whatever
        the server would say; with REFUSAL (status, body), starting a test
        is refused so."""
        script = """
const info = %s, refusal = %s;
const realFetch = window.fetch.bind(window);
window.fetch = (input, init) => {
  const url = String(input instanceof Request ? input.url : input);
  if (url.includes('/api/join/'))
    return Promise.resolve(new Response(info === null ? '{"error":"no such class"}' : JSON.stringify(info),
      {status: info === null ? 404 : 200, headers: {'Content-Type': 'application/json'}}));
  // The test itself is a plain one on the server: this checks the page.
  if (url.endsWith('/api/tests') && refusal)
    return Promise.resolve(new Response(JSON.stringify(refusal[1]),
      {status: refusal[0], headers: {'Content-Type': 'application/json'}}));
  if (url.endsWith('/api/tests') && init && init.body) {
    const body = JSON.parse(init.body);
    window.__sentClass = [body.class, body.id];
    delete body.class;
    delete body.id;
    init = Object.assign({}, init, {body: JSON.stringify(body)});
  }
  // The last set's answer with the class's way back, when it has one.
  if (url.endsWith('/sets/20') && info && info.return_link)
    return realFetch(input, init).then(r => r.json().then(body => new Response(
      JSON.stringify(Object.assign(body, {return_url: 'https://example.org/back?id=P042'})),
      {status: r.status, headers: {'Content-Type': 'application/json'}})));
  return realFetch(input, init);
};""" % (json.dumps(info), json.dumps(refusal))
        # For this tab only: the next case's tab is a new one.
        self.browser.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": script})

    def test_a_class_without_scores_and_a_closed_class(self):
        texts = messages("en")
        # An unknown class (or a server without classes) is a plain test.
        self.open_page(DESKTOP, "?class=nosuchclass&practice=0")
        self.assertTrue(self.shown("code-field"))
        self.assertFalse(self.shown("class-line"))

        # A class link whose look-up, or its code, does not come offers no
        # test until Try again: one started then would not be the class's.
        unreachable = fill(texts["notice.failed"], reason=texts["notice.unavailable"])
        for blocked in ("*/api/join/*", "*/class.js*"):
            with self.subTest(blocked=blocked):
                self.open_page(DESKTOP)
                self.browser.execute_cdp_cmd("Network.setBlockedURLs", {"urls": [blocked]})
                self.load("?class=nosuchclass&practice=0")
                self.assertEqual(self.notice_text(), unreachable)
                self.assertEqual(self.text("notice-action"), texts["notice.try_again"])
                self.assertFalse(self.shown("start-form"))
                self.assert_screen("class-unreachable")
                self.keys(Keys.ENTER)
                self.assertTrue(self.shown("start-screen"))
                self.browser.execute_cdp_cmd("Network.setBlockedURLs", {"urls": []})
                self.click("notice-action")
                self.wait(lambda: self.shown("start-form") and self.notice_text() == "", what="the start form")
                self.assertTrue(self.shown("code-field"))

        self.open_page(PHONE, "", touch=True)
        self.fake_class({"name": "Year 9 — English", "open": True, "code": "taker", "id_from_link": True,
                         "show_scores": False, "return_link": True})
        self.load("?class=k7Yq&id=P042&practice=0")
        self.assertEqual(self.text("class-line"), fill(texts["start.class"], name="Year 9 — English"))
        # The ID from the link is the name the test is recorded under.
        self.assertEqual(self.text("id-line"), fill(texts["start.id"], id="P042"))
        self.assertFalse(self.shown("name-field"))
        self.by_id("code").send_keys("9")
        self.tap("start")
        self.wait_item(1)
        self.assertEqual(self.browser.execute_script("return window.__sentClass;"), ["k7Yq", "P042"])
        self.assertEqual(self.text("taker").translate(ISOLATES), "P042 · test code 9")
        self.assertFalse(self.shown("gauges"), "gauges for a class that shows no scores")
        self.fast_forward("Ana", 9, "?class=k7Yq&id=P042&practice=0")
        for item in range(115, 121):
            self.wait_item(item)
            self.tap("no")
        self.wait(lambda: self.shown("end-screen") and self.text("saved") != "", what="the end")
        self.assertEqual(self.text("sentence"), texts["end.no_scores"])
        self.assertFalse(self.shown("scores"))
        self.assertFalse(self.shown("gauges"))
        self.assertNotIn("0", self.text("sentence") + self.text("saved"))
        self.assertEqual((self.by_id("return").get_attribute("href"), self.text("return")),
                         ("https://example.org/back?id=P042", texts["end.return"]))
        self.assert_screen("end-no-scores")

        self.open_page(DESKTOP)
        self.fake_class({"name": "Closed group", "open": False, "code": "class", "id_from_link": False,
                         "show_scores": True, "return_link": False})
        self.load("?class=zz")
        self.assertTrue(self.shown("closed"))
        self.assertFalse(self.shown("start-form"))
        self.assert_screen("closed")

        # A second attempt the class does not allow is said in plain words.
        self.open_page(DESKTOP, languages="es")
        self.fake_class({"name": "Grupo B", "open": True, "code": "class", "id_from_link": False,
                         "show_scores": True, "return_link": False},
                        refusal=(409, {"error": "You have already taken this test.", "reason": "attempt_used"}))
        self.load("?class=b2&practice=0")
        self.assertFalse(self.shown("code-field"))
        self.by_id("identity").send_keys("Ana", Keys.ENTER)
        self.wait(lambda: self.shown("start-error"), what="the refusal")
        self.assertEqual(self.text("start-error"), messages("es")["start.error.attempt_used"])
        self.assert_screen("attempt-used")

    # ----- languages -----------------------------------------------------

    def test_every_language_file_says_everything_english_does(self):
        english = messages("en")
        languages = page_languages(ARGS.web)
        self.assertGreaterEqual(set(languages), {"en", "es", "pt", "fr", "de", "it", "zh", "ar", "vi", "tr", "ru"})
        # The chooser lists every language there is a file for.
        files = {name[:-5] for name in os.listdir(os.path.join(ARGS.web, "lib", "messages")) if name.endswith(".json")}
        self.assertEqual(set(languages), files)
        for language in languages:
            texts = messages(language)
            self.assertEqual(set(texts), set(english), language)
            for key, text in english.items():
                self.assertEqual(set(re.findall(r"\{\w+\}", texts[key])), set(re.findall(r"\{\w+\}", text)),
                                 f"{language} {key}")

    def test_each_language_is_chosen_and_a_missing_text_falls_back_to_english(self):
        # A copy of the pages with one language that lacks most texts.
        web = os.path.join(self.scratch, "web-partial")
        shutil.copytree(ARGS.web, web)
        folder = os.path.join(web, "lib", "messages")
        languages = page_languages(web)
        page = os.path.join(web, "take", "index.html")
        with open(page, encoding="utf-8") as file:
            text = file.read()
        with open(page, "w", encoding="utf-8") as file:
            file.write(text.replace("</select>", '<option value="eo" lang="eo">Esperanto</option></select>'))
        with open(os.path.join(folder, "eo.json"), "w", encoding="utf-8") as file:
            json.dump({"start.heading": "Antaŭ ol komenci", "start.button": "Komenci"}, file)
        self.own_server(web)
        english = messages("en")
        self.open_page(DESKTOP, "?lang=eo")
        self.assertEqual((self.text("start-heading"), self.text("start")), ("Antaŭ ol komenci", "Komenci"))
        self.assertEqual(self.text("identity-help"), english["start.name.help"])
        missing = self.browser.execute_script("return document.documentElement.dataset.missingTexts;").split()
        self.assertIn("start.name.help", missing)
        self.assertNotIn("start.heading", missing)
        self.shot("fallback")

        # Every shipped language, from the chooser; the choice is kept.
        for language in languages:
            texts = messages(language)
            select = self.by_id("language")
            self.browser.execute_script(
                "arguments[0].value = arguments[1]; arguments[0].dispatchEvent(new Event('change'));",
                select, language)
            self.wait(lambda: self.browser.execute_script("return document.documentElement.lang;") == language,
                      what=language)
            self.assertEqual((self.text("start-heading"), self.text("start"), self.browser.execute_script("return document.querySelector('#intro p').textContent;")),
                             (texts["start.heading"], texts["start.button"], texts["start.what"]), language)
            self.assertIsNone(self.browser.execute_script("return document.documentElement.dataset.missingTexts;"))
            self.assertEqual(self.browser.execute_script("return document.documentElement.dir;"),
                             "rtl" if language == "ar" else "ltr")
            self.shot("start")
        self.load()
        self.assertEqual(self.browser.execute_script("return document.documentElement.lang;"), list(languages)[-1])

    # ----- looks: forced colours, dark, focus ring, the live region ---------

    def test_forced_colours_and_a_dark_scheme_keep_every_part_visible(self):
        def contrast(a, b):
            def luminance(rgb):
                def channel(c):
                    c /= 255
                    return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
                r, g, b = (channel(float(x)) for x in rgb)
                return 0.2126 * r + 0.7152 * g + 0.0722 * b
            la, lb = sorted((luminance(a), luminance(b)), reverse=True)
            return (la + 0.05) / (lb + 0.05)

        def colour(script):
            text = self.browser.execute_script(script)
            return [int(x) for x in re.findall(r"\d+", text)[:3]]

        for media in ([], [{"name": "prefers-color-scheme", "value": "dark"}],
                      [{"name": "forced-colors", "value": "active"}]):
            with self.subTest(media=media):
                self.open_page(DESKTOP, "?practice=0", media=media)
                self.by_id("identity").send_keys("Ana")
                self.by_id("code").send_keys("5")
                self.keys(Keys.ENTER)
                for item in range(1, 8):
                    self.wait_item(item)
                    self.keys("y")
                self.wait_item(8)
                # The focus ring against the panel behind it.
                self.assertEqual(self.active_id(), "yes")
                self.assertEqual(self.browser.execute_script(
                    "const s = getComputedStyle(document.getElementById('yes'));"
                    "return [s.outlineStyle, parseFloat(s.outlineWidth) >= 3];"), ["solid", True])
                ring = colour("return getComputedStyle(document.getElementById('yes')).outlineColor;")
                panel = colour("return getComputedStyle(document.getElementById('panel')).backgroundColor;")
                if not media or media[0]["name"] != "forced-colors":
                    self.assertGreaterEqual(contrast(ring, panel), 3.0, f"focus ring {ring} on {panel}")
                fill = self.browser.execute_script(
                    "const f = document.querySelector('.gauge[data-band=\"6k\"] .fill'), g = f.parentElement;"
                    "return [getComputedStyle(f).backgroundColor, getComputedStyle(g).backgroundColor,"
                    " f.getBoundingClientRect().height];")
                self.assertGreater(fill[2], 0, "an empty 6k gauge after six yes answers")
                self.assertNotIn(fill[0], ("rgba(0, 0, 0, 0)", "transparent"))
                self.assertGreaterEqual(contrast([int(x) for x in re.findall(r"\d+", fill[0])[:3]],
                                                 [int(x) for x in re.findall(r"\d+", fill[1])[:3]]), 3.0,
                                        f"gauge fill {fill[0]} on {fill[1]}")
                self.size = DESKTOP
                self.shot("forced" if media and media[0]["name"] == "forced-colors" else
                          "dark" if media else "light")

    # ----- faults --------------------------------------------------------

    def test_bad_start_input_a_forgotten_test_and_early_presses(self):
        texts = messages("en")
        self.open_page(DESKTOP, "?code=12x&practice=0")
        self.assertEqual(self.by_id("notice-text").text, texts["start.error.link_code"])
        self.assertTrue(self.shown("code-field"))
        for identity, code, error in [("", "5", "start.error.name"), ("   ", "5", "start.error.name"),
                                      ("Ana", "", "start.error.code"), ("Ana", "10000", "start.error.code"),
                                      ("Ana", "-1", "start.error.code"), ("Ana", "2.5", "start.error.code")]:
            for field, text in (("identity", identity), ("code", code)):
                self.by_id(field).clear()
                self.by_id(field).send_keys(text)
            self.click("start")
            self.wait(lambda: self.text("start-error") == texts[error], what=error)
            self.assertTrue(self.shown("start-screen"))

        # A test the server does not know (another server, a cleared folder)
        # leads back to the start with a word why.
        self.browser.execute_script("sessionStorage.setItem('qvox.test', JSON.stringify("
                                    "{token: '00000000000000000000000000000000', set: 3, answers: 'yy', rt: [1, 2]}));")
        self.load("?practice=0")
        self.wait(lambda: self.notice_text().startswith(texts["notice.forgotten"]), what="the forgotten-test notice")
        self.assertTrue(self.shown("start-screen"))
        self.assertIsNone(self.browser.execute_script("return sessionStorage.getItem('qvox.test');"))

        # A code typed in Arabic-Indic digits is the same code; a key press
        # stamped before the word's frame is no answer.
        self.by_id("identity").send_keys("Ana")
        self.by_id("code").send_keys("\u0664\u0667", Keys.ENTER)
        self.wait_item(1)
        self.assertEqual(self.text("word"), Form(47).words[0])
        self.browser.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": "keyDown", "key": "y", "code": "KeyY", "text": "y", "windowsVirtualKeyCode": 89,
            "timestamp": time.time() - 1.0})
        self.browser.execute_async_script("requestAnimationFrame(() => arguments[0]());")
        self.assertEqual(self.by_id("progress").get_attribute("data-number"), "1")
        # A held key answers once: its repeats leave the next item alone.
        def key(kind, repeat=False):
            self.browser.execute_cdp_cmd("Input.dispatchKeyEvent", {
                "type": kind, "key": "y", "code": "KeyY", "text": "y", "windowsVirtualKeyCode": 89,
                "autoRepeat": repeat})
        key("keyDown")
        self.wait_item(2)
        key("keyDown", True)
        key("keyDown", True)
        key("keyUp")
        self.browser.execute_async_script("requestAnimationFrame(() => arguments[0]());")
        self.assertEqual(self.by_id("progress").get_attribute("data-number"), "2")

    def count_tests(self, identity):
        """How many tests the server has made for IDENTITY."""
        with sqlite3.connect(os.path.join(self.workdir, "q_vox_tests.sqlite")) as database:
            return database.execute("SELECT COUNT(*) FROM tests WHERE identity = ?", (identity,)).fetchone()[0]

    def test_the_tests_code_not_there_at_start_is_said_and_start_works_again(self):
        """The test's code is loaded at Start. One of its files that does not
        come (its requests dropped) is said as a refused start is, and
        nothing is lost: Start again, once the files come, starts one test;
        a test under way whose code does not come waits for Try again."""
        texts = messages("en")
        refused = fill(texts["start.error.refused"], reason=texts["notice.unavailable"])
        self.own_server()
        for number, (blocked, query) in enumerate(
                (("/test.js", "?practice=0"), ("/test.css", ""), ("/lib/api.js", "?practice=0")), start=1):
            with self.subTest(blocked=blocked):
                identity = f"Lost File {number}"
                self.open_page(DESKTOP, query)
                self.browser.execute_cdp_cmd("Network.setBlockedURLs", {"urls": [f"*{blocked}*"]})
                self.start(identity, 40 + number, "mouse")
                self.wait(lambda: self.shown("start-error"), what="the start error")
                self.assertEqual(self.text("start-error"), refused)
                self.assertTrue(self.shown("start-screen"))
                self.assertEqual(self.by_id("identity").get_attribute("value"), identity)
                self.assertFalse(self.by_id("start").get_attribute("disabled"))
                self.browser.execute_cdp_cmd("Network.setBlockedURLs", {"urls": []})
                self.click("start")
                if query:
                    self.wait_item(1)
                else:
                    self.practise("mouse", "en")
                    self.wait_item(1)
                self.assertFalse(self.shown("start-error"))
                self.assertEqual(self.count_tests(identity), 1)

        # A reload of the last one, two answers in, when its code does not come.
        self.click("no")
        self.wait_item(2)
        self.click("yes")
        self.wait_item(3)
        self.browser.execute_cdp_cmd("Network.setBlockedURLs", {"urls": ["*/test.js*"]})
        self.load("?practice=0")
        resume_failed = fill(texts["notice.resume_failed"], reason=texts["notice.unavailable"])
        self.wait(lambda: self.notice_text() == resume_failed, what="the resume notice")
        self.assertEqual(self.text("notice-action"), texts["notice.try_again"])
        self.browser.execute_cdp_cmd("Network.setBlockedURLs", {"urls": []})
        self.click("notice-action")
        self.wait_item(3)
        self.assertEqual(self.notice_text(), "")
        self.assertEqual(self.count_tests("Lost File 3"), 1)

    def test_a_failed_save_is_said_in_plain_words(self):
        self.own_server()
        texts = messages("fr")
        token = api_call(self.server.url, "POST", "/api/tests", {"identity": "Ana", "code": 9})["test"]
        for number in range(1, 20):
            api_call(self.server.url, "POST", f"/api/tests/{token}/sets/{number}",
                     {"answers": "nnnnnn", "rt_ms": [None] * 6})
        results_file = os.path.join(self.workdir, "q_vox_dat.txt")
        os.remove(results_file)
        os.mkdir(results_file)  # a folder where the results file should be: the append fails
        self.open_page(DESKTOP, "?lang=fr")
        self.browser.execute_script("sessionStorage.setItem('qvox.test', JSON.stringify(arguments[0]));",
                                    {"token": token, "set": 20, "answers": "", "rt": []})
        self.load("?lang=fr")
        for number in range(115, 121):
            self.wait_item(number)
            self.keys("n")
        self.wait(lambda: self.text("saved") != "", what="the saved line")
        self.assertEqual(self.text("saved"), texts["end.not_saved"])
        self.assertEqual(self.by_id("saved").get_attribute("data-saved"), "false")
        self.assertTrue(os.path.isdir(results_file))
        self.assert_screen("not-saved")

    def test_server_lost_mid_set_then_back_announced_once(self):
        texts = messages("en")
        self.own_server()
        self.open_page(DESKTOP, "?practice=0")
        # Every text the live region says, in order.
        self.browser.execute_script(
            "window.__said = []; new MutationObserver(() => { const t = document.getElementById('live').textContent;"
            " if (t) window.__said.push(t); }).observe(document.getElementById('live'),"
            " {childList: true, characterData: true, subtree: true});")
        self.start("Ana", 77, "mouse")
        for item in range(1, 7):
            self.wait_item(item)
            if item == 4:
                self.server.stop()
            self.click("yes")
        # The sixth answer cannot go out: the page says so once, keeps it,
        # and counts down without saying it again.
        self.wait(lambda: self.notice_text().startswith(texts["notice.lost"]), what="the lost-connection notice")
        time.sleep(3.5)
        said = self.browser.execute_script("return window.__said;")
        self.assertEqual(said.count(texts["notice.lost"]), 1, said)
        self.assertEqual(self.active_id(), "yes", "the focus stays on the answers while waiting")
        self.shot("lost")
        self.server.start()
        self.click("notice-action")
        self.wait_item(7)
        self.assertEqual(self.active_id(), "yes")
        said = self.browser.execute_script("return window.__said;")
        self.assertEqual(said.count(texts["notice.lost"]), 1, said)
        # Each word was said once, as it came.
        words = Form(77).words
        self.wait(lambda: words[6] in self.browser.execute_script("return window.__said;"), what="item 7 said")
        said = self.browser.execute_script("return window.__said;")
        self.assertEqual([text for text in said if text in words], words[:7])


    def test_a_reply_that_never_comes_is_asked_for_again(self):
        texts = messages("en")
        self.open_page(DESKTOP, "?practice=0")
        self.start("Ana", 78, "mouse")
        for item in range(1, 6):
            self.wait_item(item)
            self.click("no")
        # The sixth answer's request is held by the browser: no reply, no
        # close. The page gives up waiting, says so, and sends it again.
        self.browser.execute_cdp_cmd("Fetch.enable", {"patterns": [{"urlPattern": "*/sets/1"}]})
        self.wait_item(6)
        self.click("no")
        self.wait(lambda: self.notice_text() == texts["notice.unavailable"], seconds=40, what="the no-reply notice")
        self.browser.execute_cdp_cmd("Fetch.disable", {})
        self.wait_item(7)
        self.assertEqual(self.notice_text(), "")
        self.assertEqual(self.active_id(), "no")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--results", required=True)
    parser.add_argument("--word-file", required=True)
    parser.add_argument("--web", required=True, help="the pages' folder, served as the web root")
    parser.add_argument("--axe", required=True)
    parser.add_argument("--shots", default=os.environ.get("QVOX_WEB_SHOTS"))
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
