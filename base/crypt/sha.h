// SHA-1 and SHA-256 (FIPS 180-2) with incremental updates.
#pragma once

#include "base/rtl/types.h"

constexpr unsigned SHA1_DIGEST_BYTES = 20;
constexpr unsigned SHA256_DIGEST_BYTES = 32;

struct Sha1State {
  u32 words[5];
  u32 bitsLow;   // message length in bits, low half
  u32 bitsHigh;  // high half
  u8 block[64];
};

struct Sha256State {
  u32 words[8];
  u64 bits;
  u32 fill;  // bytes waiting in block
  u8 block[64];
};

void Sha1Init(Sha1State* state);
void Sha1Update(Sha1State* state, const void* data, size_t bytes);
// The five state words, each stored little-endian: the standard digest with
// the bytes of every 4-byte group reversed. Everything that compares or sends
// SHA-1 digests uses this order.
void Sha1Final(Sha1State* state, u8 digest[SHA1_DIGEST_BYTES]);

void Sha256Init(Sha256State* state);
void Sha256Update(Sha256State* state, const void* data, size_t bytes);
// The standard 32-byte digest.
void Sha256Final(Sha256State* state, u8 digest[SHA256_DIGEST_BYTES]);
