#!/usr/bin/env python3
"""Runs benchmark programs and prints each benchmark as a ratio to the
reference of its group, measured in the same run.

A benchmark named "<group>/reference" (or "<group>/reference/<args>") is the
reference of every other benchmark "<group>/<case>..." with the same
arguments suffix when one exists, else of the whole group.

Usage: bench/ratios.py [BENCH_PROGRAM ...]   (default: every bench_* program
in build/run/bin, the optimised build that ./run.sh makes)
"""
import glob
import json
import os
import subprocess
import sys


def run(program):
    out = subprocess.run([program, "--benchmark_format=json"], check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out)["benchmarks"]


def split(name):
    parts = name.split("/")
    group = parts[0]
    case = parts[1] if len(parts) > 1 else ""
    args = "/".join(parts[2:])
    return group, case, args


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    programs = sys.argv[1:] or sorted(glob.glob(os.path.join(root, "build/run/bin/bench_*")))
    if not programs:
        sys.exit("no benchmark programs: build with ./run.sh --build-only first")
    for program in programs:
        print(f"== {os.path.basename(program)}")
        results = [b for b in run(program) if b.get("run_type", "iteration") == "iteration"]
        refs = {}
        for b in results:
            group, case, args = split(b["name"])
            if case == "reference":
                refs[(group, args)] = b
                refs.setdefault((group, None), b)
        for b in results:
            group, case, args = split(b["name"])
            if case == "reference":
                continue
            ref = refs.get((group, args)) or refs.get((group, None))
            line = f"{b['name']:<60} {b['real_time']:>12.1f} {b['time_unit']}"
            if ref:
                ratio = b["real_time"] / ref["real_time"] if ref["real_time"] else float("nan")
                line += f"   ratio {ratio:6.2f} x {ref['name']}"
            extra = {k: v for k, v in b.items() if k not in (
                "name", "run_name", "run_type", "repetitions", "repetition_index",
                "threads", "iterations", "real_time", "cpu_time", "time_unit",
                "family_index", "per_family_instance_index", "aggregate_name")}
            for k, v in extra.items():
                line += f"  {k}={v:.4g}" if isinstance(v, float) else f"  {k}={v}"
            print(line)


if __name__ == "__main__":
    main()
