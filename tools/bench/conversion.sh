#!/usr/bin/env bash
# How fast the demo converts to all three formats at full speed, where the time goes, and the
# limit: the same frames encoded by the ffmpeg command line alone with the same codec settings.
# Usage: tools/bench/conversion.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$here/build}
runs=${2:-3}
bin=$build/bin
demo=$bin/examples/demo.swf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home  # keeps the user's log, settings and history out of it
mkdir -p "$HOME" "$work/out"

movie_seconds=$(awk '/frame_count/ {f=$2} /frame_rate/ {r=$2} END {printf "%.2f", f/r}' \
    < <("$bin/reelwright-cli" info "$demo"))
echo "demo: $movie_seconds s of movie"

for run in $(seq 1 "$runs"); do
    rm -rf "$work/out"/*
    /usr/bin/time -f "%e %M" -o "$work/time" \
        "$bin/reelwright-cli" convert "$demo" --out "$work/out" --timings \
        >/dev/null 2>"$work/err"
    read -r wall peak < "$work/time"
    split=$(grep '^recording' "$work/err" || true)
    awk -v w="$wall" -v m="$movie_seconds" -v p="$peak" -v s="$split" -v r="$run" \
        'BEGIN {printf "run %d: %.2f s, %.2fx real time, peak %d MB (one process); %s\n", r, w, m / w, p / 1024, s}'
done

# The limit: the recorded frames and sound, encoded by ffmpeg alone with the same settings.
folder=$(ls -d "$work/out"/*)
ffmpeg -v error -y -i "$folder/video.mp4" -f rawvideo -pix_fmt yuv420p "$work/frames.yuv" \
    -f s16le -ac 2 -ar 44100 "$work/sound.pcm"
size=$(ffprobe -v error -select_streams v -show_entries stream=width,height -of csv=s=x:p=0 \
    "$folder/video.mp4")
input=(-f rawvideo -pix_fmt yuv420p -s "$size" -r 25 -i "$work/frames.yuv"
       -f s16le -ac 2 -ar 44100 -i "$work/sound.pcm")
/usr/bin/time -f "%e" -o "$work/time" bash -c '
    set -e
    ffmpeg -v error -y "${@:2}" -c:v libx264 -preset veryfast -crf 23 -threads 1 -c:a aac -b:a 96k \
        -movflags +faststart "$1/limit.mp4" &
    ffmpeg -v error -y "${@:2}" -c:v libvpx -deadline realtime -cpu-used 8 -crf 10 -b:v 1200k \
        -threads 1 -c:a libvorbis -b:a 96k "$1/limit.webm" &
    ffmpeg -v error -y "${@:2}" -c:v libtheora -q:v 6 -c:a flac "$1/limit.ogv" &
    wait
' _ "$work" "${input[@]}"
echo "encode-only limit (ffmpeg, the three formats at once): $(cat "$work/time") s"
