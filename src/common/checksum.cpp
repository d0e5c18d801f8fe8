/*
 * Computes a CRC over bytes fed in pieces and uses it to tell whether a table still matches the
 * one-line record beside it. Writing and checking both build that line with cksum_line(), so the
 * check is a plain comparison of text.
 */
#include "common/checksum.h"

#include <array>

#include "common/input_text_file.h"
#include "common/text_file.h"

namespace orba {

namespace {

// The CRC of one byte value shifted in at the top, for every byte value;
// and in row k the same followed by k zero bytes, so that eight bytes go in
// at once (the tables of a slicing-by-8 CRC, most significant bit first).
constexpr std::array<std::array<std::uint32_t, 256>, 8> crc_tables() {
  std::array<std::array<std::uint32_t, 256>, 8> t{};
  for (std::uint32_t b = 0; b < 256; ++b) {
    std::uint32_t c = b << 24;
    for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000U) != 0 ? (c << 1) ^ 0x04C11DB7U : c << 1;
    t[0][b] = c;
  }
  // Row k extends row k - 1 by one zero byte, so row 0 must be complete first.
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::uint32_t b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] << 8) ^ t[0][t[k - 1][b] >> 24];
  }
  return t;
}
constexpr std::array<std::array<std::uint32_t, 256>, 8> k_crc = crc_tables();

std::uint32_t crc_byte(std::uint32_t crc, unsigned char byte) { return (crc << 8) ^ k_crc[0][(crc >> 24) ^ byte]; }

}  // namespace

void Cksum::add(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  std::uint32_t crc = crc_;
  for (; n >= 8; n -= 8, p += 8) {
    // The running CRC overlaps only the first four bytes. p[0] still has seven bytes after it and
    // so takes row 7, down to p[7] with row 0.
    const std::uint32_t x = crc ^ (static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
                                   static_cast<std::uint32_t>(p[2]) << 8 | p[3]);
    crc = k_crc[7][x >> 24] ^ k_crc[6][(x >> 16) & 0xFFU] ^ k_crc[5][(x >> 8) & 0xFFU] ^ k_crc[4][x & 0xFFU] ^
          k_crc[3][p[4]] ^ k_crc[2][p[5]] ^ k_crc[1][p[6]] ^ k_crc[0][p[7]];
  }
  // The last zero to seven bytes go in singly, so the result does not depend on how the caller
  // splits the data.
  for (; n > 0; --n, ++p) crc = crc_byte(crc, *p);
  crc_ = crc;
  size_ += bytes.size();
}

std::uint32_t Cksum::value() const {
  std::uint32_t crc = crc_;
  // Works on a copy, so more bytes may be added afterwards. A size of 300 (0x012C) feeds 0x2C,
  // then 0x01; a size of 0 feeds nothing and gives 4294967295.
  for (std::uint64_t n = size_; n != 0; n >>= 8) crc = crc_byte(crc, static_cast<unsigned char>(n & 0xFFU));
  return ~crc;
}

std::string cksum_line(const Cksum& sum, const std::string& name) {
  return std::to_string(sum.value()) + " " + std::to_string(sum.size()) + " " + name + "\n";
}

bool cksum_of_file(const std::string& name, Cksum& sum, std::string& error) {
  std::string bytes;
  bool absent = false;
  if (!read_file_bytes(name, bytes, error, absent)) return false;
  sum = Cksum{};
  sum.add(bytes);
  return true;
}

std::string checksum_file_name(const std::string& table) { return table + ".sum"; }

ChecksumCheck check_checksum_file(const std::string& path, const std::string& table) {
  std::string recorded, error;
  bool absent = false;
  if (!read_file_bytes(checksum_file_name(path), recorded, error, absent)) {
    // Only a missing checksum file counts as absent; one that exists but cannot be read counts as
    // differs.
    return absent ? ChecksumCheck::absent : ChecksumCheck::differs;
  }
  Cksum sum;
  if (!cksum_of_file(path, sum, error)) return ChecksumCheck::differs;
  // The whole line must agree, so another table name or a lost line feed also gives differs.
  return recorded == cksum_line(sum, table) ? ChecksumCheck::matches : ChecksumCheck::differs;
}

void write_checksum_file(const std::string& path, const std::string& table, const Cksum& sum) {
  OutputTextFile file;
  const std::string name = checksum_file_name(table);
  if (!file.open_staged(checksum_file_name(path), name)) unwritable_file(name, file.open_error());
  file.write(cksum_line(sum, table));
  file.close();
}

}  // namespace orba
