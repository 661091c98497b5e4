#include "net/gamelib/gmrandom.h"

#include <cstring>
#include <mutex>

#include "base/crypt/sha.h"
#include "base/os/errdump/ederror.h"
#include "base/os/exe/io.h"
#include "base/os/exe/time.h"

namespace {

constexpr u32 POOL_BYTES = 20;
constexpr u32 IOPERF_MIX_A = 5;
constexpr u32 IOPERF_MIX_B = 4;

// The socket, lookup and game threads all draw from the one pool.
std::mutex s_poolLock;
u8 s_pool[POOL_BYTES];

inline u32 IRol1(u32 v) {
  return (v << 1) | (v >> 31);
}

}  // namespace

void GmRandomFill(u32 bytes, void* buffer) {
  ASSERT(bytes);
  u8* buf = static_cast<u8*>(buffer);
  const u32 n = bytes <= POOL_BYTES ? POOL_BYTES : bytes;
  std::lock_guard<std::mutex> lock(s_poolLock);
  for (u32 k = 0; k < n; ++k)
    s_pool[k % POOL_BYTES] ^= buf[k % bytes];

  u32 w[5];
  std::memcpy(w, s_pool, sizeof(w));
  w[0] ^= ExeTimeGetMs();
  w[1] ^= IRol1(w[0]);
  w[2] ^= static_cast<u32>(ExeTimeGetFileTime());
  w[3] ^= IRol1(w[0]);
  w[0] ^= IoPerfGetCounter(IOPERF_MIX_A);
  w[1] ^= IRol1(w[0]);
  w[2] ^= IoPerfGetCounter(IOPERF_MIX_B);
  w[3] ^= IRol1(w[0]);
  std::memcpy(s_pool, w, sizeof(w));

  u8 h[SHA1_DIGEST_BYTES];
  Sha1State sha;
  Sha1Init(&sha);
  Sha1Update(&sha, s_pool, POOL_BYTES);
  Sha1Final(&sha, h);

  for (u32 k = 0; k < n; ++k)
    buf[k % bytes] ^= h[k % POOL_BYTES];
  for (u32 k = 0; k < POOL_BYTES; ++k)
    s_pool[k] ^= h[k];
}

void GmRandomFillDword(u32* buffer) {
  GmRandomFill(sizeof(u32), buffer);
}
