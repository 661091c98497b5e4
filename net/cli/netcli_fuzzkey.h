// The login connection's key in the fuzz targets that stand in for the
// login server: the client's seed, the server's seed record and the key the
// client derives from the two.
#pragma once

#include <algorithm>
#include <cstring>

#include "base/rtl/types.h"
#include "net/cli/gcinternal.h"
#include "net/msg/msgconn.h"
#include "net/msg/msgutil.h"

// Fills the client's seed (0x30, 0x31, ...) and the server's seed record
// (its header, then 0xA2, 0xA3, ...) and derives from them the key both
// sides encipher with.
inline void NetCliFuzzMakeKey(u8 (&seed)[GC_SEED_BYTES],
                              u8 (&seedRecord)[MSGCONN_SEED_RECORD_BYTES],
                              u8 (&key)[MSG_KEY_MATERIAL_BYTES]) {
  for (u32 i = 0; i < GC_SEED_BYTES; ++i)
    seed[i] = static_cast<u8>(0x30 + i);
  seedRecord[0] = MSGCONN_RECORD_SEED;
  seedRecord[1] = MSGCONN_SEED_RECORD_BYTES;
  for (u32 i = 2; i < sizeof(seedRecord); ++i)
    seedRecord[i] = static_cast<u8>(0xA0 + i);
  u32 blockBytes = 0;
  const u8* block = MsgGetKeyBlock(&blockBytes);
  u8 material[MSG_KEY_MATERIAL_BYTES] = {};
  std::memcpy(material, seed, std::min<u32>(GC_SEED_BYTES, MSG_KEY_MATERIAL_BYTES));
  u8 shared[MSG_KEY_NUMBER_BYTES], pub[MSG_KEY_NUMBER_BYTES];
  u32 sharedBytes = 0, pubBytes = 0;
  MsgKeyExchange(blockBytes, block, MSG_KEY_MATERIAL_BYTES, material, shared, &sharedBytes, pub,
                 &pubBytes);
  MsgMakeConnKey(shared, sharedBytes, seedRecord + 2, key);
}
