# Shared helpers for the end-to-end tests: each test starts its own Xvfb,
# runs the app in a fresh working directory (so no saved GUI layout leaks in)
# and reads screenshots through ImageMagick and a small Python reader.
#
# Usage from a test: source lib.sh "$app" "$source_dir"

set -euo pipefail

APP="$(readlink -f "$1")"
SOURCE_DIR="$(readlink -f "$2")"
WORK="$(mktemp -d /tmp/veltrane-e2e.XXXXXX)"
APP_PID=""
XVFB_PID=""
IMAGE_TOOL="$SOURCE_DIR/tests/e2e/image.py"

fail() {
    echo "FAIL: $*" >&2
    local log
    for log in stdout.txt stderr.txt xvfb.log; do
        if [ -s "$WORK/$log" ]; then
            echo "--- $log ---" >&2
            tail -n 40 "$WORK/$log" >&2
        fi
    done
    exit 1
}

cleanup() {
    if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
        kill "$APP_PID" 2>/dev/null || true
        wait "$APP_PID" 2>/dev/null || true
    fi
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    if [ -n "${VELTRANE_E2E_KEEP:-}" ]; then
        mkdir -p "$VELTRANE_E2E_KEEP" && cp "$WORK"/*.png "$WORK"/*.txt "$VELTRANE_E2E_KEEP"/ 2>/dev/null || true
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT

# -noreset: by default the server resets whenever its last client leaves,
# and a client that connects during that reset (the app, right after a probe)
# is refused.
start_xvfb() {
    local fdfile="$WORK/display"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$fdfile" 2>"$WORK/xvfb.log" &
    XVFB_PID=$!
    for _ in $(seq 1 100); do
        # The display number arrives newline-terminated once the server listens;
        # it is in use once a client can query it.
        if grep -q '^[0-9][0-9]*$' "$fdfile" 2>/dev/null; then
            export DISPLAY=":$(head -n1 "$fdfile")"
            if xdpyinfo >/dev/null 2>&1; then
                return 0
            fi
        fi
        kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb exited"
        sleep 0.1
    done
    fail "Xvfb did not start"
}

# Starts the app in $1 (default or "": a working directory with Resources
# linked in); further arguments go to the app.
start_app() {
    local dir="${1:-$WORK/run}"
    mkdir -p "$dir"
    if [ -z "${1:-}" ]; then
        ln -sfn "$SOURCE_DIR/Resources" "$dir/Resources"
    fi
    (cd "$dir" && exec stdbuf -oL "$APP" "${@:2}" >"$WORK/stdout.txt" 2>"$WORK/stderr.txt") &
    APP_PID=$!
}

# Waits (up to $2 seconds, default 180) for a window titled $1; prints its id.
wait_for_window() {
    local title="$1" limit="${2:-180}" id=""
    for _ in $(seq 1 $((limit * 2))); do
        id="$(xdotool search --name "^${title}\$" 2>/dev/null | head -n1 || true)"
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        kill -0 "$APP_PID" 2>/dev/null || fail "the app exited before its window appeared"
        sleep 0.5
    done
    fail "no window titled $title within ${limit}s"
}

# Waits until the app's stdout holds $2 lines matching pattern $1.
wait_for_lines() {
    local pattern="$1" count="$2" limit="${3:-300}"
    for _ in $(seq 1 $((limit * 2))); do
        if [ "$(grep -c -E "$pattern" "$WORK/stdout.txt" 2>/dev/null || true)" -ge "$count" ]; then
            return 0
        fi
        kill -0 "$APP_PID" 2>/dev/null || fail "the app exited while waiting for '$pattern'"
        sleep 0.5
    done
    fail "fewer than $count lines matching '$pattern' after ${limit}s"
}

screenshot() {
    import -window root "$1"
}

# Runs the image reader: python3 image.py <command> <png> [args]
image() {
    python3 "$IMAGE_TOOL" "$@"
}

# Sends Escape to the window and checks the app exits with status 0.
quit_with_escape() {
    local window="$1"
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool keydown Escape
    sleep 0.5
    xdotool keyup Escape
    local status=0
    for _ in $(seq 1 100); do
        if ! kill -0 "$APP_PID" 2>/dev/null; then
            wait "$APP_PID" || status=$?
            APP_PID=""
            [ "$status" -eq 0 ] || fail "the app exited with status $status after Escape"
            return 0
        fi
        sleep 0.2
    done
    fail "the app did not exit within 20s of Escape"
}
