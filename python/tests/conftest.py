"""Shared fixtures: penumbrix-render of the same build, run as the reference."""

import os
import subprocess
from pathlib import Path

import numpy
import pytest


def read_ppm(path: Path) -> numpy.ndarray:
    """A binary P6 file of 8-bit channels as an (H, W, 3) array."""
    data = path.read_bytes()
    fields = data.split(maxsplit=4)
    assert fields[0] == b"P6" and fields[3] == b"255"
    width, height = int(fields[1]), int(fields[2])
    return numpy.frombuffer(fields[4], numpy.uint8).reshape(height, width, 3)


class Renderer:
    """penumbrix-render run in a temporary folder."""

    def __init__(self, program: str, folder: Path) -> None:
        self.program = program
        self.folder = folder

    def run(self, arguments: list[str]) -> subprocess.CompletedProcess:
        result = subprocess.run([self.program, *arguments], capture_output=True, text=True)
        assert result.returncode == 0, result.stderr
        return result

    def file(self, arguments: list[str], name: str) -> Path:
        """The file that the options with -o or another option naming `name` write."""
        path = self.folder / name
        self.run([word.replace("{}", str(path)) for word in arguments])
        return path

    def picture(self, arguments: list[str]) -> numpy.ndarray:
        return read_ppm(self.file([*arguments, "-o", "{}"], "picture.ppm"))


@pytest.fixture
def renderer(tmp_path: Path) -> Renderer:
    program = os.environ.get("PENUMBRIX_RENDER")
    if not program:
        pytest.skip("PENUMBRIX_RENDER names no penumbrix-render to compare with")
    return Renderer(program, tmp_path)
