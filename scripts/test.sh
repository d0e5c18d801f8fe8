#!/usr/bin/env bash
# Installs what is missing, builds the program, its tests and benchmarks, and
# runs every test; then builds the MPI mode in build-mpi (the program and its
# own tests only) and runs the tests labelled mpi there.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --tests
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DORBA_BUILD_TESTS=ON -DORBA_BUILD_BENCH=ON
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j "$(nproc)"
cmake -S . -B build-mpi -DCMAKE_BUILD_TYPE=Release -DORBA_BUILD_TESTS=ON -DORBA_MPI=ON
cmake --build build-mpi -j "$(nproc)" --target orba test_mpi
ctest --test-dir build-mpi --output-on-failure -j "$(nproc)" -L mpi
