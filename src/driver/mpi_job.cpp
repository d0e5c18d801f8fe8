#include "driver/mpi_job.h"

#include <mpi.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <istream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "cascade/energy_bins.h"
#include "cascade/recoil_store.h"
#include "common/cancel.h"
#include "common/console.h"
#include "common/cores.h"
#include "common/run.h"
#include "common/text_file.h"
#include "driver/command_line.h"
#include "driver/mpi_messages.h"
#include "engine/block_sums.h"
#include "engine/engine.h"
#include "engine/history_runner.h"
#include "engine/parallel_histories.h"

namespace orba {

// Chunks of 8 to 32 histories, whole blocks of histories (engine/block_sums.h),
// about 16 a rank for every energy: small enough to share an energy out
// evenly, large enough that a message carries many histories.
HistoryDeal::HistoryDeal(int NHH, int ranks, std::int64_t first_chunk)
    : NHH_(std::max(NHH, 0)), ranks_(std::max(ranks, 1)), first_chunk_(first_chunk) {
  const int per = 16 * ranks_;
  const int blocks = (std::clamp((NHH_ + per - 1) / per, 1, 32) + k_block_histories - 1) / k_block_histories;
  chunk = blocks * k_block_histories;
  chunks = (NHH_ + chunk - 1) / chunk;
}

int HistoryDeal::owner(int IH) const {
  return static_cast<int>((first_chunk_ + (IH - 1) / chunk) % ranks_);
}

std::vector<int> HistoryDeal::histories_of(int r, int first) const {
  std::vector<int> v;
  for (int IH = std::max(first, 1); IH <= NHH_; ++IH) {
    if (owner(IH) == r) v.push_back(IH);
  }
  return v;
}

namespace {

// The finished histories and the ends of the ranks go to rank 0 under this tag.
constexpr int k_tag_histories = 15;

// What a message of a rank holds, item after item: the blocks of histories
// in order, or a stop met outside them; then the rank's end.
enum class Item : std::uint8_t { block = 1, stop = 2, end = 3 };

// The threads may run this many blocks of histories ahead of the merge, per
// thread, and at least three chunks.
constexpr int k_blocks_per_thread = 4;
int window_of(int threads, const HistoryDeal& deal) {
  return std::max(k_blocks_per_thread * threads, 3 * deal.chunk / k_block_histories);
}

// A rank sends its histories in a message at the end of each chunk, or
// sooner when the records of the events file make it this large.
constexpr std::size_t k_message_bytes = 64u << 20;

// Messages of a rank that rank 0 has not taken yet: at most this many. The
// sends are synchronous, so a rank runs at most this many messages (and its
// window of histories) ahead of the merge on rank 0.
constexpr std::size_t k_sends_in_flight = 4;

// The waits for another rank: a test, then a sleep that grows from 20 us to
// 1 ms, so that a rank waiting for another one leaves its cores to the
// threads (a blocking call of the MPI library would spin on a core).
template <class Ready>
void wait_until(Ready ready) {
  auto pause = std::chrono::microseconds(20);
  while (!ready()) {
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(1000));
  }
}

void wait_for(MPI_Request& request) {
  wait_until([&] {
    int done = 0;
    MPI_Test(&request, &done, MPI_STATUS_IGNORE);
    return done != 0;
  });
}

// The records of the start-up from rank 0 to every rank: the size, then the
// bytes in pieces that an int can count.
void broadcast(std::string& bytes, int rank) {
  std::uint64_t size = bytes.size();
  MPI_Request request;
  MPI_Ibcast(&size, 1, MPI_UINT64_T, 0, MPI_COMM_WORLD, &request);
  wait_for(request);
  if (rank != 0) bytes.resize(size);
  constexpr std::uint64_t piece = 1u << 30;
  for (std::uint64_t at = 0; at < size; at += piece) {
    const int n = static_cast<int>(std::min(piece, size - at));
    MPI_Ibcast(bytes.data() + at, n, MPI_BYTE, 0, MPI_COMM_WORLD, &request);
    wait_for(request);
  }
}

// Where the run starts, from rank 0 to every rank.
void broadcast_run_point(RunPoint& from, int rank) {
  std::int32_t v[2] = {from.IE, from.first};
  MPI_Request request;
  MPI_Ibcast(v, 2, MPI_INT32_T, 0, MPI_COMM_WORLD, &request);
  wait_for(request);
  if (rank != 0) from = RunPoint{v[0], v[1], {}};
}

// Rank 0's side: the start-up to every rank, each energy's histories over
// the ranks, merged here, and the ends of the ranks. The ranks run whole
// energies, in the order of the list: the other ranks deal the histories of
// every energy as rank 0 does.
class RootGroup final : public HistoryRunner {
 public:
  explicit RootGroup(int ranks) : ranks_(ranks), streams_(static_cast<std::size_t>(ranks)) {}

  void begin(const Setup& setup, const RunPoint& from) override {
    std::string bytes = pack_start_up(setup);
    broadcast(bytes, 0);
    from_ = from;
    broadcast_run_point(from_, 0);
    next_entry_ = from.IE;
  }

  bool watch(MergeWatcher* watcher) override {
    watcher_ = watcher;
    return true;
  }

  void run(const Setup& setup, const EnergyRequest& request, RESULTS& res, HistoryOutput& out,
           const CancelToken* cancel) override {
    const EnergyRequest q = resolved(request, setup);
    const int IE = q.IE;
    const int NHH = setup.en.NHIST[IE];
    const int first = IE == from_.IE ? from_.first : 1;
    // The request stands between two blocks, as a checkpoint does: at the
    // energy's start, or where a run is resumed, which may be after its last
    // block (that block shorter than the others).
    if (q.first != first || !ends_block(first - 1, NHH) || q.last != NHH || IE != next_entry_ ||
        q.E0 != setup.en.T0[IE]) {
      throw std::logic_error("the ranks of an MPI job run whole energies of the list, in its order");
    }
    ++next_entry_;
    incoming_.reset();   // the blocks of this energy have its bins
    const HistoryDeal deal(NHH, ranks_, first_chunk_);
    first_chunk_ += deal.chunks;
    if (NHH < 1) {
      out.console.line("");
      return;
    }
    std::vector<int> own = deal.histories_of(0, first);
    const int count = static_cast<int>(own.size());
    const int threads = threads_for(setup.mode.threads, count);

    HistoryMerger merger(q, res, out, cancel, watcher_, group_before(from_, q));
    try {
      HistoryProducer producer(setup, res, stores_, IE, primary_start(q, setup), std::move(own), 1, count, threads,
                               window_of(threads, deal), cancel, NHH);
      if (count > 0) producer.start();
      int pos = 0;
      // Block after block: every chunk is whole blocks of one rank.
      for (int IH = first; IH <= NHH; IH += k_block_histories) {
        const int r = deal.owner(IH);
        bool go;
        if (r == 0) {
          FinishedBlock* b = nullptr;
          while ((b = producer.wait_block(pos, std::chrono::milliseconds(10))) == nullptr) check_cancel(cancel);
          go = merger.merge(*b);
          if (go) producer.release(pos++);
        } else {
          go = merger.merge(next_block(r, IH, res));
        }
        if (!go) break;
      }
    } catch (const Cancelled&) {
      merger.finish();   // the merge stands at its last block, which a checkpoint keeps
      throw;
    }
    merger.finish();
  }

  void end() override {
    for (int r = 1; r < ranks_; ++r) {
      MessageReader& m = next_item(r);
      const auto item = m.get<Item>();
      if (item == Item::stop) std::rethrow_exception(unpack_failure(m));
      if (item != Item::end) protocol_error(r, "more histories than its share");
    }
  }

 private:
  struct Stream {
    std::string message;
    std::unique_ptr<MessageReader> reader;
  };

  [[noreturn]] static void protocol_error(int r, const std::string& what) {
    throw std::runtime_error("MPI rank " + std::to_string(r) + " sent " + what);
  }

  // The reader of rank r's messages at its next item: the next message is
  // received when the last one is read to its end.
  MessageReader& next_item(int r) {
    Stream& s = streams_[static_cast<std::size_t>(r)];
    if (!s.reader || s.reader->at_end()) {
      MPI_Status status;
      wait_until([&] {
        int flag = 0;
        MPI_Iprobe(r, k_tag_histories, MPI_COMM_WORLD, &flag, &status);
        return flag != 0;
      });
      int n = 0;
      MPI_Get_count(&status, MPI_BYTE, &n);
      s.message.resize(static_cast<std::size_t>(n));
      MPI_Recv(s.message.data(), n, MPI_BYTE, r, k_tag_histories, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
      s.reader = std::make_unique<MessageReader>(s.message);
    }
    return *s.reader;
  }

  // The block of history IH from rank r; a stop the rank met outside its
  // histories takes the place of the block, with nothing written.
  FinishedBlock& next_block(int r, int IH, const RESULTS& bins) {
    if (!incoming_) {
      incoming_ = std::make_unique<FinishedBlock>();
      incoming_->sums.start(bins);
    }
    FinishedBlock& b = *incoming_;
    MessageReader& m = next_item(r);
    const auto item = m.get<Item>();
    if (item == Item::block) {
      if (unpack_block_of_histories(m, b) != IH) protocol_error(r, "a block of histories out of order");
    } else if (item == Item::stop) {
      b.first = IH;
      b.added = 0;
      b.records.clear();
      b.notes.clear();
      b.stopped = std::make_unique<FinishedHistory>();
      b.stopped->failure = unpack_failure(m);
    } else {
      protocol_error(r, "its end before history " + std::to_string(IH));
    }
    return b;
  }

  const int ranks_;
  std::vector<Stream> streams_;
  std::int64_t first_chunk_ = 0;
  RunPoint from_;
  int next_entry_ = 1;
  MergeWatcher* watcher_ = nullptr;
  std::vector<RECSTORE> stores_;
  std::unique_ptr<FinishedBlock> incoming_;   // started for the energy at its first block from a rank
};

// The messages a rank has sent and rank 0 has not yet taken.
class Outbox {
 public:
  ~Outbox() = default;

  void send(std::string&& bytes) {
    while (pending_.size() >= k_sends_in_flight) {
      wait_for(pending_.front()->request);
      pending_.pop_front();
    }
    auto p = std::make_unique<Pending>();
    p->bytes = std::move(bytes);
    MPI_Issend(p->bytes.data(), static_cast<int>(p->bytes.size()), MPI_BYTE, 0, k_tag_histories, MPI_COMM_WORLD,
               &p->request);
    pending_.push_back(std::move(p));
  }

  // Lets the sends in flight go on; forgets those rank 0 has taken.
  void progress() {
    while (!pending_.empty()) {
      int done = 0;
      MPI_Test(&pending_.front()->request, &done, MPI_STATUS_IGNORE);
      if (done == 0) return;
      pending_.pop_front();
    }
  }

  void drain() {
    while (!pending_.empty()) {
      wait_for(pending_.front()->request);
      pending_.pop_front();
    }
  }

 private:
  struct Pending {
    std::string bytes;
    MPI_Request request = MPI_REQUEST_NULL;
  };
  std::deque<std::unique_ptr<Pending>> pending_;
};

// After a stop that it has sent to rank 0: rank 0 merges up to it, writes
// the stop and aborts the job, which ends this rank too.
[[noreturn]] void wait_for_the_abort(Outbox& outbox) {
  for (;;) {
    outbox.progress();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The test of a stop met on a rank other than 0: with the environment
// variable ORBA_MPI_TEST_OVERFLOW_RANK=r, the first history of rank r ends
// in the stop of a recoil store that overflows (the store's own stop, raised
// by a push onto a full store), as a cascade too large for the store ends.
bool overflow_hook(int rank) {
  const char* v = std::getenv("ORBA_MPI_TEST_OVERFLOW_RANK");
  return v != nullptr && std::string(v) == std::to_string(rank);
}
std::exception_ptr recoil_store_overflow_stop() {
  try {
    auto full = std::make_unique<RECSTORE>();
    full->NATOM = NATOM_MAX;
    push_recoil(*full, RECSTORE::Entry{});
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// A rank other than 0 as the history runner of the engine: for every
// energy, its share of the histories on its threads, sent to rank 0 in
// order, a message at the end of each chunk; after the last energy, its end.
class RankWorker final : public HistoryRunner {
 public:
  RankWorker(int ranks, int rank) : ranks_(ranks), rank_(rank), w_(message_), overflow_(overflow_hook(rank)) {}

  void run(const Setup& setup, const EnergyRequest& request, RESULTS& res, HistoryOutput&,
           const CancelToken*) override {
    const EnergyRequest q = resolved(request, setup);
    const HistoryDeal deal(q.last, ranks_, first_chunk_);
    first_chunk_ += deal.chunks;
    std::vector<int> own = deal.histories_of(rank_, q.first);
    if (own.empty()) return;
    const int count = static_cast<int>(own.size());
    const int threads = threads_for(setup.mode.threads, count);

    HistoryProducer producer(setup, res, stores_, q.IE, primary_start(q, setup), own, 1, count, threads,
                             window_of(threads, deal), nullptr, q.total);
    producer.start();
    for (int pos = 0; pos < producer.count(); ++pos) {
      // The sends in flight go on while the histories run.
      FinishedBlock* b = nullptr;
      while ((b = producer.wait_block(pos, std::chrono::milliseconds(1))) == nullptr) outbox_.progress();
      if (overflow_ && !b->stopped) {
        // The block's first history stops the run instead.
        b->added = 0;
        b->sums.clear();
        b->records.clear();
        b->notes.clear();
        b->stopped = std::make_unique<FinishedHistory>();
        b->stopped->failure = recoil_store_overflow_stop();
      }
      overflow_ = false;
      w_.put(Item::block);
      pack_block_of_histories(*b, w_);
      const bool failed = b->stopped != nullptr;
      const int next = b->first + b->added;
      producer.release(pos);
      const bool chunk_end = pos + 1 == producer.count() || deal.owner(next) != rank_;
      if (failed || chunk_end || message_.size() >= k_message_bytes) send();
      if (failed) {
        producer.stop();
        wait_for_the_abort(outbox_);
      }
    }
  }

  void end() override {
    w_.put(Item::end);
    send();
    outbox_.drain();
  }

  // A stop outside a history (the start-up records, the bins of an energy):
  // it takes the place of the next history rank 0 expects from here.
  [[noreturn]] void stop(const std::exception_ptr& failure) {
    message_.clear();
    w_.put(Item::stop);
    pack_failure(failure, w_);
    send();
    wait_for_the_abort(outbox_);
  }

 private:
  void send() {
    outbox_.send(std::move(message_));
    message_.clear();
  }

  const int ranks_, rank_;
  Outbox outbox_;
  std::string message_;
  MessageWriter w_;
  bool overflow_;
  std::int64_t first_chunk_ = 0;
  std::vector<RECSTORE> stores_;
};

// A rank other than 0: the start-up from rank 0, then the run's energies by
// the engine, with its histories on this rank's share; nothing is written.
int serve(const RunMode& mode, int ranks, int rank) {
  auto run = std::make_unique<Setup>();
  run->mode = mode;
  auto res = std::make_unique<RESULTS>();
  RankWorker worker(ranks, rank);
  std::ostream no_output(nullptr);
  std::istream no_input(nullptr);
  Console console(no_output, no_input);
  QuietSinks sinks;
  try {
    RunPoint from;
    {
      std::string bytes;
      broadcast(bytes, rank);
      unpack_start_up(bytes, *run);
      broadcast_run_point(from, rank);
    }
    // A run taken up inside an energy: its bins, which the histories read.
    if (from.first > 1) start_energy_sums(*run, resolved(EnergyRequest{from.IE}, *run), *res);
    simulate_run(*run, *res, worker, sinks, console, nullptr, from);
    return 0;
  } catch (...) {
    worker.stop(std::current_exception());
  }
}

// mpirun, or another launcher of MPI jobs, started this process.
bool started_by_mpi() {
  for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK", "PMI_SIZE"}) {
    if (std::getenv(name) != nullptr) return true;
  }
  return false;
}

// mpirun binds each of one or two ranks to a core of its own unless told
// otherwise, and then the threads of a rank share that core. The files are the same
// either way; rank 0 says so on standard error when a rank may use fewer
// cores than it has threads.
void warn_of_bound_threads(unsigned threads, int rank, std::ostream& err) {
  const unsigned cores = usable_cores();
  unsigned fewest = cores;
  MPI_Reduce(&cores, &fewest, 1, MPI_UNSIGNED, MPI_MIN, 0, MPI_COMM_WORLD);
  if (rank == 0 && fewest < threads) {
    err << "orba: a rank may run on " << fewest << (fewest == 1 ? " core" : " cores") << " only, for its " << threads
        << " threads: give mpirun --bind-to none, or --map-by slot:PE=" << threads << '\n';
    err.flush();
  }
}

}  // namespace

int mpi_main(int& argc, char**& argv, const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             std::istream& in) {
  if (!started_by_mpi()) return orba_main(args, out, err, in);
  int provided = 0;
  MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
  int rank = 0, ranks = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);

  int status = 0;
  bool served = false;   // the other ranks serve rank 0's run
  const CommandLine c = parse_command_line(args);
  const bool run = c.action == CommandLine::Action::run;
  if (ranks == 1) {
    if (run && c.mode.parallel) warn_of_bound_threads(c.mode.threads, rank, err);
    status = orba_main(args, out, err, in);
  } else if (run && !c.mode.parallel) {
    // Refused on every rank before anything is read or written.
    if (rank == 0) {
      err << "orba: the classic mode cannot run on " << ranks
          << " MPI ranks: it draws every history from the one random stream of the run; give -j N for the "
             "parallel mode (one stream per history, the same files on any number of ranks), or run on one "
             "rank (mpirun -np 1)\n"
          << usage_text();
      err.flush();
    }
    status = 2;
  } else if (!run) {
    // Help, version or a refused command line: said once, by rank 0.
    status = rank == 0 ? orba_main(args, out, err, in) : (c.action == CommandLine::Action::refuse ? 2 : 0);
  } else if (provided < MPI_THREAD_FUNNELED) {
    if (rank == 0) err << "orba: this MPI library gives a rank no threads (MPI_THREAD_FUNNELED is needed)\n";
    status = 1;
  } else {
    warn_of_bound_threads(c.mode.threads, rank, err);
    served = true;
    if (rank == 0) {
      RootGroup group(ranks);
      status = orba_main(args, out, err, in, &group);
    } else {
      status = serve(c.mode, ranks, rank);
    }
  }
  if (served && ranks > 1 && rank == 0 && status != 0) {
    // The stop, the cancel or the refusal is written and the files are
    // closed: the other ranks, which may wait for the run, end too.
    out.flush();
    err.flush();
    MPI_Abort(MPI_COMM_WORLD, 1);
  }
  MPI_Finalize();
  return status;
}

}  // namespace orba
