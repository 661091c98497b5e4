// Token helpers for pixel-program tests: parameter tokens, instruction
// tokens (ps_2_0 ones carry their length), def and dcl groups.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu/gpu_ps.h"
#include "platform/gpu/gpu_test_util.h"

namespace pstest {

using gputest::Bits;
using gputest::Join;

// Register types as they sit in a parameter token.
constexpr std::uint32_t TEMP = 0;
constexpr std::uint32_t INPUT = 1u << 28;
constexpr std::uint32_t CONST = 2u << 28;
constexpr std::uint32_t TEX = 3u << 28;
constexpr std::uint32_t COLOROUT = 0x800;  // type 8: bits 28-30 zero, bit 11 set
constexpr std::uint32_t DEPTHOUT = (1u << 28) | 0x800;
constexpr std::uint32_t SAMPLER = (2u << 28) | 0x800;

constexpr std::uint32_t V11 = GPU_PS_VERSION_1_1, V12 = GPU_PS_VERSION_1_2,
                        V13 = GPU_PS_VERSION_1_3, V14 = GPU_PS_VERSION_1_4,
                        V20 = GPU_PS_VERSION_2_0;
constexpr std::uint32_t END = 0xFFFF;
constexpr std::uint8_t XYZW = 0xE4;

inline std::uint32_t Dst(std::uint32_t reg, std::uint32_t mask = 0xF, std::uint32_t mod = 0,
                  int shift = 0) {
  return 0x80000000u | reg | mask << 16 | mod << 20 | (std::uint32_t(shift) & 0xF) << 24;
}
inline std::uint32_t Src(std::uint32_t reg, std::uint32_t swizzle = XYZW, std::uint32_t mod = 0) {
  return 0x80000000u | reg | swizzle << 16 | mod << 24;
}
// An instruction token; ps_2_0 tokens carry their length.
inline std::uint32_t Op(std::uint32_t version, std::uint32_t opcode, std::uint32_t length) {
  return version == V20 ? opcode | length << 24 : opcode;
}
inline std::vector<std::uint32_t> Def(std::uint32_t version, std::uint32_t c, const float v[4]) {
  return {Op(version, GPU_PSOP_DEF, 5), Dst(CONST | c), Bits(v[0]), Bits(v[1]), Bits(v[2]),
          Bits(v[3])};
}
inline std::vector<std::uint32_t> Dcl(std::uint32_t reg, std::uint32_t usage = 0x80000000u,
                               std::uint32_t mask = 0xF) {
  return {GPU_PSOP_DCL | 2u << 24, usage, Dst(reg, mask)};
}
inline std::vector<std::uint32_t> Dcl2D(std::uint32_t n) {
  return Dcl(SAMPLER | n, 0x80000000u | GPU_PS_SAMPLER_2D << 27);
}

}  // namespace pstest
