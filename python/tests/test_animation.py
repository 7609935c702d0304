"""Animations: frames byte for byte the renderer's numbered pictures, files the encoders write,
and the errors of what moves."""

import json
import subprocess

import numpy
import pytest
from PIL import Image

from penumbrix import OptionError, Scene

SMALL = dict(segments=12, size=(100, 70))
SMALL_OPTIONS = ["--segm", "12", "--size", "100x70"]
PARAMETER = dict(z="a*sin(s)", definitions=["a = 1.5 in 0 .. 3"])
PARAMETER_OPTIONS = ["--z", "a*sin(s)", "--define", "a = 1.5 in 0 .. 3"]

CASES = {
    "turntable": (SMALL, {"alfa-view": (10, 370)}, {}, ["--animate", "alfa-view=10..370"]),
    "parameter morph": (
        {**SMALL, **PARAMETER},
        {"a": (0, 3), "beta-view": (20, 40.5)},
        {},
        PARAMETER_OPTIONS + ["--animate", "a=0..3", "--animate", "beta-view=20..40.5"],
    ),
    "loop of a set parameter": (
        {**SMALL, **PARAMETER, "set": {"a": 2.25}},
        {"dist": (20, 30)},
        {"loop": True},
        PARAMETER_OPTIONS + ["--set", "a=2.25", "--animate", "dist=20..30", "--loop"],
    ),
}


@pytest.mark.parametrize("case", CASES, ids=list(CASES))
def test_frames_are_the_renderers_numbered_pictures(renderer, case):
    keywords, animate, options, arguments = CASES[case]
    frames = 5
    renderer.run([*SMALL_OPTIONS, *arguments, "--frames", str(frames), "--quiet"]
                 + ["-o", str(renderer.folder / "f-%04d.png")])
    drawn = Scene(**keywords).animate(animate, frames=frames, threads=3, **options)
    assert len(drawn) == frames
    pictures = list(drawn)
    assert len(pictures) == frames
    for k, picture in enumerate(pictures):
        expected = numpy.asarray(Image.open(renderer.folder / f"f-{k:04d}.png").convert("RGB"))
        assert picture.dtype == numpy.uint8 and picture.shape == expected.shape
        assert numpy.array_equal(picture, expected), f"frame {k}"


def test_a_frame_is_the_still_of_its_values():
    frames = list(Scene(**SMALL).animate({"alfa-view": (0, 90)}, frames=4))
    assert numpy.array_equal(frames[2], Scene(**SMALL, view=(60, 30)).render())
    assert not numpy.array_equal(frames[0], frames[1])


def test_a_scenes_own_animation_is_the_default(tmp_path):
    path = tmp_path / "turn.toml"
    path.write_text(Scene(**SMALL).text() + '\n[animation]\nanimate = ["alfa-view=0..90"]\n'
                    "frames = 3\n")
    scene = Scene.load(path)
    own = list(scene.animate())
    given = list(Scene(**SMALL).animate({"alfa-view": (0, 90)}, frames=3))
    assert len(own) == 3 and all(numpy.array_equal(a, b) for a, b in zip(own, given))


def test_set_gives_a_parameter_the_value_of_a_definition():
    swept = Scene(**SMALL, **PARAMETER, set={"a": 2}).render()
    assert numpy.array_equal(swept, Scene(**SMALL, z="a*sin(s)", definitions={"a": 2}).render())
    with pytest.raises(OptionError, match="no definition is named 'b'") as raised:
        Scene(**PARAMETER, set={"b": 2})
    assert raised.value.keyword == "set['b']"


def test_gif_and_mp4_files(tmp_path):
    scene = Scene(**SMALL)
    gif, mp4 = tmp_path / "turn.gif", tmp_path / "turn.mp4"
    scene.save_animation(gif, {"alfa-view": (0, 90)}, frames=4, fps=10)
    scene.save_animation(mp4, {"alfa-view": (0, 90)}, frames=6, fps=12, crf=20)
    identified = subprocess.run(["identify", gif], capture_output=True, text=True, check=True)
    assert len(identified.stdout.splitlines()) == 4
    probed = subprocess.run(
        ["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
         "stream=codec_name,nb_read_frames,width,height,r_frame_rate", "-of", "json", mp4],
        capture_output=True, text=True, check=True)
    stream = json.loads(probed.stdout)["streams"][0]
    assert stream["codec_name"] == "h264" and stream["nb_read_frames"] == "6"
    assert stream["r_frame_rate"] == "12/1"
    assert (stream["width"], stream["height"]) == (105, 75)


def test_numbered_pictures_are_the_frames(tmp_path):
    scene = Scene(**SMALL)
    scene.save_animation(tmp_path / "f-%02d.png", {"beta-view": (10, 50)}, frames=3)
    for k, frame in enumerate(scene.animate({"beta-view": (10, 50)}, frames=3)):
        written = numpy.asarray(Image.open(tmp_path / f"f-{k:02d}.png").convert("RGB"))
        assert numpy.array_equal(frame, written)


@pytest.mark.parametrize(
    "arguments, keyword, text",
    [
        (dict(animate={"wobble": (0, 1)}), "animate", "'wobble' is neither"),
        (dict(animate={"alfa-view": (0, 1)}, frames=0), "frames", "0 is not from 1"),
        (dict(animate={"alfa-view": (0, 1)}, fps=0), "fps", "is not above 0"),
        (dict(animate={"x1": ("0", "2*PI")}), "animate", r"cannot read the range '0..2\*PI'"),
        (dict(), "animate", "say what moves"),
    ],
)
def test_errors_name_the_keyword(arguments, keyword, text):
    with pytest.raises(OptionError, match=text) as raised:
        Scene(**SMALL).animate(**arguments)
    assert raised.value.keyword == keyword


def test_file_errors(tmp_path):
    scene = Scene(**SMALL)
    turn = {"alfa-view": (0, 90)}
    with pytest.raises(OptionError, match="applies to .mp4 and .webm only"):
        scene.save_animation(tmp_path / "a.gif", turn, crf=10)
    with pytest.raises(OptionError, match="is not from 0 to 51"):
        scene.save_animation(tmp_path / "a.mp4", turn, crf=60)
    with pytest.raises(ValueError, match="cannot write an animation named"):
        scene.save_animation(tmp_path / "a.png", turn)
    with pytest.raises(OSError):
        scene.save_animation(tmp_path / "missing" / "a.gif", turn, frames=2)


def test_a_formula_error_names_its_frame(tmp_path):
    scene = Scene(**SMALL, z="1/(a-1)", definitions=["a = 0"])
    with pytest.raises(ValueError, match="^frame 1: z"):
        list(scene.animate({"a": (0, 2)}, frames=3))
    with pytest.raises(ValueError, match="^frame 1: z"):
        scene.save_animation(tmp_path / "a.gif", {"a": (0, 2)}, frames=3)
    assert not (tmp_path / "a.gif").exists()
