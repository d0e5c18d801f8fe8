#!/usr/bin/env python3
"""orba-plot on the folder of a fold: fold-W and fold-species from a small
fold.json (two species, one without a damage function or arc numbers), the
curves and bars under their ids; a fold.json without W is refused with
status 1 and draws nothing.
    check_plot_fold.py <orba-plot>"""
import json
import pathlib
import subprocess
import sys
import tempfile


def value(v, s=0.0, i=0.0, b=0.0):
    return {"value": v, "statistical": s, "interpolation": i, "binning": b}


def fold_doc():
    return {
        "conventions": {"nrt": "tdam", "k": "classic"},
        "unit": "per second",
        "species": [
            {"name": "Fe56", "Z": 26, "A_amu": 56.0, "role": "lattice", "share": 0.97, "pka_rate": 3e-10,
             "dpa": {"nrt": value(1.2e-7, b=1e-10), "arc": value(4e-8), "direct": value(1.3e-7, 1e-9, 5e-10, 1e-10)}},
            {"name": "He4", "Z": 2, "A_amu": 4.0, "role": "emitted", "share": 0.03, "pka_rate": 1e-12,
             "dpa": {"nrt": value(4e-9), "arc": None, "direct": None}},
        ],
        "total": {"dpa": {"nrt": value(1.24e-7), "arc": None, "direct": None}, "direct_complete": False},
        "share_of": "nrt",
        "efficiency": None,
        "T_half_MeV": 0.1,
        "W": {"T_MeV": [0.0, 0.01, 0.1, 1.0], "share": [0.0, 0.1, 0.5, 1.0]},
        "gas_appm": {"He": 1e-6, "H": 0.0},
        "diagnostics": {},
    }


def main():
    plot = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        run = pathlib.Path(tmp) / "fold"
        run.mkdir()
        (run / "fold.json").write_text(json.dumps(fold_doc()))
        p = subprocess.run([sys.executable, plot, str(run)], capture_output=True, text=True)
        if p.returncode != 0:
            failures.append(f"status {p.returncode}: {p.stderr}")
        for name in ("fold-W", "fold-species"):
            for ext in ("svg", "png"):
                if not (run / f"{name}.{ext}").is_file():
                    failures.append(f"{name}.{ext} not written")
        svg_w = (run / "fold-W.svg").read_text() if (run / "fold-W.svg").is_file() else ""
        svg_s = (run / "fold-species.svg").read_text() if (run / "fold-species.svg").is_file() else ""
        for gid in ("fold-W", "fold-T-half"):
            if f'id="{gid}"' not in svg_w:
                failures.append(f"fold-W.svg has no {gid}")
        for gid in ("fold-nrt", "fold-arc", "fold-direct", "fold-shares"):
            if f'id="{gid}' not in svg_s:
                failures.append(f"fold-species.svg has no {gid}")
        for name in ("Fe56", "He4", "total"):
            if name not in svg_s:
                failures.append(f"fold-species.svg does not name {name}")
        bad = pathlib.Path(tmp) / "bad"
        bad.mkdir()
        doc = fold_doc()
        del doc["W"]
        (bad / "fold.json").write_text(json.dumps(doc))
        p = subprocess.run([sys.executable, plot, str(bad)], capture_output=True, text=True)
        if p.returncode != 1 or "no field W" not in p.stderr:
            failures.append(f"a fold.json without W: status {p.returncode}, {p.stderr!r}")
        if any(bad.glob("*.svg")):
            failures.append("a refused fold.json drew pictures")
    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
