#!/usr/bin/env bash
# A small tileset in a real browser: bakes gridDetail 120 in bricks of 16
# (four levels), then tools/viewer/browser-check.mjs shows it in headless
# Chromium from orbit, mid-way and near the ground at an error target that
# mixes levels, and finds no background pixel inside the planet.
# $1: veltrane-bake, $2: the source folder.
set -euo pipefail
bake="$1"
source_dir="$2"
viewer="$source_dir/tools/viewer"
if [ ! -d "$viewer/node_modules/puppeteer-core" ] || [ ! -d "$viewer/node_modules/3d-tiles-renderer" ]; then
    echo "run scripts/test-setup.sh to install the viewer's npm packages" >&2
    exit 1
fi
if ! command -v chromium >/dev/null 2>&1; then
    echo "chromium is missing: run scripts/install-deps.sh" >&2
    exit 1
fi
work="$(mktemp -d /tmp/veltrane-tiles-browser.XXXXXX)"
trap 'rm -rf "$work"' EXIT
"$bake" --quiet --set gridDetail=120 --brick-cells 16 --tiles "$work/tiles" >/dev/null
node "$viewer/browser-check.mjs" "$work/tiles" "${VELTRANE_SHOTS:-$work/shots}" 4
