#include "platform/gpu/gpu_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

// A started job runs on the workers alone while the caller goes on: its
// tasks get done without the caller, on worker slots only, and Done says
// so. With no workers nothing runs until the caller finishes the job.
TEST(GpuWorkers, StartedJobRunsWhileTheCallerGoesOn) {
  for (std::uint32_t workers : {0u, 1u, 3u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    CGpuWorkers pool(workers);
    EXPECT_TRUE(pool.Done());  // nothing started
    constexpr std::uint32_t kTasks = 50;
    std::vector<std::atomic<std::uint32_t>> runs(kTasks);
    std::atomic<std::uint32_t> onCaller{0};
    pool.Start(kTasks, [&](std::uint32_t task, std::uint32_t slot) {
      ++runs[task];
      if (!slot)
        ++onCaller;
    });
    if (workers) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!pool.Done() && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
      ASSERT_TRUE(pool.Done());
      EXPECT_EQ(onCaller.load(), 0u);
    } else {
      std::this_thread::sleep_for(CGpuWorkers::kWatch);
      EXPECT_FALSE(pool.Done());
      EXPECT_EQ(runs[0].load(), 0u);
    }
    pool.Finish();
    EXPECT_TRUE(pool.Done());
    for (std::uint32_t t = 0; t < kTasks; ++t)
      ASSERT_EQ(runs[t].load(), 1u) << "task " << t;
    pool.Finish();  // nothing left: returns at once
  }
}

// Whatever follows a started job (Finish, Run, another Start) finishes it
// first: every task of each job runs once, and the next job's tasks see
// all of the started one's done. Many rounds, so that the hand-over races
// workers still leaving.
TEST(GpuWorkers, StartedJobFinishedByWhatComesNext) {
  enum Next { FINISH, RUN, START };
  for (std::uint32_t workers : {1u, 3u, 7u}) {
    CGpuWorkers pool(workers);
    for (Next next : {FINISH, RUN, START}) {
      for (int round = 0; round < 100; ++round) {
        const std::uint32_t count = 1 + std::uint32_t(round * 37 % 300);
        std::vector<std::uint32_t> first(count, 0);  // plain: the hand-over publishes them
        std::atomic<std::uint32_t> firstDone{0};
        pool.Start(count, [&](std::uint32_t task, std::uint32_t) {
          ++first[task];
          ++firstDone;
        });
        std::atomic<std::uint32_t> early{0};
        auto second = [&](std::uint32_t, std::uint32_t) {
          if (firstDone.load() != count)
            ++early;
        };
        if (next == RUN)
          pool.Run(5, second);
        else if (next == START)
          pool.Start(5, second);
        pool.Finish();
        ASSERT_EQ(early.load(), 0u) << workers << " workers, round " << round;
        for (std::uint32_t t = 0; t < count; ++t)
          ASSERT_EQ(first[t], 1u) << workers << " workers, round " << round << ", task " << t;
      }
    }
  }
}

}  // namespace
