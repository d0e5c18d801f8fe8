# orba.damage_function and orba.fold: the same files as the program's
# commands, the content as arrays, and the refusals as exceptions.
import json
import os
import shutil
import subprocess

import numpy as np
import pytest

import orba
from conftest import EXAMPLES

IRON = "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n0.01 10\n"
SPECTRUM = ("# species Fe\n# role lattice\n# units per-atom-per-s\n"
            "0 1e-4 3e-9\n1e-4 1e-3 2e-9\n1e-3 5e-3 1e-9\n")
TABLE = os.path.join(EXAMPLES, "default", "golden", "2655_2655.0")


def folder_with_table(path):
    path.mkdir(parents=True, exist_ok=True)
    shutil.copy(TABLE, path)
    return path


def test_fold_gives_the_programs_fold_json_as_arrays(tmp_path, program):
    spectrum = tmp_path / "pka.txt"
    spectrum.write_text(SPECTRUM)
    py_run = folder_with_table(tmp_path / "py")
    doc = orba.fold(spectrum, inp=IRON, error=0.05, pilot=20, threads=2, seed=4, workdir=py_run)
    assert doc["unit"] == "per second"
    assert doc["conventions"] == {"nrt": "tdam", "k": "classic"}
    total = doc["total"]["dpa"]
    assert total["direct"]["statistical"] <= 0.05 * total["direct"]["value"]
    assert isinstance(doc["W"]["T_MeV"], np.ndarray) and doc["W"]["share"][-1] == pytest.approx(1.0)
    assert [s["name"] for s in doc["species"]] == ["Fe"]
    # The program on the same spectrum and target writes the same fold.json.
    cli_run = folder_with_table(tmp_path / "cli")
    (cli_run / "target").write_text(IRON)
    subprocess.run([program, "fold", str(spectrum), "--target", "target", "-C", str(cli_run), "-j", "3",
                    "--seed", "4", "--error", "0.05", "--pilot", "20"], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL)
    assert (cli_run / "fold.json").read_bytes() == (py_run / "fold.json").read_bytes()


def test_damage_function_returns_its_points_as_arrays(tmp_path):
    run = folder_with_table(tmp_path / "df")
    f = orba.damage_function(IRON, "Fe", 1e-3, points=[3e-4], histories=10, threads=2, workdir=run)
    assert f["species"]["name"] == "Fe"
    assert f["T_MeV"].shape == (16,) and f["T_MeV"][0] == pytest.approx(40e-6)
    assert (f["histories"] == 10).all()
    assert np.all(np.diff(f["T_MeV"]) > 0)
    assert os.path.isfile(f["file"]) and json.load(open(f["file"]))["N_FP"] == list(f["N_FP"])
    # The Frenkel pairs by struck component: in iron, the count itself.
    assert [c["symbol"] for c in f["components"]] == ["Fe"]
    assert isinstance(f["components"][0]["N_FP"], np.ndarray)
    assert (f["components"][0]["N_FP_sum"] == f["N_FP_sum"]).all()
    assert f["N_FP"] == pytest.approx(f["N_FP_sum"] / np.maximum(f["histories"], 1))
    # A fold of the saved damage functions reuses them.
    spectrum = tmp_path / "pka.txt"
    spectrum.write_text("# species Fe\n# units per-atom-per-s\n1e-4 1e-3 1\n")
    doc = orba.fold(spectrum, damage_functions=run, inp=IRON, threads=1, workdir=folder_with_table(tmp_path / "f"))
    assert any("reused" in line for line in doc["console"])
    assert doc["species"][0]["components"][0]["symbol"] == "Fe"
    assert doc["total"]["components"][0]["direct"]["value"] == pytest.approx(doc["total"]["dpa"]["direct"]["value"])
    # The returned function given as it is: folded without a top-up, and one
    # of another Ed refused.
    doc = orba.fold(spectrum, damage_functions=[f], inp=IRON, error=0.5, threads=1,
                    workdir=folder_with_table(tmp_path / "g"))
    assert any("given" in line for line in doc["console"])
    other = json.load(open(f["file"]))
    other["Ed_MeV"] = 25e-6
    (tmp_path / "other.json").write_text(json.dumps(other))
    with pytest.raises(orba.RunError) as e:
        orba.fold(spectrum, damage_functions=tmp_path / "other.json", inp=IRON, threads=1,
                  workdir=folder_with_table(tmp_path / "h"))
    assert "Ed = 25 eV, not of 40 eV" in e.value.message


def test_refusals_raise(tmp_path):
    bad = tmp_path / "bad.txt"
    bad.write_text("# species Fe\n# units per-atom-per-s\n0 2e-3 1\n1e-3 3e-3 1\n")
    with pytest.raises(orba.RunError) as e:
        orba.fold(bad, inp=IRON, workdir=folder_with_table(tmp_path / "r"))
    assert "bad.txt, line 4" in e.value.message
    assert not (tmp_path / "r" / "fold.json").exists()
    with pytest.raises(ValueError, match="--nrt half"):
        orba.fold(bad, inp=IRON, nrt="half", workdir=tmp_path / "v")
    with pytest.raises(TypeError):
        orba.fold(bad)
