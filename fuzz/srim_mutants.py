#!/usr/bin/python3
"""Mutants of SRIM-layout stopping tables, each run through the program.

Build the program first (cmake --build build), then, from any folder:

    fuzz/srim_mutants.py                 # every base table, 20 rows of each
    fuzz/srim_mutants.py --rows 8 -j 2   # fewer mutants, two runs at a time
    fuzz/srim_mutants.py --list FILE...  # own tables, every outcome listed
    fuzz/srim_mutants.py --orba PROGRAM  # another build of the program

The base tables are the two tables of examples/srim and, when the folder
shared/srim beside the source tree exists (../shared/srim from its top),
the real SRIM output there; tables named on the command line replace them
all. A table other than those of examples/srim stands in for the projectile
of examples/srim/input (helium in iron): its ion line is given the charge 2
and keeps its mass when that is within the factor 4 of helium's that a run
takes (a table made for another isotope is rescaled as a run would rescale
it), or else is given helium's mass. A base that the program refuses as it stands (most
real files start at 10 keV) is listed with its reason and not mutated.

Each mutant changes one thing of one base table and is run in a scratch
folder of its own with the input of examples/srim and the cross-section
tables of examples/srim/golden (so no table is built), the standard input
empty (a prompt reads it as Enter). The outcomes, per family:

  refused  exit status 1 with a message on the console
  same     exit status 0, every output file equal to the run of the base
  renorm   exit status 0, the reports equal to those of the base, only the
           rescaled table renorm.sto differs
  warned   exit status 0, results changed, and the console shows a density
           warning that the run of the base does not
  changed  exit status 0, some output file differs, no new warning
  other    any other end: a crash, a signal, a time-out, an empty message

Families:

  energy-unit     the energy unit of a row replaced by another (a unit typo:
                  the energies no longer increase)
  stopping-value  the electronic or the nuclear stopping of a row made zero,
                  negative or blank
  density         the target density made zero, negative, or multiplied by
                  1e3, 1e-3, 1e30 or 1e-30
  dashes          the row of dashes under the table head removed, or
                  replaced by an empty line
  same-meaning    changes that keep the meaning of the file: trailing blanks
                  added or removed, other line ends, decimal commas, marker
                  phrases in capitals, an empty line in the header, other
                  blanks in the row of dashes, the straggling columns cut
  range-unit      the range unit of a row replaced by the next smaller or
                  larger one (the ranges no longer rise, or rise faster
                  than a range can)

The counts are printed per family, then the mutants that ended as they
should not, those of the checked families that ended as "renorm" or
"warned", and the range-unit mutants that ended as "same". Exit status 0
when no mutant of energy-unit, stopping-value, density, dashes or
range-unit ends as "changed", every same-meaning mutant ends as
"same", and no mutant ends as "other"; 1 otherwise; 2 when the program is
missing. Only the Python standard library is used.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
EXAMPLE = TOP / "examples" / "srim"
SHARED = TOP.parent / "shared" / "srim"
OUTPUTS = ("output.001", "output.002", "output.003", "renorm.sto")
CHECKED = ("energy-unit", "stopping-value", "density", "dashes", "range-unit")
FAMILIES = CHECKED + ("same-meaning",)
ENERGY_UNITS = ("eV ", "keV", "MeV", "GeV")
RANGE_UNITS = ("A ", "um", "mm", "cm", "m ", "km")
PROJECTILE, COMPONENT = "He4_in_Fe.txt", "Fe55_in_Fe.txt"
TIMEOUT = 300

# Columns of a table row, 0-based slices: energy unit, electronic stopping,
# nuclear stopping, range unit.
E_UNIT, S_ELEC, S_NUCL, R_UNIT = (8, 11), (11, 23), (23, 34), (43, 45)


class Table:
    """A SRIM-layout table as lines (latin-1 text) without their line ends."""

    def __init__(self, data):
        self.crlf = b"\r\n" in data
        text = data.decode("latin-1")
        self.lines = [l[:-1] if l.endswith("\r") else l for l in text.split("\n")]
        self.last_newline = text.endswith("\n")
        if self.last_newline:
            self.lines.pop()
        low = [l.lower() for l in self.lines]
        self.ion = next(k for k, l in enumerate(low) if "ion =" in l)
        self.density = next(k for k, l in enumerate(low) if k > self.ion and "target density =" in l)
        self.units = next(k for k, l in enumerate(low) if k > self.density and "stopping units =" in l)
        self.head = next(k for k, l in enumerate(low)
                         if k > self.units and "energy" in l and "elec." in l and "nuclear" in l)
        self.rows = []
        for k in range(self.head + 2, len(self.lines)):
            if self.lines[k][2:9] == "-------":
                break
            self.rows.append(k)

    def data(self, lines=None, crlf=None):
        lines = self.lines if lines is None else lines
        end = "\r\n" if (self.crlf if crlf is None else crlf) else "\n"
        text = end.join(lines) + (end if self.last_newline else "")
        return text.encode("latin-1")


def put(line, cols, text):
    """The line with columns cols replaced by text (of the same width)."""
    a, b = cols
    line = line.ljust(b)
    return line[:a] + text + line[b:]


def right(text, cols):
    width = cols[1] - cols[0]
    return text.rjust(width) if len(text) <= width else None


def sample(rows, n):
    """n rows spread evenly over the table, the first and the last among them."""
    if len(rows) <= n:
        return list(rows)
    return sorted({rows[round(i * (len(rows) - 1) / (n - 1))] for i in range(n)})


def scaled(word, factor):
    """The density word times factor, written in the same way (digits, comma)."""
    comma = "," in word
    value = float(word.replace(",", ".")) * factor
    mantissa = re.match(r"[-+]?\d*[.,]?(\d*)", word).group(1)
    text = "%.*E" % (max(len(mantissa), 1), value)
    return text.replace(".", ",") if comma else text


def mutants(t):
    """(family, description, bytes) for every mutant of table t."""
    out = []

    def one(family, what, k, line):
        lines = list(t.lines)
        lines[k] = line
        out.append((family, what, t.data(lines)))

    for k in sample(t.rows, ARGS.rows):
        line = t.lines[k]
        n = k + 1
        unit = line.ljust(45)[E_UNIT[0]:E_UNIT[1]]
        for u in ENERGY_UNITS:
            if u != unit:
                one("energy-unit", f"line {n}: energy unit {unit.strip()} -> {u.strip()}", k,
                    put(line, E_UNIT, u))
        r_unit = line.ljust(45)[R_UNIT[0]:R_UNIT[1]]
        if r_unit in RANGE_UNITS:
            i = RANGE_UNITS.index(r_unit)
            for j in (i - 1, i + 1):
                if 0 <= j < len(RANGE_UNITS):
                    u = RANGE_UNITS[j]
                    one("range-unit", f"line {n}: range unit {r_unit.strip()} -> {u.strip()}", k,
                        put(line, R_UNIT, u))
        for cols, name in ((S_ELEC, "electronic"), (S_NUCL, "nuclear")):
            field = line.ljust(45)[cols[0]:cols[1]]
            word = field.strip()
            try:
                zero = float(word.replace(",", ".")) == 0.0
            except ValueError:
                zero = False
            changes = [("blank", " " * (cols[1] - cols[0]))]
            if not zero:
                changes += [("zero", right("0.000E+00", cols)), ("negative", right("-" + word, cols))]
            for what, text in changes:
                if text is not None:
                    one("stopping-value", f"line {n}: {name} stopping {word} -> {what}", k,
                        put(line, cols, text))

    # The density: the first word after the phrase.
    line = t.lines[t.density]
    m = re.search(r"(target density =\s*)(\S+)", line, re.IGNORECASE)
    word = m.group(2)
    changes = [("0", "0.0000E+00"), ("negative", "-" + word)]
    changes += [(f"x {f:g}", scaled(word, f)) for f in (1e3, 1e-3, 1e30, 1e-30)]
    for what, text in changes:
        one("density", f"line {t.density + 1}: density {word} -> {text} ({what})", t.density,
            line[:m.start(2)] + text + line[m.end(2):])

    # The row of dashes under the head.
    d = t.head + 1
    lines = list(t.lines)
    del lines[d]
    out.append(("dashes", f"line {d + 1}: row of dashes removed", t.data(lines)))
    one("dashes", f"line {d + 1}: row of dashes made empty", d, "")

    # Changes that keep the meaning.
    def whole(what, lines, crlf=None):
        out.append(("same-meaning", what, t.data(lines, crlf)))

    whole("three blanks after every line", [l + "   " for l in t.lines])
    whole("trailing blanks removed", [l.rstrip(" ") for l in t.lines])
    whole("LF line ends" if t.crlf else "CRLF line ends", t.lines, not t.crlf)
    commas = list(t.lines)
    for k in t.rows + [t.ion, t.density]:
        commas[k] = commas[k].replace(".", ",")
    whole("decimal commas in the rows, the mass and the density", commas)
    caps = list(t.lines)
    for k in (t.density, t.units, t.head):
        caps[k] = caps[k].upper()
    whole("density, units and head lines in capitals", caps)
    whole("an empty line after the ion line", t.lines[:t.ion + 1] + [""] + t.lines[t.ion + 1:])
    blanks = list(t.lines)
    blanks[d] = re.sub(" +", " ", blanks[d].strip()) + "  "
    whole("one blank between the dashes of the head", blanks)
    cut = list(t.lines)
    for k in t.rows:
        cut[k] = cut[k][:45].rstrip(" ")
    whole("rows cut after the range unit", cut)
    return out


def run(folder, species_file, data, other_files):
    """Runs the program in a fresh folder; (status, console, outputs)."""
    folder.mkdir(parents=True)
    shutil.copy(EXAMPLE / "input", folder / "input")
    for f in (EXAMPLE / "golden").glob("*_*.0"):
        shutil.copy(f, folder / f.name)
    for name, content in other_files.items():
        (folder / name).write_bytes(content)
    (folder / species_file).write_bytes(data)
    try:
        p = subprocess.run([str(ARGS.orba), "input"], cwd=folder, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT)
        status, console = p.returncode, p.stdout.decode("latin-1")
    except subprocess.TimeoutExpired:
        status, console = "time-out", ""
    outputs = {n: (folder / n).read_bytes() for n in OUTPUTS if (folder / n).exists()}
    if not ARGS.keep:
        shutil.rmtree(folder)
    return status, console, outputs


def warnings(console):
    return {l for l in console.splitlines() if "RO(input)=" in l}


def outcome(base, result):
    status, console, outputs = result
    if status == 1:
        # The reason: the last line of the message before its prompt.
        lines = [l.strip() for l in console.splitlines() if l.strip() and "press " not in l]
        return ("refused", lines[-1]) if lines else ("other", "exit status 1 without a message")
    if status != 0:
        return "other", f"exit status {status}"
    if outputs == base[2]:
        return "same", ""
    if all(outputs.get(n) == base[2].get(n) for n in OUTPUTS if n != "renorm.sto"):
        return "renorm", ""
    if warnings(console) - warnings(base[1]):
        return "warned", ""
    return "changed", ""


def bases(files):
    """(label, species file name, table bytes, other files) of every base."""
    example = {PROJECTILE: (EXAMPLE / PROJECTILE).read_bytes(), COMPONENT: (EXAMPLE / COMPONENT).read_bytes()}
    out = []
    if not files:
        for name in (PROJECTILE, COMPONENT):
            other = {n: d for n, d in example.items() if n != name}
            out.append((f"examples/srim/{name}", name, example[name], other))
        files = sorted(SHARED.glob("*.txt")) if SHARED.is_dir() else []
    for f in files:
        # The charge on the ion line made that of the projectile, helium,
        # and its mass helium's when the run would refuse it for helium.
        lines = Path(f).read_bytes().split(b"\n")
        k = next((k for k, l in enumerate(lines) if b"ion =" in l.lower()), None)
        if k is not None:
            lines[k] = re.sub(rb"\[ *\d+ *\]", b"[2]", lines[k], count=1)
            m = re.search(rb"(Mass = *)([0-9.,Ee+-]+)", lines[k])
            if m:
                try:
                    mass = float(m.group(2).replace(b",", b"."))
                except ValueError:
                    mass = 0.0
                if not 4.0026 / 4 <= mass <= 4.0026 * 4:
                    lines[k] = lines[k][:m.start(2)] + b"4.0026" + lines[k][m.end(2):]
        data = b"\n".join(lines)
        out.append((Path(f).name, PROJECTILE, data, {COMPONENT: example[COMPONENT]}))
    return out


def main():
    if not ARGS.orba.is_file():
        print(f"no program {ARGS.orba}: build it first (cmake --build build)", file=sys.stderr)
        return 2
    scratch = Path(tempfile.mkdtemp(prefix="orba-srim-mutants-"))
    columns = ("mutants", "refused", "same", "renorm", "warned", "changed", "other")
    counts = {f: dict.fromkeys(columns, 0) for f in FAMILIES}
    bad, renorm, warned, unused = [], [], [], []
    print(f"program {ARGS.orba}, scratch folder {scratch}")
    with concurrent.futures.ThreadPoolExecutor(ARGS.jobs) as pool:
        for b, (label, species, data, other) in enumerate(bases(ARGS.files)):
            base = run(scratch / f"base{b}", species, data, other)
            if base[0] != 0:
                why = outcome(([], "", {}), base)[1]
                print(f"  {label}: not a base, refused as it stands: {why}")
                continue
            try:
                table = Table(data)
            except StopIteration:
                print(f"  {label}: not a base, its markers are not found")
                continue
            jobs = []
            for m, (family, what, mdata) in enumerate(mutants(table)):
                folder = scratch / f"base{b}" / f"m{m}" if ARGS.keep else scratch / f"b{b}m{m}"
                jobs.append((family, what, pool.submit(run, folder, species, mdata, other)))
            n = {f: 0 for f in FAMILIES}
            for family, what, job in jobs:
                result, note = outcome(base, job.result())
                counts[family]["mutants"] += 1
                counts[family][result] += 1
                n[family] += 1
                wrong = (result == "other" or (result == "changed" and family in CHECKED)
                         or (result != "same" and family == "same-meaning"))
                if wrong:
                    bad.append((label, family, what + ": " + result))
                elif result in ("renorm", "warned") and family in CHECKED:
                    (renorm if result == "renorm" else warned).append((label, family, what))
                elif result == "same" and family in CHECKED:
                    unused.append((label, family, what))
                if ARGS.list:
                    print(f"    {label} | {family} | {what} | {result}{' | ' + note if note else ''}")
            print(f"  {label} ({species}): {sum(n.values())} mutants")
    if not ARGS.keep:
        shutil.rmtree(scratch, ignore_errors=True)

    print()
    total = dict.fromkeys(columns, 0)
    print(f"{'family':<16}" + "".join(f"{k:>9}" for k in total))
    for f in FAMILIES:
        for k in total:
            total[k] += counts[f][k]
        print(f"{f:<16}" + "".join(f"{v:>9}" for v in counts[f].values()))
    print(f"{'all':<16}" + "".join(f"{v:>9}" for v in total.values()))
    for title, group in (("Mutants that end as they should not:", bad), ("Only renorm.sto differs:", renorm),
                         ("Warned of the density, then went on:", warned),
                         ("Taken, and no output changed (a value the run does not use):", unused)):
        if group:
            print()
            print(title)
            for label, family, what in group:
                print(f"  {label}: {family}: {what}")
    return 1 if bad else 0


if __name__ == "__main__":
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0], epilog="See the top of the script.")
    parser.add_argument("files", nargs="*", type=Path, help="SRIM-layout tables to mutate in place of the bases")
    parser.add_argument("--orba", type=Path, default=TOP / "build" / "src" / "orba", help="the program")
    parser.add_argument("-j", "--jobs", type=int, default=len(os.sched_getaffinity(0)), help="runs at a time")
    parser.add_argument("--rows", type=int, default=20, help="rows of each table to mutate")
    parser.add_argument("--list", action="store_true", help="list the outcome of every mutant")
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    ARGS = parser.parse_args()
    sys.exit(main())
