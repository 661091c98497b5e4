#include "base/services/bitio.h"

#include <vector>

#include "tools/testing/qvtest.h"

namespace {

std::vector<u8> Contents(const TArray<u8>& array) {
  return std::vector<u8>(array.begin(), array.end());
}

TEST(BitWriter, PacksFieldsLowBitFirst) {
  struct Case {
    const char* name;
    std::vector<std::pair<u32, u32>> fields;  // bit count, value
    std::vector<u8> bytes;
  };
  const Case cases[] = {
      {"3 bits of 5, 6 bits of 33", {{3, 5}, {6, 33}}, {0x0D, 0x01}},
      {"32 bits after 7 waiting", {{7, 0x7F}, {32, 0x80000001}}, {0xFF, 0x00, 0x00, 0x00, 0x40}},
      {"zero-bit fields write nothing", {{0, 0}, {8, 0xAB}, {0, 0}}, {0xAB}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TArray<u8> out;
    BitWriter writer;
    BitWriterClear(&writer);
    BitWriterInit(&writer, &out);
    for (const auto& [bits, value] : c.fields)
      BitWriterWrite(&writer, bits, value);
    BitWriterFlush(&writer);
    EXPECT_EQ(Contents(out), c.bytes);
  }
}

TEST(BitWriter, MisuseAsserts) {
  TArray<u8> out;
  BitWriter writer;
  BitWriterClear(&writer);
  EXPECT_ASSERT(BitWriterWrite(&writer, 4, 1), "writer->m_targetArray");
  BitWriterInit(&writer, &out);
  EXPECT_ASSERT(BitWriterWrite(&writer, 3, 8), "!(value & ~MathBitMaskCreate(bitCount))");
  EXPECT_ASSERT(BitWriterWrite(&writer, 33, 0), "bitCount <= 32");
}

TEST(BitReader, ReadsFieldsAndFlagsOverrun) {
  const u8 a5[] = {0xA5};
  BitReader reader;
  BitReaderInit(&reader, a5, 1);
  EXPECT_EQ(BitReaderRead(&reader, 4), 5u);
  EXPECT_EQ(BitReaderBytesUsed(&reader), 1u);
  EXPECT_FALSE(BitReaderIsDone(&reader));
  EXPECT_EQ(BitReaderRead(&reader, 4), 10u);
  EXPECT_TRUE(BitReaderIsDone(&reader));
  EXPECT_EQ(reader.m_overrun, 0u);
  EXPECT_EQ(BitReaderRead(&reader, 0), 0u);
  EXPECT_EQ(reader.m_overrun, 0u) << "a read of 0 bits at the end is no overrun";
  EXPECT_EQ(BitReaderRead(&reader, 1), 0u);
  EXPECT_EQ(reader.m_overrun, 1u);

  BitReaderInit(&reader, a5, 1);
  EXPECT_EQ(BitReaderRead(&reader, 12), 0xA5u);
  EXPECT_EQ(reader.m_overrun, 1u);
  EXPECT_TRUE(BitReaderIsDone(&reader));
}

TEST(BitIo, RoundTripsEveryWidth) {
  TArray<u8> out;
  BitWriter writer;
  BitWriterInit(&writer, &out);
  for (u32 bits = 0; bits <= 32; ++bits)
    BitWriterWrite(&writer, bits, bits ? (0xDEADBEEFu >> (32 - bits)) : 0);
  BitWriterFlush(&writer);
  EXPECT_EQ(out.Count(), (32 * 33 / 2 + 7) / 8);
  BitReader reader;
  BitReaderInitArray(&reader, out);
  for (u32 bits = 0; bits <= 32; ++bits)
    EXPECT_EQ(BitReaderRead(&reader, bits), bits ? (0xDEADBEEFu >> (32 - bits)) : 0) << bits;
  EXPECT_EQ(reader.m_overrun, 0u);
  EXPECT_EQ(BitReaderBytesUsed(&reader), out.Count());
}

}  // namespace
