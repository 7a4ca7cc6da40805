#pragma once

// What the C++ library of Debian's Emscripten (3.1.6) lacks of C++20 and the portable code
// uses; included ahead of every source of the browser build. Each part stands down where the
// library has the feature itself.

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <bit>
#include <type_traits>

namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
