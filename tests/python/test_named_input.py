# The named input from Python: a TOML file, a dict and keywords all become
# the classic text that the program reads, and a refusal of the schema is an
# InputError with the program's message and the key path.
import copy
import os
import subprocess
import tomllib

import numpy as np
import pytest

import orba
from conftest import EXAMPLES, example_names

TOML_EXAMPLES = [n for n in example_names() if os.path.isfile(os.path.join(EXAMPLES, n, "input.toml"))]


@pytest.mark.parametrize("example", TOML_EXAMPLES)
def test_toml_file_and_its_dict_give_the_text_the_program_reads(example, program):
    path = os.path.join(EXAMPLES, example, "input.toml")
    printed = subprocess.run([program, "--print-input", "input.toml"], cwd=os.path.dirname(path),
                             stdin=subprocess.DEVNULL, capture_output=True, check=True)
    from_file = orba.Input.from_file(path)
    assert from_file.to_text() == printed.stdout.decode()
    with open(path, "rb") as f:
        doc = tomllib.load(f)
    assert orba.Input(doc) == from_file
    # The same document as keywords, a table of it given apart.
    target = doc.pop("target")
    assert orba.Input(doc, target=target) == from_file


IRON = {"projectile": "Fe", "target": {"density": 7.874, "components": [{"element": "Fe", "share": 1, "Ed": 40}]},
        "energies": {"T0": [{"T0": 0.01, "histories": 5}]}}


def with_value(path, value):
    """IRON with the value at `path` (keys and list indices) replaced."""
    doc = copy.deepcopy(IRON)
    d = doc
    for k in path[:-1]:
        d = d[k]
    d[path[-1]] = value
    return doc


def test_numpy_scalars_are_taken_as_numbers():
    doc = with_value(["target", "components", 0, "Ed"], np.int64(40))
    doc["target"]["density"] = np.float64(7.874)
    assert orba.Input(doc) == orba.Input(IRON)


@pytest.mark.parametrize("doc, error, words", [
    (with_value(["target", "densty"], 7.874), orba.InputError, 'target.densty: unknown key; did you mean "density"?'),
    (with_value(["target", "components", 0, "Ed"], "forty"), orba.InputError, "target.components[0].Ed"),
    (with_value(["target", "components", 0, "Ed"], float("nan")), ValueError, "target.components[0].Ed: nan is not"),
    (with_value(["target", "density"], {1, 2}), TypeError, "target.density: {1, 2} is a set"),
])
def test_refused_document_names_the_key_path(doc, error, words):
    with pytest.raises(error) as made:
        orba.Input(doc)
    assert words in str(made.value)
    if error is orba.InputError:
        path = words.split(":")[0]
        assert made.value.path == made.value.label == path
        assert made.value.lines[0].startswith(' E R R O R  in INPUT file "input": ' + path)


def test_refused_toml_file_gives_the_message_of_the_program(program, tmp_path):
    (tmp_path / "case.toml").write_text('projectile = "Fe"\n[target]\ndensty = 7.874\n')
    printed = subprocess.run([program, "case.toml"], cwd=tmp_path, stdin=subprocess.DEVNULL, capture_output=True)
    assert printed.returncode == 1
    with pytest.raises(orba.InputError) as made:
        orba.Input.from_file(tmp_path / "case.toml")
    console = printed.stdout.decode().split("\n")
    start = console.index(made.value.lines[0])
    assert console[start:start + len(made.value.lines)] == made.value.lines
    assert made.value.path == "target.densty"


def test_run_of_a_dict_is_the_run_of_its_classic_text(iron_folder, tmp_path):
    by_dict = orba.run(orba.Input(IRON), workdir=iron_folder)
    assert (iron_folder / "input").read_text() == orba.Input(IRON).to_text()
    other = tmp_path / "text"
    other.mkdir()
    (other / "2655_2655.0").write_bytes((iron_folder / "2655_2655.0").read_bytes())
    by_text = orba.run(orba.Input.from_text(orba.Input(IRON).to_text()), workdir=other)
    assert by_dict == by_text and list(by_dict.histories) == [5]
