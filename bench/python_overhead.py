#!/usr/bin/python3
"""The cost of the Python module over the console program: examples/default
(its committed table present, so no table is built) run REPS times by the
program and REPS times by orba.run, each in a fresh folder, alternately;
prints the median wall times and their ratio (the aim: within 5 %).

    PYTHONPATH=build/python /usr/bin/python3 bench/python_overhead.py build/src/orba [REPS] [THREADS]

The program's time is that of its whole process (started from here, console
to /dev/null); orba.run's is the call's, in this interpreter, which has
imported the module already. THREADS (default: none, the classic mode) runs
both in the parallel mode, as -j THREADS and threads=THREADS.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

try:
    import orba
except ImportError as e:
    sys.exit(f"{e}: run under Debian's /usr/bin/python3 (this is {sys.executable}, python3-numpy installed) with "
             "PYTHONPATH=<build>/python of a build with -DORBA_PYTHON=ON")

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
program = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else sys.exit(__doc__)
reps = int(sys.argv[2]) if len(sys.argv) > 2 else 7
threads = int(sys.argv[3]) if len(sys.argv) > 3 else None
example = os.path.join(top, "examples", "default")
inp = orba.Input.from_file(os.path.join(example, "input"))


def fresh(work, name):
    folder = os.path.join(work, name)
    os.makedirs(folder)
    shutil.copy(os.path.join(example, "input"), folder)
    shutil.copy(os.path.join(example, "golden", "2655_2655.0"), folder)
    return folder


times = {"program": [], "orba.run": []}
with tempfile.TemporaryDirectory() as work:
    for r in range(reps):
        folder = fresh(work, f"program-{r}")
        args = [program] + ([] if threads is None else ["-j", str(threads)]) + ["input"]
        start = time.perf_counter()
        subprocess.run(args, cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
        times["program"].append(time.perf_counter() - start)

        folder = fresh(work, f"module-{r}")
        start = time.perf_counter()
        result = orba.run(inp, threads=threads, workdir=folder)
        times["orba.run"].append(time.perf_counter() - start)
        assert result.complete

mode = "classic mode" if threads is None else f"parallel mode, {threads} threads"
print(f"examples/default, {mode}, {reps} runs each")
for name, t in times.items():
    print(f"  {name:9s} median {statistics.median(t):.3f} s  (min {min(t):.3f} s, max {max(t):.3f} s)")
ratio = statistics.median(times["orba.run"]) / statistics.median(times["program"])
print(f"  orba.run / program = {ratio:.3f} ({100 * (ratio - 1):+.1f} %)")
