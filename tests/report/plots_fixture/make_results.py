#!/usr/bin/env python3
"""Writes the schema-version-2 fixture of the plot tests from a version-1
results.json of examples/compound-sic (silicon in SiC, 10 and 100 keV).

    make_results.py RUN_FOLDER/results.json > results.json
The fields that version 2 adds are set by hand, shaped as a run writes them
and consistent with the run's own numbers: the components' Frenkel pairs and
the vacancies of the fine profile add up to quantity (4), the implanted ions
to 1, W rises from 0 to 1. The 10 keV entry gives W at every edge of the
recoil spectrum and no corrected counts; the 100 keV entry gives W at the
upper edge of each bin and corrected counts. The values are not a
simulation's: the tests check the drawing of them, not the physics.
"""
import json
import math
import sys

doc = json.load(open(sys.argv[1]))
doc["schema_version"] = 2
comps = doc["input"]["target"]["components"]
for k, e in enumerate(doc["energies"]):
    fp = next(q for q in e["quantities"] if q["number"] == 4)["value"]
    shares = (0.42, 0.58)
    e["per_component"] = [
        {"Z": c["Z"], "A_amu": c["A_amu"], "frenkel_pairs": {"value": fp * s, "error_percent": 2.0 + k},
         "frenkel_pairs_corrected": None if k == 0 else {"value": 0.3 * fp * s, "error_percent": 3.0},
         "share": s} for c, s in zip(comps, shares)]
    e["displaced_by"] = {"movers": ["ion", "Si", "C"], "struck": ["Si", "C"],
                         "per_ion": [[0.1 * fp * 0.42, 0.1 * fp * 0.58], [0.6 * fp * 0.42, 0.6 * fp * 0.58],
                                     [0.3 * fp * 0.42, 0.3 * fp * 0.58]]}
    Rp = (12e-7, 95e-7)[k]          # cm
    dRp = 0.45 * Rp
    e["range"] = {"projected_cm": {"mean": {"value": Rp, "error": 0.02 * Rp}, "straggling": dRp,
                                   "skewness": -0.3, "kurtosis": 2.9},
                  "lateral_cm": {"value": 0.4 * Rp, "error": 0.01 * Rp},
                  "radial_cm": {"value": 0.6 * Rp, "error": 0.01 * Rp},
                  "behind_entry_plane_fraction": 0.004}
    n = 20
    width = 3.0 * Rp / n
    edges = [i * width for i in range(n + 1)]
    mid = [(i + 0.5) * width for i in range(n)]

    def shaped(centre, spread, total):
        w = [math.exp(-0.5 * ((z - centre) / spread) ** 2) for z in mid]
        return [total * x / sum(w) for x in w]

    vac = shaped(0.7 * Rp, 0.6 * Rp, fp)
    inter = shaped(0.9 * Rp, 0.6 * Rp, fp)
    imp = shaped(Rp, dRp, 1.0)
    e["fine_profiles"] = {"edges_cm": edges,
                          "vacancies": {"per_ion": vac, "error": [0.05 * v for v in vac]},
                          "interstitials": {"per_ion": inter, "error": [0.05 * v for v in inter]},
                          "implanted_ions": {"per_ion": imp, "error": [0.1 * v for v in imp]}}
    E = e["E0_MeV"]
    e["energy_partition_MeV"] = {"electronic": {"value": 0.3 * E, "error_percent": 0.5},
                                 "damage_energy": {"value": 0.7 * E, "error_percent": 0.4},
                                 "to_displaced_atoms": {"value": 0.2 * E, "error_percent": 0.6}}
    e["nrt_of_damage_energy"] = {"value": 0.8 * 0.7 * E * 1e6 / (2 * 27.5), "error_percent": 0.4, "Ed_eV": 27.5}
    m = 12
    redges = [2e-5 * (E / 2e-5) ** (i / m) for i in range(m + 1)]
    counts = [[40.0 * 0.5 ** i * s for i in range(m)] for s in shares]
    energy = [sum(row[i] for row in counts) * math.sqrt(redges[i] * redges[i + 1]) for i in range(m)]
    W = [0.0]
    for x in energy:
        W.append(W[-1] + x / sum(energy))
    W[-1] = 1.0
    half = next(i for i, w in enumerate(W) if w >= 0.5)
    t = (0.5 - W[half - 1]) / (W[half] - W[half - 1])
    T_half = redges[half - 1] * (redges[half] / redges[half - 1]) ** t
    e["recoil_spectrum"] = {"edges_MeV": redges, "per_component": counts, "W": W if k == 0 else W[1:],
                            "T_half_MeV": T_half}
json.dump(doc, sys.stdout, indent=1)
print()
