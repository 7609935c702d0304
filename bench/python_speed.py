"""The Python module's render() against penumbrix-render's whole process and matplotlib's
plot_surface of the same torus at the same size, in one run; medians.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_speed.py \\
        build/release/src/cli/penumbrix-render [REPEATS]
"""

import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy

import penumbrix


def median_seconds(call, repeats):
    call()  # the first call takes its stores and warms the caches
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def matplotlib_torus(segments, path):
    """The default torus, sampled as the program samples it, drawn by plot_surface at 505 x 355."""
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as pyplot

    r = numpy.linspace(2, 6.75, segments + 1)
    s = numpy.linspace(0, 6.28, segments + 1)
    r, s = numpy.meshgrid(r, s)
    x = numpy.sin(r) * (4 + 2 * numpy.cos(s))
    y = numpy.cos(r) * (4 + 2 * numpy.cos(s))
    z = 2 * numpy.sin(s)
    figure = pyplot.figure(figsize=(5.05, 3.55), dpi=100)
    axes = figure.add_subplot(projection="3d")
    axes.plot_surface(x, y, z, rstride=1, cstride=1, color="#c8c8ff", shade=True)
    axes.view_init(elev=30, azim=10)
    figure.savefig(path)
    pyplot.close(figure)


def main():
    renderer = sys.argv[1]
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    folder = Path(tempfile.mkdtemp())
    print(f"medians of {repeats} runs, seconds")
    for segments in (100, 446):
        scene = penumbrix.Scene(segments=segments)
        figures = {
            "module render()": median_seconds(scene.render, repeats),
            "module save_picture()": median_seconds(
                lambda: scene.save_picture(folder / "module.png"), repeats),
            "penumbrix-render process": median_seconds(
                lambda: subprocess.run([renderer, "--segm", str(segments), "-o",
                                        str(folder / "cli.png")], check=True,
                                       stdout=subprocess.DEVNULL), repeats),
            "matplotlib plot_surface": median_seconds(
                lambda: matplotlib_torus(segments, folder / "mpl.png"), max(3, repeats // 5)),
        }
        for what, seconds in figures.items():
            print(f"{segments:4d} segments  {what:26s} {seconds * 1000:9.1f} ms")


if __name__ == "__main__":
    main()
