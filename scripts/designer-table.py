#!/usr/bin/env python3
"""Prints bench_marching --designer-sets results (JSON on stdin) as a table."""
import json
import sys

runs = json.load(sys.stdin)["benchmarks"]
print(f"{'set':34} {'fast ms':>8} {'default ms':>10} {'x default':>9} {'oracle ms':>9} {'x faster':>8} "
      f"{'by noise':>9} {'terms/sample':>12}")
for r in runs:
    name = r["name"].split("/")[1]
    # bench_marching --without-oracle leaves the oracle's columns out
    oracle = f"{r['oracle_ms']:9.0f} {r['times_faster']:8.1f}" if "oracle_ms" in r else f"{'-':>9} {'-':>8}"
    print(f"{name:34} {r['real_time']:8.1f} {r['default_ms']:10.1f} {r['vs_default']:9.2f} {oracle} "
          f"{r['sign_by_noise'] / 1e6:8.2f}M {r['terms_per_sample']:12.2f}")
