"""Reads a screenshot through ImageMagick and answers one question about it.

Commands (each prints its answer and exits 0, or prints why and exits 1):
  planet-box PNG X0 Y0 X1 Y1  bounding box of the planet inside a region kept
                              clear of the panels: rows and columns where a
                              large share of pixels is lit (stars are sparse)
  stars PNG X0 Y0 X1 Y1       number of isolated bright pixels in a region
  mean PNG X0 Y0 X1 Y1        mean RGB of a region
  diff PNG1 PNG2 X0 Y0 X1 Y1  share of pixels that differ between two shots
  colours PNG X0 Y0 X1 Y1     share of ocean-blue, land-green/yellow and rock pixels
"""
import subprocess
import sys


def load(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    w, h = int(size[0]), int(size[1])
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                         capture_output=True).stdout
    return w, h, raw


def pixel(img, x, y):
    w, _, raw = img
    i = (y * w + x) * 3
    return raw[i], raw[i + 1], raw[i + 2]


def lit(p):
    return max(p) > 40


def longest_run(flags):
    best = run = 0
    for f in flags:
        run = run + 1 if f else 0
        best = max(best, run)
    return best


def planet_box(img, x0, y0, x1, y1):
    # A row or column crossing the planet (or its lit limb) has a long run of
    # pixels above the sky's level; stars are a few pixels wide.
    def on(p):
        return max(p) > 14
    rows = [y for y in range(y0, y1) if longest_run(on(pixel(img, x, y)) for x in range(x0, x1)) >= 10]
    cols = [x for x in range(x0, x1) if longest_run(on(pixel(img, x, y)) for y in range(y0, y1)) >= 10]
    if not rows or not cols:
        return None
    return min(cols), min(rows), max(cols), max(rows)


def region(img, args):
    x0, y0, x1, y1 = (int(a) for a in args)
    return [(x, y) for y in range(y0, y1) for x in range(x0, x1)]


def main():
    cmd, path = sys.argv[1], sys.argv[2]
    img = load(path)
    if cmd == "planet-box":
        box = planet_box(img, *(int(a) for a in sys.argv[3:7]))
        if box is None:
            print("none")
            return 1
        print(*box)
    elif cmd == "stars":
        count = 0
        for x, y in region(img, sys.argv[3:7]):
            p = pixel(img, x, y)
            if max(p) > 90:
                count += 1
        print(count)
    elif cmd == "mean":
        pts = region(img, sys.argv[3:7])
        sums = [0, 0, 0]
        for x, y in pts:
            for c, v in enumerate(pixel(img, x, y)):
                sums[c] += v
        print(*(round(s / len(pts)) for s in sums))
    elif cmd == "diff":
        other = load(sys.argv[3])
        pts = region(img, sys.argv[4:8])
        # an optional ninth argument: the channel difference that counts (default 24)
        threshold = int(sys.argv[8]) if len(sys.argv) > 8 else 24
        changed = sum(1 for x, y in pts if max(abs(a - b) for a, b in zip(pixel(img, x, y), pixel(other, x, y))) > threshold)
        print(f"{changed / len(pts):.4f}")
    elif cmd == "colours":
        pts = region(img, sys.argv[3:7])
        ocean = land = rock = 0
        for x, y in pts:
            r, g, b = pixel(img, x, y)
            if b > r + 15 and b > g:
                ocean += 1
            elif g > b + 10 and g >= r * 0.8:
                land += 1
            elif r > b + 10 and r > 20:
                rock += 1
        n = len(pts)
        print(f"{ocean / n:.4f} {land / n:.4f} {rock / n:.4f}")
    else:
        print("unknown command", cmd)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
