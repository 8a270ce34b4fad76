"""What the page's browser tests and its benchmark share: a q_vox_server of
their own on a free loopback port, and Debian's Chromium, headless, with a
fresh profile, under Selenium."""
import os
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM_FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--no-first-run"]


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def working_folder(scratch, word_file):
    """A fresh DIR for the server inside SCRATCH, with WORD_FILE as its word file."""
    workdir = os.path.join(scratch, "dir")
    os.makedirs(os.path.join(workdir, "q_vox_res"))
    shutil.copy(word_file, os.path.join(workdir, "q_vox_res", "english10k.txt"))
    return workdir


class Server:
    """q_vox_server on a port of its own, in a folder of its own; start and
    stop it as often as a test needs (it keeps its port and folder)."""

    def __init__(self, binary, workdir, web):
        self.command = [binary, workdir, "--listen", None, "--web", web]
        self.workdir = workdir
        self.port = free_port()
        self.command[3] = f"127.0.0.1:{self.port}"
        self.url = f"http://127.0.0.1:{self.port}/"
        self.process = None
        self.log = None

    def start(self):
        self.log = open(os.path.join(self.workdir, "..", f"server-{self.port}.log"), "ab")
        self.process = subprocess.Popen(self.command, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError(f"q_vox_server ended at start with {self.process.returncode}")
            try:
                with urllib.request.urlopen(self.url, timeout=2) as response:
                    if response.status == 200:
                        return
            except (urllib.error.URLError, OSError):
                time.sleep(0.1)
        self.stop()
        raise RuntimeError("q_vox_server did not answer within 30 s")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None
        if self.log:
            self.log.close()
            self.log = None


def open_chromium(scratch):
    """Headless Chromium with a fresh profile inside SCRATCH."""
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in CHROMIUM_FLAGS + ["--user-data-dir=" + tempfile.mkdtemp(dir=scratch)]:
        options.add_argument(flag)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def new_tab(browser):
    """A fresh tab (its own sessionStorage) in place of the current one."""
    old = browser.current_window_handle
    browser.switch_to.new_window("tab")
    new = browser.current_window_handle
    browser.switch_to.window(old)
    browser.close()
    browser.switch_to.window(new)
