#!/usr/bin/env python3
"""Soak test: the real app in its own Xvfb, driven for a stated time by random
actions, the way a careless user or a hostile file would drive it:

  - drags and clicks over the "Marching Cubes Controls" panel (admitted edits),
  - values typed into its sliders with ctrl+click, admitted and inadmissible
    (1e39, -inf, nan, 99999999999, 1e-50, ...),
  - preset loads through the File window: good presets and hostile ones (deep
    nesting, a huge key, duplicate keys, non-finite values, /dev/zero, a FIFO,
    a directory),
  - window resizes and the keys that move and turn the planet.

It fails on a crash or a non-zero exit, a sanitizer report on standard error,
a NaN or infinite vertex in a mesh exported every few actions, or memory
growth: the resident size after reloading the baseline preset at the end may
exceed the one at the start by at most 25 % plus 64 MB.

Usage: soak.py --app build-sanitize/veltrane --source . --seconds 1800 [--seed N]
The first row of the panel ("Mesh Detail") is left to the presets (gridDetail
50 to 120), so one rebuild of the sanitizer build stays within seconds.
"""
import argparse
import json
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer", "SUMMARY: UndefinedBehavior")
PANEL = (60, 120, 630, 700)  # x0, y0, x1, y1 of the panel below its first row (window coordinates)
TYPED_VALUES = ["0", "0.5", "3", "-2", "150", "1e39", "-1e39", "inf", "-inf", "nan", "99999999999",
                "1e-50", "-0", "0.0001", "12x", "", "1e38", "-3.4e38"]
KEYS = ["w", "s", "a", "d", "x", "z", "q", "e", "c", "v", "r", "f"]


class Soak:
    def __init__(self, args):
        self.args = args
        self.random = random.Random(args.seed)
        self.work = tempfile.mkdtemp(prefix="veltrane-soak.")
        self.run_dir = os.path.join(self.work, "run")
        os.makedirs(self.run_dir)
        os.symlink(os.path.join(os.path.abspath(args.source), "Resources"), os.path.join(self.run_dir, "Resources"))
        self.xvfb = None
        self.app = None
        self.window = None
        self.actions = {}
        self.findings = []

    # ---- processes -------------------------------------------------------
    def start_xvfb(self):
        # note: with other servers starting at the same time, Xvfb may pick a
        # display another one takes first and exit; a fresh start picks again
        for _ in range(5):
            read_end, write_end = os.pipe()
            self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24",
                                          "-nolisten", "tcp", "-noreset"], pass_fds=[write_end],
                                         stderr=open(os.path.join(self.work, "xvfb.log"), "w"))
            os.close(write_end)
            # the number arrives newline-terminated, perhaps in pieces; closing
            # the pipe before the newline makes Xvfb give up
            text = b""
            while not text.endswith(b"\n"):
                piece = os.read(read_end, 32)
                if not piece:
                    break
                text += piece
            os.close(read_end)
            display = text.decode().strip()
            os.environ["DISPLAY"] = ":" + display
            for _ in range(600):
                if self.xvfb.poll() is not None:
                    break
                if subprocess.call(["xdpyinfo"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) == 0:
                    return
                time.sleep(0.1)
            if self.xvfb.poll() is None:
                self.xvfb.kill()
            self.xvfb.wait()
        raise SystemExit("Xvfb did not start (see xvfb.log)")

    def start_app(self):
        env = dict(os.environ)
        # stdbuf line-buffers the app's stdout through LD_PRELOAD, which puts its
        # library ahead of the sanitizer runtime; that order is harmless here.
        # Leaks are not checked: the GL driver keeps allocations until exit.
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0")
        env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
        self.stdout_path = os.path.join(self.work, "stdout.txt")
        self.stderr_path = os.path.join(self.work, "stderr.txt")
        self.app = subprocess.Popen(["stdbuf", "-oL", os.path.abspath(self.args.app)], cwd=self.run_dir, env=env,
                                    stdout=open(self.stdout_path, "w"), stderr=open(self.stderr_path, "w"))
        for _ in range(600):
            found = subprocess.run(["xdotool", "search", "--name", "^Veltrane$"], capture_output=True, text=True)
            if found.stdout.strip():
                self.window = found.stdout.split()[0]
                return
            self.check_alive()
            time.sleep(0.5)
        raise SystemExit("no window within 300 s")

    def stdout_lines(self, pattern):
        with open(self.stdout_path, errors="replace") as f:
            return [line for line in f if line.startswith(pattern)]

    def wait_for(self, pattern, count, limit=300):
        for _ in range(limit * 4):
            if len(self.stdout_lines(pattern)) >= count:
                return True
            self.check_alive()
            time.sleep(0.25)
        return False

    def check_alive(self):
        if self.app.poll() is not None:
            self.findings.append("the app exited with status %d" % self.app.returncode)
            self.finish()
        with open(self.stderr_path, errors="replace") as f:
            text = f.read()
        if any(mark in text for mark in SANITIZER_MARKS):
            self.findings.append("sanitizer report on standard error")
            self.finish()

    def resident_mb(self):
        with open("/proc/%d/status" % self.app.pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
        return 0.0

    # ---- input -----------------------------------------------------------
    def xdo(self, *words):
        subprocess.run(["xdotool"] + [str(w) for w in words], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def geometry(self):
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window], capture_output=True,
                             text=True).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values.get("WIDTH", 1900)), int(values.get("HEIGHT", 1000))

    def click(self, x, y):
        self.xdo("mousemove", "--window", self.window, x, y, "click", "1")
        time.sleep(0.3)

    def hold(self, key, seconds):
        self.xdo("keydown", key)
        time.sleep(seconds)
        self.xdo("keyup", key)

    def file_window_path(self, text):
        # note: the File window opens at the first width's top right and stays
        # there when the window is resized
        left = self.first_width - 450
        self.click(left + 150, 46)
        self.hold("End", 0.3)
        self.xdo("keydown", "shift", "keydown", "Home")
        time.sleep(0.3)
        self.xdo("keyup", "Home", "keyup", "shift")
        self.xdo("type", "--delay", "40", text)
        time.sleep(0.3)
        return left

    def file_button(self, text, index):
        left = self.file_window_path(text)
        self.click(left + (50, 143, 236, 326)[index], 69)

    # ---- actions ---------------------------------------------------------
    def count(self, name):
        self.actions[name] = self.actions.get(name, 0) + 1

    def drag(self):
        x0, y0, x1, y1 = PANEL
        x, y = self.random.randint(x0, x1), self.random.randint(y0, y1)
        self.xdo("mousemove", "--window", self.window, x, y, "mousedown", "1")
        self.xdo("mousemove", "--window", self.window, x + self.random.randint(-200, 200), y)
        time.sleep(0.2)
        self.xdo("mouseup", "1")
        self.count("panel drag")

    def typed(self):
        x0, y0, x1, y1 = PANEL
        x, y = self.random.randint(x0 + 150, x1 - 150), self.random.randint(y0, y1)
        self.xdo("mousemove", "--window", self.window, x, y)
        self.xdo("keydown", "ctrl", "click", "1", "keyup", "ctrl")
        time.sleep(0.3)
        self.xdo("key", "ctrl+a")
        self.xdo("type", "--delay", "30", self.random.choice(TYPED_VALUES))
        self.xdo("key", "Return")
        self.count("typed value")

    def write_presets(self):
        base = {"version": 1, "generator": "marching-cubes"}
        good = lambda **values: json.dumps(dict(base, **values))
        presets = {
            "good1.json": good(gridDetail=50, noiseScale=0.12, enableCaves=True),
            "good2.json": good(gridDetail=80, mountainHeight=20, power=3, mountainRoughness=2),
            "good3.json": good(gridDetail=120, noiseOffset=[1e9, -1e9, 5], maskOffset=[3, 4, 5]),
            "deep.json": "[" * 100000 + "]" * 100000,
            "hugekey.json": '{"version": 1, "' + "k" * 20000 + '": 1}',
            "escapes.json": '{"version": 1, "\\u001b[31mred\\u0007": 1}',
            "duplicate.json": '{"version": 1, "gridDetail": 50, "gridDetail": 600}',
            "nonfinite.json": '{"version": 1, "noiseOffset": [1e39, 0, 0]}',
            "bigint.json": '{"version": 1, "gridDetail": 99999999999}',
        }
        for name, text in presets.items():
            with open(os.path.join(self.run_dir, name), "w") as f:
                f.write(text)
        os.mkfifo(os.path.join(self.run_dir, "fifo.json"))
        os.mkdir(os.path.join(self.run_dir, "folder.json"))
        self.preset_names = list(presets) + ["fifo.json", "folder.json", "/dev/zero", "missing.json"]

    def load_preset(self, name=None):
        self.file_button(name or self.random.choice(self.preset_names), 1)
        self.count("preset load")

    def save_preset(self):
        self.file_button("saved.json", 0)
        self.count("preset save")

    def resize(self):
        # wide enough that the File window stays in view
        self.xdo("windowsize", "--sync", self.window, self.random.randint(1500, 1900), self.random.randint(720, 1050))
        time.sleep(0.5)
        self.count("resize")

    def keys(self):
        self.hold(self.random.choice(KEYS), self.random.uniform(0.05, 0.6))
        self.count("key press")

    def export_and_check(self):
        path = os.path.join(self.run_dir, "soak.obj")
        if os.path.exists(path):
            os.remove(path)
        exported = len(self.stdout_lines("Exported "))
        self.file_button("soak.obj", 2)
        if not self.wait_for("Exported ", exported + 1, 120):
            return
        with open(path) as f:
            for line in f:
                if line.startswith("v ") and any(w in line for w in ("nan", "inf")):
                    self.findings.append("a non-finite vertex: " + line.strip())
                    self.finish()
        self.count("mesh export checked for NaN")

    def baseline(self):
        builds = len(self.stdout_lines("Time Taken: "))
        self.load_preset("good1.json")
        self.wait_for("Time Taken: ", builds + 1, 300)
        time.sleep(2)
        return self.resident_mb()

    # ---- run -------------------------------------------------------------
    def run(self):
        self.start_xvfb()
        self.start_app()
        if not self.wait_for("Time Taken: ", 1, 600):
            self.findings.append("the first build never finished")
            self.finish()
        self.write_presets()
        self.first_width, _ = self.geometry()
        self.started = time.time()
        first = self.baseline()
        print("soak: baseline resident size %.0f MB" % first, flush=True)
        steps = [self.drag] * 5 + [self.typed] * 4 + [self.load_preset] * 3 + [self.save_preset, self.resize,
                                                                                 self.keys, self.keys]
        n = 0
        while time.time() - self.started < self.args.seconds:
            self.random.choice(steps)()
            n += 1
            if n % 25 == 0:
                self.export_and_check()
            self.check_alive()
        last = self.baseline()
        self.export_and_check()
        print("soak: resident size after reloading the baseline %.0f MB" % last, flush=True)
        if last > first * 1.25 + 64:
            self.findings.append("memory grew from %.0f MB to %.0f MB" % (first, last))
        self.xdo("windowfocus", "--sync", self.window)
        self.hold("Escape", 0.5)
        try:
            self.app.wait(60)
        except subprocess.TimeoutExpired:
            self.findings.append("the app did not exit within 60 s of Escape")
        else:
            if self.app.returncode != 0:
                self.findings.append("the app exited with status %d after Escape" % self.app.returncode)
        self.check_alive_after_exit()
        self.finish()

    def check_alive_after_exit(self):
        with open(self.stderr_path, errors="replace") as f:
            if any(mark in f.read() for mark in SANITIZER_MARKS):
                self.findings.append("sanitizer report on standard error")

    def finish(self):
        minutes = (time.time() - getattr(self, "started", time.time())) / 60.0
        total = sum(self.actions.values())
        print("soak: %.1f minutes, %d actions (%s), seed %d" % (minutes, total, ", ".join(
            "%s %d" % kv for kv in sorted(self.actions.items())), self.args.seed))
        for name in ("stdout.txt", "stderr.txt"):
            path = os.path.join(self.work, name)
            if self.findings and os.path.exists(path):
                print("--- last lines of %s ---" % name)
                with open(path, errors="replace") as f:
                    print("".join(f.readlines()[-30:]))
        if self.app and self.app.poll() is None:
            self.app.kill()
            self.app.wait()
        if self.xvfb:
            self.xvfb.send_signal(signal.SIGTERM)
            self.xvfb.wait()
        if self.args.keep:
            print("soak: files kept in " + self.work)
        else:
            shutil.rmtree(self.work, ignore_errors=True)
        if self.findings:
            print("soak: FAILED: " + "; ".join(self.findings))
            sys.exit(1)
        print("soak: no findings")
        sys.exit(0)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--app", required=True, help="the veltrane binary (a sanitizer build finds more)")
    parser.add_argument("--source", default=".", help="the repository, for Resources/Shaders")
    parser.add_argument("--seconds", type=float, default=1800, help="how long to drive the app")
    parser.add_argument("--seed", type=int, default=int(time.time()) % 100000, help="random seed (printed)")
    parser.add_argument("--keep", action="store_true", help="keep the working folder")
    Soak(parser.parse_args()).run()


if __name__ == "__main__":
    main()
