// For the fuzz targets of received game rows: the input is a run of rows,
// each a byte choosing the row within a range, then its struct image (cut
// short and zero-filled at the end of the input). Header only, used by the
// fuzz targets alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/rtl/propctx.h"
#include "base/rtl/types.h"
#include "net/gamemsg/gamemsg.h"

// Makes current the one context every input of the target shares; the first
// call creates it and runs `setUp` with it current. Pair with GameFuzzLeave,
// so the process ends with the default context current.
template <typename SetUp>
void GameFuzzEnter(SetUp setUp) {
  static PropContext* const s_context = [&] {
    PropContext* context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(context);
    setUp();
    return context;
  }();
  PropContextSet(s_context);
}

inline void GameFuzzLeave() {
  PropContextSet(nullptr);
}

// Cuts the input into rows with ids `first`..`last` of `rows` and hands each
// to `dispatch(msg, id, at)`, `at` the input bytes read so far. Ids without a
// row of at least its id word are passed over.
template <typename Dispatch>
void GameFuzzRows(const uint8_t* data, size_t size, const GameMsgRows& rows, u32 first, u32 last,
                  Dispatch dispatch) {
  size_t at = 0;
  while (at < size) {
    const u32 id = first + data[at++] % (last - first + 1);
    u32 bytes = 0;
    for (u32 i = 0; i < rows.recvCount; ++i) {
      if (rows.recv[i].id == id) {
        bytes = rows.recv[i].bytes;
        break;
      }
    }
    if (bytes < 4)
      continue;
    std::vector<u8> msg(bytes, 0);
    const size_t take = size - at < bytes - 4 ? size - at : bytes - 4;
    std::memcpy(msg.data(), &id, 4);
    std::memcpy(msg.data() + 4, data + at, take);
    at += take;
    dispatch(msg.data(), id, at);
  }
}
