// The file servers' wire format, shared by the file client and the stand-in
// file service of qvserver. The protocol is plain TCP without a cipher: after
// the 21-byte hello every message in either direction is a packet
// {u8 sequence, u8 type, u16 length including the 4-byte header}, all
// integers little-endian. A server packet carries the sequence byte of the
// client's request cycle it answers.
#pragma once

#include "base/rtl/bytes.h"
#include "base/rtl/types.h"

constexpr u32 FC_HELLO_BYTES = 21;
constexpr u32 FC_HEADER_BYTES = 4;
constexpr u32 FC_PACKET_MAX = 32772;       // whole packet, header included
constexpr u32 FC_IN_PLACE_MAX = 1460;      // longer packets are collected in a buffer
constexpr u32 FC_FILE_SIZE_MAX = 0x3F00000;
constexpr u32 FC_REQUEST_MAX = 16;         // files per request
constexpr u8 FC_INITIAL_SEQ = 0xF1;
constexpr u32 FC_CHUNK_DEFAULT = 16384;
constexpr u32 FC_CHUNK_MIN = 512;
constexpr u32 FC_CHUNK_MAX = 32768;
constexpr u32 FC_INFO_BYTES = 32;

enum EFcType : u8 {
  FC_TYPE_NOTICE = 1,       // S: accepted, no effect
  FC_TYPE_SERVER_INFO = 2,  // S
  FC_TYPE_REQUEST = 3,      // C: up to 16 {file id, delta base id}
  FC_TYPE_FILE_HEADER = 5,  // S: {file id, uncompressed size, compressed size, crc}
  FC_TYPE_FILE_DATA = 6,    // S
  FC_TYPE_ACK = 7,          // C: {bytes received since the last ack}
  FC_TYPE_KEEP_ALIVE = 8,   // C
  FC_TYPE_KEEP_ALIVE_REPLY = 9,  // S
  FC_TYPE_CANCEL = 15,      // C: cancel everything; S: {file id of the last file sent}
  FC_TYPE_SET_CHUNK = 16,   // C: {4, chunk size}
};

// The hello the client sends first.
inline void FcHelloBuild(u8 out[FC_HELLO_BYTES]) {
  for (u32 i = 0; i < FC_HELLO_BYTES; ++i)
    out[i] = 0;
  out[0] = 1;
  BytePut32(out + 5, 0x001000F1);
  BytePut32(out + 9, 1);
}

// Writes a packet header.
inline void FcPutHeader(u8* out, u8 seq, u8 type, u32 length) {
  out[0] = seq;
  out[1] = type;
  out[2] = static_cast<u8>(length);
  out[3] = static_cast<u8>(length >> 8);
}

inline u32 FcGetLength(const u8* header) {
  return ByteGet16(header + 2);
}
