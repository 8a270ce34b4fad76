#!/usr/bin/python3
"""The teachers' pages in a real browser against a real q_vox_server.

A teacher signs in, makes a class with one code and one attempt, copies its
link, and closes the class; a taker in a second browser (a profile of its
own, so no cookie is shared) opens the link and takes tests through the
page's origin. Checks what the teacher sees and what lands in the class's
folder, and runs axe-core on every teacher screen.

    teach_test.py --server BIN --word-file PATH --web DIR --axe PATH [--database-url URL] [--shots DIR]

With --database-url the server keeps everything in that PostgreSQL database. Screenshots go to --shots DIR (or
$QVOX_WEB_SHOTS) at 1280x800 and 768x1024.
"""
import argparse
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.request

from selenium.common.exceptions import TimeoutException
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

from harness import Server, open_chromium, working_folder

ARGS = None
SIZES = [(1280, 800), (768, 1024)]
PASSWORD = "a long enough password"
# A name the results file's code page lacks a letter of: the reports show it as typed.
SECOND = "B\u1ea3o Chen"


class TeachTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="qvox-teach-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.workdir = working_folder(self.scratch, ARGS.word_file)
        extra = ["--database", ARGS.database_url] if ARGS.database_url else []
        self.server = Server(ARGS.server, self.workdir, ARGS.web)
        self.server.command += extra
        subprocess.run([ARGS.server, "user", "add", "ms.okafor"] + (extra or [self.workdir]),
                       input=(PASSWORD + "\n").encode(), check=True, capture_output=True)
        self.server.start()
        self.addCleanup(self.server.stop)

    def browser_at(self, size):
        browser = open_chromium(self.scratch)
        self.addCleanup(browser.quit)
        browser.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": size[0], "height": size[1], "deviceScaleFactor": 1, "mobile": False})
        browser.size = size
        return browser

    def wait(self, browser, condition, what, seconds=20):
        try:
            return WebDriverWait(browser, seconds, poll_frequency=0.05).until(lambda _: condition())
        except TimeoutException:
            self.fail(f"waited in vain for {what}")

    def shown(self, browser, element_id):
        return browser.find_element(By.ID, element_id).is_displayed()

    def shot(self, browser, name):
        if ARGS.shots:
            os.makedirs(ARGS.shots, exist_ok=True)
            browser.save_screenshot(os.path.join(ARGS.shots, f"teach-{name}-{browser.size[0]}x{browser.size[1]}.png"))

    def assert_accessible(self, browser, screen):
        with open(ARGS.axe, encoding="utf-8") as file:
            browser.execute_script(file.read())
        result = browser.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "axe.run(document, {resultTypes: ['violations']})"
            ".then(r => done(r.violations.map(v => ({id: v.id, impact: v.impact,"
            " nodes: v.nodes.map(n => n.target.join(' '))}))), e => done([{id: String(e), impact: 'critical'}]));")
        bad = [v for v in result if v["impact"] in ("serious", "critical")]
        self.assertEqual(bad, [], f"axe on the {screen} screen at {browser.size}")

    def rows(self, browser):
        return browser.execute_script("return document.getElementById('takers-rows').innerText")

    def assert_fits_sideways(self, browser):
        widths = browser.execute_script("const e = document.documentElement; return [e.scrollWidth, innerWidth];")
        self.assertLessEqual(widths[0], widths[1], "the page scrolls sideways")

    # The taker's side, through the page's own origin (fetch from the class's
    # link), as the taker's page would call it.
    def taker_call(self, browser, method, path, body=None):
        return browser.execute_async_script(
            "const [method, path, body, done] = arguments;"
            "fetch(path, {method, headers: {'Content-Type': 'application/json'},"
            "  body: body === null ? undefined : JSON.stringify(body)})"
            ".then(async r => done({status: r.status, body: await r.json().catch(() => null)}),"
            "      e => done({status: 0, body: String(e)}));", method, path, body)

    def answer_sets(self, browser, test, first, last):
        reply = None
        for number in range(first, last + 1):
            reply = self.taker_call(browser, "POST", f"/api/tests/{test}/sets/{number}",
                                    {"answers": "yynyny", "rt_ms": [600, 700, 800, 900, 1000, 1100]})
            self.assertEqual(reply["status"], 200, reply)
        return reply["body"]

    def teacher_get(self, browser, path):
        return browser.execute_async_script(
            "const [path, done] = arguments;"
            "fetch(path, {cache: 'no-store'}).then(r => r.json()).then(done, e => done(String(e)));", path)

    def figure(self, browser, name):
        return browser.execute_script(
            "return document.querySelector(`#glance-figures [data-figure='${arguments[0]}'] dd`)?.textContent;", name)

    # The class at a glance shows the figures the server passes on from the
    # command line (the server's tests hold those equal to q_vox_results'),
    # and draws them as charts with their tables.
    def check_glance(self, teacher):
        class_id = teacher.execute_script("return location.hash.split('/')[1];")
        data = self.teacher_get(teacher, f"/api/classes/{class_id}/glance")
        self.assertEqual(data["records"], 2, data)
        adjusted = next(score for score in data["scores"] if score["score"] == "adjusted")
        self.wait(teacher, lambda: self.figure(teacher, "n") == "2", "the class at a glance")
        self.assertEqual([self.figure(teacher, f) for f in ("mean", "sd", "median")],
                         [adjusted["mean"], adjusted["sd"], adjusted["median"]])
        charts = teacher.execute_script(
            "return [...document.querySelectorAll('#glance-body svg.chart')].map(s =>"
            " [s.getAttribute('role'), s.querySelectorAll('.bars rect').length, s.getBoundingClientRect().width]);")
        self.assertEqual(len(charts), 2, charts)
        self.assertTrue(all(role == "img" and bars > 0 and width > 200 for role, bars, width in charts), charts)
        counts = teacher.execute_script(
            "return [...document.querySelectorAll('#histogram-table tbody td')].map(td => Number(td.textContent));")
        self.assertEqual(counts, data["histogram"]["counts"])
        profile = teacher.execute_script(
            "return [...document.querySelectorAll('#profile-table tbody tr')].map(tr => tr.textContent);")
        self.assertEqual(len(profile), 6, profile)
        self.assertIn(data["profile"][0]["mean_text"], profile[0])
        # The tables open from the keyboard.
        summary = teacher.find_element(By.CSS_SELECTOR, "#histogram-caption ~ details summary")
        teacher.execute_script("arguments[0].focus();", summary)
        summary.send_keys(" ")
        self.wait(teacher, lambda: teacher.find_element(By.ID, "histogram-table").is_displayed(), "the histogram's table")
        self.assert_fits_sideways(teacher)
        teacher.execute_script("document.getElementById('glance-heading').scrollIntoView();")
        self.shot(teacher, "glance")
        self.assert_accessible(teacher, "class at a glance")
        # Both takers said yes to made-up words: the switch leaves them out.
        left_out = self.teacher_get(teacher, f"/api/classes/{class_id}/glance?leave_out_flagged=1")
        teacher.find_element(By.ID, "leave-out-flagged").click()
        self.wait(teacher, lambda: teacher.find_element(By.ID, "glance-left-out").is_displayed(), "the left-out count")
        self.assertIn(str(left_out["left_out"]), teacher.find_element(By.ID, "glance-left-out").text)
        if left_out["records"] == 0:
            self.assertTrue(teacher.find_element(By.ID, "glance-empty").is_displayed())
        else:
            self.wait(teacher, lambda: self.figure(teacher, "n") == str(left_out["records"]), "the smaller class")
        teacher.find_element(By.ID, "leave-out-flagged").click()
        self.wait(teacher, lambda: self.figure(teacher, "n") == "2" and self.shown(teacher, "glance-body"),
                  "the whole class again")
        # On a phone the charts redraw to its width, and nothing scrolls sideways.
        teacher.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 390, "height": 844, "deviceScaleFactor": 1, "mobile": True})
        self.wait(teacher, lambda: teacher.execute_script(
            "return Math.max(...[...document.querySelectorAll('#glance-body svg.chart')]"
            ".map(s => s.getBoundingClientRect().right));") <= 390, "the charts at a phone's width")
        self.assert_fits_sideways(teacher)
        teacher.execute_script("document.getElementById('glance-heading').scrollIntoView();")
        if ARGS.shots:
            teacher.save_screenshot(os.path.join(ARGS.shots, f"teach-glance-phone-from-{teacher.size[0]}.png"))
            teacher.execute_script("document.getElementById('profile-caption').scrollIntoView();")
            teacher.save_screenshot(os.path.join(ARGS.shots, f"teach-profile-phone-from-{teacher.size[0]}.png"))
        teacher.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": teacher.size[0], "height": teacher.size[1], "deviceScaleFactor": 1, "mobile": False})

    def sign_in(self, browser):
        browser.get(self.server.url + "teach/")
        self.wait(browser, lambda: self.shown(browser, "sign-in-screen"), "the sign-in screen")
        self.assertEqual([browser.find_element(By.ID, i).accessible_name for i in ("user", "password", "sign-in")],
                         ["User name", "Password", "Sign in"])
        self.shot(browser, "sign-in")
        self.assert_accessible(browser, "sign-in")
        browser.find_element(By.ID, "user").send_keys("ms.okafor")
        browser.find_element(By.ID, "password").send_keys("not the password")
        browser.find_element(By.ID, "sign-in").click()
        self.wait(browser, lambda: self.shown(browser, "sign-in-error"), "the refusal")
        self.assertIn("wrong", browser.find_element(By.ID, "sign-in-error").text)
        browser.find_element(By.ID, "password").clear()
        browser.find_element(By.ID, "password").send_keys(PASSWORD)
        browser.find_element(By.ID, "sign-in").click()
        self.wait(browser, lambda: self.shown(browser, "classes-screen"), "the class list")
        self.assertEqual(browser.find_element(By.ID, "sign-out").text, "Sign out")

    def make_class(self, browser, name):
        browser.find_element(By.ID, "new-class").click()
        self.wait(browser, lambda: self.shown(browser, "new-screen"), "the new class form")
        browser.find_element(By.ID, "class-name").send_keys(name)
        browser.find_element(By.ID, "class-code").send_keys("4321")
        self.shot(browser, "new-class")
        self.assert_accessible(browser, "new class")
        browser.find_element(By.ID, "create-class").click()
        self.wait(browser, lambda: self.shown(browser, "class-screen")
                  and browser.find_element(By.ID, "class-heading").text == name, "the class's page")
        return browser.find_element(By.ID, "class-link").get_attribute("value")

    def test_a_class_from_sign_in_to_closing(self):
        for size in SIZES:
            with self.subTest(size=size):
                self.class_at(size, f"7b English {size[0]}")

    def class_at(self, size, name):
        teacher = self.browser_at(size)
        self.sign_in(teacher)
        self.shot(teacher, "no-classes")
        link = self.make_class(teacher, name)
        self.assertIn("/?class=", link)
        self.assert_fits_sideways(teacher)
        self.shot(teacher, "class")
        self.assert_accessible(teacher, "class")
        # No report before a test is finished: the page says when there will be.
        self.assertFalse(self.shown(teacher, "download-class-report"))
        self.assertTrue(self.shown(teacher, "reports-later"))
        token = link.split("class=")[1]

        # The taker, in a browser of their own.
        taker = self.browser_at((390, 844))
        taker.get(link)
        joined = self.taker_call(taker, "GET", f"/api/join/{token}")
        self.assertEqual(joined["body"]["code"], "class")
        started = self.taker_call(taker, "POST", "/api/tests", {"identity": "Ana Lima", "class": token})
        self.assertEqual(started["status"], 201, started)
        self.assertEqual(started["body"]["code"], 4321)
        # The teacher's table shows her at once, then finished, without a reload.
        self.wait(teacher, lambda: "Ana Lima" in self.rows(teacher) and "set 1 of 20" in self.rows(teacher),
                  "the taker in progress in the live table")
        self.shot(teacher, "class-live")
        last = self.answer_sets(taker, started["body"]["test"], 1, 20)
        self.assertTrue(last["saved"], last)
        self.wait(teacher, lambda: "finished" in self.rows(teacher), "the taker finished in the live table")
        self.assertIn(str(last["raw"]), self.rows(teacher))
        again = self.taker_call(taker, "POST", "/api/tests", {"identity": " ana lima ", "class": token})
        self.assertEqual(again["status"], 409, again)

        # A second taker starts; the teacher closes the class.
        late = self.taker_call(taker, "POST", "/api/tests", {"identity": SECOND, "class": token})
        self.assertEqual(late["status"], 201, late)
        self.answer_sets(taker, late["body"]["test"], 1, 5)
        teacher.find_element(By.ID, "toggle-open").click()
        self.wait(teacher, lambda: teacher.execute_script("return document.getElementById('class-state').textContent")
                  == "Closed", "the closed class")
        self.assertIn("Closed", teacher.find_element(By.ID, "state-text").text)
        self.shot(teacher, "class-closed")
        refused = self.taker_call(taker, "POST", "/api/tests", {"identity": "Cy Dunn", "class": token})
        self.assertEqual(refused["status"], 403, refused)
        self.assertEqual(refused["body"]["reason"], "closed")
        finished = self.answer_sets(taker, late["body"]["test"], 6, 20)
        self.assertTrue(finished["saved"], finished)
        self.wait(teacher, lambda: self.rows(teacher).count("finished") == 2, "both finished in the live table")
        # The live table shows the name as typed, not the results file's "B?o Chen".
        self.assertIn(SECOND, self.rows(teacher))
        self.assertNotIn("B?o", self.rows(teacher))
        self.shot(teacher, "class-finished")
        self.assert_accessible(teacher, "class with takers")
        # The download is the class's results file as stored.
        downloaded = teacher.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "fetch(document.getElementById('download-results').href).then(r => r.text()).then(done);")
        # (The results file's code page has "?" for what it lacks of a name.)
        self.assertEqual([line.split(":")[0].strip() for line in downloaded.splitlines()], ["Ana Lima", "B?o Chen"])
        self.check_glance(teacher)
        self.check_reports(teacher, name)

        # The class list shows it closed; signing out leaves the list behind.
        teacher.find_element(By.LINK_TEXT, "Back to your classes").click()
        self.wait(teacher, lambda: name in teacher.find_element(By.ID, "class-rows").text, "the class in the list")
        self.assertIn("Closed", teacher.find_element(By.ID, "class-rows").text)
        self.shot(teacher, "classes")
        self.assert_accessible(teacher, "class list")
        teacher.find_element(By.ID, "sign-out").click()
        self.wait(teacher, lambda: self.shown(teacher, "sign-in-screen"), "the sign-in screen again")
        teacher.refresh()
        self.wait(teacher, lambda: self.shown(teacher, "sign-in-screen"), "still signed out after a reload")

        if not ARGS.database_url:
            # Both tests, and nothing else, in the class's own folder.
            folder = os.path.join(self.workdir, "classes", name.lower().replace(" ", "-"))
            with open(os.path.join(folder, "q_vox_dat.txt"), "rb") as file:
                lines = file.read().splitlines()
            self.assertEqual([line.split(b":")[0].strip() for line in lines], [b"Ana Lima", b"B?o Chen"])

    def check_reports(self, teacher, name):
        """The two PDFs behind the class page's links: the class's name and every taker as typed."""
        for link, file in (("download-class-report", "class-report.pdf"), ("download-taker-reports", "taker-reports.pdf")):
            href = teacher.find_element(By.ID, link).get_attribute("href")
            self.assertTrue(href.endswith(f"/files/{file}"), href)
            got = teacher.execute_async_script(
                "const [url, done] = arguments;"
                "fetch(url).then(async r => {"
                "  const bytes = new Uint8Array(await r.arrayBuffer()); let text = '';"
                "  for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));"
                "  done({status: r.status, type: r.headers.get('content-type'),"
                "        disposition: r.headers.get('content-disposition'), body: btoa(text)});"
                "}, e => done({status: 0, body: String(e)}));", href)
            self.assertEqual(got["status"], 200, got["body"][:200])
            self.assertEqual(got["type"], "application/pdf")
            self.assertIn(f'-{file}"', got["disposition"])
            self.assertIn(name.lower().replace(" ", "-"), got["disposition"])
            pdf = os.path.join(self.scratch, f"{teacher.size[0]}-{file}")
            with open(pdf, "wb") as out:
                out.write(base64.b64decode(got["body"]))
            if ARGS.shots:
                shutil.copy(pdf, os.path.join(ARGS.shots, f"teach-{'pg-' if ARGS.database_url else ''}{os.path.basename(pdf)}"))
            text = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], check=True, capture_output=True).stdout.decode()
            self.assertIn(name, text, file)
            for taker in ("Ana Lima", SECOND):
                self.assertIn(taker + "\n", text, file)
            # Another teacher is told there is no such class.
            self.assertEqual(self.status_as_other_teacher(href), 404)

    def status_as_other_teacher(self, href):
        extra = ["--database", ARGS.database_url] if ARGS.database_url else [self.workdir]
        subprocess.run([ARGS.server, "user", "add", "mr.other"] + extra, input=(PASSWORD + "\n").encode(),
                       capture_output=True)
        origin = self.server.url.rstrip("/")
        signed = urllib.request.urlopen(urllib.request.Request(
            origin + "/api/session", method="POST", data=json.dumps({"user": "mr.other", "password": PASSWORD}).encode(),
            headers={"Content-Type": "application/json", "Origin": origin}))
        cookie = signed.headers["Set-Cookie"].split(";")[0]
        try:
            urllib.request.urlopen(urllib.request.Request(href, headers={"Cookie": cookie}))
        except urllib.error.HTTPError as refused:
            return refused.code
        return 200


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--word-file", required=True)
    parser.add_argument("--web", required=True)
    parser.add_argument("--axe", required=True)
    parser.add_argument("--database-url", default=None)
    parser.add_argument("--shots", default=os.environ.get("QVOX_WEB_SHOTS"))
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
