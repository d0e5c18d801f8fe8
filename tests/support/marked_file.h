#pragma once
// The bytes of a part file or checkpoint with another layout number: the
// number after the mark written over, and the checksum at the end made
// again, so that only the layout tells it from the file it was.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/checksum.h"

namespace orba::testing {

inline std::string with_layout(std::string bytes, std::string_view mark, std::uint32_t layout) {
  std::memcpy(bytes.data() + mark.size(), &layout, sizeof layout);
  const std::size_t end = bytes.size() - sizeof(std::uint32_t);
  Cksum c;
  c.add(std::string_view(bytes).substr(0, end));
  const std::uint32_t sum = c.value();
  std::memcpy(bytes.data() + end, &sum, sizeof sum);
  return bytes;
}

}  // namespace orba::testing
