// The cryptography API: hashing with SHA-1 and SHA-256, and the RC4 stream
// cipher behind a key handle. Algorithms are chosen by number.
#pragma once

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
