# orba.run beside the program: two runs at once with the interpreter free,
# Ctrl-C, the errors of an input and of a run, callbacks that raise, load().
import _thread
import glob
import json
import os
import shutil
import subprocess
import threading
import time

import numpy as np
import pytest

import orba
from conftest import EXAMPLES, IRON, files_of


def iron(energies):
    return orba.Input.from_text(IRON + energies)


def assert_stopped_consistently(folder, status):
    """results.json of a run that stopped: complete false, how it stopped,
    and no temporary file or journal left."""
    with open(os.path.join(folder, "results.json")) as f:
        doc = json.load(f)
    assert doc["complete"] is False
    assert doc["stopped"]["status"] == status
    assert glob.glob(os.path.join(folder, "*.part*")) == []
    assert not os.path.exists(os.path.join(folder, "results.json.journal"))
    return doc


# --- two runs at once ---------------------------------------------------------


def test_two_runs_on_two_threads_give_each_one_s_results_and_free_the_interpreter(tmp_path):
    # One table cache for both (ctest hands the one the sweep example filled).
    tables = os.environ.get("ORBA_TEST_TABLES") or str(tmp_path / "tables")
    jobs = {"a": (iron("0.2 150\n-0.05 100\n"), None), "b": (iron("0.1 60\n-0.3 40\n"), 2)}

    def run(name, inp, threads, where):
        return orba.run(inp, threads=threads, workdir=tmp_path / where / name, tables=tables)

    # The table is in the cache before the runs compared, so that each of
    # them reuses it (a run that builds it logs its check once more).
    orba.run(iron("-0.01 1\n"), tables=tables)
    alone = {name: run(name, inp, threads, "alone") for name, (inp, threads) in jobs.items()}

    together, failures = {}, []
    count, stop = [0], threading.Event()

    def counter():
        while not stop.is_set():
            count[0] += 1

    def worker(name):
        try:
            together[name] = run(name, *jobs[name], "together")
        except BaseException as e:  # noqa: BLE001 - reported below
            failures.append(e)

    counting = threading.Thread(target=counter)
    counting.start()
    workers = [threading.Thread(target=worker, args=(n,)) for n in jobs]
    started = time.monotonic()
    for w in workers:
        w.start()
    for w in workers:
        w.join()
    seconds = time.monotonic() - started
    counted = count[0]
    stop.set()
    counting.join()

    assert failures == []
    for name in jobs:
        assert together[name] == alone[name]
        assert files_of(together[name].folder) == files_of(alone[name].folder)
    # A Python loop counts millions a second; a run that kept the interpreter
    # would leave it a few switches at most.
    assert seconds > 0.2
    assert counted / seconds > 1e5


# --- Ctrl-C -------------------------------------------------------------------


@pytest.mark.parametrize("threads", [None, 2], ids=["classic", "j2"])
def test_ctrl_c_raises_within_a_second_and_leaves_the_folder_consistent(threads, iron_folder):
    asked = []

    def interrupt():
        asked.append(time.monotonic())
        _thread.interrupt_main()

    timer = threading.Timer(0.7, interrupt)
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        try:
            orba.run(iron("0.01 100\n-1 100000\n"), threads=threads, workdir=iron_folder)
        finally:
            raised = time.monotonic()
            timer.cancel()
    assert asked and raised - asked[0] < 1.0
    doc = assert_stopped_consistently(iron_folder, 130)
    assert doc["stopped"]["signal"] == "SIGINT"
    assert [e["E0_MeV"] for e in doc["energies"]] == [0.01]


# --- errors -------------------------------------------------------------------


@pytest.mark.parametrize("energies, label, number", [
    ("0.01 1.5\n", "E R R O R  in INPUT file: the energy line", None),
    ("all x\n", "Energie(s) or number of MC events is entered incorrect!", 80005),
    ("", "E R R O R  in INPUT file: Initial energie(s) is/(are) not enetered !", None),
])
def test_input_error_carries_the_message_of_the_reader(energies, label, number, program, tmp_path):
    text = IRON + energies
    (tmp_path / "input").write_text(text)
    printed = subprocess.run([program, "input"], cwd=tmp_path, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
    assert printed.returncode == 1
    with pytest.raises(orba.InputError) as made:
        orba.Input.from_text(text)
    e = made.value
    assert isinstance(e, ValueError)
    console = printed.stdout.decode().split("\n")
    # The lines are those the program prints, in a block before its prompt.
    start = console.index(e.lines[0])
    assert console[start:start + len(e.lines)] == e.lines
    assert "press" in console[start + len(e.lines)]
    assert (e.label, e.number) == (label, number) and str(e) == "\n".join(e.lines)


def test_numbered_check_gives_its_tag_and_number():
    with pytest.raises(orba.InputError) as made:
        orba.Input.from_text("0\n26\n7.874 1\n26 55.845 1 40\n\n-0.01 5\n")
    assert (made.value.label, made.value.number) == ("badr", 90004)


def test_input_refused_by_the_run_is_an_input_error(iron_folder):
    # Line 5 names a report like a file of the run: seen in the run folder.
    text = IRON.replace("\n\n", "\nevents\n") + "-0.01 5\n"
    with pytest.raises(orba.InputError) as made:
        orba.run(text, workdir=iron_folder)
    assert "line 5" in made.value.message


def test_stop_after_the_input_is_a_run_error(tmp_path):
    # The SRIM stopping files of the input are not in the run folder: seen
    # when the set-up reads them, after the input.
    inp = orba.Input.from_file(os.path.join(EXAMPLES, "srim", "input"))
    with pytest.raises(orba.RunError) as made:
        orba.run(inp, workdir=tmp_path)
    assert '"He4_in_Fe.txt"' in made.value.message and made.value.folder == str(tmp_path)
    assert_stopped_consistently(tmp_path, 1)


@pytest.mark.parametrize("callback", ["progress", "console"])
def test_callback_that_raises_cancels_the_run(callback, iron_folder):
    class Enough(Exception):
        pass

    calls = []

    def raising(*args):
        calls.append(args)
        raise Enough(callback)

    started = time.monotonic()
    with pytest.raises(Enough):
        orba.run(iron("-1 100000\n"), workdir=iron_folder, **{callback: raising})
    assert len(calls) == 1 and time.monotonic() - started < 10
    assert_stopped_consistently(iron_folder, 130)


# --- arguments ----------------------------------------------------------------


@pytest.mark.parametrize("kwargs, error, words", [
    ({"threads": -1}, ValueError, "threads=-1"),
    ({"threads": 2000}, ValueError, "from 0 to 1024"),
    ({"threads": "2"}, TypeError, "threads='2'"),
    ({"seed": 7}, ValueError, "seed=7 chooses the streams of the parallel mode"),
    ({"threads": 1, "seed": -1}, ValueError, "from 0 to 18446744073709551615"),
    ({"progress": 3}, TypeError, "progress=3"),
])
def test_arguments_refused_name_the_value_and_what_is_allowed(kwargs, error, words):
    with pytest.raises(error, match=words.replace("(", r"\(")):
        orba.run(iron("-0.01 1\n"), **kwargs)


def test_another_input_in_the_workdir_is_not_written_over(iron_folder):
    (iron_folder / "input").write_text("something else\n")
    with pytest.raises(FileExistsError, match=str(iron_folder / "input")):
        orba.run(iron("-0.01 1\n"), workdir=iron_folder)
    assert (iron_folder / "input").read_text() == "something else\n"


def test_temporary_folder_is_removed_unless_kept(monkeypatch, tmp_path):
    monkeypatch.setattr("tempfile.tempdir", str(tmp_path))
    table = os.path.join(EXAMPLES, "default", "golden", "2655_2655.0")
    cache = tmp_path / "cache"
    gone = orba.run(iron("-0.01 2\n"), tables=cache)
    assert gone.folder is None and gone.complete
    assert [p.name for p in tmp_path.iterdir()] == ["cache"]
    kept = orba.run(iron("-0.01 2\n"), tables=cache, keep=True)
    assert os.path.isfile(kept.files["main"]) and os.path.isfile(table)


# --- results ------------------------------------------------------------------


def test_load_gives_the_result_of_the_run(iron_folder):
    shutil.copy(os.path.join(EXAMPLES, "default", "input"), iron_folder)
    result = orba.run(orba.Input.from_file(iron_folder / "input"), threads=2, workdir=iron_folder)
    loaded = orba.load(iron_folder / "results.json")
    assert loaded == result and orba.load(iron_folder) == result
    for r in (result, loaded):
        doc = r.json["energies"]
        assert list(r.E0_MeV) == [e["E0_MeV"] for e in doc] == [0.01, 0.1, 1.0]
        assert list(r.histories) == [200, 100, 20]
        assert r.numbers == [1, 2, 3, 4, 6, 7, 8]
        q4 = r.quantity(4)
        assert list(q4.value) == [next(q["value"] for q in e["quantities"] if q["number"] == 4) for e in doc]
        assert np.allclose(q4.per_NRT, q4.value / r.q[1].value, rtol=1e-12)
        assert np.isnan(r.q[3].error_percent).all()   # the report gives (3) no error
        assert list(r.cross_sections["lindhard"]) == [e["cross_sections_barn"]["lindhard"] for e in doc]
        assert list(r.paths_cm["table"]) == [e["paths_cm"]["table"] for e in doc]
        assert list(r.profiles[1]["depth_nm"]) == doc[1]["profiles"]["depth_nm"]
        assert list(r.lower_energies[2]["E_MeV"]) == doc[2]["lower_energies"]["E_MeV"]
        assert r.mode == "parallel" and r.seed == 1 and r.input["projectile"]["Z"] == 26
        # The tallies of version 2: one component, whose count is the direct count (4).
        assert r.frenkel_pairs_per_component.shape == (3, 1)
        assert list(r.frenkel_pairs_per_component[:, 0]) == [e["per_component"][0]["frenkel_pairs"]["value"]
                                                            for e in doc]
        assert np.allclose(r.frenkel_pairs_per_component[:, 0], q4.value, rtol=1e-12)
        assert list(r.energy_partition_MeV["damage_energy"]) == [
            e["energy_partition_MeV"]["damage_energy"]["value"] for e in doc]
        fine = r.fine_profiles[0]
        assert np.isclose(fine["vacancies"]["per_ion"].sum(), q4.value[0], rtol=1e-9)
        assert np.isclose(fine["implanted_ions"]["per_ion"].sum(), 1.0, rtol=1e-12)
        assert len(fine["edges_cm"]) == len(fine["vacancies"]["per_ion"]) + 1
        assert r.range[2]["projected_cm"]["mean"]["value"] == doc[2]["range"]["projected_cm"]["mean"]["value"]
        assert list(r.recoil_spectrum[1]["edges_MeV"]) == doc[1]["recoil_spectrum"]["edges_MeV"]
    # null (a missing value) reads as NaN, never as zero.
    doc = json.loads(json.dumps(result.json))
    doc["energies"][0]["quantities"][3]["value"] = None
    assert np.isnan(orba.Result(doc).q[4].value[0])
