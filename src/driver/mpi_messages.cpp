/*
 * Turns the start-up records, stops and finished histories into flat byte strings for other MPI
 * ranks, and reads them back. The bytes carry no field tags, so a reader must take values in
 * exactly the order and width its writer put them. For options and tables one field list serves
 * both directions; the history and block functions are hand-written pairs that must change
 * together. Readers check marks, counts and index ranges as they go and throw std::runtime_error
 * on a mismatch, which can leave the target partly filled.
 */
#include "driver/mpi_messages.h"

#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <type_traits>

#include "cascade/model.h"
#include "common/fatal.h"
#include "common/run.h"
#include "driver/sums_state.h"
#include "engine/parallel_histories.h"

namespace orba {

// The length goes first as 8 bytes, so text may hold zero bytes or be empty: "abc" takes 11 bytes,
// "" takes 8.
void MessageWriter::put_string(std::string_view s) {
  put<std::uint64_t>(s.size());
  out_.append(s.data(), s.size());
}

void MessageReader::get_bytes(void* p, std::size_t n) {
  // Compared with what is left rather than as pos_ + n, which could wrap for a huge n. pos_ never
  // passes the size, so the subtraction cannot wrap.
  if (n > in_.size() - pos_) {
    throw std::runtime_error("a message between the MPI ranks ended early (" + std::to_string(in_.size()) +
                             " bytes)");
  }
  // memcpy may not be given a null pointer even for zero bytes, so an empty read skips it.
  if (n > 0) std::memcpy(p, in_.data() + pos_, n);
  pos_ += n;
}

std::string MessageReader::get_string() {
  const auto n = get<std::uint64_t>();
  // Tested before the string is made, so that a damaged length does not ask for a huge allocation.
  // get_bytes makes the same test and throws before it would use the null pointer.
  if (n > in_.size() - pos_) get_bytes(nullptr, n);  // reports the short message
  std::string s(n, '\0');
  get_bytes(s.data(), n);
  return s;
}

namespace {

// The tables keep a pointer to their name for the index checks: a name
// received is kept for the life of the program.
const char* kept_name(const std::string& name) {
  static std::mutex mutex;
  static std::set<std::string> names;
  std::lock_guard<std::mutex> lock(mutex);
  // A std::set does not move its elements on insertion and nothing is erased here, so the pointer
  // stays valid. A name seen before gives the pointer to the string already kept.
  return names.insert(name).first->c_str();
}

// The leading byte keeps a null name apart from an empty one; get_name turns 0 back into null.
void put_name(MessageWriter& w, const char* name) {
  w.put<std::uint8_t>(name != nullptr);
  if (name != nullptr) w.put_string(name);
}
const char* get_name(MessageReader& r) {
  if (r.get<std::uint8_t>() == 0) return nullptr;
  return kept_name(r.get_string());
}

template <class T>
void put_table(MessageWriter& w, const Table2<T>& t) {
  w.put<std::int32_t>(t.rows());
  w.put<std::int32_t>(t.cols());
  put_name(w, t.name());
  // An empty table is its dimensions and name alone. get_table returns on the same condition, so
  // both sides agree that no elements follow.
  if (t.rows() <= 0 || t.cols() <= 0) return;
  // A std::string holds a pointer to its text, which means nothing on another rank, so strings go
  // one by one with their lengths.
  if constexpr (std::is_same_v<T, std::string>) {
    for (int i = 1; i <= t.rows(); ++i) {
      for (int j = 1; j <= t.cols(); ++j) w.put_string(t(i, j));
    }
  } else {
    // Row by row in one block: row(1) + 1 is the first element.
    w.put_bytes(t.row(1) + 1, sizeof(T) * static_cast<std::size_t>(t.rows()) * static_cast<std::size_t>(t.cols()));
  }
}
template <class T>
void get_table(MessageReader& r, Table2<T>& t) {
  // Declarators are evaluated left to right, so rows is read before cols. Two reads as arguments
  // of one call would have no fixed order.
  const int rows = r.get<std::int32_t>(), cols = r.get<std::int32_t>();
  t.resize(rows, cols, get_name(r));
  if (rows <= 0 || cols <= 0) return;
  if constexpr (std::is_same_v<T, std::string>) {
    for (int i = 1; i <= rows; ++i) {
      for (int j = 1; j <= cols; ++j) t(i, j) = r.get_string();
    }
  } else {
    r.get_bytes(t.row(1) + 1, sizeof(T) * static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
  }
}

template <class T>
void put_table(MessageWriter& w, const PairTable<T>& t) {
  w.put<std::int32_t>(t.species());
  w.put<std::int32_t>(t.components());
  w.put<std::int32_t>(t.points());
  put_name(w, t.name());
  if (t.species() <= 0 || t.components() <= 0 || t.points() <= 0) return;
  // Species by species, point by point, components side by side: at(1, 1)
  // + 1 is the first element.
  w.put_bytes(t.at(1, 1) + 1, sizeof(T) * static_cast<std::size_t>(t.species()) *
                                  static_cast<std::size_t>(t.components()) * static_cast<std::size_t>(t.points()));
}
template <class T>
void get_table(MessageReader& r, PairTable<T>& t) {
  const int species = r.get<std::int32_t>(), components = r.get<std::int32_t>(), points = r.get<std::int32_t>();
  t.resize(species, components, points, get_name(r));
  if (species <= 0 || components <= 0 || points <= 0) return;
  r.get_bytes(&t(1, 1, 1), sizeof(T) * static_cast<std::size_t>(species) * static_cast<std::size_t>(components) *
                               static_cast<std::size_t>(points));
}

// Every field of the run options, in the order of their declaration. A
// field added to RUNOPT, STOPTAB or SCATTAB is added here too: the check of
// the sizes below stops the build of the MPI mode until it is.
#if defined(__GLIBCXX__) && defined(__x86_64__)
static_assert(sizeof(RUNOPT) == 1176 && sizeof(STOPTAB) == 384 && sizeof(SCATTAB) == 648,
              "a field of RUNOPT, STOPTAB or SCATTAB changed: pack and unpack it in driver/mpi_messages.cpp");
#endif

// Opt is deduced as const for packing and non-const for unpacking, so this one list fixes the
// order of the fields for both. Moving a line changes the message.
template <class Io, class Opt>
void each_option(Io& io, Opt& o) {
  io(o.IDSDT);
  io(o.IDSDT_READ);
  io(o.Lambda);
  io(o.m);
  io(o.q);
  io(o.two_Lambda);
  io(o.one_minus_2m);
  io(o.two_one_minus_m);
  io(o.minus_inv_q);
  io(o.ln_Lambda);
  io(o.ln_two_Lambda);
  io(o.Tlim);
  io(o.par_st1);
  io(o.par_st2);
  io(o.ieveprint);
  io(o.keytpka);
  io(o.maxplay);
  io(o.Maxplay);
  io(o.HEADLINE);
  io(o.MARK);
  io(o.DEDX_MODE);
  // Element by element, so that each one goes to the overload for its own type.
  for (auto& f : o.STOPFILE) io(f);
  io(o.JOINT_MODE);
  io(o.ARC_MODE);
  io(o.MDNAME);
  io(o.Ecrit);
  io(o.ECRIT_GIVEN);
  io(o.PartMD);
  io(o.alphaS);
  io(o.Carc);
  io(o.Barc);
  io(o.ARC_SOURCE);
  io(o.MDREF);
  io(o.MD_A);
  io(o.MD_B);
  io(o.MD_C);
  io(o.EMD_LOW);
  io(o.EMD_HIGH);
  io(o.Ed);
  io(o.OUTNAME1);
  io(o.OUTNAME2);
  io(o.OUTNAME3);
}

template <class Io, class Stop, class Scat>
void each_table(Io& io, Stop& stop, Scat& scat) {
  io(stop.NSRIM);
  io(stop.ZE);
  io(stop.ZST);
  io(stop.ZR);
  io(stop.ZSN);
  io(stop.NMAX);
  io(stop.STG);
  io(stop.SNG);
  io(stop.RNG);
  io(scat.SLFILE);
  io(scat.SLPATH);
  io(scat.NXS);
  io(scat.XE);
  io(scat.XQ2);
  io(scat.XQ3);
  io(scat.XQ4);
  io(scat.XQ5);
  io(scat.XQ6);
  io(scat.XG2);
  io(scat.XG3);
  io(scat.XG4);
  io(scat.XG5);
  io(scat.XG6);
}

// Overload resolution picks the form of a field: strings and tables have their own, and everything
// else goes to put, which refuses at compile time a type that is not trivially copyable.
struct Packer {
  MessageWriter& w;
  void operator()(const std::string& s) { w.put_string(s); }
  template <class T>
  void operator()(const Table2<T>& t) { put_table(w, t); }
  template <class T>
  void operator()(const PairTable<T>& t) { put_table(w, t); }
  template <class T>
  void operator()(const T& v) { w.put(v); }
};

struct Unpacker {
  MessageReader& r;
  void operator()(std::string& s) { s = r.get_string(); }
  template <class T>
  void operator()(Table2<T>& t) { get_table(r, t); }
  template <class T>
  void operator()(PairTable<T>& t) { get_table(r, t); }
  template <class T>
  void operator()(T& v) { r.get_into(v); }
};

// A message of another build of the program is refused, not misread.
constexpr std::uint64_t k_start_up_mark = 0x4f5242412d535455ULL;  // "ORBA-STU"

}  // namespace

// The mark stands at both ends: the first tells a foreign message before a field is read, the last
// shows that the two sides walked the same fields. run.steps is not sent, as unpack_start_up
// computes it from the rest.
std::string pack_start_up(const Setup& run) {
  std::string bytes;
  MessageWriter w(bytes);
  w.put(k_start_up_mark);
  Packer p{w};
  each_option(p, run.opt);
  p(run.mat);
  p(run.en);
  each_table(p, run.stop, run.scat);
  w.put(k_start_up_mark);
  return bytes;
}

namespace {

// Packs what a Packer packs, but for the one value at `skip`.
struct PackerBut {
  Packer& p;
  const void* skip;
  template <class T>
  void operator()(const T& v) {
    // The address is compared, not the content, so another field with equal text is still packed.
    // This works because each_table hands on references to the fields of the set-up itself. The
    // call to p then picks the overload for the type.
    if (static_cast<const void*>(&v) != skip) p(v);
  }
};

}  // namespace

std::string pack_tables(const Setup& run) {
  std::string bytes;
  MessageWriter w(bytes);
  Packer p{w};
  // Where the pair tables were found is no part of them: a folder of its own
  // (or a cache) holds the same tables.
  PackerBut but{p, &run.scat.SLPATH};
  each_table(but, run.stop, run.scat);
  return bytes;
}

void unpack_start_up(std::string_view bytes, Setup& run) {
  MessageReader r(bytes);
  Unpacker u{r};
  // Read before any field is stored, so a message refused here leaves the set-up as it was.
  if (r.get<std::uint64_t>() != k_start_up_mark) {
    throw std::runtime_error("the start-up message of rank 0 is not one of this program");
  }
  each_option(u, run.opt);
  u(run.mat);
  u(run.en);
  each_table(u, run.stop, run.scat);
  // Bytes left over after the closing mark are refused as well as a wrong mark.
  if (r.get<std::uint64_t>() != k_start_up_mark || !r.at_end()) {
    throw std::runtime_error("the start-up message of rank 0 does not end where this program expects");
  }
  // Needs the options, material and tables in place, so it comes after the whole message has been
  // read and checked.
  run.steps = step_points(run.opt, run.mat, run.stop, run.scat);
}

namespace {

// The values travel as one byte, so both sides must agree on them.
enum class FailureKind : std::uint8_t { none = 0, fatal_stop = 1, error = 2, unknown = 3 };

}  // namespace

void pack_failure(const std::exception_ptr& failure, MessageWriter& w) {
  if (!failure) {
    w.put(FailureKind::none);
    return;
  }
  try {
    // An exception_ptr can be looked into only by throwing it again. The handlers below then sort
    // it: a FatalStop keeps its parts, another std::exception only its text.
    std::rethrow_exception(failure);
  } catch (const FatalStop& stop) {
    w.put(FailureKind::fatal_stop);
    w.put<std::uint64_t>(stop.lines.size());
    for (const std::string& line : stop.lines) w.put_string(line);
    w.put_string(stop.prompt);
    w.put<std::uint8_t>(stop.wait);
  } catch (const std::exception& e) {
    w.put(FailureKind::error);
    w.put_string(e.what());
  } catch (...) {
    w.put(FailureKind::unknown);
  }
}

namespace {

// An exception of unknown kind, raised again as one.
struct UnknownFailure {};

}  // namespace

std::exception_ptr unpack_failure(MessageReader& r) {
  switch (r.get<FailureKind>()) {
    case FailureKind::none:
      return nullptr;
    case FailureKind::fatal_stop: {
      FatalStop stop;
      const auto n = r.get<std::uint64_t>();
      for (std::uint64_t i = 0; i < n; ++i) stop.lines.push_back(r.get_string());
      stop.prompt = r.get_string();
      stop.wait = r.get<std::uint8_t>() != 0;
      return std::make_exception_ptr(stop);
    }
    case FailureKind::error:
      // The original type is lost here: whatever it was, it comes back as a runtime_error with the
      // same text.
      return std::make_exception_ptr(std::runtime_error(r.get_string()));
    case FailureKind::unknown:
      return std::make_exception_ptr(UnknownFailure{});
  }
  // Reached by a byte outside 0 to 3, since each case above returns.
  throw std::runtime_error("a message between the MPI ranks names a stop of unknown kind");
}

namespace {

// The depth profiles, PRLFP and PRDC: mostly zero, so only the bins from the
// first to the last one whose bits are not all zero travel.
void put_profile(MessageWriter& w, const std::array<double, NDEPTH + 1>& p) {
  int lo = 1, hi = NDEPTH;
  // The bits are tested because -0.0 == 0.0: a negative zero counts as a value and travels
  // unchanged.
  const auto zero = [&](int j) {
    std::uint64_t bits;
    std::memcpy(&bits, &p[static_cast<std::size_t>(j)], sizeof bits);
    return bits == 0;
  };
  while (lo <= hi && zero(lo)) ++lo;
  while (hi >= lo && zero(hi)) --hi;
  w.put<std::int32_t>(lo);
  w.put<std::int32_t>(hi);
  // With bins 3 and 7 alone set, lo = 3 and hi = 7, and five doubles travel, the zeros between
  // included. An all-zero profile ends with lo = NDEPTH + 1 and hi = NDEPTH, and sends no doubles.
  if (lo <= hi) w.put_bytes(&p[static_cast<std::size_t>(lo)], sizeof(double) * static_cast<std::size_t>(hi - lo + 1));
}
void get_profile(MessageReader& r, std::array<double, NDEPTH + 1>& p) {
  const int lo = r.get<std::int32_t>(), hi = r.get<std::int32_t>();
  // Checked before lo is used as an index. Bins outside the range are not written here, so the
  // caller must have reset the profile first.
  if (lo <= hi && (lo < 1 || hi > NDEPTH)) {
    throw std::runtime_error("a history received names depth bins beyond 1..105");
  }
  if (lo <= hi) r.get_bytes(&p[static_cast<std::size_t>(lo)], sizeof(double) * static_cast<std::size_t>(hi - lo + 1));
}

// The caller makes sure that lo <= hi. Both ends are included: lo = 10 and hi = 12 send 3
// elements.
template <class T>
void put_bins(MessageWriter& w, const std::array<T, NBIN + 1>& a, int lo, int hi) {
  w.put_bytes(&a[static_cast<std::size_t>(lo)], sizeof(T) * static_cast<std::size_t>(hi - lo + 1));
}
template <class T>
void get_bins(MessageReader& r, std::array<T, NBIN + 1>& a, int lo, int hi) {
  r.get_bytes(&a[static_cast<std::size_t>(lo)], sizeof(T) * static_cast<std::size_t>(hi - lo + 1));
}

}  // namespace

void pack_history(int IH, const FinishedHistory& f, MessageWriter& w) {
  w.put<std::int32_t>(IH);
  // The failure and the log go before the tallies, because a failed history ends after them and
  // its output is still to be written.
  pack_failure(f.failure, w);
  w.put_string(f.log.kept_records());
  w.put_string(f.log.kept_notes());
  if (f.failure) return;  // its sums are never added
  const TALLIES& t = f.share.tally;
  w.put<std::int32_t>(t.lo);
  w.put<std::int32_t>(t.hi);
  // lo > hi means that no bin was touched; the four arrays are then left out, and the reader tells
  // this from the same two numbers.
  if (t.lo <= t.hi) {
    put_bins(w, t.VLFP, t.lo, t.hi);
    put_bins(w, t.VTMEAN, t.lo, t.hi);
    put_bins(w, t.VTPLAY, t.lo, t.hi);
    put_bins(w, t.NFP, t.lo, t.hi);
  }
  put_profile(w, t.PRLFP);
  put_profile(w, t.PRDC);
  w.put(t.NDTHIN);
  w.put(t.TMEANSUM);
  w.put(t.TPLAYSUM);
  w.put(t.PATHSUM);
  w.put(t.NTPKA);
  w.put(t.NTCUT);
  // The new tallies.
  const HistoryTally& x = f.share.more;
  w.put_bytes(&x.r0, sizeof x.r0);
  w.put_bytes(&x.dir, sizeof x.dir);
  w.put(x.electronic);
  w.put(x.subthreshold);
  w.put(x.residual);
  w.put(x.to_displaced);
  w.put<std::int32_t>(x.ion_stopped ? 1 : 0);
  w.put_bytes(&x.ion_stop, sizeof x.ion_stop);
  w.put_bytes(x.fp.data(), sizeof x.fp);
  w.put_bytes(x.fp_corrected.data(), sizeof x.fp_corrected);
  w.put_bytes(x.by.data(), sizeof x.by);
  w.put<std::int64_t>(static_cast<std::int64_t>(x.pkas.size()));
  // put_bytes does not check the type as put does, so Pka, and ProfilePoint below, must stay plain
  // records without pointers or owned memory.
  if (!x.pkas.empty()) w.put_bytes(x.pkas.data(), sizeof(HistoryTally::Pka) * x.pkas.size());
  w.put<std::int64_t>(static_cast<std::int64_t>(x.points.size()));
  if (!x.points.empty()) w.put_bytes(x.points.data(), sizeof(ProfilePoint) * x.points.size());
}

int unpack_history(MessageReader& r, FinishedHistory& f) {
  // Needed when f is used again: the bins and profiles below are filled only over the ranges
  // received.
  f.share.reset();
  f.log.clear();
  const int IH = r.get<std::int32_t>();
  f.failure = unpack_failure(r);
  f.log.record(r.get_string());
  f.log.note(r.get_string());
  // Must match the early return in pack_history. The share is then neither filled nor closed, just
  // as a worker thread leaves it unclosed when a history throws.
  if (f.failure) return IH;
  TALLIES& t = f.share.tally;
  const int lo = r.get<std::int32_t>(), hi = r.get<std::int32_t>();
  if (lo <= hi) {
    if (lo < 1 || hi > NBIN) throw std::runtime_error("a history received names energy bins beyond 1..405");
    get_bins(r, t.VLFP, lo, hi);
    get_bins(r, t.VTMEAN, lo, hi);
    get_bins(r, t.VTPLAY, lo, hi);
    get_bins(r, t.NFP, lo, hi);
  }
  t.lo = lo;
  t.hi = hi;
  get_profile(r, t.PRLFP);
  get_profile(r, t.PRDC);
  // The writer takes each width from the field, while this side spells the type out, so a change
  // of a field's type must be made here too.
  t.NDTHIN = r.get<double>();
  t.TMEANSUM = r.get<double>();
  t.TPLAYSUM = r.get<double>();
  t.PATHSUM = r.get<double>();
  t.NTPKA = r.get<long long>();
  t.NTCUT = r.get<long long>();
  HistoryTally& x = f.share.more;
  r.get_bytes(&x.r0, sizeof x.r0);
  r.get_bytes(&x.dir, sizeof x.dir);
  x.electronic = r.get<double>();
  x.subthreshold = r.get<double>();
  x.residual = r.get<double>();
  x.to_displaced = r.get<double>();
  x.ion_stopped = r.get<std::int32_t>() != 0;
  r.get_bytes(&x.ion_stop, sizeof x.ion_stop);
  r.get_bytes(x.fp.data(), sizeof x.fp);
  r.get_bytes(x.fp_corrected.data(), sizeof x.fp_corrected);
  r.get_bytes(x.by.data(), sizeof x.by);
  const std::int64_t pkas = r.get<std::int64_t>();
  // Tested while still signed: a negative count cast to size_t would become an enormous size for
  // the resize.
  if (pkas < 0 || pkas > (std::int64_t{1} << 40)) throw std::runtime_error("a history received names a bad count of recoils");
  x.pkas.resize(static_cast<std::size_t>(pkas));
  if (pkas > 0) r.get_bytes(x.pkas.data(), sizeof(HistoryTally::Pka) * x.pkas.size());
  const std::int64_t points = r.get<std::int64_t>();
  if (points < 0 || points > (std::int64_t{1} << 40)) throw std::runtime_error("a history received names a bad count of points");
  x.points.resize(static_cast<std::size_t>(points));
  if (points > 0) r.get_bytes(x.points.data(), sizeof(ProfilePoint) * x.points.size());
  for (const ProfilePoint& p : x.points) {
    if (p.kind < 0 || p.kind >= k_profile_kinds) throw std::runtime_error("a history received names a bad profile");
  }
  for (const HistoryTally::Pka& p : x.pkas) {
    if (p.k < 1 || p.k > MAXCOMP) throw std::runtime_error("a history received names a bad component");
  }
  // Comes last, as it works from the tallies, which must be complete by now.
  f.share.close();
  return IH;
}

void pack_block_of_histories(const FinishedBlock& b, MessageWriter& w) {
  w.put<std::int32_t>(b.first);
  w.put<std::int32_t>(b.added);
  w.put_string(b.records);
  w.put<std::int64_t>(static_cast<std::int64_t>(b.notes.size()));
  for (const auto& [IH, text] : b.notes) {
    w.put<std::int32_t>(IH);
    w.put_string(text);
  }
  pack_block(b.sums, w);
  w.put<std::int32_t>(b.stopped ? 1 : 0);
  // The stop is the history right after those added: with first = 101 and added = 20 the block
  // holds 101 to 120, and the stop is 121.
  if (b.stopped) pack_history(b.first + b.added, *b.stopped, w);
}

int unpack_block_of_histories(MessageReader& r, FinishedBlock& b) {
  b.first = r.get<std::int32_t>();
  b.added = r.get<std::int32_t>();
  b.records = r.get_string();
  const auto notes = r.get<std::int64_t>();
  // A block has at most one note entry for each history added, so a larger count is refused before
  // the loop.
  if (b.added < 0 || notes < 0 || notes > b.added) throw std::runtime_error("a block received names bad counts");
  b.notes.clear();
  for (std::int64_t i = 0; i < notes; ++i) {
    // Read in a statement of its own, since the order of two reads within one call's arguments is
    // not fixed.
    const int IH = r.get<std::int32_t>();
    b.notes.emplace_back(IH, r.get_string());
  }
  unpack_block(r, b.sums);
  // The sums carry their own count of histories, which must agree with the one in the header of
  // the block.
  if (b.sums.histories() != b.added) throw std::runtime_error("a block received holds other histories than it names");
  // A block used again must not keep the stop of the message before.
  b.stopped.reset();
  if (r.get<std::int32_t>() != 0) {
    b.stopped = std::make_unique<FinishedHistory>();
    if (unpack_history(r, *b.stopped) != b.first + b.added) {
      throw std::runtime_error("a block received names another history as its stop");
    }
  }
  return b.first;
}

}  // namespace orba
