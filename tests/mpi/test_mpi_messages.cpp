// The messages of the MPI mode and the deal of the histories over the
// ranks, without MPI: the records of a start-up and the finished histories
// come back from their bytes such that the histories run and merge to the
// same bits, a stop comes back as the same stop, and every history has one
// rank.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

#include "cascade/energy_bins.h"
#include "common/fatal.h"
#include "common/run.h"
#include "driver/mpi_job.h"
#include "driver/mpi_messages.h"
#include "driver/sums_state.h"
#include "engine/engine.h"
#include "engine/parallel_histories.h"
#include "driver/run_driver.h"
#include "support/temp_folder.h"

namespace orba {
namespace {

using testing::TempFolder;

// Two records of the same type hold the same bits.
template <class T>
bool same_bits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A run started on an input in the run folder `dir`, with the tables of the
// source tree in place.
struct StartedRun {
  std::ostringstream out;
  std::istringstream in;
  Console console{out, in};
  std::unique_ptr<orba::Run> run;

  StartedRun(const TempFolder& dir, const std::string& input, const std::vector<const char*>& tables, int events) {
    std::string text = input;
    if (events != 0) text.replace(0, 1, "0 0.1 0.05 1");
    dir.write("input", text);
    for (const char* t : tables) {
      std::filesystem::copy_file(std::filesystem::path(ORBA_SOURCE_DIR) / t, dir / std::filesystem::path(t).filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    run = std::make_unique<orba::Run>(console, RunMode{true, 1, 20261230});
    run->ws = dir.ws();
    START_UP("input", *run);
  }
};

// The histories of energy 1 of a run, each packed as rank 0 receives it;
// `records`: whether they kept records of the events file.
std::string histories_of(orba::Run& run, int count, bool& records) {
  records = false;
  ENERGY_SETUP(run.en.T0[1], run.mat, run.stop, run.res, run.store);
  run.worker_stores.resize(1);
  std::string bytes;
  MessageWriter w(bytes);
  FinishedHistory f;
  for (int IH = 1; IH <= count; ++IH) {
    run_one_history(1, IH, primary_start(resolved(EnergyRequest{1}, run), run), run, run.res, run.worker_stores[0], f);
    pack_history(IH, f, w);
    records = records || !f.log.kept_records().empty();
  }
  return bytes;
}

// A rank other than 0 runs its histories on the records it received: they
// must be those rank 0 would run, bit for bit, events records included.
TEST(MpiMessages, StartUpRecordsRunTheSameHistories) {
  struct Case {
    const char* name;
    const char* input;
    std::vector<const char*> tables;
  };
  const Case cases[] = {
      {"Fe on Fe", "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n-0.02 6\n", {"examples/default/golden/2655_2655.0"}},
      {"Si on SiC",
       "0\n14 28.086\n3.21 2\n14 28.086 1 35\n6 12.011 1 20\n\n-0.01 6\n",
       {"examples/compound-sic/golden/1428_1428.0", "examples/compound-sic/golden/1428_612.0",
        "examples/compound-sic/golden/612_1428.0", "examples/compound-sic/golden/612_612.0"}},
  };
  for (const Case& c : cases) {
    TempFolder dir;
    StartedRun original(dir, c.input, c.tables, 1);
    const std::string bytes = pack_start_up(*original.run);

    std::ostringstream out;
    std::istringstream in;
    Console console(out, in);
    auto copy = std::make_unique<orba::Run>(console, original.run->mode);
    unpack_start_up(bytes, *copy);
    EXPECT_EQ(pack_start_up(*copy), bytes) << c.name;
    EXPECT_TRUE(same_bits(copy->mat, original.run->mat)) << c.name;
    EXPECT_TRUE(same_bits(copy->en, original.run->en)) << c.name;
    EXPECT_EQ(copy->opt.HEADLINE, original.run->opt.HEADLINE) << c.name;
    EXPECT_EQ(copy->scat.SLFILE(1, 1), original.run->scat.SLFILE(1, 1)) << c.name;
    EXPECT_STREQ(copy->stop.STG.name(), original.run->stop.STG.name()) << c.name;

    bool records = false, copy_records = false;
    const std::string expected = histories_of(*original.run, 6, records);
    EXPECT_TRUE(records) << c.name << ": the histories keep no events records";
    EXPECT_EQ(histories_of(*copy, 6, copy_records), expected) << c.name;
  }
}

TEST(MpiMessages, AStartUpMessageCutShortIsAnError) {
  TempFolder dir;
  StartedRun original(dir, "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n-0.02 6\n",
                      {"examples/default/golden/2655_2655.0"}, 0);
  const std::string bytes = pack_start_up(*original.run);
  std::ostringstream out;
  std::istringstream in;
  Console console(out, in);
  for (std::size_t n : {std::size_t{0}, std::size_t{5}, bytes.size() / 2, bytes.size() - 1}) {
    auto copy = std::make_unique<orba::Run>(console);
    EXPECT_THROW(unpack_start_up(std::string_view(bytes).substr(0, n), *copy), std::runtime_error) << n;
  }
  auto copy = std::make_unique<orba::Run>(console);
  EXPECT_THROW(unpack_start_up(bytes + "x", *copy), std::runtime_error);
}

// A finished history unpacked on rank 0 adds the same bits to the sums as
// the history itself, and writes the same records and notes.
TEST(MpiMessages, AHistoryMergesAlikeFromItsBytes) {
  TempFolder dir;
  StartedRun s(dir, "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n-0.05 8\n", {"examples/default/golden/2655_2655.0"}, 1);
  orba::Run& run = *s.run;
  ENERGY_SETUP(run.en.T0[1], run.mat, run.stop, run.res, run.store);
  run.worker_stores.resize(1);
  auto direct = std::make_unique<RESULTS>(run.res);
  auto received = std::make_unique<RESULTS>(run.res);
  FinishedHistory f, g;
  int touched = 0;
  for (int IH = 1; IH <= 8; ++IH) {
    run_one_history(1, IH, primary_start(resolved(EnergyRequest{1}, run), run), run, run.res, run.worker_stores[0], f);
    ASSERT_FALSE(f.failure) << IH;
    std::string bytes;
    MessageWriter w(bytes);
    pack_history(IH, f, w);
    MessageReader r(bytes);
    EXPECT_EQ(unpack_history(r, g), IH);
    EXPECT_TRUE(r.at_end());
    EXPECT_EQ(g.log.kept_records(), f.log.kept_records());
    EXPECT_EQ(g.log.kept_notes(), f.log.kept_notes());
    EXPECT_FALSE(g.failure);
    add_history(f.share, *direct);
    add_history(g.share, *received);
    if (f.share.tally.lo <= f.share.tally.hi) ++touched;
  }
  EXPECT_GT(touched, 0);
  EXPECT_TRUE(same_bits(received->VLFP, direct->VLFP));
  EXPECT_TRUE(same_bits(received->VTMEAN, direct->VTMEAN));
  EXPECT_TRUE(same_bits(received->VTPLAY, direct->VTPLAY));
  EXPECT_TRUE(same_bits(received->NFP, direct->NFP));
  EXPECT_TRUE(same_bits(received->PRLFP, direct->PRLFP));
  EXPECT_TRUE(same_bits(received->PRDC, direct->PRDC));
  for (auto q : {&RESULTS::NDTHIN, &RESULTS::TMEANSUM, &RESULTS::TPLAYSUM, &RESULTS::PATHSUM}) {
    EXPECT_TRUE(same_bits(*received.*q, *direct.*q));
  }
  EXPECT_EQ(received->NTPKA, direct->NTPKA);
  EXPECT_EQ(received->NTCUT, direct->NTCUT);
  EXPECT_TRUE(same_bits(received->SQLFP, direct->SQLFP));
  EXPECT_TRUE(same_bits(received->SQNFP, direct->SQNFP));
  EXPECT_TRUE(same_bits(received->SQTHIN, direct->SQTHIN));
}

// The histories of a block, added up on a rank and unpacked on rank 0, add
// the same bits to the sums as the block itself, new tallies included, and
// bring the same records and notes.
TEST(MpiMessages, ABlockOfHistoriesMergesAlikeFromItsBytes) {
  TempFolder dir;
  StartedRun s(dir, "0\n26 55.845\n7.874 1\n26 55.845 1 40\n\n-0.05 8\n", {"examples/default/golden/2655_2655.0"}, 1);
  orba::Run& run = *s.run;
  const EnergyRequest request = resolved(EnergyRequest{1}, run);
  start_energy_sums(run, request, run.res);
  ASSERT_TRUE(run.res.more.on);
  run.worker_stores.resize(1);
  FinishedBlock b, got;
  b.sums.start(run.res);
  got.sums.start(run.res);
  b.first = 1;
  FinishedHistory f;
  for (int IH = 1; IH <= 8; ++IH) {
    run_one_history(1, IH, primary_start(request, run), run, run.res, run.worker_stores[0], f);
    ASSERT_FALSE(f.failure) << IH;
    b.sums.add(f.share);
    b.records += f.log.kept_records();
    ++b.added;
  }
  b.notes.emplace_back(3, "a note\n");
  std::string bytes;
  MessageWriter w(bytes);
  pack_block_of_histories(b, w);
  MessageReader r(bytes);
  EXPECT_EQ(unpack_block_of_histories(r, got), 1);
  EXPECT_TRUE(r.at_end());
  EXPECT_EQ(got.added, 8);
  EXPECT_EQ(got.records, b.records);
  EXPECT_EQ(got.notes, b.notes);
  EXPECT_FALSE(got.stopped);
  auto direct = std::make_unique<RESULTS>(run.res);
  auto received = std::make_unique<RESULTS>(run.res);
  b.sums.add_to(*direct);
  got.sums.add_to(*received);
  std::string a, c;
  MessageWriter wa(a), wc(c);
  pack_sums(*direct, wa);
  pack_sums(*received, wc);
  EXPECT_TRUE(a == c);
  EXPECT_GT(direct->more.fp[1], 0.0);
  // Cut short, it is refused.
  MessageReader cut(std::string_view(bytes).substr(0, bytes.size() / 2));
  EXPECT_THROW(unpack_block_of_histories(cut, got), std::runtime_error);
}

TEST(MpiMessages, AStopComesBackAsTheSameStop) {
  const FatalStop stop{{"         ???   ATOM", " ERROR !!!          number=  50003"}, std::string(PROMPT_ENTER), true};
  const FatalStop at_once{{" File output.001 cannot be written: No space left on device"}, "", false};
  for (const FatalStop& s : {stop, at_once}) {
    std::string bytes;
    MessageWriter w(bytes);
    pack_failure(std::make_exception_ptr(s), w);
    MessageReader r(bytes);
    try {
      std::rethrow_exception(unpack_failure(r));
      ADD_FAILURE() << "no stop";
    } catch (const FatalStop& back) {
      EXPECT_EQ(back.lines, s.lines);
      EXPECT_EQ(back.prompt, s.prompt);
      EXPECT_EQ(back.wait, s.wait);
    }
  }
  std::string bytes;
  MessageWriter w(bytes);
  pack_failure(std::make_exception_ptr(std::bad_alloc()), w);
  pack_failure(nullptr, w);
  MessageReader r(bytes);
  try {
    std::rethrow_exception(unpack_failure(r));
    ADD_FAILURE() << "no error";
  } catch (const std::exception& back) {
    EXPECT_STREQ(back.what(), std::bad_alloc().what());
  }
  EXPECT_FALSE(unpack_failure(r));
  EXPECT_TRUE(r.at_end());
}

// Every history has one rank; each rank's histories come in order; chunks
// are whole blocks of eight histories and go to the ranks in turn, counted
// on from the chunks of the energies before.
TEST(HistoryDeal, EveryHistoryHasOneRankInTurnByChunks) {
  struct Case {
    int NHH, ranks;
    std::int64_t first_chunk;
    int chunk;
  };
  const Case cases[] = {
      {1, 2, 0, 8}, {12, 2, 0, 8}, {12, 3, 1, 8}, {100, 2, 5, 8}, {1000, 4, 3, 16}, {600, 4, 3, 16},
      {100000, 3, 0, 32}, {0, 2, 0, 8},
  };
  for (const Case& c : cases) {
    const HistoryDeal deal(c.NHH, c.ranks, c.first_chunk);
    EXPECT_EQ(deal.chunk, c.chunk) << c.NHH << " on " << c.ranks;
    EXPECT_EQ(deal.chunks, (c.NHH + c.chunk - 1) / c.chunk) << c.NHH << " on " << c.ranks;
    std::vector<int> all;
    for (int r = 0; r < c.ranks; ++r) {
      const std::vector<int> own = deal.histories_of(r);
      for (std::size_t i = 0; i < own.size(); ++i) {
        EXPECT_EQ(deal.owner(own[i]), r);
        if (i > 0) {
          EXPECT_LT(own[i - 1], own[i]);
        }
      }
      all.insert(all.end(), own.begin(), own.end());
    }
    EXPECT_EQ(std::set<int>(all.begin(), all.end()).size(), static_cast<std::size_t>(c.NHH));
    EXPECT_EQ(all.size(), static_cast<std::size_t>(c.NHH));
    for (int IH = 1; IH <= c.NHH; ++IH) {
      EXPECT_EQ(deal.owner(IH), (c.first_chunk + (IH - 1) / c.chunk) % c.ranks) << IH;
    }
  }
  // An energy of one history on rank 0: the next energy starts on rank 1.
  const HistoryDeal one(1, 3, 0);
  EXPECT_EQ(HistoryDeal(5, 3, one.chunks).owner(1), 1);
}

}  // namespace
}  // namespace orba
