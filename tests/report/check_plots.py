#!/usr/bin/env python3
"""Runs orba-plot on a finished run and on spoilt copies of its results.

    check_plots.py ORBA_PLOT RUN_FOLDER
- On the run: every picture is written and non-empty, and the efficiency
  SVG holds one marker of (4)/(1) per energy of the run (and one of (9)/(1)
  per energy in the arc-dpa mode).
- Without results.json, with the file cut short, edited into another
  schema version, or into something that is not a results file: status 1
  and a message that says which.
- With an energy whose histories are gone: that energy is missing from the
  markers, not drawn as zero.
- Hostile files (NaN or infinite numbers, a text where a number belongs, a
  parallel mode without its seed, nesting 100,000 deep): refused with the
  path of the field, status 1, no traceback.
- A run that is not complete (stopped, or still running): refused with how
  it ended unless --partial is given; with it, drawn, and every picture says
  that the run is incomplete.
Exits with 1 and the list of failures.
"""
import json
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

failures = []


def run(plot, folder, *options):
    # Small pictures: these checks read the SVGs, and a PNG's size is checked
    # with the version-2 file.
    return subprocess.run([sys.executable, plot, "--dpi", "40", *options, str(folder)], capture_output=True, text=True)


def markers(svg, gid):
    """The markers of the SVG group with the given id."""
    text = svg.read_text()
    start = text.find(f'<g id="{gid}">')
    if start < 0:
        return 0
    depth, i, count = 0, start, 0
    for m in re.finditer(r"<g[\s>]|</g>|<use ", text[start:]):
        tag = m.group(0)
        if tag.startswith("<use"):
            count += 1
        elif tag == "</g>":
            depth -= 1
            if depth == 0:
                break
        else:
            depth += 1
    return count


def expect_refusal(plot, folder, what, needle):
    r = run(plot, folder)
    if r.returncode != 1 or needle not in r.stderr:
        failures.append(f"{what}: status {r.returncode}, message {r.stderr.strip()!r} (wanted 1 and {needle!r})")


def main():
    plot, folder = sys.argv[1], pathlib.Path(sys.argv[2])
    doc = json.loads((folder / "results.json").read_text())
    r = run(plot, folder)
    if r.returncode != 0:
        failures.append(f"orba-plot failed on {folder}: {r.stderr}")
    names = ["efficiency", "cross-sections"]
    width = len(str(len(doc["energies"])))
    names += [f"profile-{k:0{width}d}" for k, e in enumerate(doc["energies"], 1) if e["profiles"] is not None]
    for name in names:
        for ext in ("svg", "png"):
            p = folder / f"{name}.{ext}"
            if not p.is_file() or p.stat().st_size == 0:
                failures.append(f"{p} not written or empty")
    energies = len(doc["energies"])
    n4 = markers(folder / "efficiency.svg", "efficiency-4")
    if n4 != energies:
        failures.append(f"efficiency.svg holds {n4} markers of (4)/(1), the run has {energies} energies")
    if any(q["number"] == 9 for e in doc["energies"] for q in e["quantities"]):
        n9 = markers(folder / "efficiency.svg", "efficiency-9")
        if n9 != energies:
            failures.append(f"efficiency.svg holds {n9} markers of (9)/(1), the run has {energies} energies")

    with tempfile.TemporaryDirectory() as tmp:
        spoilt = pathlib.Path(tmp)
        expect_refusal(plot, spoilt, "no results.json", "no results.json")
        text = (folder / "results.json").read_text()
        (spoilt / "results.json").write_text(text[: len(text) // 2])
        expect_refusal(plot, spoilt, "a file cut short", "not valid JSON")
        other = dict(doc, schema_version=3)
        (spoilt / "results.json").write_text(json.dumps(other))
        expect_refusal(plot, spoilt, "another schema version", "schema version 3")
        (spoilt / "results.json").write_text(json.dumps({"energies": []}))
        expect_refusal(plot, spoilt, "not a results file", "not an ORBA results file")
        edited = json.loads(text)
        del edited["energies"][0]["quantities"]
        (spoilt / "results.json").write_text(json.dumps(edited))
        expect_refusal(plot, spoilt, "a field removed", "energies[0].quantities is missing")

        # Hostile files: each refused with the path of its field, no traceback.
        hostile = [
            ("a Z that is not a number", re.sub(r'"Z": [0-9.eE+-]+', '"Z": NaN', text, count=1),
             "is not a number JSON allows"),
            ("an infinite Z", re.sub(r'"Z": [0-9.eE+-]+', '"Z": 1e999', text, count=1),
             "input.projectile.Z must be a finite number"),
            ("a text where a ratio belongs", None, "energies[0].quantities[0].per_NRT must be a finite number or null"),
            ("the parallel mode without its seed", None, "mode.seed is missing"),
            ("nesting 100000 deep", '{"schema": "orba-results", "schema_version": 1, "complete": true, "x": '
             + "[" * 100000 + "]" * 100000 + "}", "nests its values too deep"),
        ]
        for what, spoilt_text, needle in hostile:
            if spoilt_text is None:
                edited = json.loads(text)
                if what.startswith("a text"):
                    edited["energies"][0]["quantities"][0]["per_NRT"] = "1.0"
                else:
                    edited["mode"] = {"name": "parallel", "random_numbers": "one Philox4x32-10 stream per history"}
                spoilt_text = json.dumps(edited)
            (spoilt / "results.json").write_text(spoilt_text)
            r = run(plot, spoilt)
            if r.returncode != 1 or needle not in r.stderr or "Traceback" in r.stderr:
                failures.append(f"{what}: status {r.returncode}, message {r.stderr.strip()[:300]!r} (wanted 1 and {needle!r})")
            for p in list(spoilt.glob("*.svg")) + list(spoilt.glob("*.png")):
                p.unlink()

        # A run that stopped after its first energy, and one still running.
        stopped = json.loads(text)
        stopped["complete"] = False
        stopped["energies"] = stopped["energies"][:1]
        stopped["stopped"] = {"status": 1, "message": ["", " File output.001 cannot be written: No space left on device"]}
        (spoilt / "results.json").write_text(json.dumps(stopped))
        expect_refusal(plot, spoilt, "a run that stopped", "it stopped with status 1: File output.001 cannot be written")
        del stopped["stopped"]
        (spoilt / "results.json").write_text(json.dumps(stopped))
        expect_refusal(plot, spoilt, "a run still running", "give --partial")
        r = run(plot, spoilt, "--partial", "--formats", "svg")
        if r.returncode != 0:
            failures.append(f"--partial on an incomplete run: status {r.returncode}, {r.stderr.strip()}")
        else:
            for p in spoilt.glob("*.svg"):
                if "incomplete run: 1 energies finished" not in p.read_text():
                    failures.append(f"--partial: {p.name} does not say that the run is incomplete")
            if "not complete" not in r.stdout:
                failures.append("--partial: no note on the console that the run is incomplete")
        for p in list(spoilt.glob("*.svg")) + list(spoilt.glob("*.png")):
            p.unlink()

        # An energy without histories: its values are null, as the program
        # writes them then.
        gone = json.loads(text)
        e = gone["energies"][0]
        e["histories"] = 0
        for q in e["quantities"]:
            if "error_percent" in q:
                q["value"] = q["error_percent"] = None
                if "per_NRT" in q:
                    q["per_NRT"] = None
        for other in gone["energies"]:
            other["profiles"] = None  # only the efficiency is looked at here
        (spoilt / "results.json").write_text(json.dumps(gone))
        r = run(plot, spoilt, "--formats", "svg")
        if r.returncode != 0:
            failures.append(f"an energy without histories: status {r.returncode}, {r.stderr.strip()}")
        else:
            n = markers(spoilt / "efficiency.svg", "efficiency-4")
            if n != energies - 1:
                failures.append(f"an energy without histories: {n} markers of (4)/(1), wanted {energies - 1}")
            if "no histories (missing)" not in (spoilt / "efficiency.svg").read_text():
                failures.append("an energy without histories is not marked as missing")
    if failures:
        print("\n".join(failures))
        return 1
    print(f"{folder}: {len(names) * 2} pictures, {n4} markers of (4)/(1)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
