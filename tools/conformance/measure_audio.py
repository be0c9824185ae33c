#!/usr/bin/env python3
"""Measures swfplay's sound against the conformance cases that play with audio.

Runs swfplay with --wav (and --trace) over every case folder whose test.toml sets
`[player_options] with_audio = true` and checks:

- each `[audio_assertions.NAME]`: over the frames it names (`frames = { from = A, to = B }`, 1-based
  and inclusive, or a list of frames), the peak |sample| / 32768 of the mixed sound must reach
  `min_max_amplitude` and must not exceed `max_amplitude`. Frame k covers the samples from
  (k - 1) * 44100 / fps to k * 44100 / fps, fps being the movie's frame rate (as swfplay writes them);
- the trace against output.txt, when the case has one (numbers within the case's `[approximations]`).

Cases run for `num_frames` frames (or `num_ticks`, one frame a tick), longer when an assertion names
a later frame. A check marked `known_failure` is reported as such and does not count as a failure.

    tools/conformance/measure_audio.py [--cases DIR] [--swfplay PATH] [--filter TEXT] [--jobs N]
                                       [--keep DIR] [--verbose]

Only the Python standard library is used.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import tomllib
import wave

from swfcase import locate_swfplay, movie_body

OUTPUT_RATE = 44100


class CaseError(Exception):
    pass


# ---- Movie and sound --------------------------------------------------------------------------

def frame_rate_of(swf_path):
    """The movie's frame rate as the header's 8.8 fixed-point number (0 when unset)."""
    try:
        body = movie_body(swf_path, 64)
    except ValueError as e:
        raise CaseError(f"test.swf: {e}") from e
    if not body:
        raise CaseError("test.swf has no header")
    nbits = body[0] >> 3
    pos = (5 + 4 * nbits + 7) // 8
    if pos + 2 > len(body):
        raise CaseError("test.swf's header is cut short")
    return struct.unpack("<H", body[pos:pos + 2])[0]


def samples_until(frame, rate):
    """Sample frames (at 44.1 kHz) played by the end of `frame`, as swfplay counts them; a movie
    without a frame rate runs at 12 frames a second there."""
    if rate == 0:
        return frame * OUTPUT_RATE // 12
    return frame * OUTPUT_RATE * 256 // rate


def read_wav(path):
    """Samples of a 16-bit PCM WAV file, all channels interleaved, and the channel count."""
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getframerate() != OUTPUT_RATE:
            raise CaseError(f"swfplay's WAV is {w.getsampwidth() * 8}-bit at {w.getframerate()} Hz")
        channels = w.getnchannels()
        raw = w.readframes(w.getnframes())
    count = len(raw) // 2
    return struct.unpack(f"<{count}h", raw[:count * 2]), channels


def peak(samples, channels, first, end):
    """Largest |sample| / 32768 over sample frames [first, end), 0 when the range is empty."""
    chunk = samples[first * channels:end * channels]
    if not chunk:
        return 0.0
    return max(max(chunk), -min(chunk)) / 32768


# ---- Case description -------------------------------------------------------------------------

def frames_of(assertion):
    """The 1-based frames an assertion names, as a sorted list."""
    frames = assertion.get("frames")
    if isinstance(frames, dict):
        first = int(frames.get("from", 1))
        last = int(frames.get("to", first))
        return list(range(first, last + 1))
    if isinstance(frames, list):
        return sorted(int(f) for f in frames)
    if isinstance(frames, int):
        return [frames]
    raise CaseError(f"audio assertion without frames: {assertion!r}")


def assertions_of(config):
    """(name, frames, lowest peak or None, highest peak or None, known failure) for each check."""
    result = []
    for name, assertion in (config.get("audio_assertions") or {}).items():
        low = assertion.get("min_max_amplitude")
        high = assertion.get("max_amplitude")
        result.append((name, frames_of(assertion), None if low is None else float(low),
                       None if high is None else float(high),
                       bool(assertion.get("known_failure", False))))
    return result


def frame_count_of(config):
    """Frames to play: num_frames, or num_ticks (each tick plays one frame of the movie)."""
    return int(config.get("num_frames", config.get("num_ticks", 1)))


def plays_with_audio(config):
    options = config.get("player_options") or {}
    return bool(options.get("with_audio", False))


# ---- Trace ------------------------------------------------------------------------------------

NUMBER = re.compile(r"-?(?:\d+\.?\d*(?:[eE][-+]?\d+)?|\.\d+(?:[eE][-+]?\d+)?)")


def lines_match(expected, actual, approximations):
    if expected == actual:
        return True
    if not approximations:
        return False
    # Numbers may differ within the case's tolerance; the text around them must not.
    if NUMBER.sub("#", expected) != NUMBER.sub("#", actual):
        return False
    epsilon = float(approximations.get("epsilon", 0))
    relative = float(approximations.get("max_relative", 0))
    for e, a in zip(NUMBER.findall(expected), NUMBER.findall(actual)):
        x, y = float(e), float(a)
        if x == y or abs(x - y) <= epsilon:
            continue
        if relative and abs(x - y) <= relative * max(abs(x), abs(y)):
            continue
        return False
    return True


def compare_trace(expected_text, actual_text, approximations):
    """None when the traces agree, else a short account of the first difference."""
    expected = expected_text.replace("\r\n", "\n").rstrip("\n").split("\n")
    actual = actual_text.replace("\r\n", "\n").rstrip("\n").split("\n")
    if expected == [""]:
        expected = []
    if actual == [""]:
        actual = []
    for i, (e, a) in enumerate(zip(expected, actual)):
        if not lines_match(e, a, approximations):
            return f"line {i + 1}: expected {e!r}, got {a!r}"
    if len(expected) != len(actual):
        return f"{len(actual)} lines instead of {len(expected)}"
    return None


# ---- Running ----------------------------------------------------------------------------------

def run_case(folder):
    name = os.path.relpath(folder, ARGS.cases)
    result = {"case": name, "checks": [], "trace": None, "error": None}
    work = tempfile.mkdtemp(prefix="conformance-audio-")
    try:
        with open(os.path.join(folder, "test.toml"), "rb") as f:
            config = tomllib.load(f)
        assertions = assertions_of(config)
        frames = max([frame_count_of(config)] + [f for _, fs, _, _, _ in assertions for f in fs])
        movie = os.path.abspath(os.path.join(folder, "test.swf"))
        rate = frame_rate_of(movie)
        wav_path = os.path.join(work, "sound.wav")
        trace_path = os.path.join(work, "trace.txt")
        command = [ARGS.swfplay, movie, "--frames", str(frames), "--size", "64x64",
                   "--wav", wav_path, "--trace", trace_path]
        try:
            run = subprocess.run(command, capture_output=True, timeout=ARGS.timeout, cwd=folder)
        except subprocess.TimeoutExpired:
            raise CaseError("timeout") from None
        if run.returncode < 0:
            raise CaseError(f"swfplay crashed (signal {-run.returncode})")
        if run.returncode != 0:
            raise CaseError("swfplay failed: " + run.stderr.decode(errors="replace").strip())

        samples, channels = read_wav(wav_path)
        for check, check_frames, low, high, known in assertions:
            # The peak of each frame, so that a failure can say where the sound was.
            peaks = [peak(samples, channels, samples_until(f - 1, rate), samples_until(f, rate))
                     for f in check_frames]
            level = max(peaks) if peaks else 0.0
            passed = (low is None or level >= low) and (high is None or level <= high)
            result["checks"].append({"name": check, "frames": check_frames, "peak": level,
                                     "min": low, "max": high, "pass": passed, "known": known})

        expected_path = os.path.join(folder, "output.txt")
        if os.path.exists(expected_path):
            with open(expected_path, encoding="utf-8", errors="replace") as f:
                expected = f.read()
            with open(trace_path, encoding="utf-8", errors="replace") as f:
                actual = f.read()
            difference = compare_trace(expected, actual, config.get("approximations"))
            result["trace"] = {"pass": difference is None, "difference": difference,
                               "known": bool(config.get("known_failure", False))}
        if ARGS.keep:
            target = os.path.join(ARGS.keep, name.replace(os.sep, "__"))
            shutil.copy(wav_path, target + ".wav")
            shutil.copy(trace_path, target + ".trace.txt")
    except (CaseError, OSError, tomllib.TOMLDecodeError, wave.Error, ValueError) as e:
        result["error"] = str(e) if isinstance(e, CaseError) else f"{type(e).__name__}: {e}"
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return result


def find_cases(root, text_filter):
    cases = []
    for folder, _, files in os.walk(root):
        if "test.swf" not in files or "test.toml" not in files:
            continue
        if text_filter and text_filter not in folder:
            continue
        try:
            with open(os.path.join(folder, "test.toml"), "rb") as f:
                config = tomllib.load(f)
        except (OSError, tomllib.TOMLDecodeError):
            continue
        if plays_with_audio(config):
            cases.append(folder)
    return sorted(cases)


def describe(check):
    frames = check["frames"]
    if not frames:
        span = "no frames"
    elif len(frames) == 1:
        span = f"frame {frames[0]}"
    elif frames == list(range(frames[0], frames[-1] + 1)):
        span = f"frames {frames[0]}-{frames[-1]}"
    else:
        span = "frames " + ",".join(map(str, frames))
    limits = []
    if check["min"] is not None:
        limits.append(f">= {check['min']:g}")
    if check["max"] is not None:
        limits.append(f"<= {check['max']:g}")
    return f"[{check['name']}] {span}: peak {check['peak']:.3f}, wanted {' and '.join(limits)}"


def main():
    cases = find_cases(ARGS.cases, ARGS.filter)
    if ARGS.keep:
        os.makedirs(ARGS.keep, exist_ok=True)
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=ARGS.jobs) as pool:
        for result in pool.map(run_case, cases):
            results.append(result)

    checks = [(r, c) for r in results for c in r["checks"]]
    traces = [r for r in results if r["trace"]]
    passing_cases = [r for r in results if not r["error"]
                     and all(c["pass"] or c["known"] for c in r["checks"])
                     and (not r["trace"] or r["trace"]["pass"] or r["trace"]["known"])]
    print(f"cases: {len(results)}")
    print(f"passing (known failures aside): {len(passing_cases)}")
    print(f"audio assertions: {len(checks)}, passing: {sum(1 for _, c in checks if c['pass'])}, "
          f"known failures failing: {sum(1 for _, c in checks if c['known'] and not c['pass'])}, "
          f"known failures passing: {sum(1 for _, c in checks if c['known'] and c['pass'])}")
    print(f"traces: {len(traces)}, matching: {sum(1 for r in traces if r['trace']['pass'])}")
    for r in results:
        if r["error"]:
            status = "error"
        else:
            status = "pass" if r in passing_cases else "fail"
        print(f"{status:5} {r['case']}")
        if r["error"]:
            print(f"        {r['error']}")
        for c in r["checks"]:
            if ARGS.verbose or not c["pass"]:
                mark = "ok" if c["pass"] else ("known failure" if c["known"] else "FAIL")
                print(f"        {describe(c)} ({mark})")
        if r["trace"] and (ARGS.verbose or not r["trace"]["pass"]):
            t = r["trace"]
            mark = "ok" if t["pass"] else ("known failure" if t["known"] else "FAIL")
            print(f"        trace: {t['difference'] or 'matches'} ({mark})")
    return 0 if len(passing_cases) == len(results) else 1


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cases", default="/work/shared/conformance")
    parser.add_argument("--swfplay", default=None, help="the swfplay binary")
    parser.add_argument("--filter", default="", help="only cases whose folder contains this")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=int, default=120)
    parser.add_argument("--keep", default="", help="copy each case's WAV and trace here")
    parser.add_argument("--verbose", action="store_true", help="list passing checks too")
    args = parser.parse_args()
    locate_swfplay(parser, args)
    return args


if __name__ == "__main__":
    ARGS = parse_args()
    sys.exit(main())
