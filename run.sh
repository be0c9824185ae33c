#!/usr/bin/env bash
# Set up, build, and convert the bundled demo movie. With arguments, runs reelwright-cli with them
# instead (./run.sh info movie.swf).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/scripts/setup.sh" "$here/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cli="$here/build/bin/reelwright-cli"
if [[ $# -gt 0 ]]; then
    exec "$cli" "$@"
fi
# The demo goes into out/ beside this script, all three formats and a page; the page's path is
# the last line.
"$cli" info "$here/build/bin/examples/demo.swf"
page=$("$cli" convert "$here/build/bin/examples/demo.swf" --out "$here/out" --formats mp4,webm,ogg)
ls -l "$(dirname "$page")"
echo "The demo is converted; open its page in a browser:"
echo "$page"
