#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vemu::fuzz {

// Reads a fuzz input field by field. Past its end every byte reads as 0, so any input is a
// complete sequence of operations.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint16_t u16();
  std::uint32_t word();
  std::int16_t half() { return static_cast<std::int16_t>(u16()); }

  // A single-precision number: a raw bit pattern, a 16-bit value, a quarter of one, or one of
  // the values where rounding and range checks decide (NaN, infinities, ties, 16-bit edges).
  float number();
  // A raw 32-bit value, a 16-bit one or a small multiple of 4.
  std::int32_t integer();
  // A length byte and that many bytes (fewer at the end of the input).
  std::string text();

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Stops the fuzzer with a finding.
[[noreturn]] void fail(const char* target, const char* what);

}  // namespace vemu::fuzz
