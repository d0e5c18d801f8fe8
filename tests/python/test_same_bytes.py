# orba.run writes the files the console program writes, byte for byte, for
# every example (its committed tables reused), in the classic mode and in
# the parallel mode on two threads.
import os
import subprocess

import pytest

import orba
from conftest import example_names, files_of, put_example


@pytest.mark.parametrize("threads", [None, 2], ids=["classic", "j2"])
@pytest.mark.parametrize("example", example_names())
def test_run_writes_the_files_of_the_program(example, threads, program, tmp_path):
    by_program = put_example(example, str(tmp_path / "program"))
    args = [program] + ([] if threads is None else ["-j", str(threads)]) + ["input"]
    done = subprocess.run(args, cwd=by_program, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT)
    assert done.returncode == 0, done.stdout.decode(errors="replace")

    by_module = put_example(example, str(tmp_path / "module"))
    lines = []
    result = orba.run(orba.Input.from_file(os.path.join(by_module, "input")), threads=threads,
                      workdir=by_module, console=lines.append)

    expected, actual = files_of(by_program), files_of(by_module)
    assert sorted(actual) == sorted(expected)
    differing = [n for n in expected if actual[n] != expected[n]]
    assert differing == []
    assert result.complete and result.mode == ("classic" if threads is None else "parallel")
    # The console lines are the program's, less its progress line.
    printed = [l for l in done.stdout.decode().replace("\r", "\n").split("\n") if not l.startswith("  Energy ")]
    assert [l for l in lines if l] == [l for l in printed if l]
