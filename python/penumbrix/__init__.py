"""Penumbrix: parametric surfaces with soft shadows, drawn from Python.

A :class:`Scene` holds everything that makes a picture: the formulas x(r,s), y(r,s) and z(r,s),
the limits of r and s, the view, the light, the picture window, the colours and the size.
``scene.render()`` draws it as an (H, W, 3) uint8 RGB array, byte for byte the picture that
``penumbrix-render`` writes for the same options (``scene.command()`` prints them).

Every value is read as the program reads the text of its edit box: a Python number becomes the
shortest decimal that gives the same double, and a text is taken as it is, so ``s=(0, '2*PI')``
works wherever a number does.

>>> import penumbrix
>>> picture = penumbrix.Scene(segments=40, view=(30, 25)).render()
>>> picture.shape
(355, 505, 3)
"""

from __future__ import annotations

import numbers
import os
import re
from collections.abc import Iterator, Mapping, Sequence
from typing import Any, NamedTuple, Optional, Union

import numpy

from . import _core
from ._core import FormulaError

__version__: str = _core.__version__
__all__ = ["Scene", "Surface", "Mesh", "FormulaError", "OptionError", "write_picture"]

Number = Union[int, float, str]
Color = Union[str, Sequence[int]]


class OptionError(ValueError):
    """A keyword argument whose value cannot be used.

    ``keyword`` names it as given (``'segments'``, or ``'surfaces[1].r'`` for a surface after
    the first) and ``option`` the option of ``penumbrix-render`` it maps to (``'--segm'``).
    """

    def __init__(self, keyword: str, option: Optional[str], problem: str) -> None:
        super().__init__(f"{keyword}: {problem}")
        self.keyword = keyword
        self.option = option


# Keyword -> the options of penumbrix-render that it gives, one per value.
_SURFACE_OPTIONS: dict[str, tuple[str, ...]] = {
    "x": ("--x",),
    "y": ("--y",),
    "z": ("--z",),
    "r": ("--r1", "--r2"),
    "s": ("--s1", "--s2"),
    "segments": ("--segm",),
    "right_color": ("--right-color",),
    "wrong_color": ("--wrong-color",),
    "name": ("--name",),
    "visible": ("--hide",),
    "swap_sides": ("--swap-sides",),
    "color_by": ("--color-by",),
    "colormap": ("--colormap",),
    "color_range": ("--color-range",),
    "color_by_both_sides": ("--color-by-both-sides",),
}
_SCENE_OPTIONS: dict[str, tuple[str, ...]] = {
    "definitions": ("--define",),
    "view": ("--alfa-view", "--beta-view"),
    "distance": ("--dist",),
    "light": ("--alfa-light", "--beta-light"),
    "window": ("--x1", "--x2", "--y1"),
    "size": ("--size",),
    "antialias": ("--antialias",),
    "depth": ("--depth",),
    "shading": ("--shading",),
    "floor_colors": ("--floor-colors",),
    "grid_lines": ("--grid-lines",),
    "grid_color": ("--grid-color",),
    "axes": ("--axes",),
    "xlabel": ("--xlabel",),
    "ylabel": ("--ylabel",),
    "zlabel": ("--zlabel",),
    "title": ("--title",),
    "font": ("--font",),
    "colorbar": ("--no-colorbar",),
}
_COLOR_KEYWORDS = {"right_color", "wrong_color", "grid_color"}
# Keywords whose value is a text taken as it is, not read as a number.
_TEXT_KEYWORDS = {"color_by", "colormap", "axes", "xlabel", "ylabel", "zlabel", "title", "font"}
# Keywords of two values that their option takes as one text, and what goes between them.
_PAIR_SEPARATORS = {"size": "x", "color_range": ".."}
# True/False keywords and the value of each that gives its option (visible=False gives --hide).
_FLAG_KEYWORDS = {
    "visible": False,
    "swap_sides": True,
    "color_by_both_sides": True,
    "colorbar": False,
}


def _text(keyword: str, value: Any) -> str:
    """A value as the text of a box: a text as it is, a number as its shortest decimal."""
    if isinstance(value, str):
        return value
    if isinstance(value, bool) or not isinstance(value, numbers.Real):
        raise TypeError(f"{keyword}: expected a number or a text, not {type(value).__name__}")
    if isinstance(value, numbers.Integral):
        return str(int(value))
    try:
        return _core.number_text(float(value))
    except ValueError as error:
        raise OptionError(keyword, None, f"{value!r}: {error}") from None


def _items(keyword: str, value: Any, count: int) -> Sequence[Any]:
    """The values of a keyword that takes `count` of them, such as r=(2, 6.75)."""
    if isinstance(value, (str, bytes)) or not isinstance(value, Sequence):
        raise TypeError(f"{keyword}: expected a sequence of {count} values")
    if len(value) != count:
        raise OptionError(keyword, None, f"takes {count} values, not {len(value)}")
    return value


def _values(keyword: str, value: Any, count: int) -> list[str]:
    """The texts of a keyword that takes `count` values."""
    if count == 1:
        return [_text(keyword, value)]
    return [_text(keyword, item) for item in _items(keyword, value, count)]


def _color(keyword: str, value: Color) -> str:
    """'#rrggbb', 'R,G,B' or a sequence (R, G, B) as the option's text."""
    if isinstance(value, str):
        return value
    return ",".join(_values(keyword, value, 3))


def _plain_text(keyword: str, value: Any) -> str:
    """A text taken as it is; a path (for font) as its text."""
    if isinstance(value, os.PathLike):
        value = os.fspath(value)
    if not isinstance(value, str):
        raise TypeError(f"{keyword}: expected a text, not {type(value).__name__}")
    return value


def _flag(keyword: str, value: Any, option: str) -> list[str]:
    """The option of a True/False keyword, given when the value is the one that asks for it."""
    return [option] if bool(value) == _FLAG_KEYWORDS[keyword] else []


def _definitions(value: Union[str, Sequence[str], Mapping[str, Number]]) -> str:
    """Definitions as their lines: a text, a sequence of lines or a mapping of names to values."""
    if isinstance(value, str):
        return value
    if isinstance(value, Mapping):
        return "\n".join(f"{name} = {_text('definitions', v)}" for name, v in value.items())
    return "\n".join(_text("definitions", line) for line in value)


def _arguments(keyword: str, value: Any) -> list[str]:
    """The options of penumbrix-render that one keyword argument gives."""
    options = _SURFACE_OPTIONS.get(keyword) or _SCENE_OPTIONS[keyword]
    if keyword in _FLAG_KEYWORDS:
        return _flag(keyword, value, options[0])
    if keyword in _COLOR_KEYWORDS:
        texts = [_color(keyword, value)]
    elif keyword == "floor_colors":
        texts = [",".join(_color(keyword, color) for color in _items(keyword, value, 2))]
    elif keyword in _PAIR_SEPARATORS and not isinstance(value, str):
        texts = [_PAIR_SEPARATORS[keyword].join(_values(keyword, value, 2))]
    elif keyword == "definitions":
        texts = [_definitions(value)]
    elif keyword == "name":
        texts = [str(value)]
    elif keyword in _TEXT_KEYWORDS:
        texts = [_plain_text(keyword, value)]
    else:
        texts = _values(keyword, value, len(options))
    return [word for option, text in zip(options, texts) for word in (option, text)]


# A group of options and the keyword that gave them, so that an option's error names it.
_Group = tuple[str, Optional[str], list[str]]


def _groups(prefix: str, keywords: Mapping[str, Any]) -> list[_Group]:
    groups = []
    for keyword, value in keywords.items():
        if value is None:
            continue
        words = _arguments(keyword, value)
        option = words[0] if words else None
        groups.append((prefix + keyword, option, words))
    return groups


def _set_groups(values: Optional[Mapping[str, Number]]) -> list[_Group]:
    """``set={'a': 2}`` as the options ``--set a=2``, each its own group."""
    if values is None:
        return []
    if not isinstance(values, Mapping):
        raise TypeError("set: expected a mapping of definitions' names to values")
    groups: list[_Group] = []
    for name, value in values.items():
        keyword = f"set[{name!r}]"
        groups.append((keyword, "--set", ["--set", f"{name}={_text(keyword, value)}"]))
    return groups


def _option_error(groups: list[_Group], message: str) -> OptionError:
    """The error of the first keyword whose options, with those before it, cannot be read."""
    for end in range(1, len(groups) + 1):
        words = [word for _, _, group in groups[:end] for word in group]
        try:
            _core.scene_of_arguments(words)
        except ValueError as error:
            keyword, option, words = groups[end - 1]
            named = [word for word in re.findall(r"--[a-z0-9-]+", str(error)) if word in words]
            return OptionError(keyword, named[0] if named else option, str(error))
    return OptionError("scene", None, message)


def _check_threads(threads: Optional[int]) -> int:
    """The thread count of a run: None or 0 for one per core."""
    if threads is None:
        return 0
    if isinstance(threads, bool) or not isinstance(threads, numbers.Integral):
        raise TypeError("threads: expected a whole number or None")
    if not 0 <= threads <= 1024:
        raise OptionError("threads", "--threads", f"{threads} is not from 0 (one per core) to 1024")
    return int(threads)


def _moving_texts(animate: Mapping[str, tuple[Number, Number]]) -> list[str]:
    """What moves as the texts of ``--animate``: ``{'a': (0, 3)}`` as ``'a=0..3'``."""
    if not isinstance(animate, Mapping):
        raise TypeError("animate: expected a mapping of names to (from, to)")
    texts = []
    for name, ends in animate.items():
        keyword = f"animate[{name!r}]"
        start, end = _values(keyword, ends, 2)
        texts.append(f"{name}={start}..{end}")
    return texts


def _check_frames(frames: Any) -> int:
    if isinstance(frames, bool) or not isinstance(frames, numbers.Integral):
        raise TypeError("frames: expected a whole number")
    if not 1 <= frames <= _core.most_frames:
        raise OptionError("frames", "--frames", f"{frames} is not from 1 to {_core.most_frames}")
    return int(frames)


def _check_fps(fps: Any) -> float:
    if isinstance(fps, bool) or not isinstance(fps, numbers.Real):
        raise TypeError("fps: expected a number")
    most = _core.most_frames_per_second
    if not 0 < fps <= most:
        raise OptionError("fps", "--fps", f"{fps} is not above 0 and at most {most:g}")
    return float(fps)


def _check_encoding(
    keyword: str, option: str, value: Any, format_index: Optional[int], formats: str
) -> None:
    """``crf`` or ``quality``: a whole number within the format's range, for its formats only."""
    if value is None:
        return
    if isinstance(value, bool) or not isinstance(value, numbers.Integral):
        raise TypeError(f"{keyword}: expected a whole number")
    if format_index is None:
        raise OptionError(keyword, option, f"applies to {formats} only")
    most = _core.most_crf[format_index] if keyword == "crf" else _core.most_quality
    if not 0 <= value <= most:
        raise OptionError(keyword, option, f"{value} is not from 0 to {most}")


def write_picture(picture: numpy.ndarray, path: str) -> None:
    """Writes an (H, W, 3) uint8 RGB array, such as a grid of renders, as the renderer writes its
    pictures: PNG, BMP or PPM by the name's suffix, replacing a file only once the new one is
    whole. ValueError for another suffix or shape, TypeError for another dtype, OSError where
    it cannot be written."""
    picture = numpy.asarray(picture)
    if picture.dtype != numpy.uint8:
        raise TypeError(f"a picture is an array of uint8, not of {picture.dtype}")
    _core.write_picture(numpy.ascontiguousarray(picture), str(path))


class Surface:
    """One surface of a scene: its formulas, limits, segments, colours and name.

    Every keyword left out (None) keeps the program's default. A scene of several surfaces is
    ``Scene(surfaces=[Surface(...), Surface(...)])``, at most 16; ``scene.surfaces`` gives them
    back with every value as its text.

    Keywords: ``x``, ``y``, ``z`` (formulas of r and s), ``r`` and ``s`` (lower, upper),
    ``segments``, ``right_color`` (the side the normals point to) and ``wrong_color`` (each
    ``'#rrggbb'``, ``'R,G,B'`` or ``(R, G, B)``), ``name``, ``visible`` (False: not drawn) and
    ``swap_sides`` (True: the colours change sides).

    Colour by a value: ``color_by`` (``'x'``, ``'y'`` or ``'z'`` of the points, or a formula of
    r and s such as ``'r*s'``; None: the two colours), ``colormap`` (``'viridis'``,
    ``'cividis'``, ``'plasma'``, ``'inferno'``, ``'magma'``, ``'coolwarm'`` or ``'gray'``),
    ``color_range=(low, high)`` (the values the map spans; None: the values' own) and
    ``color_by_both_sides`` (True: the value's colours on both sides, not only the right one).
    Surfaces coloured by the same value through the same map and range share one colour bar.
    """

    __slots__ = tuple(_SURFACE_OPTIONS)

    def __init__(
        self,
        *,
        x: Optional[Number] = None,
        y: Optional[Number] = None,
        z: Optional[Number] = None,
        r: Optional[tuple[Number, Number]] = None,
        s: Optional[tuple[Number, Number]] = None,
        segments: Optional[Number] = None,
        right_color: Optional[Color] = None,
        wrong_color: Optional[Color] = None,
        name: Optional[str] = None,
        visible: Optional[bool] = None,
        swap_sides: Optional[bool] = None,
        color_by: Optional[str] = None,
        colormap: Optional[str] = None,
        color_range: Optional[tuple[Number, Number]] = None,
        color_by_both_sides: Optional[bool] = None,
    ) -> None:
        given = locals()
        for keyword in _SURFACE_OPTIONS:
            setattr(self, keyword, given[keyword])

    def keywords(self) -> dict[str, Any]:
        """The keywords given, without those left at None."""
        values = {keyword: getattr(self, keyword) for keyword in _SURFACE_OPTIONS}
        return {keyword: value for keyword, value in values.items() if value is not None}

    def replace(self, **changes: Any) -> Surface:
        """A copy with the given keywords changed."""
        return Surface(**{**self.keywords(), **changes})

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Surface) and self.keywords() == other.keywords()

    def __repr__(self) -> str:
        given = ", ".join(f"{k}={v!r}" for k, v in self.keywords().items())
        return f"penumbrix.Surface({given})"


Frames = Iterator[numpy.ndarray]
"""The frames of :meth:`Scene.animate`: an iterator of (H, W, 3) uint8 arrays with ``len()``."""


class Mesh(NamedTuple):
    """A sampled surface as triangles.

    ``vertices`` (N, 3) float64; ``faces`` (M, 3) int32, indices into ``vertices`` and
    ``normals``, counter-clockwise seen from the side the normals point to; ``normals`` (N, 3)
    float64 of unit length; ``uv`` (M, 3, 2) float64, the parameters (r, s) of each face's
    corners (a vertex on a seam has several), or None where they cannot be had.
    """

    vertices: numpy.ndarray
    faces: numpy.ndarray
    normals: numpy.ndarray
    uv: Optional[numpy.ndarray]


class Scene:
    """A picture to draw: surfaces, view, light, picture window, colours and size.

    Keyword arguments are the options of ``penumbrix-render`` with Python spellings; each left
    out (None) keeps the program's default. Numbers may be given as texts, which are read as the
    control panel's boxes read them (``'2*PI'``, ``'a/2'`` with a definition of ``a``).

    The first surface: ``x``, ``y``, ``z``, ``r``, ``s``, ``segments``, ``right_color``,
    ``wrong_color``, ``name``, ``visible``, ``swap_sides``, ``color_by``, ``colormap``,
    ``color_range``, ``color_by_both_sides`` (as :class:`Surface` takes them), or all surfaces
    at once as ``surfaces=[Surface(...), ...]``.

    The scene: ``view=(alfa, beta)`` in degrees, ``distance`` of the eye, ``light=(alfa, beta)``,
    ``window=(left, right, bottom)`` (the top follows from the size's aspect, see ``top``),
    ``definitions`` (a text of lines ``'a = 1.5'``, a sequence of lines or a mapping of names to
    values), ``size=(width, height)`` of the view's client area (the picture is 5 pixels wider
    and higher), ``antialias`` (1 to 4), ``depth`` (``'painter'`` or ``'exact'``), ``shading``
    (``'flat'`` or ``'smooth'``), ``floor_colors`` (two colours; None: the first surface's),
    ``grid_lines`` (every how many segments a parameter line is drawn; 0 or None: none) and
    ``grid_color``. Over the picture: ``axes`` (``'off'``, ``'box'``: a box with numbered ticks,
    or ``'cross'``: three axes through the origin), ``xlabel``, ``ylabel`` and ``zlabel`` (the
    axes' names), ``title``, ``font`` (the font file of these texts; None: the default) and
    ``colorbar`` (False: no colour bars for surfaces coloured by a value). ``set={'a': 2}`` gives
    definitions already made (by ``definitions`` or a scene file) new values, as ``--set a=2``
    does: a parameter ``'a = 1.5 in 0 .. 3'`` keeps its range and reads the new value.

    A value that cannot be read raises :class:`OptionError` (a ValueError) naming the keyword;
    one of the wrong type raises TypeError. A scene is a value: ``replace(**changes)`` gives a
    changed copy, ``==`` compares, and it pickles as its scene-file text.
    """

    def __init__(
        self,
        *,
        x: Optional[Number] = None,
        y: Optional[Number] = None,
        z: Optional[Number] = None,
        r: Optional[tuple[Number, Number]] = None,
        s: Optional[tuple[Number, Number]] = None,
        segments: Optional[Number] = None,
        right_color: Optional[Color] = None,
        wrong_color: Optional[Color] = None,
        name: Optional[str] = None,
        visible: Optional[bool] = None,
        swap_sides: Optional[bool] = None,
        color_by: Optional[str] = None,
        colormap: Optional[str] = None,
        color_range: Optional[tuple[Number, Number]] = None,
        color_by_both_sides: Optional[bool] = None,
        surfaces: Optional[Sequence[Surface]] = None,
        definitions: Union[str, Sequence[str], Mapping[str, Number], None] = None,
        view: Optional[tuple[Number, Number]] = None,
        distance: Optional[Number] = None,
        light: Optional[tuple[Number, Number]] = None,
        window: Optional[tuple[Number, Number, Number]] = None,
        size: Optional[tuple[int, int]] = None,
        antialias: Optional[int] = None,
        depth: Optional[str] = None,
        shading: Optional[str] = None,
        floor_colors: Optional[tuple[Color, Color]] = None,
        grid_lines: Optional[Union[int, str]] = None,
        grid_color: Optional[Color] = None,
        axes: Optional[str] = None,
        xlabel: Optional[str] = None,
        ylabel: Optional[str] = None,
        zlabel: Optional[str] = None,
        title: Optional[str] = None,
        font: Union[str, os.PathLike[str], None] = None,
        colorbar: Optional[bool] = None,
        set: Optional[Mapping[str, Number]] = None,  # noqa: A002 (the option's own name)
    ) -> None:
        given = locals()
        first = {k: given[k] for k in _SURFACE_OPTIONS}
        groups = _groups("", {k: given[k] for k in _SCENE_OPTIONS})
        if surfaces is None:
            groups += _groups("", first)
        else:
            groups += self._surface_groups(surfaces, first)
        groups += _set_groups(set)
        words = [word for _, _, group in groups for word in group]
        try:
            self._data = _core.scene_of_arguments(words)
        except ValueError as error:
            raise _option_error(groups, str(error)) from None

    @staticmethod
    def _surface_groups(surfaces: Sequence[Surface], first: Mapping[str, Any]) -> list[_Group]:
        clash = next((k for k, v in first.items() if v is not None), None)
        if clash is not None:
            raise OptionError(clash, None, "give the first surface's values in surfaces=[...]")
        if len(surfaces) == 0:
            raise OptionError("surfaces", None, "a scene has at least one surface")
        groups: list[_Group] = []
        for index, surface in enumerate(surfaces):
            if not isinstance(surface, Surface):
                raise TypeError(f"surfaces[{index}]: expected a penumbrix.Surface")
            if index > 0:
                groups.append((f"surfaces[{index}]", "--add-surface", ["--add-surface"]))
            groups += _groups(f"surfaces[{index}].", surface.keywords())
        return groups

    @classmethod
    def _of_data(cls, data: Any) -> Scene:
        scene = cls.__new__(cls)
        scene._data = data
        return scene

    # --- Scene files and the command line ---

    @classmethod
    def load(cls, path: str) -> Scene:
        """The scene of a scene file, as ``penumbrix-render --scene`` reads it.

        OSError where the file cannot be read; ValueError, with the line, where it is no scene.
        """
        return cls._of_data(_core.load_scene(str(path)))

    def save(self, path: str) -> None:
        """Writes the scene file (as ``--save-scene`` does); OSError where it cannot be."""
        _core.save_scene(self._data, str(path))

    @classmethod
    def from_text(cls, text: str) -> Scene:
        """The scene of a scene file's text; ValueError, with the line, where it is none."""
        return cls._of_data(_core.scene_of_text(text))

    def text(self) -> str:
        """The scene file's text: every key, each with its meaning as a comment."""
        return _core.scene_text(self._data)

    def command(self) -> str:
        """The ``penumbrix-render`` command line, quoted for a POSIX shell, that draws the scene."""
        return _core.command_line(self._data)

    # --- Pictures, Fit and meshes ---

    def render(self, threads: Optional[int] = None) -> numpy.ndarray:
        """The picture as an (H, W, 3) uint8 array of red, green and blue.

        Byte for byte the picture ``penumbrix-render`` writes for ``command()``, and the same for
        every thread count (None: one per core). Each render starts as a new process does, so it
        never depends on an earlier one. The GIL is released while it draws, so renders in
        several Python threads run at once. Raises :class:`FormulaError` for a formula, grid or
        arithmetic error; a warning of the run (a letter that is always 0) is a RuntimeWarning.
        """
        return _core.render(self._data, _check_threads(threads))

    def save_picture(self, path: str, threads: Optional[int] = None) -> None:
        """Renders and writes a PNG, BMP or PPM file, by the name's suffix, as the renderer does."""
        write_picture(self.render(threads), path)

    def _repr_png_(self) -> bytes:
        """The picture as PNG, so that a notebook shows a scene as its picture."""
        return _core.encode_png(self.render())

    def fit(self, threads: Optional[int] = None) -> Scene:
        """A new scene whose picture window the surface fills, as ``--fit`` chooses it."""
        return Scene._of_data(_core.fit(self._data, _check_threads(threads)))

    def mesh(self, threads: Optional[int] = None) -> Mesh:
        """The visible surfaces sampled as a :class:`Mesh`, the one ``--mesh`` writes."""
        return Mesh(*_core.mesh(self._data, _check_threads(threads)))

    def save_mesh(self, path: str, threads: Optional[int] = None) -> None:
        """Writes the mesh as OBJ, STL or PLY, by the name's suffix, as ``--mesh`` does."""
        _core.save_mesh(self._data, str(path), _check_threads(threads))

    # --- Animations ---

    def animate(
        self,
        animate: Optional[Mapping[str, tuple[Number, Number]]] = None,
        frames: Optional[int] = None,
        fps: Optional[Number] = None,
        loop: Optional[bool] = None,
        threads: Optional[int] = None,
    ) -> Frames:
        """The frames of an animation, each an (H, W, 3) uint8 RGB array, in order.

        ``animate`` maps what moves to where it goes from and to: a box by its option's name
        without the dashes (``'alfa-view'``, ``'beta-view'``, ``'dist'``, ``'alfa-light'``,
        ``'beta-light'``, ``'x1'``, ``'x2'``, ``'y1'``) or a definition by its name
        (``{'a': (0, 3)}``). ``frames`` (1 to 100000), ``fps`` and ``loop`` (there and back)
        are those of ``--frames``, ``--fps`` and ``--loop``; each left out keeps the scene's own
        animation (a scene file's), or 60 frames, 30 per second, no loop.

        Frame k is byte for byte the k-th numbered picture that ``penumbrix-render ...
        --animate alfa-view=10..370 --frames N -o f-%04d.png`` writes, each drawn from the state
        a new process starts from. The result is an iterator with ``len()``; a few frames are
        drawn at once, on all the threads (None: one per core), without the GIL. An unknown
        name or a value that cannot be used raises :class:`OptionError`; a formula's error,
        when the frame that meets it is reached, :class:`FormulaError` naming the frame.
        """
        animation = self._animation(animate, frames, fps, loop)
        return _core.Frames(self._data, animation, _check_threads(threads))

    def save_animation(
        self,
        path: str,
        animate: Optional[Mapping[str, tuple[Number, Number]]] = None,
        frames: Optional[int] = None,
        fps: Optional[Number] = None,
        loop: Optional[bool] = None,
        crf: Optional[int] = None,
        quality: Optional[int] = None,
        threads: Optional[int] = None,
    ) -> None:
        """Writes the animation as ``-o path`` does: MP4, WebM, GIF or animated WebP by the
        name's suffix, or numbered pictures (``'frames/torus-%04d.png'``).

        ``animate``, ``frames``, ``fps`` and ``loop`` as :meth:`animate` takes them; ``crf``
        (MP4 0 to 51, WebM 0 to 63; None: the program's default) and ``quality`` (WebP 0 to
        100, lossy; None: lossless) as ``--crf`` and ``--quality``. The file is put in place
        only when it is whole. OSError where it cannot be written; :class:`FormulaError` for a
        run's error, which leaves no file.
        """
        suffix = str(path).rpartition(".")[2].lower()
        _check_encoding("crf", "--crf", crf, {"mp4": 0, "webm": 1}.get(suffix), ".mp4 and .webm")
        _check_encoding("quality", "--quality", quality, 0 if suffix == "webp" else None, ".webp")
        animation = self._animation(animate, frames, fps, loop)
        threads = _check_threads(threads)
        _core.save_animation(self._data, animation, str(path), crf, quality, threads)

    def _animation(
        self,
        animate: Optional[Mapping[str, tuple[Number, Number]]],
        frames: Optional[int],
        fps: Optional[Number],
        loop: Optional[bool],
    ) -> Any:
        own_moving, own_frames, own_fps, own_loop = _core.scene_animation(self._data)
        moving = own_moving if animate is None else _moving_texts(animate)
        if not moving:
            raise OptionError(
                "animate", "--animate", "say what moves, as animate={'alfa-view': (10, 370)}"
            )
        frames = _check_frames(own_frames if frames is None else frames)
        fps = _check_fps(own_fps if fps is None else fps)
        if loop is not None and not isinstance(loop, bool):
            raise TypeError("loop: expected True or False")
        try:
            return _core.animation_of(
                self._data, moving, frames, fps, own_loop if loop is None else loop
            )
        except ValueError as error:
            raise OptionError("animate", "--animate", str(error)) from None

    # --- Values ---

    def values(self) -> dict[str, Any]:
        """Every value as a keyword of Scene() takes it: texts, and 'surfaces' as dicts."""
        return _core.scene_values(self._data)

    @property
    def surfaces(self) -> list[Surface]:
        """The surfaces, the first one included, with every value as its text."""
        return [Surface(**values) for values in self.values()["surfaces"]]

    @property
    def top(self) -> str:
        """The top limit of the picture window, which follows from the others and the size."""
        return self.values()["top"]

    def keywords(self) -> dict[str, Any]:
        """The keywords that make this scene again: ``Scene(**scene.keywords())``."""
        values = self.values()
        del values["top"]
        values["surfaces"] = [Surface(**surface) for surface in values["surfaces"]]
        return values

    def replace(self, **changes: Any) -> Scene:
        """A copy with the given keywords changed; a surface keyword changes the first surface."""
        keywords = self.keywords()
        first = {k: changes.pop(k) for k in list(changes) if k in _SURFACE_OPTIONS}
        if first and "surfaces" not in changes:
            keywords["surfaces"][0] = keywords["surfaces"][0].replace(**first)
        else:
            changes.update(first)
        return Scene(**{**keywords, **changes})

    def __getattr__(self, keyword: str) -> Any:
        """The value of a keyword as its text: scene.segments, scene.view, scene.x, ..."""
        if keyword in _SURFACE_OPTIONS:
            return self.values()["surfaces"][0][keyword]
        if keyword in _SCENE_OPTIONS:
            return self.values()[keyword]
        raise AttributeError(f"'Scene' object has no attribute '{keyword}'")

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Scene) and self._data == other._data

    __hash__ = None  # type: ignore[assignment]

    def __reduce__(self) -> tuple[Any, tuple[str]]:
        return Scene.from_text, (self.text(),)

    def __repr__(self) -> str:
        arguments = re.sub(r"^penumbrix-render ?", "", self.command())
        return f"<penumbrix.Scene: {arguments or 'the default scene'}>"

    def __dir__(self) -> Iterator[str]:
        """The methods and the keywords, whose values read as attributes."""
        return iter(sorted({*super().__dir__(), *_SURFACE_OPTIONS, *_SCENE_OPTIONS}))
