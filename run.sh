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
# The demo goes into out/ beside this script, all three formats; the folder is printed.
mkdir -p "$here/out"
"$cli" info "$here/build/bin/examples/demo.swf"
folder=$("$cli" convert "$here/build/bin/examples/demo.swf" --out "$here/out" --formats mp4,webm,ogg)
echo "The demo is converted: $folder"
ls -l "$folder"
