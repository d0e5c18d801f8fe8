#include "common/checksum.h"

#include <array>

#include "common/input_text_file.h"
#include "common/text_file.h"

namespace orba {

namespace {

// The CRC of one byte value shifted in at the top, for every byte value.
constexpr std::array<std::uint32_t, 256> crc_table() {
  std::array<std::uint32_t, 256> t{};
  for (std::uint32_t b = 0; b < 256; ++b) {
    std::uint32_t c = b << 24;
    for (int bit = 0; bit < 8; ++bit) c = (c & 0x80000000U) != 0 ? (c << 1) ^ 0x04C11DB7U : c << 1;
    t[b] = c;
  }
  return t;
}
constexpr std::array<std::uint32_t, 256> k_crc = crc_table();

std::uint32_t crc_byte(std::uint32_t crc, unsigned char byte) { return (crc << 8) ^ k_crc[(crc >> 24) ^ byte]; }

}  // namespace

void Cksum::add(std::string_view bytes) {
  for (char ch : bytes) crc_ = crc_byte(crc_, static_cast<unsigned char>(ch));
  size_ += bytes.size();
}

std::uint32_t Cksum::value() const {
  std::uint32_t crc = crc_;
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
    return absent ? ChecksumCheck::absent : ChecksumCheck::differs;
  }
  Cksum sum;
  if (!cksum_of_file(path, sum, error)) return ChecksumCheck::differs;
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
