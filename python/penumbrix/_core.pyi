"""The compiled part of penumbrix; use the package penumbrix, whose Scene wraps these."""

from typing import Any, Iterator, Optional

import numpy

__version__: str

class FormulaError(ValueError):
    """A formula, grid or arithmetic error of a render, fit or mesh (None where unknown)."""

    message: str
    """The program's own text, Czech for a formula's fault."""
    gloss: Optional[str]
    """The message in English."""
    formula: Optional[str]
    """'x(r,s)', 'y(r,s)' or 'z(r,s)'."""
    column: Optional[int]
    """Where the formula does not compile, 1-based in characters."""
    point: Optional[tuple[float, float]]
    """(r, s) where the formula was evaluated when it failed."""
    line: Optional[int]
    """The line of the definitions at fault, 1-based."""
    hint: Optional[str]
    """What to type instead, for a common slip."""
    box: Optional[str]
    """The object name of the edit box to correct, such as 'EditSegm'."""
    surface: Optional[int]
    """In a scene of several surfaces, the one at fault, 1 for the first."""

class SceneData:
    """A scene's values, as a scene file holds them."""

    def __eq__(self, other: object) -> bool: ...

def scene_of_arguments(arguments: list[str]) -> SceneData:
    """The scene of penumbrix-render's options; ValueError with the renderer's message."""

def scene_of_text(text: str) -> SceneData:
    """The scene of a scene file's text; ValueError with the line."""

def scene_text(scene: SceneData) -> str:
    """The scene file's text."""

def load_scene(path: str) -> SceneData:
    """A scene file; OSError where it cannot be read, ValueError where it is no scene."""

def save_scene(scene: SceneData, path: str) -> None:
    """Writes the scene file safely; OSError where it cannot be."""

def command_line(scene: SceneData) -> str:
    """The penumbrix-render command line, quoted for a POSIX shell."""

def scene_values(scene: SceneData) -> dict[str, Any]:
    """Every value under the keywords of penumbrix.Scene, the boxes as texts."""

def render(scene: SceneData, threads: int) -> numpy.ndarray:
    """The picture, (H, W, 3) uint8 RGB; the GIL is released while it draws."""

def fit(scene: SceneData, threads: int) -> SceneData:
    """The scene with the picture window that --fit chooses."""

def mesh(
    scene: SceneData, threads: int
) -> tuple[numpy.ndarray, numpy.ndarray, numpy.ndarray, Optional[numpy.ndarray]]:
    """vertices (N, 3), faces (M, 3), normals (N, 3), uv (M, 3, 2) or None."""

def save_mesh(scene: SceneData, path: str, threads: int) -> None:
    """Writes the mesh as OBJ, STL or PLY by the name's suffix."""

def encode_png(picture: numpy.ndarray) -> bytes:
    """An (H, W, 3) uint8 RGB picture as the bytes of the renderer's PNG."""

def write_picture(picture: numpy.ndarray, path: str) -> None:
    """Writes an (H, W, 3) uint8 RGB picture as PNG, BMP or PPM, by the name's suffix."""

def number_text(value: float) -> str:
    """The shortest decimal that a box reads back as the value."""

most_frames: int
most_frames_per_second: float
most_crf: tuple[int, int]
"""The highest --crf of an MP4 and of a WebM."""
most_quality: int

class AnimationData:
    """What moves, over how many frames, at what rate."""

def animation_of(
    scene: SceneData, moving: list[str], frames: int, frames_per_second: float, loop: bool
) -> AnimationData:
    """The animation of --animate's texts ('a=0..3'); ValueError where one moves nothing."""

def scene_animation(scene: SceneData) -> tuple[list[str], int, float, bool]:
    """The scene's own animation: what moves as --animate's texts, frames, rate and loop."""

class Frames(Iterator[numpy.ndarray]):
    """The frames of an animation, (H, W, 3) uint8 RGB, drawn a few at once without the GIL."""

    def __init__(self, scene: SceneData, animation: AnimationData, threads: int) -> None: ...
    def __iter__(self) -> Frames: ...
    def __next__(self) -> numpy.ndarray: ...
    def __len__(self) -> int: ...

def save_animation(
    scene: SceneData,
    animation: AnimationData,
    path: str,
    crf: Optional[int],
    quality: Optional[int],
    threads: int,
) -> None:
    """Writes the animation file or numbered pictures by the name, as -o does."""
