"""orba from Python: runs of the binary-collision simulation of primary
radiation damage, and their results as numpy arrays.

    import orba
    inp = orba.Input.from_file("examples/default/input")
    result = orba.run(inp, threads=0, tables="tables")
    result.E0_MeV, result.q[4].value, result.q[4].per_NRT

A run is the console program's run: the input is written into a run folder
(`workdir`, or a fresh temporary one) as the file `input`, the engine runs
there and writes every report and results.json as the program would, and the
Result is read from that results.json. The user guide, section "Python",
describes every name.
"""

import json
import math
import os
import re
import shutil
import sys
import tempfile

try:
    import numpy as np
except ImportError as e:  # pragma: no cover - depends on the interpreter
    raise ImportError(
        f"orba needs numpy, which the interpreter {sys.executable} does not have: "
        "run Debian's /usr/bin/python3 with the package python3-numpy installed") from e

from . import _core

__all__ = ["Input", "Result", "Quantity", "InputError", "RunError", "run", "load", "usable_cores",
           "damage_function", "fold"]

__version__ = _core.version

#: More threads than this are taken for a typing error, as on the command line.
MAX_THREADS = 1024
_MAX_SEED = 2**64 - 1


def usable_cores():
    """The cores this process may use (what threads=0 runs on)."""
    return _core.usable_cores()


# --- errors --------------------------------------------------------------------

_CHECK_TAG = re.compile(r"^\s*\?\?\?\s+(.*?)\s*$")
_CHECK_NUMBER = re.compile(r"ERROR !!!\s+number=\s*(-?\d+)")
_ENERGY_LABEL = re.compile(r"\bLabel\s+(-?\d+)")
_HEADING = "E R R O R  in INPUT file"


def _stop_label(lines):
    """The label and number of a stop's message: the tag and number of a
    numbered check ("???   badr", "number=  90004"), else the first line
    that is not blank (with the next one when it is the bare heading
    "E R R O R  in INPUT file"), with the number of an energy line's
    "Label N"."""
    label, number = None, None
    for line in lines:
        m = _CHECK_TAG.match(line)
        if m and label is None:
            label = m.group(1)
        m = _CHECK_NUMBER.search(line) or _ENERGY_LABEL.search(line)
        if m and number is None:
            number = int(m.group(1))
    if label is None:
        shown = [line.strip() for line in lines if line.strip()]
        label = shown[0] if shown else ""
        if label == _HEADING and len(shown) > 1:
            label += ": " + shown[1]   # the heading alone names no stop
    return label, number


class _Stop:
    """What a stop of the program carries: its message lines, the label and
    number that tell it apart, the run folder."""

    def __init__(self, lines, folder=None):
        self.lines = list(lines)
        self.message = "\n".join(self.lines)
        self.label, self.number = _stop_label(self.lines)
        self.folder = folder
        super().__init__(self.message)


class InputError(_Stop, ValueError):
    """The input reader refused the input. `lines` are the lines of its
    message as the console program prints them (without the prompt), str()
    of the error is those lines joined; `label` names the stop (the tag of a
    numbered check, such as "badr", else the first line of the message,
    without its blanks; for a named input that the schema refuses, the key
    path, also in `path`, with `problem` saying what is wrong) and `number`
    is the number of a numbered check or the label of an energy line, or
    None."""

    path = None
    problem = None


class RunError(_Stop, RuntimeError):
    """A run stopped after its input was read: a fatal stop of the set-up or
    of the histories (a table, a stopping file, a file that cannot be
    written), or an unexpected error. `lines`, `message`, `label` and
    `number` as in InputError; `folder` is the run folder (None when it was a
    temporary folder, removed), whose results.json says how the run stopped."""


# --- the input -----------------------------------------------------------------


class Input:
    """An input of a run, held as the classic input text (every form of an
    input becomes that text) and read by the input file reader when made: a
    refusal raises InputError.

        orba.Input({"projectile": "Fe", "target": {...}, "energies": {...}})
        orba.Input(projectile="Fe", target={...}, energies={...})

    take a case document of the named input (the keys of the user guide's
    "The named input (TOML)"), as a dict, as keywords, or both (the keywords
    added to the dict's keys); Input.from_file and Input.from_text take a
    file (classic, or TOML when its name ends in .toml) and a classic text."""

    def __init__(self, case=None, /, **keys):
        if case is not None and not isinstance(case, dict):
            raise TypeError(f"a case document must be a dict, not {type(case).__name__} "
                            "(Input.from_text takes a classic text, Input.from_file a file)")
        doc = dict(case or {})
        doc.update(keys)
        compiled = _core.compile_case(json.dumps(_plain(doc, "")), "input")
        self._set(_compiled(compiled), "input")

    def _set(self, text, name):
        refused = _core.read_input(text, name)
        if refused is not None:
            raise InputError(refused)
        self._text = text

    @classmethod
    def _of_text(cls, text, name):
        if not isinstance(text, str):
            raise TypeError(f"an input text must be a str, not {type(text).__name__}")
        inp = cls.__new__(cls)
        inp._set(text, name)
        return inp

    @classmethod
    def from_text(cls, text):
        """The input from the text of a classic input file."""
        return cls._of_text(text, "input")

    @classmethod
    def from_file(cls, path):
        """The input from an input file: a classic one, or a named input in
        TOML when its name ends in ".toml" (compiled to the classic text)."""
        with open(path, "rb") as f:
            data = f.read()
        name = os.path.basename(os.fspath(path))
        text = _compiled(_core.input_file_text(data, name))
        return cls._of_text(text, name)

    def to_text(self):
        """The classic input text."""
        return self._text

    def __eq__(self, other):
        return isinstance(other, Input) and other._text == self._text

    def __repr__(self):
        first = next((line for line in self._text.splitlines() if line.strip() and not line.startswith("!")), "")
        return f"<orba.Input {len(self._text)} characters, line 1 {first.strip()!r}>"


def _compiled(compiled):
    """The classic text of a compilation, or its refusal as InputError."""
    if "text" in compiled:
        return compiled["text"]
    e = InputError(compiled["lines"])
    e.label, e.path, e.problem = compiled["path"], compiled["path"], compiled["problem"]
    raise e


def _plain(value, path):
    """A case document as JSON can hold it, its integers, reals, booleans
    and texts kept apart (numpy's scalars taken as Python's); a value of
    another kind is refused with its key path."""
    where = path or "the document"
    if isinstance(value, dict):
        out = {}
        for k, v in value.items():
            if not isinstance(k, str):
                raise TypeError(f"{where}: the key {k!r} is not a text")
            out[k] = _plain(v, f"{path}.{k}" if path else k)
        return out
    if isinstance(value, (list, tuple)):
        return [_plain(v, f"{path}[{i}]") for i, v in enumerate(value)]
    if isinstance(value, (bool, np.bool_)):
        return bool(value)
    if isinstance(value, (int, np.integer)):
        return int(value)
    if isinstance(value, (float, np.floating)):
        if not math.isfinite(value):
            raise ValueError(f"{where}: {value!r} is not a finite number")
        return float(value)
    if isinstance(value, str):
        return value
    raise TypeError(f"{where}: {value!r} is a {type(value).__name__}; a case holds dicts, lists, integers, reals, "
                    "booleans and texts")


# --- results -------------------------------------------------------------------


def _number(x):
    """A JSON number as a float, NaN for null (missing)."""
    return math.nan if x is None else float(x)


class Quantity:
    """A numbered quantity of the report, (1) to (9), over the energies of
    the run: `value`, `error_percent` and `per_NRT` (its ratio to (1)) are
    numpy arrays, one entry per energy, NaN where results.json has null or
    where the report prints no such column."""

    def __init__(self, number, name, value, error_percent, per_NRT):
        self.number = number
        self.name = name
        self.value = value
        self.error_percent = error_percent
        self.per_NRT = per_NRT

    def __repr__(self):
        return f"<orba.Quantity ({self.number}) {self.name!r}: {self.value!r}>"


class Result:
    """The results of a run, read from its results.json (`json` holds that
    document). Per energy, in the order of the run, as numpy arrays:
    `E0_MeV`, `histories`, `damage_energy_keV`, the numbered quantities
    (`q[n]` or `quantity(n)`, a Quantity), the cross-sections
    (`cross_sections[name]`), the paths (`paths_cm["table"]`,
    `paths_cm["followed"]`); as lists over the energies, `profiles` and
    `lower_energies` (dicts of arrays, or None). `input` is the input as read,
    `mode` "classic" or "parallel" (`seed` its seed). From results.json of
    version 2 also: `frenkel_pairs_per_component` (energies x components),
    `energy_partition_MeV[k]` and `nrt_of_damage_energy` (arrays), and per
    energy `range`, `fine_profiles` and `recoil_spectrum` (their objects with
    arrays, or None). `complete` and
    `stopped` say how the run ended, `folder` is the run folder (None when it
    was a temporary one, removed), `files` the paths of its files there
    ("main", "table2", "table3": the three reports; "inform", "results"), and
    `console` the console lines of the run (empty for load())."""

    def __init__(self, doc, folder=None, console=()):
        if not isinstance(doc, dict) or doc.get("schema") != "orba-results":
            raise ValueError("not an orba results document: its field schema must be \"orba-results\"")
        if doc.get("schema_version") not in (1, 2):
            raise ValueError(f"results.json of schema_version {doc.get('schema_version')!r}: "
                             "this module reads versions 1 and 2")
        self.json = doc
        self.folder = None if folder is None else os.fspath(folder)
        self.console = list(console)
        mode = doc.get("mode", {})
        self.mode = mode.get("name")
        self.seed = mode.get("seed")
        self.input = doc.get("input")
        self.complete = bool(doc.get("complete"))
        self.stopped = doc.get("stopped")
        energies = doc.get("energies", [])
        self.E0_MeV = np.array([_number(e["E0_MeV"]) for e in energies], dtype=float)
        self.histories = np.array([int(e["histories"]) for e in energies], dtype=np.int64)
        self.damage_energy_keV = self.field("damage_energy_keV")

        numbers = sorted({q["number"] for e in energies for q in e.get("quantities", [])})
        self.q = {}
        for n in numbers:
            rows = [next((q for q in e.get("quantities", []) if q["number"] == n), {}) for e in energies]
            name = next((r["name"] for r in rows if "name" in r), "")
            self.q[n] = Quantity(
                n, name,
                np.array([_number(r.get("value")) for r in rows], dtype=float),
                np.array([_number(r.get("error_percent")) for r in rows], dtype=float),
                np.array([_number(r.get("per_NRT")) for r in rows], dtype=float))

        names = []
        for e in energies:
            for k, v in (e.get("cross_sections_barn") or {}).items():
                if k not in names and not isinstance(v, list):
                    names.append(k)
        self.cross_sections = {k: self.field("cross_sections_barn", k) for k in names}
        if any("lindhard_components" in (e.get("cross_sections_barn") or {}) for e in energies):
            self.cross_sections["lindhard_components"] = np.array(
                [[_number(x) for x in (e.get("cross_sections_barn") or {}).get("lindhard_components") or []]
                 for e in energies], dtype=float)
        self.paths_cm = {k: self.field("paths_cm", k) for k in ("table", "followed")}
        self.profiles = [_arrays(e.get("profiles")) for e in energies]
        self.lower_energies = [_arrays(e.get("lower_energies")) for e in energies]

        # The tallies of version 2, per energy (None where the entry has none:
        # a version 1 file, an energy that ran no history).
        ncomp = len(((self.input or {}).get("target") or {}).get("components") or [])
        self.frenkel_pairs_per_component = np.array(
            [[_number(((c or {}).get("frenkel_pairs") or {}).get("value")) for c in (e.get("per_component") or [])]
             or [math.nan] * ncomp for e in energies], dtype=float).reshape(len(energies), ncomp)
        self.range = [_nested(e.get("range")) for e in energies]
        self.fine_profiles = [_nested(e.get("fine_profiles")) for e in energies]
        self.energy_partition_MeV = {
            k: self.field("energy_partition_MeV", k, "value") for k in ("electronic", "damage_energy",
                                                                      "to_displaced_atoms")}
        self.nrt_of_damage_energy = self.field("nrt_of_damage_energy", "value")
        self.recoil_spectrum = [_nested(e.get("recoil_spectrum")) for e in energies]

        self.files = {}
        outputs = (self.input or {}).get("outputs") or []
        if self.folder is not None:
            for key, name in zip(("main", "table2", "table3"), outputs):
                self.files[key] = os.path.join(self.folder, name)
            self.files["results"] = os.path.join(self.folder, "results.json")
            self.files["inform"] = os.path.join(self.folder, "inform.txt")

    @property
    def numbers(self):
        """The numbers of the quantities the report gives in this run's mode."""
        return list(self.q)

    def quantity(self, number):
        """The numbered quantity (number), as q[number]."""
        try:
            return self.q[number]
        except KeyError:
            raise KeyError(f"quantity ({number}) is not in these results; they give {self.numbers}") from None

    def field(self, *path):
        """A number of each energy's entry, by its path in results.json
        (field("paths_cm", "table")), as an array; NaN where it is null or absent."""
        out = []
        for e in self.json.get("energies", []):
            v = e
            for key in path:
                v = v.get(key) if isinstance(v, dict) else None
            out.append(_number(v) if isinstance(v, (int, float)) or v is None else math.nan)
        return np.array(out, dtype=float)

    def __eq__(self, other):
        return isinstance(other, Result) and other.json == self.json

    def __repr__(self):
        state = "complete" if self.complete else "not complete"
        return f"<orba.Result {self.mode} mode, {len(self.E0_MeV)} energies, {state}>"


def _nested(v):
    """A results.json value with its lists of numbers (and of such lists) as
    numpy arrays, nulls in them NaN; objects stay dicts, None stays None."""
    if isinstance(v, dict):
        return {k: _nested(x) for k, x in v.items()}
    if isinstance(v, list):
        if all(x is None or (isinstance(x, (int, float)) and not isinstance(x, bool)) for x in v):
            return np.array([_number(x) for x in v], dtype=float)
        if v and all(isinstance(x, list) for x in v):
            try:
                return np.array([[_number(y) for y in x] for x in v], dtype=float)
            except (TypeError, ValueError):
                pass
        return [_nested(x) for x in v]
    return v


def _arrays(d):
    """A results.json object of arrays (profiles, lower energies) with its
    arrays as numpy arrays; None stays None."""
    if d is None:
        return None
    return {k: (np.array([_number(x) for x in v], dtype=float) if isinstance(v, list) else v) for k, v in d.items()}


def load(path):
    """The Result of a results.json file (or of the run folder that holds one)."""
    path = os.fspath(path)
    if os.path.isdir(path):
        path = os.path.join(path, "results.json")
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    return Result(doc, folder=os.path.dirname(os.path.abspath(path)))


# --- a run ---------------------------------------------------------------------


def _check_int(name, value, low, high, what):
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name}={value!r}: {what}")
    if not low <= value <= high:
        raise ValueError(f"{name}={value!r}: {what}")


def _write_input(folder, text):
    """Writes the input into the run folder as the file `input`; one that is
    there with another text is not written over."""
    path = os.path.join(folder, "input")
    data = text.encode("utf-8")
    if os.path.lexists(path):
        try:
            with open(path, "rb") as f:
                same = f.read() == data
        except OSError:
            same = False
        if not same:
            raise FileExistsError(
                f"{path} holds another input: orba.run writes the input there as the file 'input'; "
                "remove that file or give another workdir")
        return
    with open(path, "wb") as f:
        f.write(data)


def run(inp, threads=None, seed=1, workdir=None, tables=None, progress=None, console=None, keep=False):
    """Runs the input `inp` (an Input, or the text of a classic input) and
    returns its Result.

    threads: None for the classic mode; N for the parallel mode on N threads
      (0: every core this process may use), as the program's -j N.
    seed: the seed of the parallel mode's streams (0 to 2**64-1).
    workdir: the run folder (made when missing); None: a fresh temporary
      folder, removed after the run unless keep is true.
    tables: a table cache shared by runs (the program's --tables).
    progress(done, total, energy_index): called as histories are merged
      (energy_index counts from 0, as the Result's arrays).
    console(line): called with each console line of the run (the progress
      line left out). Both are called on the thread that called run.

    A refused input raises InputError, a later stop RunError; Ctrl-C
    (KeyboardInterrupt) and an exception of a callback cancel the run and
    leave from here, with the run folder as a cancelled run leaves it."""
    if isinstance(inp, str):
        inp = Input.from_text(inp)
    if not isinstance(inp, Input):
        raise TypeError(f"inp must be an orba.Input or the text of an input, not {type(inp).__name__}")
    if threads is not None:
        _check_int("threads", threads, 0, MAX_THREADS,
                   f"the number of threads must be None (the classic mode) or an integer from 0 to {MAX_THREADS} "
                   "(0: every core this process may use)")
    _check_int("seed", seed, 0, _MAX_SEED, f"the seed must be an integer from 0 to {_MAX_SEED}")
    if threads is None and seed != 1:
        raise ValueError(f"seed={seed!r} chooses the streams of the parallel mode: give threads too "
                         "(threads=1 for one thread)")
    for name, f in (("progress", progress), ("console", console)):
        if f is not None and not callable(f):
            raise TypeError(f"{name}={f!r}: give a function or None")

    temporary = workdir is None
    if temporary:
        folder = tempfile.mkdtemp(prefix="orba-run-")
    else:
        folder = os.path.abspath(os.fspath(workdir))
        if os.path.exists(folder) and not os.path.isdir(folder):
            raise NotADirectoryError(f"workdir={os.fspath(workdir)!r}: {folder} is not a folder")
        os.makedirs(folder, exist_ok=True)
    cache = "" if tables is None else os.path.abspath(os.fspath(tables))
    if cache:
        os.makedirs(cache, exist_ok=True)
    lines = []

    def on_line(line):
        lines.append(line)
        if console is not None:
            console(line)

    removed = temporary and not keep
    try:
        _write_input(folder, inp.to_text())
        end = _core.run_folder(folder, cache, threads is not None, 0 if threads is None else threads, seed,
                               "input", progress, on_line)
        shown = None if removed else folder
        if end["kind"] == "input":
            raise InputError(end["lines"], shown)
        if end["kind"] != "completed":
            raise RunError(end["lines"] or [" The run was cancelled"], shown)
        with open(os.path.join(folder, "results.json"), encoding="utf-8") as f:
            doc = json.load(f)
        return Result(doc, folder=shown, console=lines)
    finally:
        if removed:
            shutil.rmtree(folder, ignore_errors=True)


# --- damage functions and the fold of a PKA spectrum -----------------------------


def _fold_folder(workdir):
    if workdir is None:
        return tempfile.mkdtemp(prefix="orba-fold-"), True
    folder = os.path.abspath(os.fspath(workdir))
    if os.path.exists(folder) and not os.path.isdir(folder):
        raise NotADirectoryError(f"workdir={os.fspath(workdir)!r}: {folder} is not a folder")
    os.makedirs(folder, exist_ok=True)
    return folder, False


def _fold_common(args, inp, threads, seed, folder, tables):
    """The arguments the two commands share; the target input is written
    into the folder as the file 'target'."""
    if isinstance(inp, str):
        inp = Input.from_text(inp)
    if not isinstance(inp, Input):
        raise TypeError(f"inp must be an orba.Input or the text of an input, not {type(inp).__name__}")
    _check_int("threads", threads, 0, MAX_THREADS,
               f"the number of threads must be an integer from 0 to {MAX_THREADS} (0: every core this process may use)")
    _check_int("seed", seed, 0, _MAX_SEED, f"the seed must be an integer from 0 to {_MAX_SEED}")
    with open(os.path.join(folder, "target"), "w", encoding="utf-8") as f:
        f.write(inp.to_text())
    args += ["--target", "target", "-C", folder, "-j", str(threads), "--seed", str(seed)]
    if tables is not None:
        cache = os.path.abspath(os.fspath(tables))
        os.makedirs(cache, exist_ok=True)
        args += ["--tables", cache]
    return args


def _fold_run(args, shown):
    end = _core.fold_command(args)
    if end["status"] == 2:
        raise ValueError(end["err"].splitlines()[0] if end["err"] else "the arguments were refused")
    if end["status"] != 0:
        lines = [line for line in end["out"].splitlines() if line.strip()]
        raise RunError(lines or [" The fold stopped"], shown)
    return end["out"].splitlines()


def _damage_function_arrays(doc):
    out = dict(doc)
    for key in ("T_MeV", "N_FP", "error", "NRT", "arc", "Tdam_keV", "N_FP_sum", "N_FP_square_sum"):
        if key in doc:
            out[key] = np.array(doc[key], dtype=float)
    out["histories"] = np.array(doc["histories"], dtype=np.int64)
    out["components"] = [dict(c, **{key: np.array(c[key], dtype=float)
                                    for key in ("N_FP", "error", "N_FP_sum", "N_FP_square_sum")})
                         for c in doc.get("components", [])]
    return out


def _damage_function_args(damage_functions):
    """--damage-functions DIR for a folder (made when missing), or
    --damage-function FILE for a file, a dict that orba.damage_function
    returned, or a list of them."""
    if damage_functions is None:
        return []
    if isinstance(damage_functions, (str, os.PathLike)):
        path = os.path.abspath(os.fspath(damage_functions))
        if os.path.isfile(path):
            return ["--damage-function", path]
        os.makedirs(path, exist_ok=True)
        return ["--damage-functions", path]
    args = []
    for item in damage_functions:
        if isinstance(item, dict):
            if item.get("file") is None:
                raise ValueError("a damage function given as a dict needs its 'file' (build it with a workdir)")
            item = item["file"]
        args += ["--damage-function", os.path.abspath(os.fspath(item))]
    return args


def damage_function(inp, species, to_MeV, points=(), histories=1000, threads=0, seed=1, workdir=None,
                    tables=None):
    """The damage function of `species` ("Fe56", "He4", "Z=26 A=55.93") in
    the target of `inp` (an Input or its text; its projectile and energies
    are not used): on Ed and 10 points per decade up to `to_MeV`, and the
    `points` added, `histories` histories at each, as `orba damage-function`
    builds it in the parallel mode. Returns the saved JSON as a dict, its
    per-point fields as numpy arrays (T_MeV, N_FP, error, NRT, arc,
    Tdam_keV, histories, N_FP_sum, N_FP_square_sum; and in "components", one
    dict per component of the target with its symbol, Z, A_amu and the
    arrays N_FP, error, N_FP_sum and N_FP_square_sum of the Frenkel pairs by
    struck component), and "file", the path of the JSON in the run folder
    (None when the folder was a temporary one, removed)."""
    folder, temporary = _fold_folder(workdir)
    try:
        args = ["damage-function", "--species", str(species), "--to", repr(float(to_MeV)),
                "--histories", str(int(histories))]
        if points:
            args += ["--points", ",".join(repr(float(t)) for t in points)]
        args = _fold_common(args, inp, threads, seed, folder, tables)
        _fold_run(args, None if temporary else folder)
        names = sorted(n for n in os.listdir(folder) if n.startswith("df-") and n.endswith(".json"))
        with open(os.path.join(folder, names[-1]), encoding="utf-8") as f:
            doc = json.load(f)
        out = _damage_function_arrays(doc)
        out["file"] = None if temporary else os.path.join(folder, names[-1])
        return out
    finally:
        if temporary:
            shutil.rmtree(folder, ignore_errors=True)


def fold(spectrum, damage_functions=None, inp=None, nrt="tdam", k="classic", error=0.01, budget=1000000,
         pilot=50, neglect=(), threads=0, seed=1, workdir=None, tables=None, rebuild=False):
    """The fold of a PKA spectrum (a path, or a list of paths, in any of the
    three forms) with the NRT, arc-dpa and direct-count numbers of its
    species in the target of `inp`, as `orba fold` makes it: damage
    functions are reused from the folder `damage_functions` (None: the run
    folder) when they fit, topped up or built to the relative statistical
    `error` of the total direct-count dpa within `budget` histories, and
    saved there; `rebuild` builds the folder's anew. `damage_functions` may
    also be a damage-function file, a dict that damage_function returned, or
    a list of them: those are folded as they are, and one that does not fit
    the fold raises RunError. Returns fold.json as a dict, with W["T_MeV"]
    and W["share"] as numpy arrays, and "console", the lines the command
    printed; the direct count by struck component is under
    species[j]["components"] and total["components"]."""
    if inp is None:
        raise TypeError("fold needs inp=, the input whose target the spectrum irradiates")
    paths = [spectrum] if isinstance(spectrum, (str, os.PathLike)) else list(spectrum)
    folder, temporary = _fold_folder(workdir)
    try:
        args = ["fold"] + [os.path.abspath(os.fspath(p)) for p in paths]
        args += ["--nrt", str(nrt), "--k", str(k), "--error", repr(float(error)), "--budget", str(int(budget)),
                 "--pilot", str(int(pilot))]
        for name in neglect:
            args += ["--neglect", str(name)]
        args += _damage_function_args(damage_functions)
        if rebuild:
            args.append("--rebuild")
        args = _fold_common(args, inp, threads, seed, folder, tables)
        lines = _fold_run(args, None if temporary else folder)
        with open(os.path.join(folder, "fold.json"), encoding="utf-8") as f:
            doc = json.load(f)
        doc["W"] = {key: np.array(v, dtype=float) for key, v in doc["W"].items()}
        doc["console"] = lines
        doc["folder"] = None if temporary else folder
        return doc
    finally:
        if temporary:
            shutil.rmtree(folder, ignore_errors=True)

