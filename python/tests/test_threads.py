"""Renders at once: from several Python threads, and on workers of other processes."""

import multiprocessing
import os
import threading

import pytest

from penumbrix import Scene

SWEEP_BASE = Scene(segments=24, size=(160, 120), light=(40, 30))


def sweep_scene(frame):
    return SWEEP_BASE.replace(view=(10 + frame * 360 / 32, 30))


def render_frame(scene):
    return scene.render(threads=1)


def test_two_threads_render_two_scenes_at_once():
    scenes = [Scene(segments=60), Scene(segments=40, x="r", y="s", z="sin(r)*cos(s)",
                                        r=(-4, 4), s=(-4, 4), depth="exact")]
    expected = [scene.render() for scene in scenes]
    start = threading.Barrier(len(scenes))
    results = [[] for _ in scenes]

    def draw(index):
        start.wait()
        for _ in range(5):
            results[index].append(scenes[index].render())

    threads = [threading.Thread(target=draw, args=(i,)) for i in range(len(scenes))]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    for pictures, picture in zip(results, expected):
        assert len(pictures) == 5 and all((p == picture).all() for p in pictures)


def test_python_runs_on_while_a_render_draws():
    scene = Scene(segments=447, antialias=2)
    started = threading.Event()
    drawing = threading.Thread(target=lambda: (started.set(), scene.render(threads=1)))
    drawing.start()
    started.wait()
    steps = 0
    while drawing.is_alive():
        steps += 1
    drawing.join()
    # Holding the GIL, the render would let this thread run for a few steps at most.
    assert steps > 10000


def test_pickled_scenes_render_alike_in_other_processes():
    scenes = [sweep_scene(frame) for frame in range(4)]
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        pictures = pool.map(render_frame, scenes)
    assert all((p == render_frame(s)).all() for p, s in zip(pictures, scenes))


@pytest.mark.skipif(os.environ.get("PENUMBRIX_SANITIZED") == "1",
                    reason="the cluster's worker processes are slow under the sanitizers")
def test_a_sweep_on_a_dask_cluster_is_the_local_one():
    distributed = pytest.importorskip("distributed")
    scenes = [sweep_scene(frame) for frame in range(32)]
    local = [render_frame(scene) for scene in scenes]
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster:
        with distributed.Client(cluster) as client:
            frames = client.gather(client.map(render_frame, scenes))
    assert len(frames) == 32
    assert all(f.tobytes() == l.tobytes() for f, l in zip(frames, local))
