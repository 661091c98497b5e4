// Bit reader and bit writer for the program's packed formats: fields of 0 to
// 32 bits, least significant bit first; the first bit of a stream is bit 0 of
// its first byte.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/types.h"

struct BitReader {
  u32 m_overrun;       // set once a read ran past the end
  u32 m_rackBitCount;  // bits waiting in the rack
  u64 m_rackData;      // waiting bits in the low end
  const u8* m_cursor;
  const u8* m_start;
  const u8* m_end;
};

struct BitWriter {
  u32 m_rackBitCount;
  u64 m_rackData;
  TArray<u8>* m_targetArray;
};

void BitReaderClear(BitReader* reader);
void BitReaderInit(BitReader* reader, const void* data, u32 bytes);
void BitReaderInitArray(BitReader* reader, const TArray<u8>& bytes);
// Reads a field of 0 to 32 bits. Past the end the missing bits are zeros and
// the overrun flag is set.
u32 BitReaderRead(BitReader* reader, u32 bitCount);
// Bytes moved into the rack so far, also those with bits still waiting.
u32 BitReaderBytesUsed(const BitReader* reader);
bool BitReaderIsDone(const BitReader* reader);

void BitWriterClear(BitWriter* writer);
void BitWriterInit(BitWriter* writer, TArray<u8>* target);
// Appends the low `bitCount` bits of `value`; the value must fit.
void BitWriterWrite(BitWriter* writer, u32 bitCount, u32 value);
// Writes the last partial byte, its high bits zero.
void BitWriterFlush(BitWriter* writer);
