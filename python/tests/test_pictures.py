"""Pictures byte for byte the renderer's, for scenes that take every way of painting."""

import shlex

import numpy
import pytest

import penumbrix
from penumbrix import Scene, Surface

PLANE = dict(x="r", y="s", z="-1", r=(-6, 6), s=(-6, 6), segments=3)
PLANE_OPTIONS = ["--x", "r", "--y", "s", "--z", "-1", "--r1", "-6", "--r2", "6"]
PLANE_OPTIONS += ["--s1", "-6", "--s2", "6", "--segm", "3"]

CASES = {
    "default": ({}, []),
    "numbers": (
        dict(s=(0, 6.28), r=(2, 6.75), view=(32.5, 20), distance=30, light=(100, 45.25)),
        ["--s2", "6.28", "--alfa-view", "32.5", "--beta-view", "20", "--dist", "30"]
        + ["--alfa-light", "100", "--beta-light", "45.25"],
    ),
    "texts and definitions": (
        dict(s=(0, "2*PI"), z="a*sin(s)", definitions={"a": 2.5}, segments="40"),
        ["--s2", "2*PI", "--z", "a*sin(s)", "--define", "a = 2.5", "--segm", "40"],
    ),
    "window and size": (
        dict(window=(-10, 6.5, -5.125), size=(320, 200), segments=30),
        ["--x1", "-10", "--x2", "6.5", "--y1", "-5.125", "--size", "320x200", "--segm", "30"],
    ),
    "antialias and colours": (
        dict(antialias=2, segments=25, right_color=(224, 80, 80), wrong_color="#50aaff"),
        ["--antialias", "2", "--segm", "25", "--right-color", "224,80,80"]
        + ["--wrong-color", "#50aaff"],
    ),
    "several surfaces in exact depth": (
        dict(
            surfaces=[Surface(segments=30, name="torus"), Surface(**PLANE, right_color="#c0c0c0")],
            depth="exact",
            floor_colors=("#203040", (250, 250, 250)),
        ),
        ["--segm", "30", "--name", "torus", "--add-surface", *PLANE_OPTIONS]
        + ["--right-color", "#c0c0c0", "--depth", "exact", "--floor-colors", "#203040,250,250,250"],
    ),
    "smooth with parameter lines": (
        dict(shading="smooth", grid_lines=10, grid_color="#000000", segments=50),
        ["--shading", "smooth", "--grid-lines", "10", "--grid-color", "#000000", "--segm", "50"],
    ),
    "hidden and swapped": (
        dict(surfaces=[Surface(visible=False), Surface(**PLANE, swap_sides=True)]),
        ["--hide", "--add-surface", *PLANE_OPTIONS, "--swap-sides"],
    ),
    "a box, a title and colour by z": (
        dict(axes="box", title="Torus", xlabel="u", color_by="z", segments=30),
        ["--axes", "box", "--title", "Torus", "--xlabel", "u", "--color-by", "z", "--segm", "30"],
    ),
    "two surfaces coloured by different values": (
        dict(
            surfaces=[
                Surface(segments=24, color_by="r*s", colormap="magma", color_range=(0, 40.5)),
                Surface(**PLANE, color_by="x", color_by_both_sides=True),
            ],
            axes="cross",
            ylabel="depth",
            zlabel="height",
        ),
        ["--segm", "24", "--color-by", "r*s", "--colormap", "magma", "--color-range", "0..40.5"]
        + ["--add-surface", *PLANE_OPTIONS, "--color-by", "x", "--color-by-both-sides"]
        + ["--axes", "cross", "--ylabel", "depth", "--zlabel", "height"],
    ),
    "colour by a value without its bar": (
        dict(color_by="y", colormap="coolwarm", colorbar=False, segments=20),
        ["--color-by", "y", "--colormap", "coolwarm", "--no-colorbar", "--segm", "20"],
    ),
    # T reads what the shadow pass of the run before left: each render starts from none.
    "the carried-over T": (dict(z="2*sin(s)+T/10", segments=20), ["--z", "2*sin(s)+T/10", "--segm", "20"]),
}


@pytest.mark.parametrize("keywords, options", CASES.values(), ids=CASES.keys())
def test_picture_is_the_renderers(renderer, keywords, options):
    scene = Scene(**keywords)
    expected = renderer.picture(options)
    first = scene.render()
    assert first.dtype.name == "uint8" and first.shape == expected.shape
    assert (first == expected).all()
    assert (scene.render(threads=1) == expected).all(), "a second render on one thread differs"
    command = shlex.split(scene.command())
    assert command[0] == "penumbrix-render"
    assert (renderer.picture(command[1:]) == expected).all(), "command() draws another picture"


def test_save_picture_writes_the_renderers_file(renderer, tmp_path):
    scene = Scene(segments=20)
    for suffix in ("png", "bmp", "ppm"):
        ours = tmp_path / f"ours.{suffix}"
        scene.save_picture(ours)
        theirs = renderer.file(["--segm", "20", "-o", "{}"], f"theirs.{suffix}")
        assert ours.read_bytes() == theirs.read_bytes(), suffix


def test_repr_png_decodes_to_the_picture(renderer):
    import io

    from PIL import Image

    scene = Scene(segments=20, antialias=2)
    png = scene._repr_png_()
    assert png == renderer.file(["--segm", "20", "--antialias", "2", "-o", "{}"], "p.png").read_bytes()
    with Image.open(io.BytesIO(png)) as image:
        assert image.mode == "RGB"
        assert (numpy.asarray(image) == scene.render()).all()


def test_version_is_the_programs(renderer):
    assert renderer.run(["--version"]).stdout == f"penumbrix-render {penumbrix.__version__}\n"
