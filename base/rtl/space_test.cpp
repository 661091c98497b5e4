#include "base/rtl/space.h"

#include <vector>

#include "tools/testing/qvtest.h"

namespace {

TEST(Space, KeptBlocksAreReusedLargestFirst) {
  CSpace space;
  u8* big = static_cast<u8*>(space.Alloc(1000, false));
  u8* small = static_cast<u8*>(space.Alloc(100, false));
  space.Free(small);
  space.Free(big);
  EXPECT_EQ(space.KeptCount(), 2u);
  // The largest kept block serves a small request as it is.
  EXPECT_EQ(space.Alloc(10, false), big);
  EXPECT_EQ(space.Alloc(10, false), small);
  EXPECT_EQ(space.KeptCount(), 0u);
  // With nothing kept, a new block.
  u8* fresh = static_cast<u8*>(space.Alloc(10, true));
  EXPECT_NE(fresh, big);
  EXPECT_NE(fresh, small);
  EXPECT_EQ(space.RecordCount(), 3u);
  space.Free(fresh);
  space.Free(small);
  space.Free(big);
}

TEST(Space, TooSmallBlockGrowsUnderOneRecord) {
  CSpace space;
  u8* block = static_cast<u8*>(space.Alloc(1000, false));
  block[0] = 0x5A;
  space.Free(block);
  u8* grown = static_cast<u8*>(space.Alloc(2000, true));
  EXPECT_EQ(space.RecordCount(), 1u);
  for (u32 i = 0; i < 2000; ++i) {
    ASSERT_EQ(grown[i], 0) << i;
  }
  grown[1999] = 1;
  space.Free(grown);  // found under its new address
  EXPECT_EQ(space.KeptCount(), 1u);
  EXPECT_EQ(space.Alloc(2000, false), grown);
  space.Free(grown);
}

TEST(Space, LargeBlocksAreNotKept) {
  CSpace space;
  void* large = space.Alloc(100000, false);
  void* limit = space.Alloc(SPACE_KEEP_MAX, false);
  space.Free(large);
  space.Free(limit);
  EXPECT_EQ(space.RecordCount(), 1u);
  EXPECT_EQ(space.KeptCount(), 1u);
  // A large request never takes a kept block.
  void* another = space.Alloc(SPACE_KEEP_MAX + 1, false);
  EXPECT_NE(another, limit);
  EXPECT_EQ(space.KeptCount(), 1u);
  space.Free(another);
}

TEST(Space, MisuseAsserts) {
  CSpace space;
  EXPECT_ASSERT(space.Alloc(0, false), "bytes > 0");
  int notFromSpace = 0;
  EXPECT_ASSERT(space.Free(&notFromSpace), "space");
  void* block = space.Alloc(16, false);
  space.Free(block);
  EXPECT_ASSERT(space.Free(block), "!priority->IsLinked()");
}

TEST(Space, BlockInUseAtDestructionIsReported) {
  CSpace space;
  void* block = space.Alloc(64, false);
  EXPECT_ASSERT(space.Destroy(), "spaceReleased");
  space.Free(block);
}

TEST(Space, ProcessWideSpace) {
  SpaceInit();
  std::vector<void*> blocks;
  for (u32 size = 16; size <= 4096; size *= 2) {
    blocks.push_back(SpaceAlloc(size, true));
  }
  for (void* block : blocks) {
    SpaceFree(block);
  }
  EXPECT_EQ(SpaceAlloc(100, false), blocks.back());
  SpaceFree(blocks.back());
}

}  // namespace
