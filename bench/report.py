"""Turns views_bench's Google Benchmark JSON into the table, NAME.json and NAME.png.

    report.py RAW.json [PEERS.json] [--results=NAME]    (NAME: latest)
"""

import json
import os
import sys

RESULTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "results")


def read_benchmarks(path):
    """{(variant, case, size): milliseconds} from Google Benchmark's JSON."""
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


def main():
    name = "latest"
    arguments = []
    for argument in sys.argv[1:]:
        if argument.startswith("--results="):
            name = argument.partition("=")[2]
        else:
            arguments.append(argument)
    context, times = read_benchmarks(arguments[0])
    cores = context.get("threads", context["num_cpus"])
    peers = {}
    if len(arguments) > 1:
        with open(arguments[1]) as file:
            peers = json.load(file)
    sizes = sorted({size for _, _, size in times}, key=megapixels)
    cases = [case for variant, case, size in times if variant == "view" and size == sizes[0]]

    rows = []
    for size in sizes:
        print(f"\n{size} ({megapixels(size):.1f} MP), {cores} threads, "
              f"show alone {times[('show', 'imshow', size)]:.2f} ms")
        header = f"{'view':<11}{'ms':>9}{'baseline ms':>13}{'/baseline':>11}{'floor ms':>10}{'/floor':>8}"
        if peers:
            header += f"{'python3-opencv ms':>19}{'scikit-image ms':>17}"
        print(header)
        for case in cases:
            view = times[("view", case, size)]
            baseline = times[("baseline", case, size)]
            floor = times[("floor", case, size)]
            row = {"size": size, "megapixels": megapixels(size), "view": case,
                   "ms": view, "baseline_ms": baseline, "floor_ms": floor,
                   "to_baseline": view / baseline, "to_floor": view / floor}
            line = (f"{case:<11}{view:>9.2f}{baseline:>13.2f}{view / baseline:>11.3f}"
                    f"{floor:>10.2f}{view / floor:>8.2f}")
            if peers:
                peer = peers.get(f"{case}/{size}", {})
                row.update({"python3_opencv_ms": peer.get("opencv"),
                            "scikit_image_ms": peer.get("skimage")})
                line += "".join(f"{value:>19.1f}" if i == 0 else f"{value:>17.1f}"
                                for i, value in enumerate((peer.get("opencv", float("nan")),
                                                           peer.get("skimage", float("nan")))))
            rows.append(row)
            print(line)

    os.makedirs(RESULTS, exist_ok=True)
    with open(os.path.join(RESULTS, name + ".json"), "w") as file:
        json.dump({"threads": cores, "date": context["date"], "rows": rows},
                  file, indent=1)
    plot(rows, cases, cores, name)


def plot(rows, cases, threads, name):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    figure, axes = plt.subplots(figsize=(9, 6))
    for index, case in enumerate(cases):
        mine = [row for row in rows if row["view"] == case]
        colour = f"C{index}"
        x = [row["megapixels"] for row in mine]
        axes.plot(x, [row["ms"] for row in mine], "-o", color=colour, label=case)
        axes.plot(x, [row["baseline_ms"] for row in mine], "--", color=colour, alpha=0.6)
        axes.plot(x, [row["floor_ms"] for row in mine], ":", color=colour, alpha=0.6)
    axes.set_xlabel("megapixels")
    axes.set_ylabel("ms per render")
    axes.set_yscale("log")
    axes.set_title(f"edgescope views on {threads} threads (dashed: plain sequence; dotted: memory floor)")
    axes.grid(True, which="both", alpha=0.3)
    axes.legend(ncol=2)
    figure.tight_layout()
    figure.savefig(os.path.join(RESULTS, name + ".png"), dpi=100)


if __name__ == "__main__":
    main()
