#!/usr/bin/env bash
# Installs from Debian's packages what the build needs and this machine lacks:
# the compiler, CMake, Random123 and nlohmann-json for the program; with
# --tests also GoogleTest, Google Benchmark, Python with matplotlib for
# the checks of results.json and of the plots, Open MPI for the build
# and the tests of the MPI mode, toml11 for the named input, and pybind11
# with numpy and pytest for the Python module and its tests.
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
[ -f /usr/include/Random123/philox.h ] || need+=(librandom123-dev)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
[ -f /usr/include/toml.hpp ] || need+=(libtoml11-dev)
if [ "${1:-}" = "--tests" ]; then
  [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
  [ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
  /usr/bin/python3 -c "import matplotlib" 2>/dev/null || need+=(python3-matplotlib)
  dpkg -s libopenmpi-dev >/dev/null 2>&1 || need+=(libopenmpi-dev)
  command -v mpirun >/dev/null || need+=(openmpi-bin)
  [ -f /usr/include/pybind11/pybind11.h ] || need+=(pybind11-dev)
  /usr/bin/python3 -c "import pybind11" 2>/dev/null || need+=(python3-pybind11)
  /usr/bin/python3 -c "import numpy" 2>/dev/null || need+=(python3-numpy)
  /usr/bin/python3 -c "import pytest" 2>/dev/null || need+=(python3-pytest)
  [ -f "/usr/include/python3.$(/usr/bin/python3 -c 'import sys; print(sys.version_info[1])')/Python.h" ] || need+=(python3-dev)
fi
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "installing: ${need[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${need[@]}"
fi
