// Fixed-width integer names used throughout the program, and a few helpers
// that every module needs.
#pragma once

#include <cstddef>
#include <cstdint>

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using s8 = std::int8_t;
using s16 = std::int16_t;
using s32 = std::int32_t;
using s64 = std::int64_t;

// An unsigned integer wide enough to hold a pointer.
using unsigned_ptr = std::uintptr_t;

// Number of elements of a fixed-size array.
template <typename T, std::size_t N>
constexpr std::size_t ArrSize(const T (&)[N]) {
  return N;
}
