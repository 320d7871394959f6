#!/usr/bin/env python3
"""Soak test: the real app in its own Xvfb, driven for a stated time by random
actions, the way a careless user or a hostile file would drive it:

  - drags over the "Marching Cubes Controls" panel's widgets (admitted edits;
    the widgets are found on a screenshot, the window sitting at the screen's
    top left without a window manager),
  - values typed into them with ctrl+click, admitted and inadmissible
    (1e39, -inf, nan, 99999999999, 1e-50, ...),
  - preset loads through the File window: good presets (one at Mesh Detail
    600, a build of a minute or more under the sanitizers, so that later edits
    stop it midway) and hostile ones (deep nesting, a huge key, duplicate
    keys, non-finite values, /dev/zero, a FIFO, a directory),
  - window resizes and the keys that move and turn the planet.

It fails on a crash or a non-zero exit, a sanitizer report on standard error,
a NaN or infinite vertex in a mesh exported every few actions (and at the
end), or memory growth: the resident size after reloading the baseline preset
at the end may exceed the one at the start by at most 25 % plus 64 MB.

Time is bounded whatever the app does: start-up (Xvfb, the window, its first
build) gets STARTUP_SECONDS, the actions run for --seconds, and shut-down
(baseline reload, last export, exit) gets SHUTDOWN_SECONDS; every wait ends at
its phase's deadline and every xdotool call has a timeout. A slow app (a large
build in progress, a slow frame) makes actions miss, not the run overrun:
File-window actions are confirmed by the line the app prints, and the report
counts what was confirmed besides what was attempted.

Usage: soak.py --app build-sanitize/veltrane --source . --seconds 1800 [--seed N] [--keep]
The first row of the panel ("Mesh Detail") is left to the presets. With
--keep, the working folder (the app's output, and a screenshot when the soak
fails) stays.
"""
import argparse
import json
import os
import random
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer", "SUMMARY: UndefinedBehavior")
PANEL_ROWS = 10  # a screen column crossing this many widget-high rows runs down the panel
TYPED_VALUES = ["0", "0.5", "3", "-2", "150", "1e39", "-1e39", "inf", "-inf", "nan", "99999999999",
                "1e-50", "-0", "0.0001", "12x", "", "1e38", "-3.4e38"]
KEYS = ["w", "s", "a", "d", "x", "z", "q", "e", "c", "v", "r", "f"]
STARTUP_SECONDS = 90   # Xvfb, the window and the first build (Mesh Detail 50)
SHUTDOWN_SECONDS = 60  # baseline reload and build, last export, exit after Escape
XDOTOOL_SECONDS = 10   # one xdotool call; it may wait on a slow X server
CONFIRM_SECONDS = 3    # a File-window button's line in the app's output
EXPORT_SECONDS = 20    # an export's line (a large mesh takes a while under the sanitizers)
HOLD_SECONDS = 0.25    # a key held this long is seen by a frame of a slow app
FILE_WINDOW_OFFSET = 450  # the File window's left edge, this far left of the right edge


def bluish(p):
    # Dear ImGui's default frames, sliders and check boxes are blue.
    return p[2] - p[0] >= 25


def background(p):
    # the windows' dark grey and the black sky behind them
    return max(p) < 45 and abs(p[2] - p[0]) < 20


def runs(flags, start):
    # (first, last) positions of each run of true values, counted from start.
    found, begin = [], None
    for i, flag in enumerate(list(flags) + [False]):
        if flag and begin is None:
            begin = i
        elif not flag and begin is not None:
            found.append((start + begin, start + i - 1))
            begin = None
    return found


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
        self.confirmed = {}
        self.findings = []
        self.began = time.time()
        self.deadline = self.began + STARTUP_SECONDS
        self.action_seconds = 0.0
        self.peak_mb = 0.0
        self.size = (1900, 1000)  # the window's, until xdotool reports it
        self.panel_scans = 0      # times the widgets were not where last seen and were looked for again

    def remaining(self, limit=None):
        left = max(0.0, self.deadline - time.time())
        return left if limit is None else min(limit, left)

    # ---- processes -------------------------------------------------------
    def start_xvfb(self):
        # note: with other servers starting at the same time, Xvfb may pick a
        # display another one takes first and exit; a fresh start picks again
        for _ in range(5):
            attempt_end = time.time() + self.remaining(15)
            read_end, write_end = os.pipe()
            self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24",
                                          "-nolisten", "tcp", "-noreset"], pass_fds=[write_end],
                                         stderr=open(os.path.join(self.work, "xvfb.log"), "w"))
            os.close(write_end)
            # the number arrives newline-terminated, perhaps in pieces; closing
            # the pipe before the newline makes Xvfb give up
            text = b""
            while not text.endswith(b"\n") and time.time() < attempt_end:
                if not select.select([read_end], [], [], max(0.0, attempt_end - time.time()))[0]:
                    break
                piece = os.read(read_end, 32)
                if not piece:
                    break
                text += piece
            os.close(read_end)
            os.environ["DISPLAY"] = ":" + text.decode().strip()
            while text.endswith(b"\n") and time.time() < attempt_end and self.xvfb.poll() is None:
                if self.run_quietly(["xdpyinfo"]) == 0:
                    return
                time.sleep(0.1)
            if self.xvfb.poll() is None:
                self.xvfb.kill()
            self.xvfb.wait()
            self.xvfb = None
            if self.remaining() == 0:
                break
        raise SystemExit("soak: Xvfb did not start (see xvfb.log)")

    def start_app(self):
        env = dict(os.environ)
        # stdbuf line-buffers the app's stdout through LD_PRELOAD, which puts its
        # library ahead of the sanitizer runtime; that order is harmless here.
        # Leaks are not checked: the GL driver keeps allocations until exit.
        # AddressSanitizer's quarantine keeps freed blocks resident; 32 MB of
        # it (the default is 256) still catches a use soon after the free.
        # Its allocator also keeps the pages of freed blocks, a large build's
        # arrays among them, for later blocks of their size unless it may
        # hand them back at once: with both, the resident size is a measure
        # of what the app holds.
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0:quarantine_size_mb=32:"
                       "allocator_release_to_os_interval_ms=0")
        env.setdefault("UBSAN_OPTIONS", "print_stacktrace=1")
        self.stdout_path = os.path.join(self.work, "stdout.txt")
        self.stderr_path = os.path.join(self.work, "stderr.txt")
        # the baseline preset from the start: its build takes a second, the
        # default planet's many
        self.app = subprocess.Popen(["stdbuf", "-oL", os.path.abspath(self.args.app), "good1.json"],
                                    cwd=self.run_dir, env=env, stdout=open(self.stdout_path, "w"),
                                    stderr=open(self.stderr_path, "w"))
        while self.remaining() > 0:
            found = self.run_quietly(["xdotool", "search", "--name", "^Veltrane$"], capture=True)
            if found:
                self.window = found.split()[0]
                return
            self.check_alive()
            time.sleep(0.5)
        self.fail("the app showed no window within %d s of the soak's start" % STARTUP_SECONDS)

    def run_quietly(self, command, capture=False):
        # Runs a short command with a timeout (a second once the phase is
        # over): its output when capture is set ("" on a timeout), else its
        # exit status (-1 on a timeout).
        try:
            done = subprocess.run(command, stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, text=True,
                                  timeout=max(1.0, self.remaining(XDOTOOL_SECONDS)))
        except subprocess.TimeoutExpired:
            return "" if capture else -1
        return done.stdout.strip() if capture else done.returncode

    def stdout_lines(self):
        with open(self.stdout_path, errors="replace") as f:
            return f.read().splitlines()

    def count_lines(self, prefix):
        return sum(1 for line in self.stdout_lines() if line.startswith(prefix))

    def wait_for_line(self, after, accept, limit):
        # The first line past the first `after` lines that `accept` takes,
        # within `limit` seconds and the phase's deadline; None otherwise.
        end = time.time() + self.remaining(limit)
        while True:
            lines = self.stdout_lines()
            for line in lines[after:]:
                if accept(line):
                    return line
            self.check_alive()
            if time.time() >= end:
                return None
            time.sleep(0.1)

    def check_alive(self):
        if self.app.poll() is not None:
            self.fail(self.exit_text())
        self.check_sanitizer()

    def exit_text(self):
        code = self.app.returncode
        text = ("the app was killed by %s" % signal.Signals(-code).name if code < 0 else
                "the app exited with status %d" % code)
        with open(self.stderr_path, errors="replace") as f:
            if any(mark in f.read() for mark in SANITIZER_MARKS):
                text += " after a sanitizer report on standard error"
        return text

    def check_sanitizer(self):
        with open(self.stderr_path, errors="replace") as f:
            text = f.read()
        if any(mark in text for mark in SANITIZER_MARKS):
            self.fail("sanitizer report on standard error")

    def resident_mb(self):
        try:
            with open("/proc/%d/status" % self.app.pid) as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        size = int(line.split()[1]) / 1024.0
                        self.peak_mb = max(self.peak_mb, size)
                        return size
        except OSError:
            self.check_alive()  # it has just exited
        return 0.0

    # ---- input -----------------------------------------------------------
    def xdo(self, *words):
        self.run_quietly(["xdotool"] + [str(w) for w in words])

    def geometry(self):
        # the size last seen when xdotool does not answer in time
        out = self.run_quietly(["xdotool", "getwindowgeometry", "--shell", self.window], capture=True)
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        if "WIDTH" in values and "HEIGHT" in values:
            self.size = int(values["WIDTH"]), int(values["HEIGHT"])
        return self.size

    def click(self, x, y):
        self.xdo("mousemove", "--window", self.window, x, y, "click", "1")
        time.sleep(0.3)

    def hold(self, key, seconds=HOLD_SECONDS):
        self.xdo("keydown", key)
        time.sleep(seconds)
        self.xdo("keyup", key)

    def chord(self, modifier, key):
        # Dear ImGui samples the key state once a frame: both keys stay down
        # long enough for a slow frame to see them together.
        self.xdo("keydown", modifier)
        time.sleep(0.1)
        self.hold(key)
        self.xdo("keyup", modifier)

    def file_button(self, text, index):
        # Types `text` into the File window's path and clicks one of its
        # buttons (0 Save preset, 1 Load preset, 2 Export mesh); returns the
        # number of output lines before the click.
        left = self.file_left
        self.click(left + 150, 46)
        self.chord("ctrl", "a")
        self.xdo("type", "--delay", "30", text)
        time.sleep(0.3)
        before = len(self.stdout_lines())
        self.click(left + (50, 143, 236, 326)[index], 69)
        return before

    # ---- actions ---------------------------------------------------------
    def count(self, name, confirmed=None):
        self.actions[name] = self.actions.get(name, 0) + 1
        if confirmed:
            self.confirmed[name] = self.confirmed.get(name, 0) + 1

    def find_widgets(self):
        # Where the panel's widgets are, from a screenshot: a press that
        # misses a widget drags the whole panel away (Dear ImGui moves a window
        # from any empty spot), so drags and clicks start only inside one.
        for _ in range(5):  # the first frames may still be drawing
            self.widgets = self.scan_widgets(*self.screenshot())
            if len(self.widgets) >= 5 or self.remaining() == 0:
                break
            time.sleep(self.remaining(1))
        if len(self.widgets) < 5:
            self.fail("the panel's widgets were not found on the screen (%d)" % len(self.widgets))

    def scan_widgets(self, width, height, pixel):
        # The widgets' left edge is the leftmost column that crosses many
        # widget-high bluish runs (the panel's frames); each run is a row, and
        # on each row a widget is a run of non-background pixels, mostly bluish.
        for left in range(0, width, 2):
            rows = [(a + b) // 2 for a, b in runs([bluish(pixel(left, y)) for y in range(height)], 0)
                    if 12 <= b - a <= 30]
            if len(rows) >= PANEL_ROWS:
                break
        else:
            return []
        widgets = []
        for y in rows:
            first, last = max(0, left - 8), min(width, left + 600)
            spans = [(a, b) for a, b in runs([not background(pixel(x, y)) for x in range(first, last)], first)
                     if b - a >= 12 and 2 * sum(bluish(pixel(x, y)) for x in range(a, b + 1)) > b - a]
            if not spans or spans[0][1] - spans[0][0] > 420:
                continue  # the title bar (bluish while the panel has focus)
            # a checkbox at the left edge, not a colour swatch at the right
            widgets.append([(a, b, y) for a, b in spans if b - a >= 24 or a - spans[0][0] < 4])
        return [w for row in widgets[1:] for w in row]  # the first row, Mesh Detail, is left to the presets

    def panel_in_place(self):
        # True when the widgets found last are still there; else they are
        # looked for again (the panel may have been dragged after all, or a
        # shorter window hides its last rows) and kept when none are found.
        width, height, pixel = self.screenshot()
        checked = self.widgets[::max(1, len(self.widgets) // 4)]
        if all(x0 + 1 < width and y < height and bluish(pixel(x0 + 1, y)) and not bluish(pixel(x0 - 3, y))
               for x0, _, y in checked):
            return True
        found = self.scan_widgets(width, height, pixel)
        if len(found) >= 5:
            self.widgets = found
        self.panel_scans += 1
        return False

    def screenshot(self):
        # The screen as (width, height, pixel(x, y) -> (r, g, b)), from an 8-bit PPM.
        try:
            data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], capture_output=True,
                                  timeout=XDOTOOL_SECONDS).stdout
        except subprocess.TimeoutExpired:
            data = b""
        fields, pos = [], 0
        while len(fields) < 4 and pos < len(data):
            while data[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while pos < len(data) and not data[pos:pos + 1].isspace():
                pos += 1
            fields.append(data[start:pos])
        if len(fields) < 4 or fields[0] != b"P6":
            self.fail("no screenshot of the Xvfb screen")
        width, height, pixels = int(fields[1]), int(fields[2]), data[pos + 1:]
        return width, height, lambda x, y: tuple(pixels[3 * (y * width + x):3 * (y * width + x) + 3])

    def widget(self):
        # One widget that the window's current height shows: (left, right, y).
        shown = [w for w in self.widgets if w[2] < self.size[1] - 30] or self.widgets
        return self.random.choice(shown)

    def inside(self, widget):
        # A random x a few pixels inside the widget's edges; the right edge
        # moves in by a scrollbar's width when the window gets short.
        left, right, _ = widget
        return self.random.randint(left + 4, max(left + 4, right - 20))

    def drag(self):
        # note: a slow frame may see the press only where the pointer has
        # moved on to, so the drag ends inside the same widget too
        widget = self.widget()
        y = widget[2]
        self.xdo("mousemove", "--window", self.window, self.inside(widget), y, "mousedown", "1")
        time.sleep(0.3)
        self.xdo("mousemove", "--window", self.window, self.inside(widget), y)
        time.sleep(0.3)
        self.xdo("mouseup", "1")
        time.sleep(0.3)  # a frame sees the release before the pointer moves on
        self.count("panel drag")

    def typed(self):
        widget = self.widget()
        self.xdo("mousemove", "--window", self.window, self.inside(widget), widget[2])
        self.xdo("keydown", "ctrl")
        time.sleep(0.1)
        self.xdo("click", "1")
        time.sleep(0.2)
        self.xdo("keyup", "ctrl")
        self.chord("ctrl", "a")
        self.xdo("type", "--delay", "30", self.random.choice(TYPED_VALUES))
        self.hold("Return")
        self.count("typed value")

    def write_presets(self):
        base = {"version": 1, "generator": "marching-cubes"}
        good = lambda **values: json.dumps(dict(base, **values))
        presets = {
            "good1.json": good(gridDetail=50, noiseScale=0.12, enableCaves=True),
            "good2.json": good(gridDetail=80, mountainHeight=20, power=3, mountainRoughness=2),
            "good3.json": good(gridDetail=120, noiseOffset=[1e9, -1e9, 5], maskOffset=[3, 4, 5]),
            "large.json": good(gridDetail=600),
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
        name = name or self.random.choice(self.preset_names)
        before = self.file_button(name, 1)
        line = self.wait_for_line(before, lambda l: l.startswith(("Loaded preset ", "Load preset failed: ")),
                                  CONFIRM_SECONDS)
        # a line naming another file means the path was not replaced
        self.count("preset load", line is not None and (line == "Loaded preset " + name or
                                                        line.startswith("Load preset failed: " + name + ":")))
        return line is not None and line.startswith("Loaded preset " + name)

    def save_preset(self):
        # the File window asks before it replaces a file; a fresh name each time saves at once
        path = os.path.join(self.run_dir, "saved.json")
        if os.path.exists(path):
            os.remove(path)
        before = self.file_button("saved.json", 0)
        line = self.wait_for_line(before, lambda l: l.startswith(("Saved preset ", "Save preset failed: ")),
                                  CONFIRM_SECONDS)
        self.count("preset save", line is not None and (line == "Saved preset saved.json" or
                                                        line.startswith("Save preset failed: saved.json:")))

    def resize(self):
        # wide enough that the File window keeps the top right corner (in a
        # narrower window it goes under the Editor window)
        self.xdo("windowsize", self.window, self.random.randint(1700, 1900), self.random.randint(720, 1050))
        time.sleep(0.5)
        width, _ = self.geometry()
        # the layout puts the File window back at the top right after every resize
        self.file_left = width - FILE_WINDOW_OFFSET
        self.count("resize")

    def keys(self):
        self.hold(self.random.choice(KEYS), self.random.uniform(0.05, 0.6))
        self.count("key press")

    def export_and_check(self):
        path = os.path.join(self.run_dir, "soak.obj")
        if os.path.exists(path):
            os.remove(path)
        before = self.file_button("soak.obj", 2)
        line = self.wait_for_line(before, lambda l: l.startswith(("Exported ", "Export mesh failed: ")),
                                  EXPORT_SECONDS)
        exported = line is not None and line.startswith("Exported ") and line.endswith(" to soak.obj")
        if exported:
            with open(path) as f:
                for text in f:
                    if text.startswith("v ") and any(w in text for w in ("nan", "inf")):
                        self.fail("a non-finite vertex: " + text.strip())
        self.count("mesh export checked for NaN", exported)

    def baseline(self, tries):
        # Loads the baseline preset and returns the resident size once its
        # mesh is shown (known by its vertex count from the start, since the
        # load stops any build still running); None when that does not
        # happen in time.
        for _ in range(tries):
            if self.remaining() == 0:
                break
            if self.load_preset("good1.json"):
                lines = self.stdout_lines()
                loaded = max(i for i, l in enumerate(lines) if l.startswith("Loaded preset good1.json"))
                is_baseline = lambda l: l == self.baseline_vertices
                if self.wait_for_line(loaded + 1, is_baseline, 5) is None:
                    # nothing is rebuilt when the values are those of the
                    # last build: then the mesh shown already is the baseline
                    shown = [l for l in self.stdout_lines() if l.startswith("Vertex Count: ")]
                    if not (shown and is_baseline(shown[-1])) and \
                            self.wait_for_line(loaded + 1, is_baseline, 35) is None:
                        return None
                time.sleep(self.remaining(2))
                return self.resident_mb()
        return None

    # ---- run -------------------------------------------------------------
    def run(self):
        self.write_presets()
        self.start_xvfb()
        self.start_app()
        self.baseline_vertices = self.wait_for_line(0, lambda l: l.startswith("Vertex Count: "), STARTUP_SECONDS)
        if self.baseline_vertices is None:
            self.fail("the first build (Mesh Detail 50) did not finish within %d s of the soak's start"
                      % STARTUP_SECONDS)
        width, _ = self.geometry()
        self.file_left = width - FILE_WINDOW_OFFSET
        time.sleep(self.remaining(2))
        first = self.resident_mb()
        self.find_widgets()
        print("soak: started in %.0f s; baseline resident size %.0f MB" % (time.time() - self.began, first),
              flush=True)

        self.started = time.time()
        self.deadline = self.started + self.args.seconds
        steps = [self.drag] * 5 + [self.typed] * 4 + [self.load_preset] * 3 + [self.save_preset, self.resize,
                                                                                 self.keys, self.keys]
        n = 0
        while self.remaining() > 0:
            step = self.random.choice(steps)
            step()
            n += 1
            if step in (self.drag, self.typed, self.resize):
                self.panel_in_place()
            if n % 25 == 0:
                self.export_and_check()
            self.check_alive()
            self.resident_mb()
        self.action_seconds = time.time() - self.started

        self.deadline = time.time() + SHUTDOWN_SECONDS
        last = self.baseline(3)
        if last is None:
            self.fail("the baseline preset was not loaded and built within %d s (memory not compared)"
                      % SHUTDOWN_SECONDS)
        print("soak: resident size after reloading the baseline %.0f MB" % last, flush=True)
        if last > first * 1.25 + 64:
            self.findings.append("memory grew from %.0f MB to %.0f MB" % (first, last))
        # the mesh the run ends with, and one more try when no export of the
        # run was confirmed
        self.export_and_check()
        if not self.confirmed.get("mesh export checked for NaN"):
            self.export_and_check()
        if not self.confirmed.get("mesh export checked for NaN"):
            self.findings.append("no mesh export was confirmed, so no vertex was checked")
        self.xdo("windowfocus", self.window)
        self.hold("Escape", 0.5)
        try:
            self.app.wait(max(5.0, self.remaining()))
        except subprocess.TimeoutExpired:
            self.findings.append("the app did not exit after Escape")
        else:
            if self.app.returncode != 0:
                self.fail("after Escape, " + self.exit_text())
        self.check_sanitizer()
        self.finish()

    def fail(self, finding):
        self.findings.append(finding)
        self.finish()

    def finish(self):
        if not self.action_seconds and hasattr(self, "started"):
            self.action_seconds = time.time() - self.started
        total = sum(self.actions.values())
        confirmed = sum(self.confirmed.values())
        names = sorted(self.actions)
        print("soak: %.1f minutes of actions (%.1f in all), %d actions (%s), seed %d" % (
            self.action_seconds / 60.0, (time.time() - self.began) / 60.0, total,
            ", ".join("%s %d" % (name, self.actions[name]) for name in names), self.args.seed))
        if self.app and os.path.exists(self.stdout_path):
            print("soak: %d File-window actions confirmed by the app's output (%s); %d builds shown; "
                  "widgets looked for again %d times; peak resident size %.0f MB" % (confirmed, ", ".join(
                      "%s %d" % kv for kv in sorted(self.confirmed.items())), self.count_lines("Time Taken: "),
                      self.panel_scans, self.peak_mb))
        if self.findings and self.args.keep and self.xvfb and self.xvfb.poll() is None:
            self.run_quietly(["import", "-window", "root", os.path.join(self.work, "screen.png")])
        for name in ("stdout.txt", "stderr.txt"):
            path = os.path.join(self.work, name)
            if self.findings and os.path.exists(path):
                print("--- last lines of %s ---" % name)
                with open(path, errors="replace") as f:
                    print("".join(f.readlines()[-30:]))
        self.stop_children()
        if self.args.keep:
            print("soak: files kept in " + self.work)
        else:
            shutil.rmtree(self.work, ignore_errors=True)
        if self.findings:
            print("soak: FAILED: " + "; ".join(self.findings), flush=True)
            sys.exit(1)
        print("soak: no findings", flush=True)
        sys.exit(0)

    def stop_children(self):
        if self.app and self.app.poll() is None:
            self.app.kill()
            self.app.wait()
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.send_signal(signal.SIGTERM)
            try:
                self.xvfb.wait(10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--app", required=True, help="the veltrane binary (a sanitizer build finds more)")
    parser.add_argument("--source", default=".", help="the repository, for Resources/Shaders")
    parser.add_argument("--seconds", type=float, default=1800, help="how long to drive the app")
    parser.add_argument("--seed", type=int, default=int(time.time()) % 100000, help="random seed (printed)")
    parser.add_argument("--keep", action="store_true", help="keep the working folder")
    soak = Soak(parser.parse_args())
    # an interrupted soak (a CI time-out, ctrl+c) leaves no app or Xvfb behind
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    try:
        soak.run()
    finally:
        soak.stop_children()


if __name__ == "__main__":
    main()
