"""examples/capture_map.py as a user runs it, from any folder: the picture
goes where it is told, or to the working folder, and a name it cannot write
is refused before the map is computed."""
import os
import subprocess
import sys
from pathlib import Path

import pytest

pytest.importorskip("matplotlib")
EXAMPLE = Path(__file__).resolve().parents[2] / "examples" / "capture_map.py"


@pytest.fixture(scope="module")
def example(tmp_path_factory):
    """Runs the example in a folder; matplotlib's cache goes to a temporary one."""
    cache = tmp_path_factory.mktemp("matplotlib")

    def run(folder, *args):
        env = {**os.environ, "MPLCONFIGDIR": str(cache)}
        return subprocess.run([sys.executable, str(EXAMPLE), *args], cwd=folder, capture_output=True, text=True,
                              env=env)
    return run


@pytest.mark.parametrize("name,words", [
    ("no-such-folder/map.png", "no-such-folder/map.png: no such folder: no-such-folder"),
    ("map.xyz", "map.xyz: the name must end in a picture format's ending: "),
    ("taken.png", "taken.png: cannot be written"),
])
def test_a_picture_that_cannot_be_written_is_refused_before_the_map(example, tmp_path, name, words):
    (tmp_path / "taken.png").mkdir()  # a folder where the picture would go
    done = example(tmp_path, name)
    assert done.returncode != 0
    assert done.stderr.splitlines()[-1].startswith(words), done.stderr
    assert "putts" not in done.stderr, "the map was computed first"
    assert [p.name for p in tmp_path.iterdir()] == ["taken.png"]


def test_the_picture_goes_to_the_working_folder(example, tmp_path):
    done = example(tmp_path)
    assert done.returncode == 0, done.stderr
    assert (tmp_path / "puttsim_capture_map.png").read_bytes().startswith(b"\x89PNG\r\n\x1a\n")
