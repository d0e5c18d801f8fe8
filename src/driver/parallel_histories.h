#pragma once
// The parallel mode: the histories of an energy on several threads, each
// history on its own stream, merged in history order.

namespace orba {

struct Run;

// Runs the NHIST(IE) histories of entry IE on run.mode.threads threads.
// History IH draws from the stream of (seed, IE, IH), adds into tallies of
// its own and keeps its records and notes; the calling thread adds them to
// the run in the order IH = 1, 2, ..., so every sum, record and note is the
// same for any number of threads. When a history stops the run, the
// histories before it are merged, its own records and notes are written, and
// its stop is raised here once every thread has ended.
void run_parallel_histories(int IE, Run& run);

}  // namespace orba
