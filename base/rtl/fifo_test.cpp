#include "base/rtl/fifo.h"

#include <vector>

#include "tools/testing/qvtest.h"

namespace {

template <class T>
std::vector<T> Drain(TFifo<T>* fifo) {
  std::vector<T> values;
  while (fifo->Count())
    values.push_back(fifo->Pop());
  return values;
}

TEST(FifoMoveWords, CopiesFromTheLastWordDown) {
  u32 words[6] = {1, 2, 3, 4, 5, 6};
  FifoMoveWords(words + 2, words, 4);  // overlapping move up
  EXPECT_EQ(std::vector<u32>(words, words + 6), (std::vector<u32>{1, 2, 1, 2, 3, 4}));
  u32 other[3] = {};
  FifoMoveWords(other, words + 3, 3);
  EXPECT_EQ(std::vector<u32>(other, other + 3), (std::vector<u32>{2, 3, 4}));
  FifoMoveWords(other, words, 0);
  EXPECT_EQ(other[0], 2u);
}

TEST(Fifo, PushPopInOrder) {
  TFifo<u32> fifo;
  for (u32 i = 0; i < 5; ++i)
    fifo.Push(i);
  EXPECT_EQ(fifo.Pop(), 0u);
  EXPECT_EQ(fifo.Pop(), 1u);
  for (u32 i = 5; i < 300; ++i)
    fifo.Push(i);
  std::vector<u32> expected;
  for (u32 i = 2; i < 300; ++i)
    expected.push_back(i);
  EXPECT_EQ(Drain(&fifo), expected);
  EXPECT_ASSERT(fifo.Pop(), "m_count");
}

TEST(Fifo, GrowthPolicy) {
  TFifo<u32> fifo;
  std::vector<u32> capacities;
  for (u32 i = 0; i < 300; ++i) {
    u32 before = fifo.Alloc();
    fifo.Push(i);
    if (fifo.Alloc() != before)
      capacities.push_back(fifo.Alloc());
  }
  EXPECT_EQ(capacities, (std::vector<u32>{1, 2, 4, 8, 16, 32, 64, 128, 192, 256, 320}));
}

// Wrapped rings keep oldest-first order whether the block grows in place or
// moves: small blocks have room to grow in place, large growth must move.
TEST(Fifo, GrowingAWrappedRingKeepsOrder) {
  for (u32 size : {2u, 3u, 4u, 8u, 16u, 64u, 100u}) {
    for (u32 popped = 1; popped < size; ++popped) {
      TFifo<u32> fifo;
      fifo.Resize(size, 0);
      u32 next = 0, expectedHead = 0;
      for (u32 i = 0; i < size; ++i)
        fifo.Push(next++);
      for (u32 i = 0; i < popped; ++i)
        EXPECT_EQ(fifo.Pop(), expectedHead++);
      for (u32 i = 0; i < popped; ++i)
        fifo.Push(next++);  // the ring is now full and wrapped
      for (u32 i = 0; i < size + 3; ++i)
        fifo.Push(next++);  // grows
      std::vector<u32> expected;
      for (u32 v = expectedHead; v < next; ++v)
        expected.push_back(v);
      ASSERT_EQ(Drain(&fifo), expected) << "size " << size << " popped " << popped;
    }
  }
}

TEST(Fifo, ResizeDropsOldestAndNeverShrinks) {
  TFifo<u32> fifo;
  for (u32 i = 0; i < 6; ++i)
    fifo.Push(i);
  u32 capacity = fifo.Alloc();
  fifo.Resize(1, 2);
  EXPECT_EQ(fifo.Alloc(), capacity);
  EXPECT_EQ(Drain(&fifo), (std::vector<u32>{4, 5}));
}

TEST(Fifo, PointerSizedElements) {
  TFifo<void*> fifo;
  int values[40];
  for (int& v : values)
    fifo.Push(&v);
  fifo.Pop();
  for (int& v : values)
    fifo.Push(&v);
  EXPECT_EQ(fifo.Count(), 79u);
  EXPECT_EQ(fifo.Pop(), &values[1]);
}

}  // namespace
