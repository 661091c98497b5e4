#include "net/msg/msgutil.h"

#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/services/bignum.h"

namespace {

// The default group: generator 2 and a 512-bit safe prime, little-endian.
constexpr u8 DEFAULT_PRIME[MSG_KEY_NUMBER_BYTES] = {
    0xf3, 0x66, 0x8e, 0xa7, 0xc9, 0x19, 0xf2, 0x25, 0xea, 0x0d, 0x17, 0x26, 0x3b, 0xd1, 0xd4, 0x61,
    0x1a, 0x9e, 0xb5, 0xaf, 0x8b, 0xb4, 0x82, 0xf7, 0xb8, 0xed, 0x77, 0xf8, 0x02, 0xd7, 0xfc, 0xd6,
    0x4a, 0xad, 0x39, 0xab, 0xf0, 0x4c, 0xe0, 0x65, 0xb3, 0xbb, 0x20, 0xdf, 0x62, 0xba, 0x5e, 0x7b,
    0xaa, 0x2f, 0x22, 0x28, 0xe9, 0xa2, 0x9e, 0xa1, 0x33, 0x64, 0x5f, 0x8c, 0xfe, 0x04, 0xc1, 0xab};

// g^b mod p for the stand-in servers' default private value.
constexpr u8 DEFAULT_SERVER_PUBLIC[MSG_KEY_NUMBER_BYTES] = {
    0x54, 0xcd, 0xa4, 0xa7, 0x40, 0x8e, 0xb3, 0x00, 0x85, 0x90, 0xb6, 0xa3, 0x77, 0xf6, 0x36, 0xfe,
    0xdf, 0x6c, 0x93, 0x57, 0x48, 0xe4, 0x63, 0x47, 0x97, 0xb2, 0x44, 0xd2, 0xcb, 0xef, 0x1e, 0x9a,
    0xc6, 0x67, 0x52, 0xcd, 0xc1, 0xb3, 0x8f, 0x45, 0xc6, 0x70, 0xfd, 0x3d, 0x85, 0x72, 0x92, 0x27,
    0x1d, 0x48, 0xa7, 0x01, 0xee, 0x8c, 0x2a, 0x48, 0xec, 0x8e, 0x29, 0xe2, 0x33, 0xcd, 0x27, 0x32};

constexpr u32 DEFAULT_GENERATOR = 2;

struct IKeyBlock {
  u8 bytes[MSG_KEY_BLOCK_BYTES];
};

IKeyBlock IDefaultKeyBlock() {
  IKeyBlock block;
  const u32 version = MSG_KEY_BLOCK_VERSION;
  const u32 generator = DEFAULT_GENERATOR;
  std::memcpy(block.bytes + 0, &version, 4);
  std::memcpy(block.bytes + 4, &generator, 4);
  std::memcpy(block.bytes + 8, DEFAULT_PRIME, MSG_KEY_NUMBER_BYTES);
  std::memcpy(block.bytes + 72, DEFAULT_SERVER_PUBLIC, MSG_KEY_NUMBER_BYTES);
  return block;
}

IKeyBlock s_keyBlock = IDefaultKeyBlock();

// Default key-mix constants: irregular odd and even words for K1..K7 and
// alternating bit patterns for M1..M3. Changing them changes every key, so
// client and servers change them together.
constexpr MsgCipherMix DEFAULT_MIX = {
    {0x9E3779B9, 0x7F4A7C15, 0xF39CC060, 0x5CEDC834, 0x1082276B, 0xF3A27251, 0xD1B54A32},
    {0x55AA55AA, 0x0F0F0F0F, 0x33CC33CC}};

MsgCipherMix s_mix = DEFAULT_MIX;

inline u32 IRol(u32 v, unsigned bits) {
  return (v << bits) | (v >> (32 - bits));
}

void ISetBytes(u8 out[MSG_KEY_NUMBER_BYTES], u32* outBytes, const CBigNum& number) {
  u32 bytes = 0;
  const u8* data = WordArrayData(number, &bytes);
  ASSERT(bytes <= MSG_KEY_NUMBER_BYTES);
  std::memcpy(out, data, bytes);
  *outBytes = bytes;
}

}  // namespace

const u8* MsgGetKeyBlock(u32* bytes) {
  *bytes = MSG_KEY_BLOCK_BYTES;
  return s_keyBlock.bytes;
}

void MsgSetKeyBlock(const u8* block) {
  if (block)
    std::memcpy(s_keyBlock.bytes, block, MSG_KEY_BLOCK_BYTES);
  else
    s_keyBlock = IDefaultKeyBlock();
}

const u8* MsgGetDefaultPrime() {
  return DEFAULT_PRIME;
}

void MsgKeyExchange(u32 blockBytes, const u8* block, u32 privateBytes, const u8* privateSeed,
                    u8 shared[MSG_KEY_NUMBER_BYTES], u32* sharedBytes,
                    u8 publicValue[MSG_KEY_NUMBER_BYTES], u32* publicBytes) {
  *sharedBytes = 0;
  *publicBytes = 0;
  u32 version = 0;
  if (blockBytes == MSG_KEY_BLOCK_BYTES)
    std::memcpy(&version, block, 4);
  if (version != MSG_KEY_BLOCK_VERSION)
    return;
  u32 generator = 0;
  std::memcpy(&generator, block + 4, 4);

  CBigNum prime, serverPublic, g, seed, x, result;
  BignumInitBytes(&prime, MSG_KEY_NUMBER_BYTES, block + 8);
  BignumInitBytes(&serverPublic, MSG_KEY_NUMBER_BYTES, block + 72);
  BignumInitInt(&g, generator);
  BignumInitBytes(&seed, privateBytes, privateSeed);
  BignumRandomFromSeed(&x, MSG_KEY_NUMBER_BYTES * 8, &seed);

  BignumModExp(&result, serverPublic, x, prime);
  ISetBytes(shared, sharedBytes, result);
  BignumModExp(&result, g, x, prime);
  ISetBytes(publicValue, publicBytes, result);
}

void MsgMakeConnKey(const u8* shared, u32 sharedBytes, const u8 seed[MSG_KEY_MATERIAL_BYTES],
                    u8 key[MSG_KEY_MATERIAL_BYTES]) {
  std::memset(key, 0, MSG_KEY_MATERIAL_BYTES);
  if (sharedBytes)
    std::memcpy(key, shared,
                sharedBytes < MSG_KEY_MATERIAL_BYTES ? sharedBytes : MSG_KEY_MATERIAL_BYTES);
  for (u32 i = 0; i < MSG_KEY_MATERIAL_BYTES; ++i)
    key[i] ^= seed[i];
}

const MsgCipherMix& MsgCipherGetMix() {
  return s_mix;
}

void MsgCipherSetMix(const MsgCipherMix* mix) {
  s_mix = mix ? *mix : DEFAULT_MIX;
}

void MsgCipherInit(MsgCipher* cipher, u32 keyBytes, const void* key) {
  ASSERTMSG(keyBytes <= MSG_KEY_MATERIAL_BYTES, "init");
  u8 buffer[MSG_KEY_MATERIAL_BYTES] = {};
  const u8* keyData = static_cast<const u8*>(key);
  for (u32 n = 0; n < keyBytes; ++n)
    buffer[n] ^= keyData[n];

  // A fixed keyless mix of the five words, three unrolled compression-style
  // rounds, so that related keys give unrelated schedules.
  u32 w[5];
  std::memcpy(w, buffer, sizeof(w));
  const u32* K = s_mix.k;
  const u32* M = s_mix.m;
  const u32 a = w[0] + K[0];
  const u32 b = w[1] + K[2] + IRol(a, 5);
  const u32 c = IRol(b, 5) + w[2] + (~(a & M[0]) & M[1]) + K[4];
  const u32 d = IRol(a, 30) + K[5] + w[3] + (b ^ c ^ M[1]);
  const u32 e = IRol(d, 5) + w[4] + ((c ^ M[2]) + K[6]) + b;
  w[0] += K[1];
  w[1] -= K[3];
  w[2] += c;
  w[3] += e;
  w[4] += d;
  std::memcpy(buffer, w, sizeof(w));

  for (u32 n = 0; n < 256; ++n)
    cipher->S[n] = static_cast<u8>(n);
  u32 j = 0;
  for (u32 n = 0; n < 256; ++n) {
    j = (j + cipher->S[n] + buffer[n % MSG_KEY_MATERIAL_BYTES]) & 255;
    const u8 t = cipher->S[n];
    cipher->S[n] = cipher->S[j];
    cipher->S[j] = t;
  }
  cipher->i = 0;
  cipher->j = 0;
}

void MsgCipherProcess(MsgCipher* cipher, u32 bytes, const void* in, void* out) {
  const u8* src = static_cast<const u8*>(in);
  u8* dst = static_cast<u8*>(out);
  u8* S = cipher->S;
  u32 i = static_cast<u32>(cipher->i);
  u32 j = static_cast<u32>(cipher->j);
  for (u32 n = 0; n < bytes; ++n) {
    i = (i + 1) & 255;
    const u8 si = S[i];
    j = (j + si) & 255;
    const u8 sj = S[j];
    S[i] = sj;
    S[j] = si;
    dst[n] = src[n] ^ S[(si + sj) & 255];
  }
  cipher->i = static_cast<s32>(i);
  cipher->j = static_cast<s32>(j);
}
