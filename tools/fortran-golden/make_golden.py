#!/usr/bin/env python3
"""Builds golden.f90 with gfortran, runs it and writes the golden vectors of
the Fortran format editor to tests/common/golden/fortran_format.txt.

Each line of the output file is one case:

    format<TAB>value<TAB>...<TAB>output;

where a value is i:<decimal>, r:<16 hex digits of the IEEE double> or
t:<text>, the format is '*' for list-directed output, and the output is
everything gfortran wrote (every record with its line feed; none after a
record ended by '$'), followed by ';' so that trailing blanks show.  A
backslash, line feed, carriage return or tab in any field is written as
\\\\, \\n, \\r or \\t.  Lines starting with '#' are comments.

Usage: tools/fortran-golden/make_golden.py [output-file]
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DEFAULT_OUT = os.path.join(ROOT, "tests", "common", "golden", "fortran_format.txt")


def escape(text):
    return (text.replace("\\", "\\\\").replace("\n", "\\n")
            .replace("\r", "\\r").replace("\t", "\\t"))


def parse_stream(raw):
    """Splits the program's output into (header fields, output) pairs."""
    cases = []
    pos = 0
    while pos < len(raw):
        if not raw.startswith("@@case\t", pos):
            raise SystemExit(f"unexpected text at offset {pos}: {raw[pos:pos + 60]!r}")
        eol = raw.index("\n", pos)
        fields = raw[pos + len("@@case\t"):eol].split("\t")
        end = raw.index("@@end\n", eol + 1)
        cases.append((fields, raw[eol + 1:end]))
        pos = end + len("@@end\n")
    return cases


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    version = subprocess.run(["gfortran", "--version"], check=True, capture_output=True,
                             text=True).stdout.splitlines()[0]
    with tempfile.TemporaryDirectory() as tmp:
        exe = os.path.join(tmp, "golden")
        subprocess.run(["gfortran", "-O0", "-ffree-line-length-none", "-ffpe-summary=none",
                        os.path.join(HERE, "golden.f90"), "-o", exe], check=True)
        run = subprocess.run([exe], check=True, capture_output=True)
    raw = run.stdout.decode("latin-1")
    cases = parse_stream(raw)
    lines = [
        "# Golden vectors for src/common/fortran_format.cpp, written by",
        "# tools/fortran-golden/make_golden.py from the output of " + version + ".",
        "# format<TAB>values...<TAB>output; (i:int, r:IEEE double bits, t:text; '*' = list-directed)",
    ]
    for fields, output in cases:
        lines.append("\t".join(escape(f) for f in fields) + "\t" + escape(output) + ";")
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    with open(out_path, "w", encoding="latin-1", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    print(f"{len(cases)} cases written to {out_path}")


if __name__ == "__main__":
    main()
