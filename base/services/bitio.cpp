#include "base/services/bitio.h"

#include <cstring>

#include "base/os/errdump/ederror.h"

namespace {

constexpr u32 RACK_BITS = 64;

u32 LowBits(u64 value, u32 bitCount) {
  return bitCount ? static_cast<u32>(value & (~u64{0} >> (64 - bitCount))) : 0;
}

}  // namespace

void BitReaderClear(BitReader* reader) {
  std::memset(reader, 0, sizeof(*reader));
}

void BitReaderInit(BitReader* reader, const void* data, u32 bytes) {
  BitReaderClear(reader);
  reader->m_start = reader->m_cursor = static_cast<const u8*>(data);
  reader->m_end = reader->m_start + bytes;
}

void BitReaderInitArray(BitReader* reader, const TArray<u8>& bytes) {
  BitReaderInit(reader, bytes.Ptr(), bytes.Count());
}

u32 BitReaderRead(BitReader* reader, u32 bitCount) {
  ASSERT(bitCount <= 32);
  if (!reader->m_rackBitCount && reader->m_cursor == reader->m_end) {
    if (bitCount)
      reader->m_overrun = 1;
    return 0;
  }
  while (reader->m_rackBitCount < bitCount) {
    if (reader->m_cursor == reader->m_end) {
      reader->m_overrun = 1;
      reader->m_rackBitCount = bitCount;
      break;
    }
    ASSERT(reader->m_rackBitCount + 8 <= 8 * sizeof(reader->m_rackData));
    reader->m_rackData |= u64{*reader->m_cursor++} << reader->m_rackBitCount;
    reader->m_rackBitCount += 8;
  }
  const u32 value = LowBits(reader->m_rackData, bitCount);
  reader->m_rackData = bitCount < RACK_BITS ? reader->m_rackData >> bitCount : 0;
  reader->m_rackBitCount -= bitCount;
  return value;
}

u32 BitReaderBytesUsed(const BitReader* reader) {
  return static_cast<u32>(reader->m_cursor - reader->m_start);
}

bool BitReaderIsDone(const BitReader* reader) {
  return !reader->m_rackBitCount && reader->m_cursor == reader->m_end;
}

void BitWriterClear(BitWriter* writer) {
  std::memset(writer, 0, sizeof(*writer));
}

void BitWriterInit(BitWriter* writer, TArray<u8>* target) {
  writer->m_rackBitCount = 0;
  writer->m_rackData = 0;
  writer->m_targetArray = target;
}

void BitWriterWrite(BitWriter* writer, u32 bitCount, u32 value) {
  ASSERT(bitCount <= 32);
  ASSERTMSG(!(value & ~(bitCount == 32 ? ~0u : (1u << bitCount) - 1)),
            "!(value & ~MathBitMaskCreate(bitCount))");
  ASSERT(writer->m_targetArray);
  ASSERT(writer->m_rackBitCount + bitCount <= 8 * sizeof(writer->m_rackData));
  writer->m_rackData |= u64{value} << writer->m_rackBitCount;
  writer->m_rackBitCount += bitCount;
  while (writer->m_rackBitCount >= 8) {
    writer->m_targetArray->Push(static_cast<u8>(writer->m_rackData));
    writer->m_rackData >>= 8;
    writer->m_rackBitCount -= 8;
  }
}

void BitWriterFlush(BitWriter* writer) {
  ASSERT(writer->m_rackBitCount < 8);
  if (writer->m_rackBitCount)
    writer->m_targetArray->Push(static_cast<u8>(writer->m_rackData));
  writer->m_rackData = 0;
  writer->m_rackBitCount = 0;
}
