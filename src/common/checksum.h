#pragma once
// The checksum of a file's bytes, and the checksum file that stands beside a
// table a later run may reuse.
//
// The checksum is the one of the POSIX cksum utility: a CRC-32 with the
// polynomial 0x04C11DB7, most significant bit first, starting from 0, over
// the bytes and then over their count (least significant byte first, as few
// bytes as the count needs), complemented at the end. A checksum file holds
// one line, "CRC SIZE NAME" (CRC and SIZE in decimal), which is exactly what
// `cksum NAME` prints, so a table can be checked by hand.
#include <cstdint>
#include <string>
#include <string_view>

namespace orba {

class Cksum {
 public:
  void add(std::string_view bytes);
  std::uint32_t value() const;   // the CRC of the bytes added so far, length included
  std::uint64_t size() const { return size_; }

 private:
  std::uint32_t crc_ = 0;   // the CRC of the bytes so far, before the length
  std::uint64_t size_ = 0;
};

// The line of a checksum file for the file `name` with these bytes, line
// feed included.
std::string cksum_line(const Cksum& sum, const std::string& name);

// The checksum of the bytes of a file; false, with the system's reason in
// `error`, when it cannot be read.
bool cksum_of_file(const std::string& name, Cksum& sum, std::string& error);

// The checksum file of a table: the table's name + ".sum".
std::string checksum_file_name(const std::string& table);

// What the checksum file of a table says about it.
enum class ChecksumCheck {
  absent,    // there is no checksum file (a table made elsewhere, or copied in)
  matches,   // the table's bytes are those the checksum file describes
  differs,   // they are not, or the table or its checksum file cannot be read
};
// The table at `path`, which its checksum line names `table`.
ChecksumCheck check_checksum_file(const std::string& path, const std::string& table);

// Writes the checksum file of the table at `path`, whose bytes had the
// checksum `sum` and which its checksum line names `table`, under a
// temporary name first (see OutputTextFile::open_staged). A failure is a
// fatal stop.
void write_checksum_file(const std::string& path, const std::string& table, const Cksum& sum);

}  // namespace orba
