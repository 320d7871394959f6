#!/usr/bin/env bash
# The bake tool must start on machines with no GL, window system or GUI
# library: none of them may be among its dynamic dependencies.
set -euo pipefail
tool="$1"
libraries="$(ldd "$tool")"
if echo "$libraries" | grep -Ei 'lib(GL|GLX|OpenGL|GLEW|glfw|X11|imgui)[.-]'; then
  echo "FAIL: $tool links a GL, windowing or GUI library (above)" >&2
  exit 1
fi
echo "$libraries" | grep -q 'libc\.so' || { echo "FAIL: ldd printed no libraries for $tool" >&2; exit 1; }
echo "ok: $tool links no GL, windowing or GUI library"
