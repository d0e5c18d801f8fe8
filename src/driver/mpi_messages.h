#pragma once
// The bytes that the ranks of an MPI job exchange: the records of the
// start-up, which rank 0 gives every other rank in place of the input and
// the table files, and the finished histories, which each rank gives rank 0
// to merge. The ranks run the same program on machines of one kind, so the
// numbers travel as their bytes in memory: a history merged on rank 0 adds
// exactly the doubles its own rank computed.
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>

namespace orba {

struct FinishedBlock;
struct FinishedHistory;
struct Setup;

// Appends values to a message.
class MessageWriter {
 public:
  explicit MessageWriter(std::string& out) : out_(out) {}
  // A value or record that travels as its bytes.
  template <class T>
  void put(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    out_.append(reinterpret_cast<const char*>(&v), sizeof(T));
  }
  void put_bytes(const void* p, std::size_t n) { out_.append(static_cast<const char*>(p), n); }
  void put_string(std::string_view s);

 private:
  std::string& out_;
};

// Reads values from a message in the order written; a message that ends too
// early is an error of the job (std::runtime_error).
class MessageReader {
 public:
  explicit MessageReader(std::string_view in) : in_(in) {}
  template <class T>
  T get() {
    T v;
    get_into(v);
    return v;
  }
  // A value or record read into place (records can be large).
  template <class T>
  void get_into(T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    get_bytes(&v, sizeof(T));
  }
  void get_bytes(void* p, std::size_t n);
  std::string get_string();
  // n bytes passed over (false, and nothing read, when fewer are left).
  bool skip(std::size_t n) {
    if (n > in_.size() - pos_) return false;
    pos_ += n;
    return true;
  }
  bool at_end() const { return pos_ == in_.size(); }
  std::size_t position() const { return pos_; }

 private:
  std::string_view in_;
  std::size_t pos_ = 0;
};

// The records of the start-up that the histories read: the run options, the
// material, the energy list and the stopping and scattering tables.
std::string pack_start_up(const Setup& run);
// Into a set-up that has not started; its mode and folder stay as they are.
void unpack_start_up(std::string_view bytes, Setup& run);

// The stopping and scattering tables alone, as pack_start_up packs them but
// for the paths the pair tables were read from: what a run's numbers come
// from beside its input, so that their checksum tells one table set from
// another wherever the tables lie.
std::string pack_tables(const Setup& run);

// A stop as bytes: a fatal stop with its lines, prompt and wait; any other
// exception by its reason. Unpacked, the same stop is raised again.
void pack_failure(const std::exception_ptr& failure, MessageWriter& w);
std::exception_ptr unpack_failure(MessageReader& r);

// A finished history IH: the tallies of the bins it touched, its depth
// profiles and sums, its kept records and notes, and its failure, if any.
void pack_history(int IH, const FinishedHistory& f, MessageWriter& w);
// Into `f`, which is reset first; returns IH. The square-sum terms are
// computed again from the tallies, as the history's own rank did.
int unpack_history(MessageReader& r, FinishedHistory& f);

// The finished histories of a block: their first, their count, their sums
// (over the bins they touched), records and notes, and the history that
// stopped the run after them, if one did.
void pack_block_of_histories(const FinishedBlock& b, MessageWriter& w);
// Into `b`, whose sums were started for the energy; returns b.first.
int unpack_block_of_histories(MessageReader& r, FinishedBlock& b);

}  // namespace orba
