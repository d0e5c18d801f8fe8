#!/usr/bin/env bash
# Installs what is missing, builds the program, its tests and benchmarks and
# the Python module, and runs every test; then builds the MPI mode in
# build-mpi (the program and its own tests only) and runs the tests labelled
# mpi there; last the tests of the engine (two runs at once in one process,
# a top-up on threads, a cancel), of the Python module's run on a thread of
# its own and of the threads that share the quadrature passes (calls at
# once and inside pieces, the table checks) and the gridding of the pair
# tables under ThreadSanitizer in build-tsan.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --tests
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DORBA_BUILD_TESTS=ON -DORBA_BUILD_BENCH=ON -DORBA_PYTHON=ON
cmake --build build -j "$(nproc)"
ctest --test-dir build --output-on-failure -j "$(nproc)"
cmake -S . -B build-mpi -DCMAKE_BUILD_TYPE=Release -DORBA_BUILD_TESTS=ON -DORBA_MPI=ON
cmake --build build-mpi -j "$(nproc)" --target orba test_mpi
ctest --test-dir build-mpi --output-on-failure -j "$(nproc)" -L mpi
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORBA_BUILD_TESTS=ON -DORBA_SANITIZE=thread
cmake --build build-tsan -j "$(nproc)" --target test_engine test_python test_common test_scattering
TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/test_engine
TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/test_python
TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/test_common --gtest_filter='PassWorkers.*'
TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/test_scattering --gtest_filter='Quadrature.*:VortaCheckOnThreads.*:StopTables.AnyThreadCount*'
