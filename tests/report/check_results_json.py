#!/usr/bin/env python3
"""Checks results.json of a finished run against the run's main report.

Every value that the report prints must be the JSON value rounded to the
printed precision: the energies and histories, each numbered quantity with
its printed name, error and ratio to (1), Tmean and Tplay, the paths, the
depth profiles with their sums and the table of vacancies at lower energies.

    check_results_json.py RUN_FOLDER
Exits with 1 and a list of the differences when anything disagrees.
"""
import json
import math
import pathlib
import re
import sys

NUMBER = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[EeDd][-+]?\d+)?"
problems = []


def value_of(text):
    return float(text.replace("D", "E").replace("d", "e"))


def half_unit(text):
    """Half a unit of the last printed digit of a number as printed."""
    t = text.strip().replace("D", "E").replace("d", "e")
    mantissa, _, exponent = t.partition("E")
    decimals = len(mantissa.split(".")[1]) if "." in mantissa else 0
    return 0.5 * 10.0 ** (int(exponent or 0) - decimals)


def agrees(where, json_value, printed):
    if json_value is None:
        problems.append(f"{where}: null in results.json, printed {printed.strip()}")
        return
    p = value_of(printed)
    tolerance = half_unit(printed) * (1 + 1e-9) + 1e-300
    if not math.isfinite(json_value) or abs(json_value - p) > tolerance:
        problems.append(f"{where}: results.json has {json_value!r}, the report prints {printed.strip()}")


def numbers(text):
    return re.findall(NUMBER, text)


def check_quantity(where, q, line):
    """A numbered line: name = value [( error )] [ratio] (N)."""
    cut = line.rfind("=")
    name = line[:cut].strip()
    if name != q["name"]:
        problems.append(f"{where}: name {q['name']!r}, the report prints {name!r}")
    rest = line[cut + 1:line.rfind("(")]
    error = re.search(r"\(\s*(" + NUMBER + r")\s*\)", rest)
    if error:
        rest = rest[:error.start()] + " " + rest[error.end():]
    values = numbers(rest)
    if q["value"] is not None:
        agrees(where + " value", q["value"], values[0])
    if "error_percent" in q and q["error_percent"] is not None:
        if not error:
            problems.append(f"{where}: an error in results.json, none printed")
        else:
            agrees(where + " error %", q["error_percent"], error.group(1))
    if "per_NRT" in q and q["per_NRT"] is not None:
        if len(values) < 2 and "******" in rest:
            # F6.3 overflows: the ratio must not fit in it.
            if abs(q["per_NRT"]) < 99.9995:
                problems.append(f"{where}: ratio {q['per_NRT']!r} printed as ******")
        elif len(values) < 2:
            problems.append(f"{where}: a ratio to (1) in results.json, none printed")
        else:
            agrees(where + " /NRT", q["per_NRT"], values[1])


def check_profile(where, block, title, depth, dpa, total):
    start = block.index(title)
    lines = block[start:].splitlines()
    if lines[2].strip() == "GRAPH:  maximal value identically equal to zero":
        # An empty profile is printed without its rows.
        if any(d != 0.0 for d in dpa):
            problems.append(f"{where}: printed as empty, results.json has non-zero values")
        agrees(where + " Sum(Y)", total, numbers(lines[3])[0])
        return
    head = next(i for i, l in enumerate(lines) if l.startswith("      Z           D"))
    rows = []
    for line in lines[head + 1:]:
        if line.startswith(" Sum(Y)="):
            agrees(where + " Sum(Y)", total, numbers(line)[0])
            break
        rows.append(numbers(line[:25]))
    if len(rows) != len(depth):
        problems.append(f"{where}: {len(depth)} depth bins in results.json, {len(rows)} printed")
    for k, (row, z, d) in enumerate(zip(rows, depth, dpa)):
        agrees(f"{where} bin {k + 1} depth", z, row[0])
        agrees(f"{where} bin {k + 1} dpa", d, row[1])


def check_energy(i, e, block):
    where = f"energy {i + 1}"
    agrees(where + " E0", e["E0_MeV"], numbers(block.split("Primary energy", 1)[1])[0])
    events = int(re.search(r"Number of events\s+(\d+)", block).group(1))
    if events != e["histories"]:
        problems.append(f"{where}: {e['histories']} histories in results.json, {events} printed")
    lines = block.splitlines()
    for q in e["quantities"]:
        tag = f"({q['number']})"
        found = [l for l in lines if l.rstrip().endswith(tag)]
        if not found:
            problems.append(f"{where}: quantity {tag} in results.json, not in the report")
            continue
        check_quantity(f"{where} {tag}", q, found[0])
    printed = {int(l.rstrip()[-2]) for l in lines if re.search(r"\(\d\)\s*$", l)}
    missing = printed - {q["number"] for q in e["quantities"]}
    if missing:
        problems.append(f"{where}: the report prints {sorted(missing)}, results.json lacks them")
    if e["histories"] == 0:
        return
    tm = [l for l in lines if l.startswith(" Tmean =")]
    if tm:
        a, b = numbers(tm[0].replace("Tplay=", " "))[:2]
        agrees(where + " Tmean", e["Tmean_MeV"], a)
        agrees(where + " Tplay", e["Tplay_MeV"], b)
    path = [l for l in lines if "Path (" in l]
    if path and "followed" in e["paths_cm"]:
        values = numbers(re.sub(r"\([^)]*\)", " ", path[0].split("=", 1)[1]))
        agrees(where + " path (table)", e["paths_cm"]["table"], values[0])
        agrees(where + " path (followed)", e["paths_cm"]["followed"], values[1])
    p = e["profiles"]
    if p is not None:
        check_profile(where + " Lindhard profile", block, " Profile of damage from Lindhard", p["depth_cm"],
                      p["lindhard_dpa_cm2"], p["sum_lindhard_dpa_cm2"])
        check_profile(where + " direct profile", block, " Profile of damage from direct counting", p["depth_cm"],
                      p["direct_dpa_cm2"], p["sum_direct_dpa_cm2"])
        for z_cm, z_nm in zip(p["depth_cm"], p["depth_nm"]):
            if abs(z_nm - 1e7 * z_cm) > 1e-9 * max(1.0, z_nm):
                problems.append(f"{where}: depth {z_cm} cm given as {z_nm} nm")
    low = e["lower_energies"]
    if low is not None:
        at = block.index("     (MeV)          (2)")
        rows = []
        for line in block[at:].splitlines()[1:]:
            if not line.strip():
                break
            rows.append(numbers(line))
        if len(rows) != len(low["E_MeV"]):
            problems.append(f"{where}: {len(low['E_MeV'])} rows of lower energies in results.json, {len(rows)} printed")
        for k, row in enumerate(rows[:len(low["E_MeV"])]):
            for col, key in enumerate(["E_MeV", "lindhard_free_path", "lindhard_integration", "direct_counting"]):
                agrees(f"{where} lower-energy row {k + 1} {key}", low[key][k], row[col])


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = pathlib.Path(sys.argv[1])
    doc = json.loads((folder / "results.json").read_text())
    if doc["schema"] != "orba-results" or doc["schema_version"] != 2:
        sys.exit("not a results.json of schema version 2")
    if not doc["complete"]:
        problems.append("the run finished, but results.json does not say complete")
    report = (folder / doc["input"]["outputs"][0]).read_text()
    blocks = report.split(" Primary energy")[1:]
    blocks = [" Primary energy" + b for b in blocks]
    if len(blocks) != len(doc["energies"]):
        problems.append(f"{len(doc['energies'])} energies in results.json, {len(blocks)} in the report")
    for i, (e, block) in enumerate(zip(doc["energies"], blocks)):
        check_energy(i, e, block)
    if problems:
        print("\n".join(problems))
        sys.exit(1)
    print(f"{folder}: {len(blocks)} energies agree with the report")


if __name__ == "__main__":
    main()
