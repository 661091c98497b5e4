// The channel the message-layer fuzz targets decode by: the test channel's
// message of every field type, plus small messages, in both directions.
#pragma once

#include <iterator>
#include <vector>

#include "net/msg/msg_testutil.h"

constexpr u32 MSG_FUZZ_CHANNEL = 0x7F;

inline int MsgFuzzDispatch(const void*, void*) {
  return 1;
}

// Registers the channel once per process.
inline void MsgFuzzRegister() {
  static const bool s_done = [] {
    static const u32 s_int[] = {0, 0x404};
    static const u32 s_str[] = {1, 0x417, 0x104};
    static const u32 s_var[] = {2, 0x31b, 0x06};
    static const u32 s_items[] = {3, 0x404, 0x30c, 0x204, 0x0205};
    static const std::vector<u32> s_all = TestDesc(4, TEST_ALL_FIELDS, std::size(TEST_ALL_FIELDS));
    static const MsgRecvRow recv[] = {
        {s_int, 2, MsgFuzzDispatch},
        {s_str, 3, MsgFuzzDispatch},
        {s_var, 3, MsgFuzzDispatch},
        {s_items, 5, MsgFuzzDispatch},
        {s_all.data(), u32(s_all.size()), MsgFuzzDispatch},
    };
    static const MsgSendRow send[] = {
        {s_int, 2}, {s_str, 3}, {s_var, 3}, {s_items, 5}, {s_all.data(), u32(s_all.size())},
    };
    MsgChannelRegister(MSG_FUZZ_CHANNEL, 0, send, std::size(send), recv, std::size(recv));
    return true;
  }();
  (void)s_done;
}
