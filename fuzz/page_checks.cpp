#include "fuzz/page_checks.h"

#include <cstdint>
#include <cstring>

namespace vemu::fuzz {

namespace {

// Pages are scanned eight pixels at a time.
constexpr std::size_t wordSize = sizeof(std::uint64_t);
static_assert(Display::Page().size() % wordSize == 0);

std::uint64_t wordAt(const Display::Page& page, std::size_t i) {
  std::uint64_t w;
  std::memcpy(&w, page.data() + i, wordSize);
  return w;
}

}  // namespace

bool changedOnlyTo(const Display::Page& before, const Display::Page& after, int color) {
  for (std::size_t i = 0; i < after.size(); i += wordSize) {
    if (wordAt(before, i) == wordAt(after, i)) continue;
    for (std::size_t j = i; j < i + wordSize; ++j) {
      if (after[j] == before[j]) continue;
      if (after[j] > 15 || (color >= 0 && after[j] != color)) return false;
    }
  }
  return true;
}

bool holdsOnlyColors(const Display::Page& page) {
  std::uint64_t high = 0;
  for (std::size_t i = 0; i < page.size(); i += wordSize) high |= wordAt(page, i);
  return (high & 0xF0F0F0F0F0F0F0F0u) == 0;
}

bool isBlank(const Display::Page& page) {
  std::uint64_t any = 0;
  for (std::size_t i = 0; i < page.size(); i += wordSize) any |= wordAt(page, i);
  return any == 0;
}

}  // namespace vemu::fuzz
