# Fixtures of the tests of the Python module orba. ctest gives the paths by
# environment (tests/CMakeLists.txt): ORBA_PROGRAM (the console program),
# ORBA_SOURCE_DIR (the source tree), PYTHONPATH (<build>/python) and, for
# the tests that share a table cache, ORBA_TEST_TABLES.
import os
import re
import shutil
import sys

import pytest

try:
    import orba  # noqa: F401
except ImportError as e:
    sys.exit(f"the module orba cannot be imported by {sys.executable} ({e}): build with -DORBA_PYTHON=ON and run "
             "with PYTHONPATH=<build>/python under /usr/bin/python3 (Debian packages python3-numpy, python3-pytest)")

SOURCE = os.environ.get("ORBA_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
EXAMPLES = os.path.join(SOURCE, "examples")
TABLE_NAME = re.compile(r"^\d+_\d+\.\d+$")


def example_names():
    return sorted(n for n in os.listdir(EXAMPLES) if os.path.isfile(os.path.join(EXAMPLES, n, "input")))


def put_example(name, folder):
    """The files an example's run needs in `folder`: its input and stopping
    files, and the cross-section tables of its golden folder, which the run
    checks and reuses instead of building them."""
    os.makedirs(folder, exist_ok=True)
    src = os.path.join(EXAMPLES, name)
    for n in os.listdir(src):
        if os.path.isfile(os.path.join(src, n)):
            shutil.copy(os.path.join(src, n), folder)
    golden = os.path.join(src, "golden")
    for n in os.listdir(golden):
        if TABLE_NAME.match(n):
            shutil.copy(os.path.join(golden, n), folder)
    return folder


def files_of(folder):
    """Every file of a run folder by name, with its bytes."""
    out = {}
    for n in sorted(os.listdir(folder)):
        p = os.path.join(folder, n)
        if os.path.isfile(p):
            with open(p, "rb") as f:
                out[n] = f.read()
    return out


@pytest.fixture
def program():
    path = os.environ.get("ORBA_PROGRAM")
    if not path:
        pytest.skip("ORBA_PROGRAM (the console program) is not given")
    return os.path.abspath(path)


IRON = """0
26 55.845
7.874 1
26 55.845 1 40

"""


@pytest.fixture
def iron_folder(tmp_path):
    """A run folder with the committed iron-in-iron table (Ed 40 eV), for
    inputs of iron in iron."""
    folder = tmp_path / "run"
    folder.mkdir()
    shutil.copy(os.path.join(EXAMPLES, "default", "golden", "2655_2655.0"), folder)
    return folder
