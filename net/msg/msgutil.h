// The key exchange and the stream cipher of message connections, with the
// settings both ends must share: the exchange's group and the servers'
// public value (the key block), and the constants of the cipher's key mix.
#pragma once

#include "base/rtl/types.h"

constexpr u32 MSG_KEY_BLOCK_BYTES = 136;
constexpr u32 MSG_KEY_BLOCK_VERSION = 1;
constexpr u32 MSG_KEY_NUMBER_BYTES = 64;  // prime, public values: 512 bits
constexpr u32 MSG_KEY_MATERIAL_BYTES = 20;

// Key block layout: u32 version, u32 generator, 64-byte prime, 64-byte
// public value of the servers, both numbers unsigned little-endian.
//
// Default: generator 2 over a 512-bit safe prime (p = 2q + 1 with q prime),
// and the public value that belongs to the stand-in servers' default private
// value (kept only in the peer library). A deployment replaces the block
// with MsgSetKeyBlock before any connection is created.
const u8* MsgGetKeyBlock(u32* bytes);
// Replaces the key block; null restores the default. The block is copied.
void MsgSetKeyBlock(const u8* block);
// The default prime, little-endian, for the peer side.
const u8* MsgGetDefaultPrime();

// The Diffie-Hellman step: shared = B^x mod p and public = g^x mod p with x
// derived from the seed. Either output is empty (0 bytes) when the block is
// malformed. Outputs are little-endian byte strings of whole 32-bit words.
void MsgKeyExchange(u32 blockBytes, const u8* block, u32 privateBytes, const u8* privateSeed,
                    u8 shared[MSG_KEY_NUMBER_BYTES], u32* sharedBytes,
                    u8 publicValue[MSG_KEY_NUMBER_BYTES], u32* publicBytes);

// The 20-byte key of a connection from the shared value and the server's
// seed: the shared value's first 20 bytes XOR the seed.
void MsgMakeConnKey(const u8* shared, u32 sharedBytes, const u8 seed[MSG_KEY_MATERIAL_BYTES],
                    u8 key[MSG_KEY_MATERIAL_BYTES]);

// The RC4 state of one direction.
struct MsgCipher {
  s32 i;
  s32 j;
  u8 S[256];
};

// Constants of the key mix applied before the RC4 key schedule: K1..K7
// added in, M1..M3 masks. Both ends must use the same values.
struct MsgCipherMix {
  u32 k[7];
  u32 m[3];
};
// The default mix constants (see msgutil.cpp).
const MsgCipherMix& MsgCipherGetMix();
// Replaces the mix constants; null restores the defaults.
void MsgCipherSetMix(const MsgCipherMix* mix);

void MsgCipherInit(MsgCipher* cipher, u32 keyBytes, const void* key);
void MsgCipherProcess(MsgCipher* cipher, u32 bytes, const void* in, void* out);
