#include "base/services/riff.h"

#include <string>
#include <vector>

#include "tools/testing/qvtest.h"

namespace {

using Bytes = std::vector<u8>;

void Put32(Bytes* b, u32 v) {
  for (int i = 0; i < 4; ++i)
    b->push_back(static_cast<u8>(v >> (8 * i)));
}

Bytes Header(u8 type) {
  return {'f', 'f', 'v', 'k', type};
}

void AddChunk(Bytes* b, u32 id, const std::string& data) {
  Put32(b, id);
  Put32(b, static_cast<u32>(data.size()));
  b->insert(b->end(), data.begin(), data.end());
}

std::string Chunk(HRiff riff, u32 id) {
  u32 bytes = 99;
  const void* data = RiffLockChunk(riff, id, &bytes);
  if (!data) {
    EXPECT_EQ(bytes, 0u);
    return "<none>";
  }
  std::string text(static_cast<const char*>(data), bytes);
  RiffUnlockChunk(riff, id);
  return text;
}

Bytes Serialise(HRiff riff) {
  TArray<u8> out;
  RiffWrite(riff, &out);
  return Bytes(out.begin(), out.end());
}

TEST(Riff, TypeOfAnImage) {
  struct Case {
    const char* name;
    Bytes data;
    u32 type;
  };
  Bytes wrongSignature = Header(3);
  wrongSignature[0] = 'F';
  const Case cases[] = {
      {"a container", Header(3), 3},
      {"the largest type", Header(8), 8},
      {"an empty file without a buffer", Bytes{}, 0},
      {"four bytes", Bytes{'f', 'f', 'v', 'k'}, 0},
      {"another signature", wrongSignature, 0},
      {"type 9", Header(9), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RiffGetType(static_cast<u32>(c.data.size()), c.data.data()), c.type);
  }
}

TEST(Riff, OpensWholeChunksAndSkipsTheRest) {
  Bytes image = Header(2);
  AddChunk(&image, 1, "one");
  AddChunk(&image, 2, "");
  AddChunk(&image, 3, "three");
  AddChunk(&image, 1, "uno");  // a later chunk with the same id replaces the data
  Put32(&image, 4);
  Put32(&image, 100);  // a partial chunk: its size runs past the end
  image.insert(image.end(), {'x', 'y'});
  for (const u32 flags : {0u, RIFF_OPEN_NO_COPY}) {
    SCOPED_TRACE(flags);
    HRiff riff = RiffOpen(flags, static_cast<u32>(image.size()), image.data());
    ASSERT_NE(riff, nullptr);
    EXPECT_EQ(Chunk(riff, 1), "uno");
    EXPECT_EQ(Chunk(riff, 2), "<none>") << "zero-byte chunks are dropped";
    EXPECT_EQ(Chunk(riff, 3), "three");
    EXPECT_EQ(Chunk(riff, 4), "<none>");
    Bytes expected = Header(2);
    AddChunk(&expected, 1, "uno");
    AddChunk(&expected, 3, "three");
    EXPECT_EQ(Serialise(riff), expected);
    HandleClose(riff);
  }
}

TEST(Riff, RejectsImagesThatAreNoContainers) {
  Bytes wrong = Header(1);
  wrong[3] = 'K';
  const Bytes cases[] = {Bytes{}, Bytes{'f', 'f', 'v', 'k'}, wrong, Header(9)};
  for (const Bytes& image : cases)
    EXPECT_EQ(RiffOpen(0, static_cast<u32>(image.size()), image.data()), nullptr);
}

TEST(Riff, WrittenChunksRoundTrip) {
  HRiff riff = RiffCreate(5);
  TArray<u8>* buffer = RiffLockChunkWrite(riff, 0x10);
  const std::string text = "chunk data";
  buffer->AppendRun(reinterpret_cast<const u8*>(text.data()), static_cast<u32>(text.size()));
  RiffUnlockChunkWrite(riff, 0x10);
  RiffLockChunkWrite(riff, 0x20);  // left empty: not written out
  RiffUnlockChunkWrite(riff, 0x20);
  // Replacing a chunk keeps its place.
  RiffLockChunkWrite(riff, 0x30)->Push('a');
  RiffUnlockChunkWrite(riff, 0x30);
  RiffLockChunkWrite(riff, 0x10)->Push('z');
  RiffUnlockChunkWrite(riff, 0x10);
  const Bytes image = Serialise(riff);
  HandleClose(riff);

  Bytes expected = Header(5);
  AddChunk(&expected, 0x10, "z");
  AddChunk(&expected, 0x30, "a");
  EXPECT_EQ(image, expected);
  HRiff again = RiffOpen(0, static_cast<u32>(image.size()), image.data());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Chunk(again, 0x10), "z");
  EXPECT_EQ(Chunk(again, 0x20), "<none>");
  HandleClose(again);
}

TEST(Riff, LockRules) {
  Bytes image = Header(1);
  AddChunk(&image, 7, "seven");
  HRiff append = RiffOpen(RIFF_CREATE_APPEND, static_cast<u32>(image.size()), image.data());
  EXPECT_ASSERT(RiffLockChunkWrite(append, 7), "!(riff->flags & RIFF_CREATE_APPEND)");
  RiffLockChunkWrite(append, 8)->Push(1);
  RiffUnlockChunkWrite(append, 8);
  EXPECT_EQ(Chunk(append, 8), "\x01");
  HandleClose(append);

  HRiff readOnly = RiffOpen(0, static_cast<u32>(image.size()), image.data());
  EXPECT_ASSERT(RiffLockChunkWrite(readOnly, 9),
                "riff->flags & (RIFF_CREATE_WRITE | RIFF_CREATE_APPEND)");
  HandleClose(readOnly);

  HRiff riff = RiffOpen(RIFF_CREATE_WRITE, static_cast<u32>(image.size()), image.data());
  u32 bytes;
  ASSERT_NE(RiffLockChunk(riff, 7, &bytes), nullptr);
  EXPECT_ASSERT(RiffLockChunkWrite(riff, 7), "!chunk->readLock");
  RiffUnlockChunk(riff, 7);
  EXPECT_ASSERT(RiffUnlockChunk(riff, 7), "chunk->readLock");
  RiffLockChunkWrite(riff, 7);
  EXPECT_ASSERT(RiffLockChunk(riff, 7, &bytes), "!(chunk->flags & CHUNK_FLAG_WRITE_LOCK)");
  RiffUnlockChunkWrite(riff, 7);
  EXPECT_ASSERT(RiffUnlockChunkWrite(riff, 7), "chunk->flags & CHUNK_FLAG_WRITE_LOCK");
  EXPECT_ASSERT(RiffCreate(0), "type != RIFF_TYPE_INVALID && type < RIFF_TYPES");
  HandleClose(riff);
}

}  // namespace
