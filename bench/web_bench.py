"""The views in the browser against the native plain one-thread sequence,
measured in the same run: web_bench natively with --plain-one-thread, then
its two WebAssembly builds in headless Chromium (the threaded one on a
cross-origin isolated page). Also how soon the page is interactive after
loading from 127.0.0.1, and the size of its .wasm files gzipped.

    web_bench.py NATIVE_WEB_BENCH BENCH_FOLDER PAGE_FOLDER [--runs=N]

Writes bench/results/web.json and prints the tables, each figure the least
and the most of the runs."""

import gzip
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from browser import Page  # noqa: E402
from harness import wait_until  # noqa: E402

RESULTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "results")


def parse(lines):
    times = {}
    for line in lines:
        case, variant, milliseconds = line.split()
        times[(case, variant)] = float(milliseconds)
    return times


def in_browser(bench_folder, build):
    page = Page(isolated=build == "threads", folder=bench_folder)
    try:
        page.driver.get(f"{page.address}web_bench.html?build={build}")
        done = wait_until(lambda: page.driver.execute_script("return bench.status") is not None,
                          600, 0.5)
        status = page.driver.execute_script("return bench.status")
        if not done or status != 0:
            raise SystemExit(f"web_bench-{build} did not finish: {status}")
        return parse(page.driver.execute_script("return bench.lines"))
    finally:
        page.close()


def interactive_after(page_folder, isolated):
    """Milliseconds from navigation to the program's first wait for input."""
    page = Page(isolated=isolated, folder=page_folder)
    try:
        state = page.open()
        return state["interactiveAt"]
    finally:
        page.close()


def spread(values, digits=2):
    return f"{min(values):.{digits}f}-{max(values):.{digits}f}"


def main():
    native, bench_folder, page_folder = sys.argv[1:4]
    runs = int(next((a.split("=")[1] for a in sys.argv[4:] if a.startswith("--runs=")), 3))
    results = []
    for run in range(runs):
        plain = parse(subprocess.run([native, "--plain-one-thread"], check=True,
                                     capture_output=True, text=True).stdout.splitlines())
        result = {"native_plain_ms": {case: ms for (case, _), ms in plain.items()}}
        for build in ("single", "threads"):
            times = in_browser(bench_folder, build)
            result[build] = {f"{case} {variant}": ms / plain[(case, "plain")]
                             for (case, variant), ms in times.items()}
            result[f"{build}_interactive_ms"] = interactive_after(page_folder, build == "threads")
        results.append(result)
        print(f"run {run + 1} of {runs} done", file=sys.stderr)
    sizes = {}
    for name in sorted(os.listdir(page_folder)):
        if name.endswith(".wasm"):
            with open(os.path.join(page_folder, name), "rb") as file:
                sizes[name] = len(gzip.compress(file.read(), 9))
    os.makedirs(RESULTS, exist_ok=True)
    with open(os.path.join(RESULTS, "web.json"), "w") as file:
        json.dump({"runs": results, "wasm_gzip_bytes": sizes, "cores": len(os.sched_getaffinity(0)),
                   "date": time.strftime("%Y-%m-%d")}, file, indent=1)

    cases = list(results[0]["native_plain_ms"])
    print(f"\n3840x2160, {runs} runs in a row; ratios to the native plain sequence on one "
          f"thread (its ms first); {len(os.sched_getaffinity(0))} cores")
    print("| case | native plain, 1 thread, ms | single: view | single: plain "
          "| threads: view | threads: plain |")
    print("|---|---|---|---|---|---|")
    for case in cases:
        cells = [spread([r["native_plain_ms"][case] for r in results], 1)]
        for build in ("single", "threads"):
            for variant in ("view", "plain"):
                cells.append(spread([r[build][f"{case} {variant}"] for r in results]))
        print(f"| {case} | " + " | ".join(cells) + " |")
    for build, target in (("single", 2.0), ("threads", 0.5)):
        worst = [max(r[build][f"{case} view"] for case in cases) for r in results]
        print(f"\n{build}: slowest view {spread(worst)} of the native plain sequence "
              f"(target at most {target})")
        print(f"{build}: interactive after "
              f"{spread([r[f'{build}_interactive_ms'] for r in results], 0)} ms")
    for name, size in sizes.items():
        print(f"{name}: {size / 1e6:.3f} MB gzipped")


if __name__ == "__main__":
    main()
