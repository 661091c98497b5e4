#include "base/crypt/crypt.h"

#include "base/crypt/rc4.h"
#include "base/crypt/sha.h"
#include "base/os/errdump/ederror.h"

namespace {

constexpr const char* CRYPT_BAD_ALGORITHM = "No valid case for switch variable 'algorithm'";

}  // namespace

void CryptHash(unsigned algorithm, void* digest, const void* data, size_t bytes) {
  CryptHashParts(algorithm, digest, 1, &data, &bytes);
}

void CryptHashParts(unsigned algorithm, void* digest, unsigned count, const void* const data[],
                    const size_t bytes[]) {
  switch (algorithm) {
    case CRYPT_SHA1: {
      Sha1State state;
      Sha1Init(&state);
      for (unsigned i = 0; i < count; ++i)
        Sha1Update(&state, data[i], bytes[i]);
      Sha1Final(&state, static_cast<u8*>(digest));
      break;
    }
    case CRYPT_SHA256: {
      Sha256State state;
      Sha256Init(&state);
      for (unsigned i = 0; i < count; ++i)
        Sha256Update(&state, data[i], bytes[i]);
      Sha256Final(&state, static_cast<u8*>(digest));
      break;
    }
    default:
      ErrorAssert(CRYPT_BAD_ALGORITHM, __FILE__, __LINE__);
  }
}
