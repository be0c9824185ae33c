#!/usr/bin/env bash
# Pictures of every window of the desktop application, taken under a private X server (Xvfb) with
# a private home, into build/screenshots/ (or the folder given). Needs a built tree (./test.sh or
# scripts/setup.sh build).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$here/build/screenshots}
bin=$here/build/bin
[[ -x $bin/reelwright-screenshots ]] || cmake --build "$here/build" --target reelwright-screenshots
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/run" && chmod 700 "$home/run"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=xcb REELWRIGHT_UPDATE_URL=http://127.0.0.1:9/version
# The embedded browser refuses to run as root inside its sandbox.
if [[ $(id -u) -eq 0 ]]; then export QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox"; fi
mkdir -p "$out"
xvfb-run -a -s "-screen 0 1280x800x24" "$bin/reelwright-screenshots" "$out"
echo "Screenshots in $out"
