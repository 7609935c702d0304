"""Scene files, the command line, Fit, values and copies, pickling and the mesh."""

import pickle
import shlex

import numpy
import pytest

from penumbrix import Scene, Surface

TWO_SURFACES = Scene(
    surfaces=[
        Surface(segments=12, name="ring", right_color="#e05050"),
        Surface(x="r", y="s", z="-2", r=(-6, 6), s=(-6, 6), segments=2, swap_sides=True),
    ],
    definitions=["a = 1.5", "b = a*2"],
    view=(35, 25.5),
    depth="exact",
    grid_lines=3,
)


ANNOTATED = Scene(
    surfaces=[
        Surface(
            segments=12,
            color_by="z",
            colormap="plasma",
            color_range=(-1, 0.25),
            color_by_both_sides=True,
        ),
        Surface(x="r", y="s", z="-2", r=(-6, 6), s=(-6, 6), color_by="r+s"),
    ],
    axes="box",
    xlabel="u",
    ylabel="v",
    zlabel="w(u, v)",
    title="Ein Torus, ÿ",
    font="/nowhere/font.ttf",
    colorbar=False,
)


@pytest.mark.parametrize(
    "scene", [Scene(), TWO_SURFACES, ANNOTATED], ids=["default", "two surfaces", "annotated"]
)
def test_scene_round_trips(tmp_path, scene):
    path = tmp_path / "scene.toml"
    scene.save(path)
    assert Scene.load(path) == scene
    assert Scene.from_text(scene.text()) == scene
    assert Scene(**scene.keywords()) == scene
    assert pickle.loads(pickle.dumps(scene)) == scene


def test_saved_scene_is_the_renderers(renderer, tmp_path):
    TWO_SURFACES.save(tmp_path / "ours.toml")
    words = shlex.split(TWO_SURFACES.command())[1:]
    theirs = renderer.file([*words, "--save-scene", "{}"], "theirs.toml")
    assert (tmp_path / "ours.toml").read_text() == theirs.read_text()


def test_loaded_scene_draws_as_the_renderer_draws_it(renderer, tmp_path):
    path = tmp_path / "scene.toml"
    TWO_SURFACES.save(path)
    assert (Scene.load(path).render() == renderer.picture(["--scene", str(path)])).all()


def test_load_tells_what_is_wrong(tmp_path):
    with pytest.raises(OSError, match="No such file"):
        Scene.load(tmp_path / "none.toml")
    (tmp_path / "bad.toml").write_text("segm = 'abc'\n")
    with pytest.raises(ValueError, match="line 1"):
        Scene.load(tmp_path / "bad.toml")


def test_fit_chooses_the_renderers_window(renderer):
    scene = Scene(view=(60, 40), segments=30, size=(400, 400))
    fitted = scene.fit()
    printed = renderer.run(["--alfa-view", "60", "--beta-view", "40", "--segm", "30"]
                           + ["--size", "400x400", "--fit"]).stdout.splitlines()[0]
    x1, x2, y1 = fitted.window
    assert printed == f"--x1 {x1} --x2 {x2} --y1 {y1}"
    assert scene.window == ("-12", "7", "-7"), "fit() changed the scene it was called on"


def test_replace_and_values():
    scene = Scene(segments=20).replace(x="r", view=(1, 2))
    assert (scene.x, scene.segments, scene.view) == ("r", "20", ("1", "2"))
    assert scene.top == "6.30" and scene.size == (500, 350)
    assert Scene(s=(0, 6.28)).s == ("0", "6.28") and Scene(distance=1 / 3).distance == repr(1 / 3)
    two = TWO_SURFACES.replace(segments=5)
    assert [s.segments for s in two.surfaces] == ["5", "2"]
    assert two.surfaces[0].name == "ring" and two.surfaces[1].swap_sides


def test_annotations_and_colours_read_back():
    scene = ANNOTATED
    assert (scene.axes, scene.xlabel, scene.ylabel, scene.zlabel) == ("box", "u", "v", "w(u, v)")
    assert (scene.title, scene.font) == ("Ein Torus, ÿ", "/nowhere/font.ttf")
    assert scene.colorbar is False
    assert (scene.color_by, scene.colormap, scene.color_range) == ("z", "plasma", ("-1", "0.25"))
    second = scene.surfaces[1]
    assert (second.color_by, second.colormap, second.color_range) == ("r+s", "viridis", None)
    assert scene.color_by_both_sides and not second.color_by_both_sides
    plain = Scene()
    assert (plain.axes, plain.title, plain.font, plain.colorbar) == ("off", None, None, True)
    assert (plain.xlabel, plain.color_by, plain.color_range) == ("x", None, None)
    changed = scene.replace(color_by="x", axes="cross", colorbar=True)
    assert [s.color_by for s in changed.surfaces] == ["x", "r+s"]
    assert (changed.axes, changed.colorbar, changed.title) == ("cross", True, scene.title)


def test_mesh_is_the_renderers_obj(renderer, tmp_path):
    scene = TWO_SURFACES
    vertices, faces, normals, uv = scene.mesh()
    words = shlex.split(scene.command())[1:]
    obj = renderer.file([*words, "--mesh", "{}"], "theirs.obj")
    lines = [line.split() for line in obj.read_text().splitlines()]

    def table(tag):
        return numpy.array([[float(v) for v in line[1:]] for line in lines if line[0] == tag])

    assert (vertices == table("v")).all() and (normals == table("vn")).all()
    faces_of_file = [[corner.split("/") for corner in line[1:]] for line in lines if line[0] == "f"]
    corners = numpy.array(faces_of_file, int) - 1
    assert (faces == corners[:, :, 0]).all() and (faces == corners[:, :, 2]).all()
    assert (uv == table("vt")[corners[:, :, 1]]).all()
    scene.save_mesh(tmp_path / "ours.obj")
    assert (tmp_path / "ours.obj").read_bytes() == obj.read_bytes()
