#!/usr/bin/env python3
"""Runs orba-plot on a results file of schema version 2 and on edited copies.

    check_plots_v2.py ORBA_PLOT FIXTURE_FOLDER
The fixture (plots_fixture/results.json, silicon in SiC at 10 and 100 keV)
holds every field of version 2. Checked, each in a fresh folder:
- the fine profiles in dpa at --fluence: the numbers drawn (the .csv beside
  the picture) give back the fixture's counts per ion, the vacancies add up
  to quantity (4) and the implanted ions to 1; without --fluence they are
  per unit fluence; the depth is in nm for a shallow profile and in µm for a
  deep one;
- the range picture marks Rp and its straggling; the component bars show
  the corrected counts only where there are any; W(T) has a point per edge
  or per bin as the file gives it, and T1/2 is marked;
- --dpi sets the size of the PNG, --formats the files written; bad option
  values are refused;
- the same file as version 1, and a version-2 energy without histories
  (its new fields null): no new pictures, no failure;
- several folders (of version 2 and 1): one comparison picture each of
  (4)/(1) and of the cross-sections with one series per run, named by the
  folder (by its path where two folders share a name), and the pictures of
  each folder in it;
  one bad folder among them: nothing drawn;
- hostile new fields (NaN, wrong kinds, lengths that do not fit the edges,
  shares out of 0..1): status 1, the path of the field, no traceback.
Exits with 1 and the list of failures.
"""
import copy
import csv
import json
import math
import pathlib
import re
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from check_plots import markers  # noqa: E402

failures = []


def run(plot, *args):
    return subprocess.run([sys.executable, plot, *map(str, args)], capture_output=True, text=True)


def write(folder, doc):
    folder.mkdir(parents=True, exist_ok=True)
    for p in folder.iterdir():
        p.unlink()
    (folder / "results.json").write_text(json.dumps(doc))
    return folder


def png_width(path):
    head = path.read_bytes()[:24]
    return struct.unpack(">I", head[16:20])[0]


def read_csv(path):
    rows = [r for r in csv.reader(path.read_text().splitlines()) if r and not r[0].startswith("#")]
    return [{k: float(v) for k, v in zip(rows[0], r)} for r in rows[1:]]


def close(a, b, rel=1e-5):
    return abs(a - b) <= rel * max(abs(a), abs(b), 1e-300)


def path_of(svg, gid):
    """The vertices of the first path in the SVG group with the given id."""
    text = svg.read_text()
    start = text.find(f'<g id="{gid}">')
    if start < 0:
        return []
    d = re.search(r'<path d="([^"]*)"', text[start:]).group(1)
    return [(float(x), float(y)) for x, y in re.findall(r"[ML] ([-0-9.e]+) ([-0-9.e]+)", d)]


def w_crosses_half_at_t_half(svg, W):
    """Whether the drawn W(T) reaches 0.5 where the T1/2 line stands (within a pixel).
    The y of the picture is linear in W; x is found between the two points around 0.5."""
    curve, line = path_of(svg, "recoils-W"), path_of(svg, "recoils-T-half")
    if len(curve) != len(W) or not line:
        return False
    y0, y1 = curve[0][1], curve[-1][1]
    y_half = y0 + (0.5 - W[0]) * (y1 - y0) / (W[-1] - W[0])
    for (xa, ya), (xb, yb) in zip(curve, curve[1:]):
        if min(ya, yb) <= y_half <= max(ya, yb):
            x = xa + (y_half - ya) * (xb - xa) / (yb - ya)
            return abs(x - line[0][0]) < 1.0
    return False


def quantity4(e):
    return next(q for q in e["quantities"] if q["number"] == 4)["value"]


def check_fine_profile(folder, doc, k, e, fluence):
    """The drawn numbers against the file: counts per ion back from dpa, sums to (4) and to 1."""
    rows = read_csv(folder / f"fine-profile-{k}.csv")
    fp, n0 = e["fine_profiles"], doc["input"]["target"]["n0_per_cm3"]
    edges = fp["edges_cm"]
    F = fluence or 1.0
    if len(rows) != len(edges) - 1:
        failures.append(f"fine-profile-{k}.csv: {len(rows)} rows for {len(edges) - 1} bins")
        return
    vacancies = implanted = 0.0
    for i, r in enumerate(rows):
        width_cm = edges[i + 1] - edges[i]
        # atoms per cm² of the bin's slab: width · n0; dpa = per ion / that · fluence
        back = r["vacancies_dpa"] * width_cm * n0 / F
        if not close(back, fp["vacancies"]["per_ion"][i]):
            failures.append(f"fine-profile-{k}.csv row {i}: {r['vacancies_dpa']} dpa is {back} vacancies per ion, "
                            f"the file holds {fp['vacancies']['per_ion'][i]}")
            return
        if not close(r["interstitials_dpa_error"] * width_cm * n0 / F, fp["interstitials"]["error"][i]):
            failures.append(f"fine-profile-{k}.csv row {i}: the error of the interstitials is not the file's")
            return
        vacancies += back
        implanted += r["implanted_appm"] * 1e-6 * width_cm * n0 / F
    if not close(vacancies, quantity4(e), 1e-4):
        failures.append(f"fine-profile-{k}: the vacancies drawn add up to {vacancies} per ion, (4) is {quantity4(e)}")
    if not close(implanted, 1.0, 1e-4):
        failures.append(f"fine-profile-{k}: the implanted ions drawn add up to {implanted} per ion, not 1")


def main():
    plot, fixture = sys.argv[1], pathlib.Path(sys.argv[2])
    base = json.loads((fixture / "results.json").read_text())
    energies = base["energies"]
    numbers = [f"{k}" for k in range(1, len(energies) + 1)]
    with tempfile.TemporaryDirectory() as tmp:
        tmp = pathlib.Path(tmp)

        # Every picture, at a fluence.
        folder = write(tmp / "run", base)
        r = run(plot, "--fluence", "1e16", "--dpi", "60", folder)
        if r.returncode != 0:
            failures.append(f"orba-plot --fluence 1e16 failed: {r.stderr.strip()}")
            return report()
        for name in ["efficiency", "cross-sections"] + [f"{kind}-{k}" for k in numbers for kind in
                                                        ("profile", "fine-profile", "range", "components", "recoils")]:
            for ext in ("svg", "png"):
                p = folder / f"{name}.{ext}"
                if not p.is_file() or p.stat().st_size == 0:
                    failures.append(f"{p.name} not written or empty")
        if (folder / "efficiency.png").is_file() and png_width(folder / "efficiency.png") != 7 * 60:
            failures.append(f"--dpi 60: efficiency.png is {png_width(folder / 'efficiency.png')} pixels wide, not 420")
        for k, e in zip(numbers, energies):
            check_fine_profile(folder, base, k, e, 1e16)
            svg = (folder / f"fine-profile-{k}.svg").read_text()
            for needle in ("dpa at $10^{16}$ ions/cm²", "appm at $10^{16}$ ions/cm²", "Depth z (nm)",
                           f"{e['histories']} histories", "Ed 35/20 eV", "classic mode"):
                if needle not in svg:
                    failures.append(f"fine-profile-{k}.svg does not say {needle!r}")
            svg = (folder / f"range-{k}.svg").read_text()
            Rp_nm = e["range"]["projected_cm"]["mean"]["value"] * 1e7
            for needle in ('id="range-mean"', 'id="range-straggling"', f"Rp = {Rp_nm:.4g} nm",
                           'id="range-histogram"'):
                if needle not in svg:
                    failures.append(f"range-{k}.svg lacks {needle!r}")
            svg = (folder / f"components-{k}.svg").read_text()
            direct = sum(f'id="components-direct-{i}"' in svg for i in (1, 2))
            corrected = sum(f'id="components-corrected-{i}"' in svg for i in (1, 2))
            wanted = 2 if e["per_component"][0]["frenkel_pairs_corrected"] is not None else 0
            if direct != 2 or corrected != wanted:
                failures.append(f"components-{k}.svg: {direct} direct and {corrected} corrected bars, "
                                f"wanted 2 and {wanted}")
            svg = folder / f"recoils-{k}.svg"
            rs = e["recoil_spectrum"]
            points = markers(svg, "recoils-W")
            if points != len(rs["W"]):
                failures.append(f"recoils-{k}.svg: {points} points of W(T), the file gives {len(rs['W'])}")
            if not w_crosses_half_at_t_half(svg, rs["W"]):
                failures.append(f"recoils-{k}.svg: the curve W(T) does not pass 0.5 at the T½ of the file")
            half = f"T½ = {1e3 * rs['T_half_MeV']:.3g} keV"
            if half not in svg.read_text() or 'id="recoils-T-half"' not in svg.read_text():
                failures.append(f"recoils-{k}.svg does not mark {half!r}")

        # Per unit fluence, the default 150 dpi, and a deep profile in µm.
        deep = copy.deepcopy(base)
        for e in deep["energies"]:
            e["fine_profiles"]["edges_cm"] = [100 * z for z in e["fine_profiles"]["edges_cm"]]
            e["range"]["projected_cm"]["mean"]["value"] *= 100
            e["range"]["projected_cm"]["straggling"] *= 100
        # --energies chooses the energies of the pictures of version 2; a run
        # of many energies gets its last one's only unless asked.
        folder = write(tmp / "chosen", base)
        r = run(plot, "--energies", "2", "--formats", "svg", folder)
        drawn = sorted(p.name for p in folder.glob("*-[0-9].svg") if not p.name.startswith("profile-"))
        if r.returncode != 0 or drawn != ["components-2.svg", "fine-profile-2.svg", "range-2.svg", "recoils-2.svg"]:
            failures.append(f"--energies 2 drew {drawn} (status {r.returncode}: {r.stderr.strip()})")
        for bad in ("0", "2-1", "x"):
            r = run(plot, "--energies", bad, folder)
            if r.returncode != 2 or "--energies" not in r.stderr:
                failures.append(f"--energies {bad} ends with status {r.returncode}, not 2 naming the option")
        many = json.loads(json.dumps(base))
        many["energies"] = [json.loads(json.dumps(energies[k % 2])) for k in range(12)]
        for k, e in enumerate(many["energies"]):
            e["E0_MeV"] = 0.01 * (k + 1)
        folder = write(tmp / "many", many)
        r = run(plot, "--formats", "svg", folder)
        drawn = sorted(p.name for p in folder.glob("fine-profile-*.svg"))
        if r.returncode != 0 or drawn != ["fine-profile-12.svg"] or "--energies" not in r.stdout:
            failures.append(f"12 energies without --energies drew {drawn} (status {r.returncode}), "
                            "not the last one's with a note")

        folder = write(tmp / "deep", deep)
        r = run(plot, "--energies", "2", folder)
        if r.returncode != 0:
            failures.append(f"orba-plot without --fluence failed: {r.stderr.strip()}")
        else:
            check_fine_profile(folder, deep, "2", deep["energies"][1], None)
            svg = (folder / "fine-profile-2.svg").read_text()
            for needle in ("Depth z (µm)", "dpa per unit fluence"):
                if needle not in svg:
                    failures.append(f"a profile 28.5 µm deep without --fluence: no {needle!r} in the picture")
            if "Rp = 9.5 µm" not in (folder / "range-2.svg").read_text():
                failures.append("a range of 9.5 µm is not marked in µm")
            if png_width(folder / "efficiency.png") != 7 * 150:
                failures.append(f"the default PNG is {png_width(folder / 'efficiency.png')} pixels wide, not 1050")

        # Bad option values: the usage, status 2.
        for option in (["--fluence", "-1"], ["--fluence", "nan"], ["--fluence", "x"], ["--dpi", "0"],
                       ["--dpi", "1.5"], ["--dpi", "100000"], ["--formats", "jpg"], ["--formats", "svg,"],
                       ["--formats", ""]):
            r = run(plot, *option, tmp / "run")
            if r.returncode != 2 or option[0] not in r.stderr or "Traceback" in r.stderr:
                failures.append(f"{' '.join(option)}: status {r.returncode}, {r.stderr.strip()[-200:]!r}")

        # The same results as version 1 (the new fields ignored, even where
        # they are left in), and an energy without histories in version 2.
        v1 = copy.deepcopy(base)
        v1["schema_version"] = 1
        v1["energies"][0]["fine_profiles"] = "not read in version 1"
        folder = write(tmp / "v1", v1)
        r = run(plot, "--formats", "pdf,svg,pdf", folder)
        new = sorted(p.name for p in folder.glob("*.svg") if not p.name.startswith(("efficiency", "cross", "profile")))
        if r.returncode != 0 or new:
            failures.append(f"a file of version 1: status {r.returncode}, new pictures {new}, {r.stderr.strip()}")
        # --formats pdf,svg: those two files of each picture, and no PNG.
        pdf = folder / "efficiency.pdf"
        if (not pdf.is_file() or not pdf.read_bytes().startswith(b"%PDF") or not (folder / "efficiency.svg").is_file()
                or any(folder.glob("*.png"))
                or sorted(p.stem for p in folder.glob("*.pdf")) != sorted(p.stem for p in folder.glob("*.svg"))):
            failures.append(f"--formats pdf,svg wrote {sorted(p.name for p in folder.iterdir())}")
        empty = copy.deepcopy(base)
        e = empty["energies"][0]
        e["histories"] = 0
        for key in ("range", "fine_profiles", "energy_partition_MeV", "nrt_of_damage_energy", "recoil_spectrum"):
            e[key] = None
        e["displaced_by"]["per_ion"] = None
        for c in e["per_component"]:
            c["frenkel_pairs"] = c["frenkel_pairs_corrected"] = c["share"] = None
        folder = write(tmp / "empty", empty)
        r = run(plot, "--formats", "svg", folder)
        drawn = sorted(p.name for p in folder.glob("*-1.svg"))
        if r.returncode != 0 or drawn != ["profile-1.svg"]:
            failures.append(f"an energy without histories: status {r.returncode}, pictures {drawn}, {r.stderr.strip()}")

        # Several folders at once.
        # runB is of version 1 (and so quick to draw): both versions compare.
        other = copy.deepcopy(base)
        other["schema_version"] = 1
        for e in other["energies"]:
            for q in e["quantities"]:
                if q["number"] == 4:
                    q["value"] *= 1.2
                    q["per_NRT"] *= 1.2
        a, b, out = write(tmp / "runA", base), write(tmp / "runB", other), tmp / "out"
        out.mkdir()
        r = run(plot, "--formats", "svg", "--energies", "1", "--out", out, a, b)
        if r.returncode != 0:
            failures.append(f"orba-plot runA runB failed: {r.stderr.strip()}")
        else:
            for i in (1, 2):
                n = markers(out / "compare-efficiency.svg", f"compare-efficiency-{i}")
                if n < len(energies):
                    failures.append(f"compare-efficiency.svg: run {i} has {n} markers for {len(energies)} energies")
                for q in (6, 7):
                    n = markers(out / "compare-cross-sections.svg", f"compare-cross-section-{q}-{i}")
                    if n != len(energies):
                        failures.append(f"compare-cross-sections.svg: ({q}) of run {i} has {n} markers, "
                                        f"not one per energy")
            text = (out / "compare-efficiency.svg").read_text()
            if "runA: Si in Si0.5 C0.5" not in text or "runB: Si in Si0.5 C0.5" not in text:
                failures.append("compare-efficiency.svg does not name the runs by their folders")
            if not (a / "fine-profile-1.svg").is_file() or not (b / "efficiency.svg").is_file():
                failures.append("orba-plot runA runB: the folders have not their own pictures")
        same = [write(tmp / "x" / "run", other), write(tmp / "y" / "run", other)]
        r = run(plot, "--formats", "svg", "--out", out, *same)
        text = (out / "compare-efficiency.svg").read_text()
        if r.returncode != 0 or f"{same[0]}: " not in text or f"{same[1]}: " not in text:
            failures.append(f"two folders named run: not told apart by their paths ({r.stderr.strip()})")
        bad = copy.deepcopy(base)
        bad["schema_version"] = 3
        c = write(tmp / "runC", bad)
        for p in out.iterdir():
            p.unlink()
        r = run(plot, "--formats", "svg", "--out", out, a, c)
        if r.returncode != 1 or "schema version 3" not in r.stderr or any(out.iterdir()):
            failures.append(f"one bad folder of two: status {r.returncode}, {r.stderr.strip()!r}, "
                            f"written {sorted(p.name for p in out.iterdir())}")

        # Hostile new fields: (what, edit of the first energy entry, the path the message must name).
        def setter(path, value):
            def edit(e):
                node = e
                for key in path[:-1]:
                    node = node[key]
                node[path[-1]] = value(node[path[-1]]) if callable(value) else value
            return edit

        at = "energies[0]."
        hostile = [
            ("NaN in a profile", setter(["fine_profiles", "vacancies", "per_ion", 3], math.nan),
             at + "fine_profiles.vacancies.per_ion[3] is NaN"),
            ("an infinite range", setter(["range", "projected_cm", "mean", "value"], math.inf),
             at + "range.projected_cm.mean.value is Infinity"),
            ("a text for the straggling", setter(["range", "projected_cm", "straggling"], "12 nm"),
             at + "range.projected_cm.straggling must be a finite number"),
            ("true for a number", setter(["nrt_of_damage_energy", "value"], True),
             at + "nrt_of_damage_energy.value must be a finite number"),
            ("a number for an estimate", setter(["nrt_of_damage_energy"], 12.0),
             at + "nrt_of_damage_energy must be"),
            ("errors one short of the bins", setter(["fine_profiles", "interstitials", "error"], lambda v: v[:-1]),
             at + "fine_profiles.interstitials.error holds 19 values, not the 20 of the bins of " + at
             + "fine_profiles.edges_cm"),
            ("edges that fall back", setter(["fine_profiles", "edges_cm", 5], 0.0),
             at + "fine_profiles.edges_cm must increase"),
            ("one edge", setter(["fine_profiles", "edges_cm"], [0.0]), at + "fine_profiles.edges_cm must hold at least two"),
            ("a list for a block", setter(["fine_profiles", "implanted_ions"], [1, 2]),
             at + "fine_profiles.implanted_ions must be an object"),
            ("a count that is a number, not an estimate", setter(["per_component", 0, "frenkel_pairs"], 289.1),
             at + "per_component[0].frenkel_pairs must be an object"),
            ("one component of two", setter(["per_component"], lambda v: v[:1]),
             at + "per_component holds 1 entries, not the 2 of input.target.components"),
            ("a row of displaced_by too long", setter(["displaced_by", "per_ion", 1], lambda v: v + [1.0]),
             at + "displaced_by.per_ion[1] holds 3 values, not the 2 of " + at + "displaced_by.struck"),
            ("a mover that is a number", setter(["displaced_by", "movers", 0], 14),
             at + "displaced_by.movers[0] must be a text"),
            ("the damage energy missing", setter(["energy_partition_MeV"], lambda v: {"electronic": v["electronic"],
                                                                                    "to_displaced_atoms": v["electronic"]}),
             at + "energy_partition_MeV.damage_energy is missing"),
            ("W with two values too many", setter(["recoil_spectrum", "W"], lambda v: v + [1.0, 1.0]),
             at + "recoil_spectrum.W holds 15 values, not the 13 edges or 12 bins"),
            ("W above 1", setter(["recoil_spectrum", "W", 4], 1.5), at + "recoil_spectrum.W[4] must lie between 0 and 1"),
            ("a spectrum row short", setter(["recoil_spectrum", "per_component", 1], lambda v: v[:5]),
             at + "recoil_spectrum.per_component[1] holds 5 values, not the 12"),
            ("a fraction behind the plane above 1", setter(["range", "behind_entry_plane_fraction"], 2.0),
             at + "range.behind_entry_plane_fraction must lie between 0 and 1"),
        ]
        spoilt = tmp / "spoilt"
        for what, edit, needle in hostile:
            doc = copy.deepcopy(base)
            edit(doc["energies"][0])
            write(spoilt, doc)
            r = run(plot, spoilt)
            if r.returncode != 1 or needle not in r.stderr or "Traceback" in r.stderr or any(spoilt.glob("*.svg")):
                failures.append(f"{what}: status {r.returncode}, {r.stderr.strip()[:300]!r} (wanted 1 and {needle!r})")
        doc = copy.deepcopy(base)
        del doc["input"]["target"]["n0_per_cm3"]
        write(spoilt, doc)
        r = run(plot, spoilt)
        if r.returncode != 1 or "input.target.n0_per_cm3 is missing" not in r.stderr:
            failures.append(f"fine profiles without n0: status {r.returncode}, {r.stderr.strip()!r}")
        for version in (3, "2", True, 2.5):
            doc = dict(base, schema_version=version)
            write(spoilt, doc)
            r = run(plot, spoilt)
            if r.returncode != 1 or f"schema version {version!r}" not in r.stderr:
                failures.append(f"schema version {version!r}: status {r.returncode}, {r.stderr.strip()!r}")
    return report()


def report():
    if failures:
        print("\n".join(failures))
        return 1
    print("version 2: every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
