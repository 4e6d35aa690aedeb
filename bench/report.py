"""Turns runs of views_bench's Google Benchmark JSON, one file a run, into the
tables, NAME.json, and ratios.png over every platform's saved results.

    report.py RAW.json... [--peers=PEERS.json] [--results=NAME] [--platform=TEXT]

NAME is latest (Linux) or windows; TEXT titles the platform's panel.
Each figure is given as the least and the most of the runs.
"""

import json
import os
import sys

RESULTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "results")
PANELS = (("latest", "Linux"), ("windows", "Windows under wine"))


def read_run(path):
    """The run's context and {(variant, case, size): milliseconds}."""
    with open(path) as file:
        raw = json.load(file)
    times = {}
    for entry in raw["benchmarks"]:
        variant, *case, size = entry["name"].split("/min_time")[0].split("/")
        assert entry["time_unit"] == "ms"
        times[(variant, "/".join(case), size)] = entry["real_time"]
        if "threads" in entry:
            raw["context"]["threads"] = int(entry["threads"])
    return raw["context"], times


def megapixels(size):
    width, height = map(int, size.split("x"))
    return width * height / 1e6


def spread(values, digits):
    low, high = min(values), max(values)
    return f"{low:.{digits}f}-{high:.{digits}f}"


def view_rows(runs, peers):
    """Each view against the plain sequence and the floor, per size."""
    sizes = sorted({size for times in runs for variant, _, size in times if variant == "view"},
                   key=megapixels)
    cases = [case for variant, case, size in runs[0] if variant == "view" and size == sizes[0]]
    rows = []
    for size in sizes:
        show = [times[("show", "imshow", size)] for times in runs]
        print(f"\n{size} ({megapixels(size):.1f} MP), show alone {spread(show, 2)} ms")
        header = f"{'view':<11}{'ms':>13}{'baseline ms':>15}{'/baseline':>14}{'/floor':>13}"
        if peers:
            header += f"{'python3-opencv ms':>19}{'scikit-image ms':>17}"
        print(header)
        for case in cases:
            ms = [times[("view", case, size)] for times in runs]
            baseline = [times[("baseline", case, size)] for times in runs]
            ratios = [times[("view", case, size)] / times[("baseline", case, size)]
                      for times in runs]
            to_floor = [times[("view", case, size)] / times[("floor", case, size)]
                        for times in runs]
            row = {"size": size, "megapixels": megapixels(size), "view": case, "ms": ms,
                   "baseline_ms": baseline, "to_baseline": ratios, "to_floor": to_floor}
            line = (f"{case:<11}{spread(ms, 2):>13}{spread(baseline, 1):>15}"
                    f"{spread(ratios, 3):>14}{spread(to_floor, 2):>13}")
            if peers:
                peer = peers.get(f"{case}/{size}", {})
                row.update({"python3_opencv_ms": peer.get("opencv"),
                            "scikit_image_ms": peer.get("skimage")})
                line += f"{peer.get('opencv', float('nan')):>19.1f}"
                line += f"{peer.get('skimage', float('nan')):>17.1f}"
            rows.append(row)
            print(line)
    return rows


def display_rows(runs):
    """The display alone in 960x540 windows: each view's window after a
    slider move, the Sobel window's with the copy that the first move of
    another slider makes of it, and a wheel step that draws all four, against the view's
    own render (its slider move less its display step, zoomed out) and the
    Sobel view's at level 1; and a pointer move that marks all four windows
    and sets their captions, against one zoomed-in window's display step."""
    sizes = sorted({size for times in runs for variant, _, size in times
                    if variant == "display"}, key=megapixels)
    renders = {"canny": "canny/120", "sobel": "sobel/1", "scharr": "scharr"}

    def render(times, view, size):
        case = renders[view]
        if ("view", case, size) not in times:
            return None
        return times[("view", case, size)] - times[("display", f"{view}/out", size)]

    rows = []
    for size in sizes:
        print(f"\n{size}, display in 960x540 windows")
        print(f"{'step':<22}{'ms':>13}{'/render':>13}  of")
        steps = [("display", f"{view}/{zoom}", view) for zoom in ("out", "in")
                 for view in ("picture", "canny", "sobel", "scharr")]
        steps += [("handover", "sobel/out", "sobel"),
                  ("wheel", "all/out", "sobel"), ("wheel", "all/in", "sobel"),
                  ("pointer", "all/out", "display/sobel/in"),
                  ("pointer", "all/in", "display/sobel/in")]
        for variant, step, against in steps:
            if (variant, step, size) not in runs[0]:
                continue
            ms = [times[(variant, step, size)] for times in runs]
            row = {"size": size, "step": f"{variant}/{step}", "ms": ms}
            line = f"{variant + '/' + step:<22}{spread(ms, 2):>13}"
            if variant == "pointer":
                # Against one zoomed-in window's display step, in the same run.
                ratios = [times[(variant, step, size)] / times[("display", "sobel/in", size)]
                          for times in runs]
                row.update({"to_display_step": ratios})
                line += f"{spread(ratios, 3):>13}  {against}"
            elif against in renders and render(runs[0], against, size):
                ratios = [times[(variant, step, size)] / render(times, against, size)
                          for times in runs]
                row.update({"to_render": ratios, "render": renders[against]})
                line += f"{spread(ratios, 3):>13}  {renders[against]}"
            rows.append(row)
            print(line)
    return rows


def main():
    name, platform, peers_path, raws = "latest", "Linux", None, []
    for argument in sys.argv[1:]:
        key, _, value = argument.partition("=")
        if key == "--results":
            name = value
        elif key == "--platform":
            platform = value
        elif key == "--peers":
            peers_path = value
        else:
            raws.append(argument)
    contexts, runs = zip(*(read_run(path) for path in raws))
    threads = contexts[0].get("threads", contexts[0]["num_cpus"])
    print(f"{platform}, {threads} threads, {len(runs)} runs in a row (least-most)")
    peers = {}
    if peers_path:
        with open(peers_path) as file:
            peers = json.load(file)
    views = view_rows(runs, peers)
    display = display_rows(runs)
    os.makedirs(RESULTS, exist_ok=True)
    with open(os.path.join(RESULTS, name + ".json"), "w") as file:
        json.dump({"platform": platform, "threads": threads, "runs": len(runs),
                   "date": contexts[0]["date"], "rows": views, "display": display},
                  file, indent=1)
    plot()


def plot():
    """ratios.png: each view's time over the plain sequence's, per picture
    size, one panel per platform whose results are saved: the runs' median,
    with bars from their least to their most."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    saved = []
    for name, _ in PANELS:
        path = os.path.join(RESULTS, name + ".json")
        if os.path.exists(path):
            with open(path) as file:
                saved.append(json.load(file))
    figure, panels = plt.subplots(1, len(saved), figsize=(7 * len(saved), 5), sharey=True,
                                  squeeze=False)
    for axes, results in zip(panels[0], saved):
        rows = results["rows"]
        sizes = sorted({row["size"] for row in rows}, key=megapixels)
        cases = list(dict.fromkeys(row["view"] for row in rows))
        width = 0.8 / len(cases)
        for index, case in enumerate(cases):
            ratios = [next(row["to_baseline"] for row in rows
                           if row["view"] == case and row["size"] == size) for size in sizes]
            middle = [sorted(r)[len(r) // 2] for r in ratios]
            errors = [[m - min(r) for m, r in zip(middle, ratios)],
                      [max(r) - m for m, r in zip(middle, ratios)]]
            axes.bar([i + (index - len(cases) / 2 + 0.5) * width for i in range(len(sizes))],
                     middle, width, yerr=errors, capsize=2, label=case, color=f"C{index}")
        axes.set_xticks(range(len(sizes)), [f"{size}\n{megapixels(size):.1f} MP"
                                            for size in sizes])
        axes.set_title(f"{results['platform']}, {results['threads']} threads, "
                       f"{results.get('runs', 1)} runs")
        axes.set_ylabel("time / plain sequence's (lower is faster)")
        axes.grid(True, axis="y", alpha=0.3)
    panels[0][0].legend(ncol=2, fontsize="small")
    figure.tight_layout()
    figure.savefig(os.path.join(RESULTS, "ratios.png"), dpi=100)
    plt.close(figure)


if __name__ == "__main__":
    main()
