#!/usr/bin/env python3
"""Measures how closely swfplay's pictures match Flash Player's reference images.

Runs swfplay over every conformance case folder that has *.expected.png images and is not an
ActionScript 3 movie (replaying its scripted input, `input.json`, when it has one), captures the
stage after each comparison's trigger frame, and compares:
a comparison passes when at most `max_outliers` pixel channels differ by more than `tolerance`
(both 0 unless the case says otherwise; a case may list several such checks, all must pass).
Prints the number of cases, how many match completely, the median PSNR of all comparisons and
the worst failures.

    tools/conformance/measure.py [--cases DIR] [--swfplay PATH] [--filter TEXT] [--jobs N]
                                 [--worst N] [--keep DIR]
                                 [--scripts any|with|without]

Only the Python standard library is used; PNG files are decoded here with zlib.
"""

import argparse
import concurrent.futures
import math
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import tomllib
import zlib

from swfcase import has_scripts, locate_swfplay, movie_body


# ---- PNG --------------------------------------------------------------------------------------

class PngError(Exception):
    pass


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    """Returns (width, height, rgba bytes) of an 8- or 16-bit, non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise PngError("not a PNG")
    pos = 8
    idat = []
    palette = None
    transparency = None
    width = height = depth = color = interlace = None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"tRNS":
            transparency = body
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if width is None:
        raise PngError("no IHDR")
    if interlace:
        raise PngError("interlaced PNG")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(color)
    if channels is None or depth not in (1, 2, 4, 8, 16):
        raise PngError(f"unsupported PNG colour type {color} depth {depth}")
    raw = zlib.decompress(b"".join(idat))
    bits = channels * depth
    stride = (width * bits + 7) // 8
    bpp = max(1, bits // 8)
    rows = []
    prev = bytearray(stride)
    p = 0
    for _ in range(height):
        kind = raw[p]
        line = bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 0xFF
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 0xFF
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif kind == 4:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                upleft = prev[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + _paeth(left, prev[i], upleft)) & 0xFF
        rows.append(line)
        prev = line
    out = bytearray(width * height * 4)
    o = 0
    for line in rows:
        if depth == 16:
            samples = line[0::2]
        elif depth == 8:
            samples = line
        else:
            per = 8 // depth
            mask = (1 << depth) - 1
            samples = bytearray()
            for x in range(width * channels):
                byte = line[x // per]
                shift = 8 - depth * (x % per + 1)
                value = (byte >> shift) & mask
                samples.append(value if color == 3 else value * 255 // mask)
        for x in range(width):
            if color == 6:
                out[o:o + 4] = samples[x * 4:x * 4 + 4]
            elif color == 2:
                out[o:o + 3] = samples[x * 3:x * 3 + 3]
                out[o + 3] = 255
            elif color == 0:
                g = samples[x]
                out[o:o + 4] = bytes((g, g, g, 255))
            elif color == 4:
                g = samples[x * 2]
                out[o:o + 4] = bytes((g, g, g, samples[x * 2 + 1]))
            else:
                index = samples[x]
                rgb = palette[index * 3:index * 3 + 3] if palette else b"\0\0\0"
                alpha = transparency[index] if transparency and index < len(transparency) else 255
                out[o:o + 3] = rgb
                out[o + 3] = alpha
            o += 4
    return width, height, bytes(out)


# ---- Cases ------------------------------------------------------------------------------------

def is_actionscript3(swf_path):
    """True when the movie's FileAttributes tag sets the ActionScript 3 flag."""
    try:
        body = movie_body(swf_path, 4096)
    except ValueError:
        return False
    if not body:
        return False
    nbits = body[0] >> 3
    pos = (5 + 4 * nbits + 7) // 8 + 4
    if pos + 2 > len(body):
        return False
    code_length = struct.unpack("<H", body[pos:pos + 2])[0]
    code, length = code_length >> 6, code_length & 0x3F
    pos += 2
    if length == 0x3F:
        pos += 4
    return code == 69 and pos < len(body) and bool(body[pos] & 0x08)


def find_cases(root, text_filter):
    cases = []
    for folder, _, files in os.walk(root):
        if "test.swf" not in files or "test.toml" not in files:
            continue
        if not any(f.endswith(".expected.png") for f in files):
            continue
        if text_filter and text_filter not in folder:
            continue
        cases.append(folder)
    return sorted(cases)


def comparisons_of(config, frames):
    """(name, trigger frame, [(tolerance, max_outliers), ...]) for each image comparison."""
    result = []
    for name, comparison in (config.get("image_comparisons") or {}).items():
        trigger = comparison.get("trigger", frames)
        if "checks" in comparison:
            checks = [(c.get("tolerance", 0), c.get("max_outliers", 0)) for c in comparison["checks"]]
        else:
            checks = [(comparison.get("tolerance", 0), comparison.get("max_outliers", 0))]
        result.append((name, max(1, min(int(trigger), frames)), checks,
                       bool(comparison.get("known_failure", False))))
    return result


def quality_of(config):
    """The stage quality the case's reference was drawn at (player_options.with_renderer)."""
    renderer = (config.get("player_options") or {}).get("with_renderer") or {}
    quality = renderer.get("quality") if isinstance(renderer, dict) else None
    return quality if quality in ("low", "medium", "high", "best") else None


def compare(expected, actual):
    """(PSNR in dB over RGB, per-channel differences as a histogram list of 256 counts)."""
    histogram = [0] * 256
    squared = 0
    ew, eh, epx = expected
    aw, ah, apx = actual
    if (ew, eh) != (aw, ah):
        return None, None
    for i in range(0, len(epx), 4):
        for c in range(4):
            d = abs(epx[i + c] - apx[i + c])
            histogram[d] += 1
            if c < 3:
                squared += d * d
    mse = squared / (ew * eh * 3)
    psnr = float("inf") if mse == 0 else 10 * math.log10(255 * 255 / mse)
    return psnr, histogram


def outliers(histogram, tolerance):
    return sum(histogram[tolerance + 1:])


def run_case(folder, swfplay, keep):
    with open(os.path.join(folder, "test.toml"), "rb") as f:
        config = tomllib.load(f)
    frames = int(config.get("num_frames", config.get("num_ticks", 1)))
    comparisons = comparisons_of(config, frames)
    name = os.path.relpath(folder, ARGS.cases)
    result = {"case": name, "comparisons": [], "error": None}
    if not comparisons:
        return result
    last = max(trigger for _, trigger, _, _ in comparisons)
    first_expected = read_png(os.path.join(folder, comparisons[0][0] + ".expected.png"))
    width, height = first_expected[0], first_expected[1]
    work = tempfile.mkdtemp(prefix="conformance-")
    try:
        command = [swfplay, os.path.join(folder, "test.swf"), "--frames", str(last),
                   "--size", f"{width}x{height}", "--png-dir", work]
        if os.path.exists(os.path.join(folder, "input.json")):
            command += ["--input", os.path.join(folder, "input.json")]
        quality = quality_of(config)
        if quality:
            command += ["--quality", quality]
        try:
            run = subprocess.run(command, capture_output=True, timeout=ARGS.timeout)
        except subprocess.TimeoutExpired:
            result["error"] = "timeout"
            return result
        if run.returncode != 0:
            result["error"] = "swfplay failed: " + run.stderr.decode(errors="replace").strip()
            if run.returncode < 0:
                result["error"] = f"swfplay crashed (signal {-run.returncode})"
            return result
        for comparison, trigger, checks, known in comparisons:
            expected = read_png(os.path.join(folder, comparison + ".expected.png"))
            frame_png = os.path.join(work, f"frame-{trigger:04d}.png")
            actual = read_png(frame_png)
            psnr, histogram = compare(expected, actual)
            if psnr is None:
                result["comparisons"].append({"name": comparison, "psnr": 0.0, "pass": False,
                                              "outliers": -1, "known": known})
                continue
            passed = all(outliers(histogram, t) <= m for t, m in checks)
            worst = max(outliers(histogram, t) - m for t, m in checks)
            result["comparisons"].append({"name": comparison, "psnr": psnr, "pass": passed,
                                          "outliers": worst, "known": known})
            if keep:
                target = os.path.join(keep, name.replace(os.sep, "__") + "__" + comparison)
                shutil.copy(frame_png, target + ".actual.png")
                shutil.copy(os.path.join(folder, comparison + ".expected.png"),
                            target + ".expected.png")
    except (PngError, OSError, zlib.error) as e:
        result["error"] = f"{type(e).__name__}: {e}"
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return result


def main():
    cases = [c for c in find_cases(ARGS.cases, ARGS.filter)
             if not is_actionscript3(os.path.join(c, "test.swf"))
             and (ARGS.scripts == "any"
                  or has_scripts(os.path.join(c, "test.swf")) == (ARGS.scripts == "with"))]
    if ARGS.keep:
        os.makedirs(ARGS.keep, exist_ok=True)
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=ARGS.jobs) as pool:
        for result in pool.map(lambda c: run_case(c, ARGS.swfplay, ARGS.keep), cases):
            results.append(result)
            if ARGS.verbose:
                status = "error" if result["error"] else (
                    "match" if all(c["pass"] for c in result["comparisons"]) else "differs")
                print(f"{status:8} {result['case']}", file=sys.stderr)

    matched = [r for r in results if not r["error"] and r["comparisons"]
               and all(c["pass"] for c in r["comparisons"])]
    psnrs = [min(c["psnr"], 99.0) for r in results for c in r["comparisons"]]
    errors = [r for r in results if r["error"]]
    print(f"cases: {len(results)}")
    print(f"matching: {len(matched)}")
    print(f"comparisons: {len(psnrs)}, passing: "
          f"{sum(1 for r in results for c in r['comparisons'] if c['pass'])}")
    if psnrs:
        print(f"median PSNR: {statistics.median(psnrs):.2f} dB (identical images count as 99)")
    if errors:
        print(f"errors: {len(errors)}")
        for r in errors:
            print(f"  {r['case']}: {r['error']}")
    failing = sorted(((c["psnr"], r["case"], c) for r in results for c in r["comparisons"]
                      if not c["pass"]), key=lambda t: t[0])
    if failing:
        print(f"worst failures (of {len(failing)}):")
        for psnr, case, c in failing[:ARGS.worst]:
            known = " (known failure)" if c["known"] else ""
            print(f"  {psnr:6.2f} dB  {case} [{c['name']}] outliers over limit: "
                  f"{c['outliers']}{known}")


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cases", default="/work/shared/conformance")
    parser.add_argument("--swfplay", default=None, help="the swfplay binary")
    parser.add_argument("--filter", default="", help="only cases whose folder contains this")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--worst", type=int, default=25)
    parser.add_argument("--timeout", type=int, default=120)
    parser.add_argument("--keep", default="", help="copy actual and expected images here")
    parser.add_argument("--scripts", choices=("any", "with", "without"), default="any",
                        help="only the movies with (or without) ActionScript 1/2")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    locate_swfplay(parser, args)
    return args


if __name__ == "__main__":
    ARGS = parse_args()
    main()
