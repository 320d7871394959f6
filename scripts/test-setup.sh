#!/usr/bin/env bash
# Installs what the tests need beyond Debian packages: the Khronos glTF
# validator from the npm registry, into tests/gltf/node_modules.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
if [ -f "$here/tests/gltf/package.json" ] && [ ! -d "$here/tests/gltf/node_modules/gltf-validator" ]; then
  (cd "$here/tests/gltf" && npm install --no-audit --no-fund --silent)
fi
