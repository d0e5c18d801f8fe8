#!/usr/bin/python3
"""The new tallies of results.json against an independent count.

Runs the program on three targets (silicon in SiC on a tilted entry, iron in
Fe-Cr, protons in iron) with the events records on, and recounts from the
records of the same run what results.json says: the Frenkel pairs per
struck component and per moving species with their errors, the ion's
stopping points (range moments, lateral and radial spread, the share behind
the entry plane), the fine profiles (with their errors where no printed
position is near a bin edge), and the ion's recoil spectrum. The records
print positions to four digits: every count of a bin must lie between the
points surely in it and those that may be. Then results.json of the
parallel mode must be the same file, byte for byte, on 1, 2, 3 and 8
threads.

usage: check_tallies.py ORBA SOURCE_DIR WORK_DIR
"""
import json
import math
import os
import shutil
import subprocess
import sys

ORBA, SOURCE, WORK = sys.argv[1], sys.argv[2], sys.argv[3]

CASES = {
    "sic": {
        "input": "0 0.1 0.05 1\n14 28.086\n3.21 2\n14 28.086 0.5 35\n6 12.011 0.5 20\n\n"
                 "0.05 40 1e-6 -2e-6 0 0.6 0 0.8\n",
        "start": (1e-6, -2e-6, 0.0), "dir": (0.6, 0.0, 0.8),
        "tables": ["examples/compound-sic/golden/" + t for t in
                   ("1428_1428.0", "1428_612.0", "612_1428.0", "612_612.0", "14028.sto", "6012.sto")],
    },
    "fe-cr": {
        "input": "0 0.1 0.05 1\n26 55.845\n7.874 2\n26 55.845 0.9 40\n24 51.996 0.1 40\n\n0.05 20\n",
        "start": (0.0, 0.0, 0.0), "dir": (0.0, 0.0, 1.0),
        "tables": ["tests/data/tables/fe-cr/" + t for t in
                   ("2451_2451.0", "2451_2655.0", "2655_2451.0", "2655_2655.0")]
                  + ["examples/default/golden/26055.sto"],
    },
    "h-in-fe": {
        "input": "0 0.1 0.05 1\n1 1.008\n7.874 1\n26 55.845 1 40\n\n1 100\n",
        "start": (0.0, 0.0, 0.0), "dir": (0.0, 0.0, 1.0),
        "tables": ["tests/data/tables/11_2655.0", "examples/default/golden/2655_2655.0",
                   "examples/energy-all/golden/1001.sto", "examples/default/golden/26055.sto"],
    },
}

failures = []


def fail(case, what):
    failures.append(f"{case}: {what}")


def run(case, name, args):
    folder = os.path.join(WORK, f"{case}.{name}")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    c = CASES[case]
    with open(os.path.join(folder, "input"), "w") as f:
        f.write(c["input"])
    for t in c["tables"]:
        shutil.copy(os.path.join(SOURCE, t), folder)
    p = subprocess.run([ORBA, "--progress", "second", *args, "input"], cwd=folder, stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if p.returncode != 0:
        sys.exit(f"{case} {args}: status {p.returncode}\n{p.stdout}")
    return folder


def number(text):
    return float(text.replace("D", "E"))


def printed(text):
    """A value printed as d.dddD+ee, and half a unit of its last digit."""
    v = number(text)
    if v == 0.0:
        return v, 0.5e-3 * 1e-30
    return v, 0.5e-3 * 10.0 ** math.floor(math.log10(abs(v)) + 1e-12)


def histories_of(folder):
    """Per history: displacements (mover type, struck type, T, position, dT, du) and stops."""
    out, now = [], {"disp": [], "stops": []}
    with open(os.path.join(folder, "events")) as f:
        for line in f:
            if line.startswith("end of history"):
                out.append(now)
                now = {"disp": [], "stops": []}
            elif line.startswith("s") and line.rstrip().endswith("stops"):
                w = line[1:].split()
                xyz = [printed(v) for v in w[3:6]]
                now["stops"].append((int(w[0]), xyz))
            else:
                w = line.split()
                if len(w) == 10 and w[0].isdigit():
                    T = printed(w[4])
                    now["disp"].append((int(w[0]), int(w[2]), T, [printed(v) for v in w[5:8]]))
    return out


def along(case, xyz):
    s, d = CASES[case]["start"], CASES[case]["dir"]
    n = math.sqrt(sum(x * x for x in d))
    d = [x / n for x in d]
    u = sum((xyz[i][0] - s[i]) * d[i] for i in range(3))
    du = sum(xyz[i][1] * abs(d[i]) for i in range(3))
    rho2 = sum(((xyz[i][0] - s[i]) - u * d[i]) ** 2 for i in range(3))
    return u, du, math.sqrt(rho2)


def close(a, b, rel, absolute=0.0):
    return abs(a - b) <= rel * max(abs(a), abs(b)) + absolute


def error_of(per_history, n):
    mean = sum(per_history) / n
    return math.sqrt(max(0.0, sum(v * v for v in per_history) / n - mean * mean) / n), mean


def check_counts(case, e, hs, kinds):
    """Frenkel pairs per component and per mover, with their errors."""
    n = len(hs)
    comps = e["per_component"]
    for k in range(1, len(comps) + 1):
        per = [sum(1 for d in h["disp"] if d[1] == k) for h in hs]
        err, mean = error_of(per, n)
        got = comps[k - 1]["frenkel_pairs"]
        if not close(got["value"], mean, 1e-12):
            fail(case, f"component {k}: {got['value']} pairs per ion, the records {mean}")
        pct = 100.0 * err / mean if mean else 100.0
        if not close(got["error_percent"], pct, 1e-9, 1e-12):
            fail(case, f"component {k}: error {got['error_percent']} %, the records {pct} %")
    total = sum(c["frenkel_pairs"]["value"] for c in comps)
    q4 = next(q["value"] for q in e["quantities"] if q["number"] == 4)
    if not close(total, q4, 1e-12):
        fail(case, f"the components add up to {total}, (4) is {q4}")
    by = e["displaced_by"]["per_ion"]
    for s in range(len(by)):
        for k in range(1, len(comps) + 1):
            count = sum(1 for h in hs for d in h["disp"] if d[0] == s and d[1] == k) / n
            if not close(by[s][k - 1], count, 1e-12):
                fail(case, f"displaced_by[{s}][{k - 1}] = {by[s][k - 1]}, the records {count}")


def check_range(case, e, hs):
    stops = []
    for h in hs:
        ion = [s for s in h["stops"] if s[0] == 0]
        if len(ion) != 1:
            fail(case, f"a history with {len(ion)} stops of the ion")
            return
        stops.append(along(case, ion[0][1]))
    n = len(stops)
    u = [s[0] for s in stops]
    du = max(s[1] for s in stops)
    m = sum(u) / n
    var = sum((x - m) ** 2 for x in u) / n
    sd = math.sqrt(var)
    skew = sum((x - m) ** 3 for x in u) / n / sd ** 3
    kurt = sum((x - m) ** 4 for x in u) / n / var ** 2
    rho = [s[2] for s in stops]
    lateral = math.sqrt(sum(r * r for r in rho) / n / 2.0)
    radial = sum(rho) / n
    behind = sum(1 for x in u if x < 0) / n
    near_plane = sum(1 for s in stops if abs(s[0]) <= s[1]) / n
    r = e["range"]
    p = r["projected_cm"]
    checks = [("mean", p["mean"]["value"], m, 2 * du), ("straggling", p["straggling"], sd, 4 * du),
              ("skewness", p["skewness"], skew, 20 * du / sd), ("kurtosis", p["kurtosis"], kurt, 40 * du / sd),
              ("lateral", r["lateral_cm"]["value"], lateral, 4 * du), ("radial", r["radial_cm"]["value"], radial, 4 * du),
              ("error of the mean", p["mean"]["error"], sd / math.sqrt(n), 4 * du / math.sqrt(n)),
              ("behind the entry plane", r["behind_entry_plane_fraction"], behind, near_plane)]
    for name, got, want, tol in checks:
        if abs(got - want) > tol:
            fail(case, f"range {name}: {got}, the records {want} (within {tol})")


def bins_of(edges, u, du):
    """The bins the interval [u - du, u + du] touches (-1: below, len: beyond)."""
    nb = len(edges) - 1

    def index(x):
        if x < edges[0]:
            return -1
        if x >= edges[-1]:
            return nb
        lo, hi = 0, nb
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if edges[mid] <= x:
                lo = mid
            else:
                hi = mid
        return lo
    return index(u - du), index(u + du)


def check_profiles(case, e, hs):
    fine = e["fine_profiles"]
    edges = fine["edges_cm"]
    nb = len(edges) - 1
    n = len(hs)
    kinds = {"vacancies": [], "interstitials": [], "implanted_ions": []}
    for h in hs:
        kinds["vacancies"].append([along(case, d[3]) for d in h["disp"]])
        kinds["interstitials"].append([along(case, s[1]) for s in h["stops"] if s[0] > 0])
        kinds["implanted_ions"].append([along(case, s[1]) for s in h["stops"] if s[0] == 0])
    for kind, per_history in kinds.items():
        prof = fine[kind]
        lo = [0] * (nb + 2)
        hi = [0] * (nb + 2)
        counts = [[0] * (nb + 2) for _ in per_history]
        ambiguous = [False] * (nb + 2)
        for h, points in enumerate(per_history):
            for u, du, _ in points:
                a, b = bins_of(edges, u, du)
                if a == b:
                    lo[a + 1] += 1
                    counts[h][a + 1] += 1
                else:
                    for j in range(a, b + 1):
                        ambiguous[j + 1] = True
                for j in range(a, b + 1):
                    hi[j + 1] += 1
        got = [round(v * n) for v in prof["per_ion"]]
        extra = "below_first_edge" in prof
        outside = [("below", 0, prof["below_first_edge"] if extra else None),
                   ("beyond", nb + 1, prof["beyond_last_edge"] if extra else None)]
        for name, j, entry in outside:
            g = round(entry["per_ion"] * n) if entry else 0
            if not lo[j] <= g <= hi[j]:
                fail(case, f"{kind}: {g} points {name} the bins, the records {lo[j]}..{hi[j]}")
        for i in range(nb):
            if not lo[i + 1] <= got[i] <= hi[i + 1]:
                fail(case, f"{kind} bin {i}: {got[i]} points, the records {lo[i + 1]}..{hi[i + 1]}")
            elif not ambiguous[i + 1]:
                err, mean = error_of([c[i + 1] for c in counts], n)
                if not close(prof["error"][i], err, 1e-9, 1e-15):
                    fail(case, f"{kind} bin {i}: error {prof['error'][i]}, the records {err}")
        total = sum(len(p) for p in per_history)
        if abs(sum(prof["per_ion"]) * n + sum(round(x[2]["per_ion"] * n) for x in outside if x[2]) - total) > 1e-6:
            fail(case, f"{kind}: the bins hold {sum(prof['per_ion']) * n}, the records {total}")
        # Every point reached is in a bin, unless a depth was given.
        if not extra and (lo[0] or lo[nb + 1]):
            fail(case, f"{kind}: {lo[0] + lo[nb + 1]} points outside the bins")


def check_spectrum(case, e, hs):
    s = e["recoil_spectrum"]
    edges = s["edges_MeV"]
    n = len(hs)
    for k, row in enumerate(s["per_component"], start=1):
        lo = [0] * (len(edges) + 1)
        hi = [0] * (len(edges) + 1)
        for h in hs:
            for mover, struck, (T, dT), _ in h["disp"]:
                if mover != 0 or struck != k:
                    continue
                a, b = bins_of(edges, T, dT)
                a, b = max(a, 0), min(b, len(edges) - 2)   # the first and last bins are closed
                if a == b:
                    lo[a] += 1
                for j in range(a, b + 1):
                    hi[j] += 1
        for i, v in enumerate(row):
            if not lo[i] <= round(v * n) <= hi[i]:
                fail(case, f"spectrum of component {k}, bin {i}: {round(v * n)}, the records {lo[i]}..{hi[i]}")
    if s["W"] and abs(s["W"][-1] - 1.0) > 1e-12:
        fail(case, f"W ends at {s['W'][-1]}")


def cross_check(case, name, args, bins=None):
    """bins: (number of bins or None, width or None, first edge or None, last edge or None), cm."""
    folder = run(case, name, args)
    with open(os.path.join(folder, "results.json")) as f:
        doc = json.load(f)
    if doc["schema_version"] != 2:
        fail(case, f"schema_version {doc['schema_version']}")
    e = doc["energies"][0]
    hs = histories_of(folder)
    if len(hs) != e["histories"]:
        fail(case, f"{len(hs)} histories in the records, {e['histories']} in results.json")
    check_counts(case, e, hs, None)
    check_range(case, e, hs)
    check_profiles(case, e, hs)
    check_spectrum(case, e, hs)
    edges = e["fine_profiles"]["edges_cm"]
    count, width, first, last = bins or (100, None, None, None)
    if count is not None and len(edges) != count + 1:
        fail(case, f"{name}: {len(edges) - 1} bins, not {count}")
    if width is not None and abs(edges[1] - edges[0] - width) > 1e-9 * width:
        fail(case, f"{name}: bins {edges[1] - edges[0]} cm wide, not {width}")
    for edge, want in ((edges[0], first), (edges[-1], last)):
        if want is not None and abs(edge - want) > 1e-9 * abs(want):
            fail(case, f"{name}: an end edge at {edge} cm, not {want}")
    return folder


for case in CASES:
    cross_check(case, "classic", [])
# The parallel mode's merge, and the other binnings.
cross_check("sic", "j3", ["-j", "3"])
cross_check("sic", "width", ["--bin-nm", "2"], (None, 2e-7, None, None))
cross_check("sic", "depth", ["--depth-nm", "80", "--bins", "20"], (20, 4e-7, 0.0, 80e-7))
cross_check("fe-cr", "depth-width", ["-j", "2", "--depth-nm", "20", "--bin-nm", "0.7"], (29, 0.7e-7, 0.0, 29 * 0.7e-7))
cross_check("h-in-fe", "one-bin", ["--bins", "1"], (1, None, None, None))

# The same file on any number of threads.
for case in ("sic", "h-in-fe"):
    texts = {}
    for j in (1, 2, 3, 8):
        with open(os.path.join(run(case, f"threads{j}", ["-j", str(j)]), "results.json"), "rb") as f:
            texts[j] = f.read()
    for j in (2, 3, 8):
        if texts[j] != texts[1]:
            fail(case, f"results.json on {j} threads differs from 1 thread")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("the new tallies agree with the events records; results.json is the same on 1, 2, 3 and 8 threads")
