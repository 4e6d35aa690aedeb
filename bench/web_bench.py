"""The views in the browser against the native plain one-thread sequence,
measured in the same run: web_bench natively with --plain-one-thread, then
its two WebAssembly builds in headless Chromium (the threaded one on a
cross-origin isolated page). Also how soon the page is interactive after
loading from 127.0.0.1, how it keeps up with a burst of 40 Right keys on
the Canny slider at 4000x3000 (the renders after the last key, and the
time until the final level shows), and the size of its .wasm files gzipped.

    web_bench.py NATIVE_WEB_BENCH BENCH_FOLDER PAGE_FOLDER [--runs=N]

Writes bench/results/web.json and prints the tables, each figure the least
and the most of the runs."""

import gzip
import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.request

import cv2
import websocket

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from browser import Page  # noqa: E402
from harness import CANNY_TITLE, photo_like_picture, wait_until  # noqa: E402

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


# What the burst reads: when each key reached the page, when the program took
# a slider's move, and when each canvas was painted.
RECORD_INPUT = """
window.bench = {keys: [], takes: [], paints: []};
addEventListener('keydown', (event) => bench.keys.push(event.timeStamp), true);
Object.defineProperty(window, 'createEdgescope', {configurable: true, set(create) {
  Object.defineProperty(window, 'createEdgescope', {configurable: true, writable: true,
    value: (options) => {
      const take = options.page.takeEvent;
      options.page.takeEvent = () => {
        const event = take();
        if (event && event[0] === options.page.eventCodes.slider)
          bench.takes.push(performance.now());
        return event;
      };
      return create(options);
    }});
}});
const put = CanvasRenderingContext2D.prototype.putImageData;
CanvasRenderingContext2D.prototype.putImageData = function (...parts) {
  bench.paints.push([[...document.querySelectorAll('canvas')].indexOf(this.canvas),
                     performance.now()]);
  return put.apply(this, parts);
};"""
KEYS = 40
KEY_INTERVAL = 1 / 30  # s: a keyboard's repeat


def key_burst(page_folder, isolated, picture):
    """KEYS Right keys on the Canny slider, at a keyboard's repeat, sent
    through DevTools without waiting for the page to take each, as keys
    reach a busy page: (the renders that the program began after the last
    key, ms from the last key until the final level shows). A render begins
    as the program takes the slider's moves that arrived meanwhile, and
    ends in the Canny canvas's paint."""
    page = Page(isolated=isolated, folder=page_folder)
    try:
        driver = page.driver
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": RECORD_INPUT})
        page.open(picture, timeout=300)
        canny = page.windows()[CANNY_TITLE]
        driver.execute_script("document.querySelectorAll('figure')[arguments[0]]"
                              ".querySelector('input').focus()", canny)
        address = driver.capabilities["goog:chromeOptions"]["debuggerAddress"]
        with urllib.request.urlopen(f"http://{address}/json") as listing:
            target = next(t for t in json.load(listing) if t["type"] == "page")
        socket = websocket.create_connection(target["webSocketDebuggerUrl"], suppress_origin=True)
        try:
            for key in range(KEYS):
                for number, kind in enumerate(("rawKeyDown", "keyUp")):
                    socket.send(json.dumps({"id": 2 * key + number + 1,
                                            "method": "Input.dispatchKeyEvent",
                                            "params": {"type": kind, "key": "ArrowRight",
                                                       "code": "ArrowRight",
                                                       "windowsVirtualKeyCode": 39}}))
                time.sleep(KEY_INTERVAL)
            answered = 0
            while answered < 2 * KEYS:
                answered += "id" in json.loads(socket.recv())
        finally:
            socket.close()
        level = 1 + KEYS

        def settled():
            record = driver.execute_script(
                "return [bench.keys, bench.takes, bench.paints, document.querySelectorAll("
                "'figure')[arguments[0]].querySelector('output').textContent, "
                "edgescope.waiting]", canny)
            return record if len(record[0]) == KEYS and record[3] == str(level) and record[4] \
                else None

        record = wait_until(settled, 300, 0.5)
        if not record:
            raise SystemExit(f"the burst did not settle at level {level}")
        time.sleep(2)  # no render is still to come
        keys, takes, paints, _, _ = settled()
        last_key = keys[-1]
        painted = sorted(at for window, at in paints if window == canny)
        # The takes between two paints began one render.
        begun = {next((at for at in painted if at > taken), None)
                 for taken in takes if taken > last_key}
        return len(begun), painted[-1] - last_key
    finally:
        page.close()


def spread(values, digits=2):
    return f"{min(values):.{digits}f}-{max(values):.{digits}f}"


def main():
    native, bench_folder, page_folder = sys.argv[1:4]
    runs = int(next((a.split("=")[1] for a in sys.argv[4:] if a.startswith("--runs=")), 3))
    folder = tempfile.mkdtemp(prefix="edgescope-bench-")
    burst_picture = os.path.join(folder, "1.jpg")
    cv2.imwrite(burst_picture, cv2.resize(photo_like_picture(1000, 750), (4000, 3000)))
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
            result[f"{build}_burst"] = key_burst(page_folder, build == "threads", burst_picture)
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
        renders = [r[f"{build}_burst"][0] for r in results]
        print(f"{build}: {KEYS} Right keys at 4000x3000: {min(renders)}-{max(renders)} renders "
              f"after the last key (target at most 1), the final level "
              f"{spread([r[f'{build}_burst'][1] for r in results], 0)} ms after it")
    for name, size in sizes.items():
        print(f"{name}: {size / 1e6:.3f} MB gzipped")


if __name__ == "__main__":
    main()
