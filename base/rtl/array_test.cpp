#include "base/rtl/array.h"

#include <vector>

#include "tools/testing/qvtest.h"

namespace {

template <class T>
std::vector<T> Contents(const TArray<T>& array) {
  return std::vector<T>(array.begin(), array.end());
}

TEST(ArrayCalcAlloc, Policy) {
  struct Case {
    u32 needed, capacity, chunk;
    u32 expected, chunkAfter;
  };
  const Case cases[] = {
      {5, 0, 64, 5, 64},        // first allocation is exact
      {2, 1, 8, 2, 8},          // doubling below the chunk
      {3, 2, 8, 4, 8},          //
      {9, 8, 8, 16, 8},         // reaching the chunk: still double
      {17, 16, 8, 24, 8},       // above: one chunk more
      {40, 16, 8, 40, 8},       // at least double: exact
      {30, 20, 8, 32, 8},       // beyond one chunk: rounded up to the chunk
      {129, 128, 8, 144, 16},   // 16 chunks reached: the chunk doubles first
      {300, 100, 64, 300, 64},  // at least max(2 x capacity, chunk): exact
  };
  for (const Case& c : cases) {
    u32 chunk = c.chunk;
    EXPECT_EQ(ArrayCalcAlloc(c.needed, c.capacity, &chunk), c.expected)
        << c.needed << " from " << c.capacity;
    EXPECT_EQ(chunk, c.chunkAfter);
  }
}

TEST(Array, PushOneAtATimeFollowsThePolicy) {
  TArray<u32> array(8);
  std::vector<u32> capacities;
  for (u32 i = 0; i < 130; ++i) {
    u32 before = array.Alloc();
    EXPECT_EQ(*array.Push(i), i);
    if (array.Alloc() != before)
      capacities.push_back(array.Alloc());
  }
  std::vector<u32> expected = {1, 2, 4, 8, 16};
  for (u32 c = 24; c <= 128; c += 8)
    expected.push_back(c);
  expected.push_back(144);
  EXPECT_EQ(capacities, expected);
  EXPECT_EQ(array.Chunk(), 16u);
  for (u32 i = 0; i < 130; ++i)
    ASSERT_EQ(array[i], i);
}

TEST(Array, GrowAppendAssign) {
  TArray<u16> array;
  EXPECT_EQ(array.PushCount(7), 0u);
  u16* slots = array.Grow(2);
  slots[0] = 8;
  slots[1] = 9;
  const u16 run[] = {10, 11, 12};
  EXPECT_EQ(array.AppendRun(run, 3), 3u);
  EXPECT_EQ(Contents(array), (std::vector<u16>{7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(array.Top(), 12);

  array.Assign(run, 2);
  EXPECT_EQ(Contents(array), (std::vector<u16>{10, 11}));
  array.AssignExact(run, 3);
  EXPECT_EQ(array.Alloc(), 3u);
  EXPECT_EQ(Contents(array), (std::vector<u16>{10, 11, 12}));
}

TEST(Array, PushOfOwnElementSurvivesGrowth) {
  TArray<u64> array;
  array.Push(41);
  for (int i = 0; i < 20; ++i)
    array.Push(array[0]);
  for (u64 v : array)
    EXPECT_EQ(v, 41u);
}

TEST(Array, ReallocateSetsCapacityExactly) {
  TArray<u32> array;
  for (u32 i = 0; i < 10; ++i)
    array.Push(i);
  array.Reallocate(4, 4);
  EXPECT_EQ(array.Alloc(), 4u);
  EXPECT_EQ(Contents(array), (std::vector<u32>{0, 1, 2, 3}));
  array.Reallocate(20, 2);
  EXPECT_EQ(array.Alloc(), 20u);
  EXPECT_EQ(Contents(array), (std::vector<u32>{0, 1}));
  array.Reallocate(0, 0);
  EXPECT_EQ(array.Ptr(), nullptr);
  EXPECT_EQ(array.Alloc(), 0u);
}

TEST(Array, ResizeKeepsLargerCapacity) {
  TArray<u32> array;
  array.Reallocate(50, 0);
  array.Resize(10, 10);
  EXPECT_EQ(array.Alloc(), 50u);
  array.ReserveMore(45);
  EXPECT_EQ(array.Count(), 10u);
  EXPECT_GE(array.Alloc(), 55u);
}

TEST(Array, InsertAndRemove) {
  struct Case {
    const char* name;
    std::vector<u32> start;
    bool insert;
    u32 index;
    std::vector<u32> expected;
  };
  const Case cases[] = {
      {"insert in the middle", {1, 2, 3}, true, 1, {1, 99, 2, 3}},
      {"insert at the front", {1, 2}, true, 0, {99, 1, 2}},
      {"insert at the end", {1, 2}, true, 2, {1, 2, 99}},
      {"insert into empty", {}, true, 0, {99}},
      {"remove from the middle", {1, 2, 3}, false, 1, {1, 3}},
      {"remove the last", {1, 2, 3}, false, 2, {1, 2}},
      {"remove the first", {1, 2, 3}, false, 0, {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TArray<u32> array;
    array.Assign(c.start.data(), static_cast<u32>(c.start.size()));
    if (c.insert)
      EXPECT_EQ(*array.InsertAt(c.index, 99), 99u);
    else
      array.RemoveAt(c.index);
    EXPECT_EQ(Contents(array), c.expected);
  }
}

TEST(Array, RemoveUnorderedTakesTheLast) {
  TArray<u32> array;
  for (u32 v : {1, 2, 3, 4})
    array.Push(v);
  array.RemoveAtUnordered(1);
  EXPECT_EQ(Contents(array), (std::vector<u32>{1, 4, 3}));
  array.RemoveAtUnordered(2);
  EXPECT_EQ(Contents(array), (std::vector<u32>{1, 4}));
}

TEST(Array, CopyHoldsExactlyTheSourceAndKeepsTheChunk) {
  TArray<u32> source(16);
  for (u32 i = 0; i < 5; ++i)
    source.Push(i);
  TArray<u32> copy(source);
  EXPECT_EQ(copy.Alloc(), 5u);
  EXPECT_EQ(copy.Chunk(), 16u);
  EXPECT_EQ(Contents(copy), Contents(source));
  EXPECT_NE(copy.Ptr(), source.Ptr());
}

TEST(Array, AttachZeroTrimFree) {
  TArray<u32> array;
  auto* block = static_cast<u32*>(ALLOC(10 * sizeof(u32), 0));
  for (u32 i = 0; i < 10; ++i)
    block[i] = i + 1;
  array.Attach(block, 6);
  EXPECT_GE(array.Alloc(), 10u);
  array.ZeroRange(1, 2);
  EXPECT_EQ(Contents(array), (std::vector<u32>{1, 0, 0, 4, 5, 6}));
  array.Trim(3);
  EXPECT_EQ(Contents(array), (std::vector<u32>{1, 0, 0}));
  array.Free();
  EXPECT_EQ(array.Ptr(), nullptr);
  EXPECT_EQ(array.Count(), 0u);
  EXPECT_EQ(array.Alloc(), 0u);
}

TEST(Array, MisuseAsserts) {
  TArray<u32> array;
  EXPECT_ASSERT(array.Top(), "m_count");
  array.Push(1);
  array.Push(2);
  EXPECT_ASSERT(array[2], "index < m_count");
  EXPECT_ASSERT(array.RemoveAt(2), "index < this->m_count");
  EXPECT_ASSERT(array.RemoveAtUnordered(5), "index < this->m_count");
  EXPECT_ASSERT(array.Trim(3), "count <= this->m_count");
  EXPECT_ASSERT(array.ZeroRange(1, 2), "index + count <= m_count");
  EXPECT_ASSERT(array.Move(1, 0, 2), "destIndex + count <= this->m_count");
  EXPECT_ASSERT(array.Move(0, 1, 2), "sourceIndex + count <= this->m_count");
  u8 bytes[8] = {};
  EXPECT_ASSERT(ArrayCopyBytes(bytes + 2, bytes, 4),
                "(dest + count <= source) || (source + count <= dest)");
  EXPECT_ASSERT(array.Reallocate(1, 2), "count <= capacity");

  auto* block = static_cast<u32*>(ALLOC(sizeof(u32), 0));
  TArray<u32> attached;
  EXPECT_ASSERT(attached.Attach(block, 1000), "m_alloc >= m_count");
}

// Inner arrays are real values: copies are deep and exactly sized.
TEST(Array, ArraysOfArrays) {
  TArray<TArray<u32>> outer(16);
  outer.SetCount(3);
  for (u32 i = 0; i < 3; ++i) {
    EXPECT_EQ(outer[i].Chunk(), ARRAY_CHUNK_DEFAULT);
    for (u32 j = 0; j <= i; ++j)
      outer[i].Push(i * 10 + j);
  }
  outer.Reallocate(40, 2);  // moves the storage: kept inner arrays are copied exactly
  EXPECT_EQ(outer.Count(), 2u);
  EXPECT_EQ(Contents(outer[1]), (std::vector<u32>{10, 11}));
  EXPECT_EQ(outer[1].Alloc(), 2u);
  outer.SetCount(4);
  EXPECT_EQ(outer[3].Count(), 0u);

  TArray<TArray<u32>> copy(outer);
  copy[0].Push(7);
  EXPECT_EQ(outer[0].Count(), 1u);
  EXPECT_EQ(copy[0].Count(), 2u);

  outer.InsertAt(0, copy[0]);
  EXPECT_EQ(Contents(outer[0]), (std::vector<u32>{0, 7}));
  EXPECT_EQ(Contents(outer[1]), (std::vector<u32>{0}));
  outer.RemoveAt(0);
  EXPECT_EQ(Contents(outer[1]), (std::vector<u32>{10, 11}));
}

TEST(FixedArray, CapacityIsExact) {
  TFixedArray<u32> array;
  array.Reallocate(7, 7);
  EXPECT_EQ(array.Alloc(), 7u);
  array[6] = 5;
  array.Reallocate(9, 9);
  EXPECT_EQ(array.Alloc(), 9u);
  EXPECT_EQ(array[6], 5u);
  EXPECT_ASSERT(array[9], "index < m_count");
  array.Free();
  EXPECT_EQ(array.Count(), 0u);
}

TEST(SortedArray, LowerBoundFind) {
  TArray<u32> keys;
  for (u32 k : {2u, 4u, 4u, 9u, 0x80000000u})
    keys.Push(k);
  struct Case {
    u32 key;
    bool found;
    u32 index;
  };
  const Case cases[] = {
      {1, false, 0}, {2, true, 0},   {3, false, 1},          {4, true, 1},
      {9, true, 3},  {10, false, 4}, {0x80000000u, true, 4}, {0xFFFFFFFFu, false, 5},
  };
  for (const Case& c : cases) {
    u32 index = 99;
    u32* found = ArrayFindSorted(keys, c.key, &index);
    EXPECT_EQ(found != nullptr, c.found) << c.key;
    EXPECT_EQ(index, c.index) << c.key;
    if (found) {
      EXPECT_EQ(*found, c.key);
    }
  }
  TArray<u32> empty;
  u32 index = 99;
  EXPECT_EQ(ArrayFindSorted(empty, 5, &index), nullptr);
  EXPECT_EQ(index, 0u);
}

TEST(SortedArray, KeyIsTheFirstWordOrChosen) {
  struct Pair {
    u32 key, value;
  };
  TArray<Pair> pairs;
  for (u32 k : {3, 5, 8})
    pairs.Push({k, k * 100});
  u32 index;
  Pair* found = ArrayFindSorted(pairs, 5, &index);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->value, 500u);
  EXPECT_EQ(index, 1u);

  struct Record {
    u32 unused;
    u32 key;
  };
  TArray<Record> records;
  for (u32 k : {1, 6})
    records.Push({0, k});
  EXPECT_EQ(ArrayFindSorted(records, 6, &index, [](const Record& r) { return r.key; }),
            records.Ptr() + 1);
}

}  // namespace
