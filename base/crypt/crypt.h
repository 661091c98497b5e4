// The cryptography API: hashing with SHA-1 and SHA-256, and the RC4 stream
// cipher behind a key handle. Algorithms are chosen by number.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/types.h"

enum ECryptAlgorithm : unsigned {
  CRYPT_SHA1 = 0,
  CRYPT_SHA256 = 1,
  CRYPT_RC4 = 2,
};

// Hashes one buffer with CRYPT_SHA1 (20-byte digest, every 4-byte group in
// little-endian word order) or CRYPT_SHA256 (the standard 32-byte digest).
void CryptHash(unsigned algorithm, void* digest, const void* data, size_t bytes);
// Hashes the concatenation of `count` parts.
void CryptHashParts(unsigned algorithm, void* digest, unsigned count, const void* const data[],
                    const size_t bytes[]);

// A cipher key: a handle of type "HCryptKey" with the access key 'cryp'.
// Release it with HandleClose.
using HCryptKey = HHandle;
constexpr u32 CRYPT_KEY_ACCESS = HandleKey("cryp");

// Only CRYPT_RC4: runs the key schedule over the key bytes (at least one).
HCryptKey CryptKeyCreate(unsigned algorithm, u32 bytes, const void* key);
// output = input XOR the key's next `bytes` key-stream bytes; the output
// array is set to `bytes` elements. Consecutive calls continue one stream.
// Input and output may be the same memory, but may not overlap otherwise.
void CryptProcess(HCryptKey key, TArray<u8>* output, u32 bytes, const void* input);
// Only CRYPT_RC4: 20 bytes of key material derived from a short key.
void CryptMakeKeyBytes(unsigned algorithm, u32 ignored, u32 bytes, const void* data,
                       TArray<u8>* result);
