#!/usr/bin/python3
"""Ed sweep: iron ions in iron from 1 keV to 1 MeV for displacement energies
of 20, 40, 60 and 80 eV, in the parallel mode with a table cache shared by
the runs, and one figure of the defect-production efficiency (4)/(1)
against the ion energy, one curve per Ed.

    PYTHONPATH=build/python /usr/bin/python3 examples/python/ed_sweep.py [--out DIR]
        [--tables DIR] [--threads N] [--histories N] [--ed 20 40 ...]

writes DIR/ed-sweep.png (DIR: run/python) and keeps the run of each Ed in
DIR/Ed-NN. The first sweep builds a cross-section table per Ed (a table
depends on Ed), about 15 s of one core each; later sweeps with the same
--tables reuse them.
"""
import argparse
import os
import sys

try:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    import orba
except ImportError as e:
    sys.exit(f"{e}: this example runs under Debian's /usr/bin/python3 (this is {sys.executable}) with the packages "
             "python3-matplotlib and python3-numpy, and the module orba on PYTHONPATH "
             "(build with -DORBA_PYTHON=ON, then PYTHONPATH=build/python)")

ENERGIES_MEV = [0.001, 0.003, 0.01, 0.03, 0.1, 0.3, 1.0]


def iron_input(ed_eV, histories):
    """The classic input of iron in iron at the energies of the sweep."""
    lines = [
        "! Iron ions in iron, SPAR stopping, Ed = %g eV" % ed_eV,
        "0",
        "26 55.845",
        "7.874 1",
        "26 55.845 1 %g" % ed_eV,
        "",
    ]
    for i, e in enumerate(ENERGIES_MEV):
        last = i == len(ENERGIES_MEV) - 1
        # Fewer histories where one history is long.
        n = max(2, histories if e < 0.1 else histories // 4)
        lines.append("%s%g %d" % ("-" if last else "", e, n))
    return orba.Input.from_text("\n".join(lines) + "\n")


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--out", default="run/python", help="folder of the figure and of the runs (default run/python)")
    p.add_argument("--tables", help="table cache shared by the runs (default OUT/tables)")
    p.add_argument("--threads", type=int, default=0, help="threads of the parallel mode (default 0: every core)")
    p.add_argument("--histories", type=int, default=200, help="histories per energy below 100 keV (default 200)")
    p.add_argument("--ed", type=float, nargs="+", default=[20, 40, 60, 80], help="Ed values, eV")
    args = p.parse_args()
    tables = args.tables or os.path.join(args.out, "tables")

    fig, ax = plt.subplots(figsize=(6.4, 4.4))
    for ed in args.ed:
        def progress(done, total, index, ed=ed):
            if done == total:
                print(f"  Ed {ed:g} eV: {ENERGIES_MEV[index] * 1000:g} keV, {total} histories", flush=True)

        result = orba.run(iron_input(ed, args.histories), threads=args.threads,
                          workdir=os.path.join(args.out, "Ed-%02d" % ed), tables=tables, progress=progress)
        eff = result.q[4].per_NRT   # (4)/(1): Frenkel pairs per NRT displacement
        err = eff * result.q[4].error_percent / 100
        ax.errorbar(result.E0_MeV * 1000, eff, yerr=err, marker="o", capsize=2, label=f"Ed = {ed:g} eV")
    ax.set_xscale("log")
    ax.set_xlabel("Ion energy (keV)")
    ax.set_ylabel("(4)/(1): Frenkel pairs / NRT")
    ax.set_title("Fe in Fe: direct counting against NRT, by Ed")
    ax.grid(True, which="both", alpha=0.3)
    ax.legend()
    fig.tight_layout()
    figure = os.path.join(args.out, "ed-sweep.png")
    fig.savefig(figure, dpi=110)
    print(figure)


if __name__ == "__main__":
    main()
