#!/usr/bin/python3
"""A reactor-like PKA spectrum of iron, written as ORBA's neutral table.

The neutrons have a Watt fission spectrum, chi(E) ~ exp(-E/a) sinh(sqrt(b E))
with a = 0.988 MeV and b = 2.249 /MeV, cut at 20 MeV, a total flux of 1e14
n/cm2/s, and scatter elastically and isotropically in the centre of mass on
iron with a flat cross-section of 3 barn: a neutron of energy E gives PKAs
flat on [0, gamma E], gamma = 4A/(1+A)^2 with A = 55.454 the mass ratio of
Fe-56 to the neutron. The PKA rate per atom per second in a recoil bin is

    R = flux * sigma * int chi(E) * (overlap of the bin with [0, gamma E]) / (gamma E) dE.

Usage: make_pka_table.py [OUT]   (default pka.txt beside this script)
"""
import math
import os
import sys

A = 55.454
GAMMA = 4.0 * A / (1.0 + A) ** 2
FLUX = 1e14          # n/cm2/s
SIGMA = 3e-24        # cm2
WATT_A, WATT_B, E_MAX = 0.988, 2.249, 20.0


def watt(E):
    return math.exp(-E / WATT_A) * math.sinh(math.sqrt(WATT_B * E))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "pka.txt")
    # Neutron energies on a fine logarithmic grid (midpoint rule in ln E).
    n = 20000
    lo, hi = 1e-7, E_MAX
    grid = [lo * (hi / lo) ** ((i + 0.5) / n) for i in range(n)]
    dlnE = math.log(hi / lo) / n
    weights = [watt(E) * E * dlnE for E in grid]
    norm = sum(weights)
    # Recoil bins: 100, equal in ln T from 1 eV to gamma * 20 MeV.
    t_lo, t_hi, bins = 1e-6, GAMMA * E_MAX, 100
    edges = [t_lo * (t_hi / t_lo) ** (i / bins) for i in range(bins + 1)]
    edges[0] = 0.0   # the first bin from 0: every recoil is counted
    rates = [0.0] * bins
    for E, w in zip(grid, weights):
        top = GAMMA * E
        p = FLUX * SIGMA * w / norm / top   # PKAs per atom per s per MeV of T
        for b in range(bins):
            a, c = edges[b], edges[b + 1]
            if a >= top:
                break
            rates[b] += p * (min(c, top) - a)
    with open(out, "w") as f:
        f.write("# A reactor-like PKA spectrum of iron: Watt fission neutrons, 1e14 n/cm2/s,\n")
        f.write("# isotropic elastic scattering with 3 barn (examples/fold-reactor/make_pka_table.py)\n")
        f.write("# species Fe\n# role lattice\n# units per-atom-per-s\n")
        for b in range(bins):
            f.write("%.6E %.6E %.6E\n" % (edges[b], edges[b + 1], rates[b]))
    print("PKA rate %.4E per atom per s in %d bins: %s" % (sum(rates), bins, out))


if __name__ == "__main__":
    main()
