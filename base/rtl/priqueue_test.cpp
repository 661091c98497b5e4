#include "base/rtl/priqueue.h"

#include <cstddef>
#include <random>
#include <vector>

#include "tools/testing/qvtest.h"

namespace {

struct Timer {
  int id = 0;
  TPriority priority;
};

struct SeqTimer {
  int id = 0;
  TPrioritySeq priority;
};

constexpr s32 TIMER_LINK = LINK_OFFSET(Timer, priority);
constexpr s32 SEQ_LINK = LINK_OFFSET(SeqTimer, priority);

// Every queued element's record must name the queue and its own index.
template <class Q, class T>
void ExpectLinksConsistent(Q& queue) {
  for (u32 i = 0; i < queue.Count(); ++i) {
    T* element = queue.At(i);
    EXPECT_TRUE(element->priority.IsLinked());
    EXPECT_EQ(element->priority.m_index, i);
  }
}

template <class Q, class T>
std::vector<int> DrainIds(Q& queue) {
  std::vector<int> ids;
  while (T* top = queue.Dequeue()) {
    EXPECT_FALSE(top->priority.IsLinked());
    ids.push_back(top->id);
  }
  return ids;
}

TEST(PriorityQueue, OrderingsDecideTheTop) {
  struct Case {
    const char* name;
    std::vector<u32> priorities;
    bool largest;
    std::vector<int> order;  // ids in dequeue order
  };
  const Case cases[] = {
      {"earliest first", {30, 10, 20}, false, {1, 2, 0}},
      {"earliest first across the clock wrap", {0x80000010u, 0x7FFFFFF0u}, false, {1, 0}},
      {"earliest first with wrapped times", {5, 0xFFFFFFF0u, 0xFFFFFFFFu}, false, {1, 2, 0}},
      {"largest first is unsigned", {0x80000010u, 0x7FFFFFF0u, 3}, true, {0, 1, 2}},
      {"equal priorities keep insertion order at the top", {7, 7}, false, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Timer> timers(c.priorities.size());
    TPriorityQueue<Timer, PriorityEarliest> earliest(TIMER_LINK);
    TPriorityQueue<Timer, PriorityLargest> largest(TIMER_LINK);
    for (size_t i = 0; i < timers.size(); ++i) {
      timers[i].id = static_cast<int>(i);
      timers[i].priority.m_priority = c.priorities[i];
      if (c.largest)
        largest.Add(&timers[i]);
      else
        earliest.Add(&timers[i]);
    }
    if (c.largest)
      EXPECT_EQ((DrainIds<decltype(largest), Timer>(largest)), c.order);
    else
      EXPECT_EQ((DrainIds<decltype(earliest), Timer>(earliest)), c.order);
  }
}

TEST(PriorityQueue, SequenceBreaksTies) {
  SeqTimer timers[4];
  const u32 priorities[] = {5, 5, 5, 4};
  const u32 sequences[] = {9, 2, 7, 100};
  TPriorityQueue<SeqTimer, PriorityEarliestSeq> queue(SEQ_LINK);
  for (int i = 0; i < 4; ++i) {
    timers[i].id = i;
    timers[i].priority.m_priority = priorities[i];
    timers[i].priority.m_sequence = sequences[i];
    queue.Add(&timers[i]);
  }
  EXPECT_EQ((DrainIds<decltype(queue), SeqTimer>(queue)), (std::vector<int>{3, 1, 2, 0}));
}

// Random adds, removals at any index and re-prioritisations against a
// simple model.
TEST(PriorityQueue, MatchesAModelUnderRandomOperations) {
  std::mt19937 random(1234);
  std::vector<Timer> timers(200);
  TPriorityQueue<Timer, PriorityEarliest> queue(TIMER_LINK);
  for (int i = 0; i < 200; ++i)
    timers[i].id = i;
  for (int step = 0; step < 5000; ++step) {
    Timer& t = timers[random() % timers.size()];
    switch (random() % 3) {
      case 0:
        if (!t.priority.IsLinked()) {
          t.priority.m_priority = random() % 50;
          queue.Add(&t);
        }
        break;
      case 1:
        queue.Remove(&t);
        break;
      case 2:
        queue.SetPriority(&t, random() % 50);
        break;
    }
    ASSERT_NO_FATAL_FAILURE((ExpectLinksConsistent<decltype(queue), Timer>(queue)));
    if (queue.Count()) {
      u32 least = 0xFFFFFFFF;
      for (u32 i = 0; i < queue.Count(); ++i)
        least = std::min(least, queue.At(i)->priority.m_priority);
      ASSERT_EQ(queue.Top()->priority.m_priority, least);
    }
  }
}

TEST(PriorityQueue, RemoveEdges) {
  Timer a, b;
  a.priority.m_priority = 1;
  b.priority.m_priority = 2;
  TPriorityQueue<Timer> queue(TIMER_LINK);
  queue.Add(&a);
  queue.RemoveAt(0);  // one element: the queue empties
  EXPECT_EQ(queue.Count(), 0u);
  EXPECT_EQ(queue.Top(), nullptr);
  EXPECT_FALSE(a.priority.IsLinked());

  queue.Add(&a);
  queue.Add(&b);
  queue.RemoveAt(1);  // the last heap element: only the count drops
  EXPECT_EQ(queue.Count(), 1u);
  EXPECT_EQ(queue.Top(), &a);
  EXPECT_FALSE(b.priority.IsLinked());
}

TEST(PriorityQueue, RePrioritising) {
  Timer timers[3];
  TPriorityQueue<Timer> queue(TIMER_LINK);
  for (int i = 0; i < 3; ++i) {
    timers[i].id = i;
    timers[i].priority.m_priority = 10 * (i + 1);
    queue.Add(&timers[i]);
  }
  queue.SetPriority(&timers[2], 10);  // same value as the top's: the heap stays
  queue.SetPriority(&timers[1], 20);
  EXPECT_EQ(queue.Top(), &timers[0]);
  queue.SetPriority(&timers[2], 5);
  EXPECT_EQ(queue.Top(), &timers[2]);
  Timer loose;
  queue.SetPriority(&loose, 3);  // not queued: only stored
  EXPECT_EQ(loose.priority.m_priority, 3u);
  EXPECT_FALSE(loose.priority.IsLinked());
  EXPECT_EQ(queue.Count(), 3u);
}

TEST(PriorityQueue, DestroyAndElementDeathUnqueue) {
  Timer kept;
  TPriorityQueue<Timer> queue(TIMER_LINK);
  {
    Timer temporary;
    temporary.priority.m_priority = 0;
    queue.Add(&temporary);
    queue.Add(&kept);
  }
  EXPECT_EQ(queue.Count(), 1u);
  EXPECT_EQ(queue.Top(), &kept);
  queue.Destroy();
  EXPECT_EQ(queue.Count(), 0u);
  EXPECT_FALSE(kept.priority.IsLinked());
}

TEST(PriorityQueue, MisuseAsserts) {
  Timer t;
  TPriorityQueue<Timer> unset;
  EXPECT_ASSERT(unset.Add(&t), "m_linkOffset != LINK_OFFSET_UNINIT");
  TPriorityQueue<Timer> queue(TIMER_LINK);
  EXPECT_ASSERT(queue.SetLinkOffset(0), "m_linkOffset == LINK_OFFSET_UNINIT");
  EXPECT_ASSERT(queue.RemoveAt(0), "this->m_count");
  queue.Add(&t);
  EXPECT_ASSERT(queue.Add(&t), "!priority->IsLinked()");
  EXPECT_ASSERT(queue.RemoveAt(1), "index < m_count");
}

}  // namespace
