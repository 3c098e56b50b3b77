"""The README's install: in a fresh copy of the sources, into a virtual
environment that sees Debian's numpy, offline, then imported from elsewhere.
Everything happens in a temporary directory (no pip cache, no index)."""
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path


import puttsim

SOURCE = Path(__file__).resolve().parents[2]


def test_pip_install_into_a_venv_and_import_from_anywhere():
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        clone = work / "src"
        shutil.copytree(SOURCE, clone, ignore=shutil.ignore_patterns(".git", "build*", "*.egg-info", "__pycache__"))
        venv = work / "venv"
        subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], check=True)
        python = str(venv / "bin" / "python3")
        env = dict(os.environ, PIP_NO_INDEX="1", PIP_NO_CACHE_DIR="1", PIP_DISABLE_PIP_VERSION_CHECK="1")
        env.pop("PYTHONPATH", None)  # not the build tree's module
        subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", "."], cwd=clone, env=env,
                       check=True, stdout=subprocess.DEVNULL)
        elsewhere = work / "elsewhere"
        elsewhere.mkdir()
        probe = ("import puttsim, sys; p = puttsim.run(1.95, 0.0, time_limit=0.3, every=1000); "
                 "sys.stdout.write(puttsim.__file__ + '\\n' + p.course.tobytes().hex())")
        out = subprocess.run([python, "-c", probe], cwd=elsewhere, env=env, check=True, capture_output=True,
                             text=True).stdout.split("\n")
        assert Path(out[0]).is_relative_to(venv)
        # The installed module runs the putt of the module under test.
        here = puttsim.run(1.95, 0.0, time_limit=0.3, every=1000)
        assert bytes.fromhex(out[1]) == here.course.tobytes() and len(here.course) == 301
