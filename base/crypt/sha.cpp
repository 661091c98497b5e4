#include "base/crypt/sha.h"

#include <cstring>

namespace {

inline u32 IShaRotl(u32 v, unsigned n) {
  return (v << n) | (v >> (32 - n));
}

inline u32 IRotr(u32 v, unsigned n) {
  return (v >> n) | (v << (32 - n));
}

inline u32 ILoadBe32(const u8* p) {
  return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | u32{p[3]};
}

inline void IStoreBe32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}

inline void IStoreLe32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
  p[2] = static_cast<u8>(v >> 16);
  p[3] = static_cast<u8>(v >> 24);
}

void ISha1Block(u32 h[5], const u8* block) {
  u32 w[80];
  for (unsigned t = 0; t < 16; ++t)
    w[t] = ILoadBe32(block + 4 * t);
  for (unsigned t = 16; t < 80; ++t)
    w[t] = IShaRotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  u32 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
  for (unsigned t = 0; t < 80; ++t) {
    u32 f, k;
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const u32 temp = IShaRotl(a, 5) + f + e + k + w[t];
    e = d;
    d = c;
    c = IShaRotl(b, 30);
    b = a;
    a = temp;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
}

constexpr u32 SHA256_K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

void ISha256Block(u32 h[8], const u8* block) {
  u32 w[64];
  for (unsigned t = 0; t < 16; ++t)
    w[t] = ILoadBe32(block + 4 * t);
  for (unsigned t = 16; t < 64; ++t) {
    const u32 s0 = IRotr(w[t - 15], 7) ^ IRotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
    const u32 s1 = IRotr(w[t - 2], 17) ^ IRotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
    w[t] = w[t - 16] + s0 + w[t - 7] + s1;
  }
  u32 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
  for (unsigned t = 0; t < 64; ++t) {
    const u32 s1 = IRotr(e, 6) ^ IRotr(e, 11) ^ IRotr(e, 25);
    const u32 ch = (e & f) ^ (~e & g);
    const u32 t1 = hh + s1 + ch + SHA256_K[t] + w[t];
    const u32 s0 = IRotr(a, 2) ^ IRotr(a, 13) ^ IRotr(a, 22);
    const u32 maj = (a & b) ^ (a & c) ^ (b & c);
    const u32 t2 = s0 + maj;
    hh = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  h[5] += f;
  h[6] += g;
  h[7] += hh;
}

// Feeds bytes through a 64-byte block buffer whose fill level is `fill`.
template <typename BlockFn>
void IFeed(u8* block, unsigned fill, const u8* data, size_t bytes, BlockFn blockFn) {
  while (bytes) {
    const size_t take = bytes < 64 - fill ? bytes : 64 - fill;
    std::memcpy(block + fill, data, take);
    fill += static_cast<unsigned>(take);
    data += take;
    bytes -= take;
    if (fill == 64) {
      blockFn(block);
      fill = 0;
    }
  }
}

// Completes the message: 0x80, zeros, and the 64-bit big-endian bit length.
template <typename BlockFn>
void IPad(u8* block, unsigned fill, u64 bits, BlockFn blockFn) {
  block[fill++] = 0x80;
  if (fill > 56) {
    std::memset(block + fill, 0, 64 - fill);
    blockFn(block);
    fill = 0;
  }
  std::memset(block + fill, 0, 56 - fill);
  IStoreBe32(block + 56, static_cast<u32>(bits >> 32));
  IStoreBe32(block + 60, static_cast<u32>(bits));
  blockFn(block);
}

}  // namespace

void Sha1Init(Sha1State* state) {
  state->words[0] = 0x67452301;
  state->words[1] = 0xEFCDAB89;
  state->words[2] = 0x98BADCFE;
  state->words[3] = 0x10325476;
  state->words[4] = 0xC3D2E1F0;
  state->bitsLow = 0;
  state->bitsHigh = 0;
  std::memset(state->block, 0, sizeof(state->block));
}

void Sha1Update(Sha1State* state, const void* data, size_t bytes) {
  const unsigned fill = (state->bitsLow >> 3) & 63;
  const u64 bits = ((u64{state->bitsHigh} << 32) | state->bitsLow) + u64{bytes} * 8;
  state->bitsLow = static_cast<u32>(bits);
  state->bitsHigh = static_cast<u32>(bits >> 32);
  IFeed(state->block, fill, static_cast<const u8*>(data), bytes,
        [state](const u8* block) { ISha1Block(state->words, block); });
}

void Sha1Final(Sha1State* state, u8 digest[SHA1_DIGEST_BYTES]) {
  const u64 bits = (u64{state->bitsHigh} << 32) | state->bitsLow;
  IPad(state->block, (state->bitsLow >> 3) & 63, bits,
       [state](const u8* block) { ISha1Block(state->words, block); });
  for (unsigned i = 0; i < 5; ++i)
    IStoreLe32(digest + 4 * i, state->words[i]);
}

void Sha256Init(Sha256State* state) {
  static constexpr u32 INIT[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::memcpy(state->words, INIT, sizeof(INIT));
  state->bits = 0;
  state->fill = 0;
  std::memset(state->block, 0, sizeof(state->block));
}

void Sha256Update(Sha256State* state, const void* data, size_t bytes) {
  IFeed(state->block, state->fill, static_cast<const u8*>(data), bytes,
        [state](const u8* block) { ISha256Block(state->words, block); });
  state->bits += u64{bytes} * 8;
  state->fill = static_cast<u32>((state->bits >> 3) & 63);
}

void Sha256Final(Sha256State* state, u8 digest[SHA256_DIGEST_BYTES]) {
  IPad(state->block, state->fill, state->bits,
       [state](const u8* block) { ISha256Block(state->words, block); });
  for (unsigned i = 0; i < 8; ++i)
    IStoreBe32(digest + 4 * i, state->words[i]);
}
