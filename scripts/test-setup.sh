#!/usr/bin/env bash
# Installs what the tests need beyond Debian packages, from the npm registry:
# the Khronos glTF validator into tests/gltf/node_modules, and the tileset
# viewer's three.js, 3d-tiles-renderer and puppeteer-core (which drives the
# system Chromium; it downloads no browser) into tools/viewer/node_modules.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ -f "$here/tests/gltf/package.json" ] && [ ! -d "$here/tests/gltf/node_modules/gltf-validator" ]; then
  (cd "$here/tests/gltf" && npm install --no-audit --no-fund --silent)
fi
if [ -f "$here/tools/viewer/package.json" ] && [ ! -d "$here/tools/viewer/node_modules/puppeteer-core" ]; then
  (cd "$here/tools/viewer" && npm install --no-audit --no-fund --silent)
fi
