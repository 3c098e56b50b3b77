"""What the tests of puttsim share: `putt` itself, the independent reference.

CTest passes the module's directory in PYTHONPATH and `putt`'s path in
PUTT_EXE (tests/python/CMakeLists.txt)."""
import csv
import os
import subprocess
import tempfile

import numpy as np
import pytest

PUTT = os.environ.get("PUTT_EXE", "")


def putt(*args):
    """Runs `putt` with `args`; returns the finished process (text output)."""
    return subprocess.run([PUTT, *args], capture_output=True, text=True, check=False)


def putt_error(*args):
    """The message `putt` refuses `args` with: its "putt: error: " line, without that prefix."""
    done = putt(*args)
    assert done.returncode == 2, (args, done.stdout, done.stderr)
    prefix = "putt: error: "
    assert done.stderr.startswith(prefix), done.stderr
    return done.stderr[len(prefix):].rstrip("\n")


def putt_csv(*args):
    """Runs `putt` with `args` writing a CSV to a temporary file (its path in
    place of the "{csv}" argument); returns (stdout, header, rows as lists of texts)."""
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "out.csv")
        done = putt(*[path if a == "{csv}" else a for a in args])
        assert done.returncode == 0, done.stderr
        with open(path, newline="") as f:
            lines = list(csv.reader(line for line in f if not line.startswith("#")))
    return done.stdout, lines[0], lines[1:]


def bits(values):
    """The 64 bits of each double, to compare doubles exactly (-0.0 is not 0.0)."""
    return np.asarray(values, dtype="<f8").view("<u8")


@pytest.fixture(scope="session", autouse=True)
def putt_exists():
    assert os.access(PUTT, os.X_OK), f"PUTT_EXE={PUTT!r} is not the program putt"
