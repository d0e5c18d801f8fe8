/*
 * Writes the sums of an energy, or of a block of histories, as bytes with no field names between
 * them, and reads them back. Writer and reader must therefore visit the members in one order: part
 * of it lives in templates that both call, the rest in put and get pairs that have to change
 * together. Counts and bin ranges are checked before they size or index an array, and a bad one
 * throws std::runtime_error. The sums read into must already be started for the same energy.
 */
#include "driver/sums_state.h"

#include <stdexcept>
#include <type_traits>

#include "driver/mpi_messages.h"
#include "engine/block_sums.h"

namespace orba {

// Every member of the sums is packed by name: a member added to them must be
// added here too, which these sizes remind of.
static_assert(sizeof(TallySums) == 5216 && sizeof(FineProfiles) == 240 && sizeof(RESULTS) == 33920,
              "the sums of an energy changed: pack their new members in driver/sums_state.cpp (a checkpoint "
              "must hold every sum), then update these sizes");
// TALLIES is packed whole, as one run of bytes, by the first call in each_energy_member; a member
// that owned memory would put its pointer there instead of its data.
static_assert(std::is_trivially_copyable_v<TALLIES>);

namespace {

// The count goes first as a u64, then the elements in one run: three doubles take 8 + 24 bytes, an
// empty vector just the 8.
template <class T>
void put_vector(MessageWriter& w, const std::vector<T>& v) {
  static_assert(std::is_trivially_copyable_v<T>);
  w.put(static_cast<std::uint64_t>(v.size()));
  if (!v.empty()) w.put_bytes(v.data(), sizeof(T) * v.size());
}

template <class T>
void get_vector(MessageReader& r, std::vector<T>& v) {
  const auto n = r.get<std::uint64_t>();
  // Checked before the resize, so that a count beyond the limit ends as an error of this reader.
  // The limit counts elements, not bytes.
  if (n > (std::uint64_t{1} << 32)) throw std::runtime_error("the sums name a bad count");
  v.resize(static_cast<std::size_t>(n));
  if (n > 0) r.get_bytes(v.data(), sizeof(T) * v.size());
}

}  // namespace

struct SumsPacking {
  static void put(MessageWriter& w, const FineProfiles& p) {
    w.put(p.mode_);
    w.put(p.bins_);
    w.put(static_cast<std::uint64_t>(p.lattices_.size()));
    for (const FineProfiles::Lattice& l : p.lattices_) {
      w.put(l.width);
      w.put(l.inverse);
      w.put(l.base);
      w.put(l.alive);
      put_vector(w, l.bins);
    }
    for (const auto* a : {&p.below_, &p.below_sq_, &p.beyond_, &p.beyond_sq_}) w.put(*a);
    w.put(static_cast<std::uint64_t>(p.top_));
    w.put(p.lo_);
    w.put(p.hi_);
    w.put(p.reached_);
  }
  static void get(MessageReader& r, FineProfiles& p) {
    r.get_into(p.mode_);
    r.get_into(p.bins_);
    const auto n = r.get<std::uint64_t>();
    if (n > 4096) throw std::runtime_error("the sums name a bad count of lattices");
    p.lattices_.resize(static_cast<std::size_t>(n));
    for (FineProfiles::Lattice& l : p.lattices_) {
      r.get_into(l.width);
      r.get_into(l.inverse);
      r.get_into(l.base);
      r.get_into(l.alive);
      get_vector(r, l.bins);
    }
    for (auto* a : {&p.below_, &p.below_sq_, &p.beyond_, &p.beyond_sq_}) r.get_into(*a);
    std::uint64_t top = 0;
    r.get_into(top);
    p.top_ = static_cast<std::size_t>(top);
    // first_ is not among the bytes: unpacking sets it to 0, whatever it was when the profiles
    // were packed.
    p.first_ = 0;
    r.get_into(p.lo_);
    r.get_into(p.hi_);
    r.get_into(p.reached_);
  }
};

namespace {

// Each member of a record of sums, in the order they are packed: one list
// for the writer and the reader. `Sums` is const for the writer.
template <class Sums>
using tallies_of = std::conditional_t<std::is_const_v<Sums>, const TALLIES, TALLIES>;

// The cast packs the TALLIES base in one piece, then the members of RESULTS follow singly.
// tallies_of adds the const that the cast needs when the writer passes a const RESULTS.
template <class Sums, class Field>
void each_energy_member(Sums& res, const Field& field) {   // RESULTS but its new tallies
  field(static_cast<tallies_of<Sums>&>(res));
  field(res.EBIN);
  field(res.NEBIN);
  field(res.DZ);
  field(res.ZBIN);
  field(res.DTHIN);
  field(res.SQTHIN);
  field(res.VLINT);
  field(res.SQLFP);
  field(res.SQNFP);
  field(res.NINTERR);
}

template <class More, class Field>
void each_moment(More& m, const Field& field) {   // the energy partition and the range moments
  // The list deduces a single pointer type, so a member of another type does not compile here. Its
  // order is the layout: a name moved changes what the bytes already written mean.
  for (auto* v : {&m.electronic, &m.electronic_sq, &m.damage, &m.damage_sq, &m.displaced, &m.displaced_sq,
                  &m.atomic, &m.worst_balance, &m.stops, &m.behind, &m.u1, &m.u2, &m.u3, &m.u4, &m.rho1, &m.rho2,
                  &m.rho4}) {
    field(*v);
  }
}

template <class Sums, class Field>
void each_block_total(Sums& s, const Field& field) {   // a block's sums over all its bins
  // A block carries just the entry NBIN of SQLFP and SQNFP, the one that BlockSums::add_to adds
  // and zero_rest clears. A new total has to join all three places.
  for (auto* v : {&s.NDTHIN, &s.SQTHIN, &s.TMEANSUM, &s.TPLAYSUM, &s.PATHSUM, &s.SQLFP[NBIN], &s.SQNFP[NBIN]}) {
    field(*v);
  }
  field(s.NTPKA);
  field(s.NTCUT);
}

// The sums of the new tallies. `compact` (a block's sums): the tables by
// component only as far as the target's components go.
void put_more(MessageWriter& w, const TallySums& m, bool compact = false) {
  w.put(m.on);
  w.put(m.depth);
  w.put(m.NCOMP);
  w.put(m.E0);
  if (compact) {
    // Entries 0..NCOMP of each table, and rows 0..NCOMP + 1 of by. With NCOMP = 2, n is 3: four
    // tables of 3 doubles, then 4 rows of 3, 24 doubles in all.
    const std::size_t n = static_cast<std::size_t>(m.NCOMP) + 1;
    for (const auto* a : {&m.fp, &m.fp_sq, &m.fpc, &m.fpc_sq}) w.put_bytes(a->data(), n * sizeof(double));
    for (std::size_t s = 0; s <= n; ++s) w.put_bytes(m.by[s].data(), n * sizeof(double));
  } else {
    for (const auto* a : {&m.fp, &m.fp_sq, &m.fpc, &m.fpc_sq}) w.put(*a);
    w.put(m.by);
  }
  each_moment(m, [&](const auto& v) { w.put(v); });
  put_vector(w, m.edges);
  w.put(static_cast<std::uint64_t>(m.spectrum.size()));
  for (const auto& row : m.spectrum) put_vector(w, row);
  put_vector(w, m.spectrum_tdam);
  SumsPacking::put(w, m.profiles);
}

void get_more(MessageReader& r, TallySums& m, bool compact = false) {
  r.get_into(m.on);
  r.get_into(m.depth);
  r.get_into(m.NCOMP);
  r.get_into(m.E0);
  if (compact) {
    // NCOMP sets the length of the reads that follow, so it is checked before the first of them.
    if (m.NCOMP < 0 || m.NCOMP > MAXCOMP) throw std::runtime_error("the sums name a bad count of components");
    const std::size_t n = static_cast<std::size_t>(m.NCOMP) + 1;
    for (auto* a : {&m.fp, &m.fp_sq, &m.fpc, &m.fpc_sq}) r.get_bytes(a->data(), n * sizeof(double));
    for (std::size_t s = 0; s <= n; ++s) r.get_bytes(m.by[s].data(), n * sizeof(double));
  } else {
    for (auto* a : {&m.fp, &m.fp_sq, &m.fpc, &m.fpc_sq}) r.get_into(*a);
    r.get_into(m.by);
  }
  each_moment(m, [&](auto& v) { r.get_into(v); });
  get_vector(r, m.edges);
  const auto rows = r.get<std::uint64_t>();
  if (rows > MAXCOMP + 1) throw std::runtime_error("the sums name a bad count of components");
  m.spectrum.resize(static_cast<std::size_t>(rows));
  for (auto& row : m.spectrum) get_vector(r, row);
  get_vector(r, m.spectrum_tdam);
  SumsPacking::get(r, m.profiles);
}

}  // namespace

void pack_sums(const RESULTS& res, MessageWriter& w) {
  each_energy_member(res, [&](const auto& v) { w.put(v); });
  put_more(w, res.more);
}

void unpack_sums(MessageReader& r, RESULTS& res) {
  each_energy_member(res, [&](auto& v) { r.get_into(v); });
  get_more(r, res.more);
}

// BlockSums names this struct as its friend, so it stays outside the unnamed namespace: inside, it
// would be another type without access to the private members.
struct BlockPacking {
  static void put(MessageWriter& w, const BlockSums& b) {
    // The history count and the ranges lead, since the reader needs them to know how many bins
    // follow. A block without histories is these 20 bytes alone; an untouched range has lo above
    // hi, and its loop writes nothing.
    for (int v : {b.histories_, b.lo_, b.hi_, b.dlo_, b.dhi_}) w.put(static_cast<std::int32_t>(v));
    if (b.histories_ == 0) return;
    const RESULTS& s = b.sums_;
    for (int k = b.lo_; k <= b.hi_; ++k) {
      w.put(s.VLFP[k]);
      w.put(s.VTMEAN[k]);
      w.put(s.VTPLAY[k]);
      w.put(s.NFP[k]);
    }
    for (int j = b.dlo_; j <= b.dhi_; ++j) {
      w.put(s.PRLFP[j]);
      w.put(s.PRDC[j]);
    }
    each_block_total(s, [&](const auto& v) { w.put(v); });
    put_more(w, s.more, true);
  }
  static void get(MessageReader& r, BlockSums& b) {
    // The loops below fill just the bins lo..hi, so those of the block held before must be zeroed
    // first, or they would stay in the new sums.
    b.clear();
    const int n = r.get<std::int32_t>(), lo = r.get<std::int32_t>(), hi = r.get<std::int32_t>(),
              dlo = r.get<std::int32_t>(), dhi = r.get<std::int32_t>();
    // An empty range passes whatever its ends, as its loop reads nothing; one with bins must lie
    // inside the arrays it indexes.
    if (n < 0 || (lo <= hi && (lo < 1 || hi > NBIN)) || (dlo <= dhi && (dlo < 1 || dhi > NDEPTH))) {
      throw std::runtime_error("the sums of a block name bins beyond 1..405 or 1..105");
    }
    if (n == 0) return;
    RESULTS& s = b.sums_;
    for (int k = lo; k <= hi; ++k) {
      r.get_into(s.VLFP[k]);
      r.get_into(s.VTMEAN[k]);
      r.get_into(s.VTPLAY[k]);
      r.get_into(s.NFP[k]);
    }
    for (int j = dlo; j <= dhi; ++j) {
      r.get_into(s.PRLFP[j]);
      r.get_into(s.PRDC[j]);
    }
    each_block_total(s, [&](auto& v) { r.get_into(v); });
    // Kept from before get_more overwrites them: the bins of b come from its start, not from the
    // bytes, so a block with other bins must be refused rather than added to them.
    const bool on = s.more.on;
    const std::size_t edges = s.more.edges.size();
    const int ncomp = s.more.NCOMP;
    get_more(r, s.more, true);
    if (s.more.NCOMP != ncomp) throw std::runtime_error("the sums of a block are of another target");
    if (s.more.on != on || s.more.edges.size() != edges) {
      throw std::runtime_error("the sums of a block are not binned as this energy's");
    }
    b.histories_ = n;
    b.lo_ = lo;
    b.hi_ = hi;
    b.dlo_ = dlo;
    b.dhi_ = dhi;
  }
};

void pack_block(const BlockSums& b, MessageWriter& w) { BlockPacking::put(w, b); }
void unpack_block(MessageReader& r, BlockSums& b) { BlockPacking::get(r, b); }

}  // namespace orba
