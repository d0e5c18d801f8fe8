#include "driver/sums_state.h"

#include <stdexcept>
#include <type_traits>

#include "driver/mpi_messages.h"

namespace orba {

// Every member of the sums is packed by name: a member added to them must be
// added here too, which these sizes remind of.
static_assert(sizeof(TallySums) == 5232 && sizeof(FineProfiles) == 256 && sizeof(RESULTS) == 33984,
              "the sums of an energy changed: pack their new members in driver/sums_state.cpp (a checkpoint "
              "must hold every sum), then update these sizes");
static_assert(std::is_trivially_copyable_v<TALLIES>);

namespace {

template <class T>
void put_vector(MessageWriter& w, const std::vector<T>& v) {
  static_assert(std::is_trivially_copyable_v<T>);
  w.put(static_cast<std::uint64_t>(v.size()));
  if (!v.empty()) w.put_bytes(v.data(), sizeof(T) * v.size());
}

template <class T>
void get_vector(MessageReader& r, std::vector<T>& v) {
  const auto n = r.get<std::uint64_t>();
  if (n > (std::uint64_t{1} << 32)) throw std::runtime_error("the sums name a bad count");
  v.resize(static_cast<std::size_t>(n));
  if (n > 0) r.get_bytes(v.data(), sizeof(T) * v.size());
}

template <class T>
void put_value(MessageWriter& w, const T& v) {
  static_assert(std::is_trivially_copyable_v<T>);
  w.put(v);
}

template <class T>
void get_value(MessageReader& r, T& v) {
  static_assert(std::is_trivially_copyable_v<T>);
  r.get_bytes(&v, sizeof v);
}

}  // namespace

struct SumsPacking {
  static void put(MessageWriter& w, const FineProfiles& p) {
    put_value(w, p.mode_);
    put_value(w, p.bins_);
    w.put(static_cast<std::uint64_t>(p.lattices_.size()));
    for (const FineProfiles::Lattice& l : p.lattices_) {
      put_value(w, l.width);
      put_value(w, l.inverse);
      put_value(w, l.base);
      put_value(w, l.alive);
      put_vector(w, l.bins);
    }
    for (const auto* a : {&p.below_, &p.below_sq_, &p.beyond_, &p.beyond_sq_}) put_value(w, *a);
    put_value(w, static_cast<std::uint64_t>(p.top_));
    put_value(w, p.lo_);
    put_value(w, p.hi_);
    put_value(w, p.reached_);
  }
  static void get(MessageReader& r, FineProfiles& p) {
    get_value(r, p.mode_);
    get_value(r, p.bins_);
    const auto n = r.get<std::uint64_t>();
    if (n > 4096) throw std::runtime_error("the sums name a bad count of lattices");
    p.lattices_.resize(static_cast<std::size_t>(n));
    for (FineProfiles::Lattice& l : p.lattices_) {
      get_value(r, l.width);
      get_value(r, l.inverse);
      get_value(r, l.base);
      get_value(r, l.alive);
      get_vector(r, l.bins);
    }
    for (auto* a : {&p.below_, &p.below_sq_, &p.beyond_, &p.beyond_sq_}) get_value(r, *a);
    std::uint64_t top = 0;
    get_value(r, top);
    p.top_ = static_cast<std::size_t>(top);
    get_value(r, p.lo_);
    get_value(r, p.hi_);
    get_value(r, p.reached_);
  }
};

void pack_sums(const RESULTS& res, MessageWriter& w) {
  put_value(w, static_cast<const TALLIES&>(res));
  put_value(w, res.EBIN);
  put_value(w, res.NEBIN);
  put_value(w, res.DZ);
  put_value(w, res.ZBIN);
  put_value(w, res.DTHIN);
  put_value(w, res.SQTHIN);
  put_value(w, res.VLINT);
  put_value(w, res.SQLFP);
  put_value(w, res.SQNFP);
  put_value(w, res.NINTERR);
  const TallySums& m = res.more;
  put_value(w, m.on);
  put_value(w, m.depth);
  put_value(w, m.NCOMP);
  put_value(w, m.E0);
  for (const auto* a : {&m.fp, &m.fp_sq, &m.fpc, &m.fpc_sq}) put_value(w, *a);
  put_value(w, m.by);
  for (double v : {m.electronic, m.electronic_sq, m.damage, m.damage_sq, m.displaced, m.displaced_sq, m.atomic,
                   m.worst_balance, m.stops, m.behind, m.u1, m.u2, m.u3, m.u4, m.rho1, m.rho2, m.rho4}) {
    put_value(w, v);
  }
  put_vector(w, m.edges);
  w.put(static_cast<std::uint64_t>(m.spectrum.size()));
  for (const auto& row : m.spectrum) put_vector(w, row);
  put_vector(w, m.spectrum_tdam);
  SumsPacking::put(w, m.profiles);
}

void unpack_sums(MessageReader& r, RESULTS& res) {
  get_value(r, static_cast<TALLIES&>(res));
  get_value(r, res.EBIN);
  get_value(r, res.NEBIN);
  get_value(r, res.DZ);
  get_value(r, res.ZBIN);
  get_value(r, res.DTHIN);
  get_value(r, res.SQTHIN);
  get_value(r, res.VLINT);
  get_value(r, res.SQLFP);
  get_value(r, res.SQNFP);
  get_value(r, res.NINTERR);
  TallySums& m = res.more;
  get_value(r, m.on);
  get_value(r, m.depth);
  get_value(r, m.NCOMP);
  get_value(r, m.E0);
  for (auto* a : {&m.fp, &m.fp_sq, &m.fpc, &m.fpc_sq}) get_value(r, *a);
  get_value(r, m.by);
  for (double* v : {&m.electronic, &m.electronic_sq, &m.damage, &m.damage_sq, &m.displaced, &m.displaced_sq, &m.atomic,
                    &m.worst_balance, &m.stops, &m.behind, &m.u1, &m.u2, &m.u3, &m.u4, &m.rho1, &m.rho2, &m.rho4}) {
    get_value(r, *v);
  }
  get_vector(r, m.edges);
  const auto rows = r.get<std::uint64_t>();
  if (rows > MAXCOMP + 1) throw std::runtime_error("the sums name a bad count of components");
  m.spectrum.resize(static_cast<std::size_t>(rows));
  for (auto& row : m.spectrum) get_vector(r, row);
  get_vector(r, m.spectrum_tdam);
  SumsPacking::get(r, m.profiles);
}

}  // namespace orba
