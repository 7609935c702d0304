"""Errors of a run with where they come from, and keywords whose values cannot be used."""

import shlex
import subprocess

import pytest

import penumbrix
from penumbrix import FormulaError, OptionError, Scene, Surface

RUN_ERRORS = {
    "does not compile": (
        dict(x="sin(r"),
        dict(formula="x(r,s)", column=6, message="Chybny vyraz", gloss="bad expression", point=None),
    ),
    "fails at a point": (
        dict(z="1/s"),
        dict(formula="z(r,s)", point=(2.0, 0.0), message="Dělení nulou", gloss="division by zero"),
    ),
    "in a surface after the first": (
        dict(surfaces=[Surface(segments=10), Surface(y="ln(s)", s=(-1, 1), segments=4)]),
        dict(formula="surface 2, y(r,s)", surface=2, point=(2.0, -1.0)),
    ),
    "a definition": (dict(definitions="a = 1/0"), dict(line=1, formula="definition line 1")),
    "the picture window": (
        dict(window=(1, 1, -7)),
        dict(message="Floating point division by zero", formula=None, box="EditX1"),
    ),
}


@pytest.mark.parametrize("keywords, fields", RUN_ERRORS.values(), ids=RUN_ERRORS.keys())
def test_run_error_tells_where(renderer, keywords, fields):
    scene = Scene(**keywords)
    with pytest.raises(FormulaError) as raised:
        scene.render()
    error = raised.value
    assert isinstance(error, ValueError)
    for name, value in fields.items():
        assert getattr(error, name) == value, name
    # The one line is the renderer's message.
    assert f"penumbrix-render: {error}\n" in renderer_error(renderer, scene)


def renderer_error(renderer, scene):
    words = shlex.split(scene.command())[1:]
    result = subprocess.run([renderer.program, *words, "-o", str(renderer.folder / "x.png")],
                            capture_output=True, text=True)
    assert result.returncode == 1
    return result.stderr


def test_fit_and_mesh_raise_the_same_error():
    scene = Scene(z="1/s")
    for call in (scene.fit, scene.mesh):
        with pytest.raises(FormulaError, match="division by zero"):
            call()


OPTION_ERRORS = {
    "segments": (dict(segments="2*PI"), "segments", "--segm"),
    "a limit": (dict(r=(2, "abc")), "r", "--r2"),
    "a count of values": (dict(window=(1, 2)), "window", None),
    "size": (dict(size=(10, 10)), "size", "--size"),
    "size with antialias": (dict(size=(7000, 2000), antialias=4), "antialias", "--antialias"),
    "depth": (dict(depth="deep"), "depth", "--depth"),
    "colour": (dict(right_color=(300, 0, 0)), "right_color", "--right-color"),
    "a later surface": (
        dict(surfaces=[Surface(), Surface(segments="abc")]), "surfaces[1].segments", "--segm"),
    "both ways of the first surface": (dict(x="r", surfaces=[Surface()]), "x", None),
    "a number that is none": (dict(distance=float("nan")), "distance", None),
    "threads": (dict(), "threads", "--threads"),
    "axes": (dict(axes="boxed"), "axes", "--axes"),
    "colour map": (dict(colormap="rainbow"), "colormap", "--colormap"),
    "colour range upside down": (dict(color_range=(1, -1)), "color_range", "--color-range"),
    "colour range of a formula": (dict(color_range=(0, "2*PI")), "color_range", "--color-range"),
    "colour range of one value": (dict(color_range=(1,)), "color_range", None),
    "an empty value to colour by": (dict(color_by=""), "color_by", "--color-by"),
    "a later surface's map": (
        dict(surfaces=[Surface(), Surface(colormap="jet")]), "surfaces[1].colormap", "--colormap"),
}


@pytest.mark.parametrize("keywords, keyword, option", OPTION_ERRORS.values(), ids=OPTION_ERRORS.keys())
def test_option_error_names_the_keyword(keywords, keyword, option):
    with pytest.raises(OptionError) as raised:
        Scene(**keywords).render(threads=-1)
    assert isinstance(raised.value, ValueError)
    assert raised.value.keyword == keyword
    assert raised.value.option == option
    assert str(raised.value).startswith(keyword + ": ")


@pytest.mark.parametrize(
    "keywords",
    [dict(x=["r"]), dict(segments=True), dict(r="2..3"), dict(title=3), dict(color_by=("z",))],
)
def test_a_value_of_the_wrong_type_is_a_type_error(keywords):
    with pytest.raises(TypeError, match=next(iter(keywords))):
        Scene(**keywords)


def test_a_letter_always_zero_is_a_warning():
    with pytest.warns(RuntimeWarning, match="X"):
        Scene(z="X+2*sin(s)", segments=10).render()


def test_formula_error_is_public():
    assert penumbrix.FormulaError.__module__ == "penumbrix"
    assert issubclass(penumbrix.OptionError, ValueError)
