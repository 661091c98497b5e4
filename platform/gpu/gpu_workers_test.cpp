#include "platform/gpu/gpu_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Every task of every job runs exactly once, on a slot of the pool, and a
// job's work is all visible to the caller when Run returns, whatever the
// mix of job sizes (fewer tasks than threads, many more, none) and however
// quickly the jobs follow one another.
TEST(GpuWorkers, EveryTaskOnceAndDoneOnReturn) {
  struct Case {
    std::uint32_t workers;
    std::vector<std::uint32_t> counts;  // one job each, run back to back
  } cases[] = {
      {0, {1, 5, 0, 100}},
      {1, {1, 2, 0, 3, 1000}},
      {3, {1, 1, 1, 7, 0, 64}},
      {7, {2, 1, 9, 192, 0, 1, 16, 5000}},
  };
  for (const Case& c : cases) {
    CGpuWorkers pool(c.workers);
    EXPECT_EQ(pool.Threads(), c.workers);
    // Many rounds: the hand-over from one job to the next races the
    // workers still leaving the previous one.
    for (int round = 0; round < 200; ++round) {
      for (std::uint32_t count : c.counts) {
        std::vector<std::uint32_t> runs(count, 0);  // plain: Run's return publishes them
        std::atomic<std::uint32_t> badSlots{0};
        pool.Run(count, [&](std::uint32_t task, std::uint32_t slot) {
          ++runs[task];
          if (slot > c.workers)
            ++badSlots;
        });
        for (std::uint32_t t = 0; t < count; ++t)
          ASSERT_EQ(runs[t], 1u) << c.workers << " workers, task " << t << " of " << count;
        ASSERT_EQ(badSlots.load(), 0u);
      }
    }
  }
}

// Jobs further apart than the threads watch for them find the workers
// asleep: each is woken, takes its share and the job ends. A wake lost
// between the watch and the sleep would leave a job's tasks to the caller
// alone (the tasks below wait until a worker has joined) or hang it.
TEST(GpuWorkers, JobsAfterTheWorkersSleep) {
  for (std::uint32_t workers : {1u, 3u}) {
    CGpuWorkers pool(workers);
    for (int round = 0; round < 4; ++round) {
      std::this_thread::sleep_for(CGpuWorkers::kWatch * 2);
      std::atomic<std::uint32_t> onWorkers{0};
      pool.Run(workers + 1, [&](std::uint32_t, std::uint32_t slot) {
        if (slot) {
          ++onWorkers;
          return;
        }
        while (onWorkers.load() == 0)
          std::this_thread::yield();
      });
      EXPECT_GT(onWorkers.load(), 0u) << workers << " workers, round " << round;
    }
  }
}

// A job whose tasks wait for one another finishes: tasks are handed out in
// increasing order, so a task only ever waits for one already taken.
TEST(GpuWorkers, TasksHandedOutInOrder) {
  for (std::uint32_t workers : {0u, 1u, 3u, 7u}) {
    CGpuWorkers pool(workers);
    constexpr std::uint32_t kTasks = 64;
    std::vector<std::atomic<bool>> done(kTasks);
    pool.Run(kTasks, [&](std::uint32_t task, std::uint32_t) {
      if (task)
        while (!done[task - 1].load())
          std::this_thread::yield();
      done[task].store(true);
    });
    for (std::uint32_t t = 0; t < kTasks; ++t)
      EXPECT_TRUE(done[t].load());
  }
}

}  // namespace
