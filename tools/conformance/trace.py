#!/usr/bin/env python3
"""Measures how closely the script machine's trace output matches Flash Player's.

Runs `swfplay --trace` over every conformance case folder that has an expected `output.txt` and
is not an ActionScript 3 movie, for the case's `num_frames` (or `num_ticks`) frames, with its
scripted input (`input.json`, replayed by `swfplay --input` at the movie's own size), and compares the trace line by line with `output.txt`. A case's
`[approximations]` let numbers differ: `bare_numbers` compares lines that are one number each,
`number_patterns` (regular expressions) compares their captured numbers; a number passes within
`epsilon` (absolute) or `max_relative` (relative to the larger magnitude). Prints the number of
cases, how many pass, the counts per top-level folder and the failing cases.

    tools/conformance/trace.py [--cases DIR] [--swfplay PATH] [--filter TEXT] [--jobs N]
                               [--timeout S] [--verbose] [--list]

Only the Python standard library is used.
"""

import argparse
import concurrent.futures
import difflib
import math
import os
import re
import subprocess
import sys
import tempfile
import tomllib

from measure import is_actionscript3
from swfcase import locate_swfplay


def find_cases(root, text_filter):
    cases = []
    for folder, _, files in os.walk(root):
        if "test.swf" not in files or "test.toml" not in files or "output.txt" not in files:
            continue
        if text_filter and text_filter not in os.path.relpath(folder, root):
            continue
        cases.append(folder)
    return sorted(cases)


def read_lines(path):
    with open(path, "rb") as f:
        text = f.read().decode("utf-8", errors="replace")
    text = text.replace("\r\n", "\n").replace("\r", "\n")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def parse_number(text):
    try:
        return float(text.strip())
    except ValueError:
        return None


def numbers_close(actual, expected, approx):
    if math.isnan(actual) and math.isnan(expected):
        return True
    if actual == expected:
        return True
    difference = abs(actual - expected)
    if difference <= approx.get("epsilon", 0.0):
        return True
    relative = approx.get("max_relative")
    return relative is not None and difference <= relative * max(abs(actual), abs(expected))


def lines_match(actual, expected, approx):
    if actual == expected:
        return True
    if not approx:
        return False
    if approx.get("bare_numbers"):
        a, e = parse_number(actual), parse_number(expected)
        if a is not None and e is not None:
            return numbers_close(a, e, approx)
    for pattern in approx.get("number_patterns", []):
        regex = re.compile(pattern)
        ma, me = regex.fullmatch(actual), regex.fullmatch(expected)
        if not ma or not me or len(ma.groups()) != len(me.groups()):
            continue
        outside_a = regex.sub("", actual)
        outside_e = regex.sub("", expected)
        if outside_a != outside_e:
            continue
        ok = True
        for ga, ge in zip(ma.groups(), me.groups()):
            a, e = parse_number(ga or ""), parse_number(ge or "")
            if a is None or e is None:
                ok = ok and ga == ge
            else:
                ok = ok and numbers_close(a, e, approx)
        if ok:
            return True
    return False


def outputs_match(actual, expected, approx):
    return len(actual) == len(expected) and all(
        lines_match(a, e, approx) for a, e in zip(actual, expected))


def read_config(path):
    """The case's settings; a file TOML cannot read gives what the key lines say."""
    with open(path, "rb") as f:
        data = f.read()
    try:
        return tomllib.loads(data.decode("utf-8", errors="replace"))
    except tomllib.TOMLDecodeError:
        config = {}
        for key in ("num_frames", "num_ticks"):
            match = re.search(rb"^" + key.encode() + rb"\s*=\s*(\d+)", data, re.MULTILINE)
            if match:
                config[key] = int(match.group(1))
        return config


def run_case(folder, swfplay, timeout):
    name = os.path.relpath(folder, ARGS.cases)
    result = {"case": name, "pass": False, "error": None, "actual": [], "expected": []}
    config = read_config(os.path.join(folder, "test.toml"))
    frames = max(1, int(config.get("num_frames", config.get("num_ticks", 1))))
    approx = config.get("approximations") or {}
    expected = read_lines(os.path.join(folder, "output.txt"))
    result["expected"] = expected
    handle, trace = tempfile.mkstemp(prefix="trace-", suffix=".txt")
    os.close(handle)
    try:
        command = [swfplay, os.path.join(folder, "test.swf"), "--frames", str(frames),
                   "--trace", trace]
        # A case may name the size of the player's view (the Stage's size when not scaled).
        viewport = (config.get("player_options") or {}).get("viewport_dimensions") or {}
        size = None
        if viewport.get("width") and viewport.get("height"):
            size = f"{int(viewport['width'])}x{int(viewport['height'])}"
        if os.path.exists(os.path.join(folder, "input.json")):
            command += ["--input", os.path.join(folder, "input.json")]
            if size:
                command += ["--size", size]
        else:
            command += ["--size", size or "16x16"]
        try:
            run = subprocess.run(command, capture_output=True, timeout=timeout, cwd=folder)
        except subprocess.TimeoutExpired:
            result["error"] = "timeout"
            return result
        if run.returncode < 0:
            result["error"] = f"swfplay crashed (signal {-run.returncode})"
        elif run.returncode != 0:
            result["error"] = "swfplay failed: " + run.stderr.decode(errors="replace").strip()
        if os.path.exists(trace):
            result["actual"] = read_lines(trace)
        if not result["error"]:
            result["pass"] = outputs_match(result["actual"], expected, approx)
    finally:
        if os.path.exists(trace):
            os.remove(trace)
    return result


def top_folder(case):
    return case.split(os.sep, 1)[0]


def main():
    cases = [c for c in find_cases(ARGS.cases, ARGS.filter)
             if not is_actionscript3(os.path.join(c, "test.swf"))]
    if ARGS.list:
        for case in cases:
            print(os.path.relpath(case, ARGS.cases))
        return 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=ARGS.jobs) as pool:
        results = list(pool.map(lambda c: run_case(c, ARGS.swfplay, ARGS.timeout), cases))

    folders = {}
    for r in results:
        total, passed = folders.get(top_folder(r["case"]), (0, 0))
        folders[top_folder(r["case"])] = (total + 1, passed + (1 if r["pass"] else 0))
    passed = sum(1 for r in results if r["pass"])
    print(f"cases: {len(results)}")
    print(f"passed: {passed}")
    for folder in sorted(folders):
        total, ok = folders[folder]
        print(f"  {folder}: {ok}/{total}")
    failing = [r for r in results if not r["pass"]]
    if failing:
        print(f"failing ({len(failing)}):")
    for r in failing:
        reason = f" [{r['error']}]" if r["error"] else ""
        print(f"  {r['case']}{reason}")
        if ARGS.verbose:
            for line in difflib.unified_diff(r["expected"], r["actual"], "expected", "actual",
                                             lineterm="", n=2):
                print("      " + line)
    return 0


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cases", default="/work/shared/conformance")
    parser.add_argument("--swfplay", default=None, help="the swfplay binary")
    parser.add_argument("--filter", default="", help="only cases whose folder contains this")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=int, default=60)
    parser.add_argument("--verbose", action="store_true", help="print a diff of each failure")
    parser.add_argument("--list", action="store_true", help="list the cases and stop")
    args = parser.parse_args()
    locate_swfplay(parser, args)
    return args


if __name__ == "__main__":
    ARGS = parse_args()
    sys.exit(main())
