#include "base/os/exe/memory.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "base/os/errdump/ederror.h"
#include "tools/testing/qvtest.h"

namespace {

TEST(MemAlloc, SizeLimitIsBelowMaxAlloc) {
  // The largest request passes the check (the heap may still refuse it,
  // which is the out-of-memory path, not an assertion).
  EXPECT_ASSERT(MemAlloc(0x7FFFFFFF, 0, __FILE__, __LINE__), "bytes < MAX_ALLOC");
  void* block = MemAlloc(0x7FFFFFFE, 0, __FILE__, __LINE__);
  EXPECT_NE(block, nullptr);
  MemFree(block);
  EXPECT_ASSERT(MemRealloc(nullptr, 0x7FFFFFFF, 0, __FILE__, __LINE__), "bytes < MAX_ALLOC");
}

TEST(MemAlloc, ZeroFillAndDuplicate) {
  auto* block = static_cast<unsigned char*>(ALLOCZERO(4096));
  for (int i = 0; i < 4096; ++i)
    ASSERT_EQ(block[i], 0) << i;
  EXPECT_GE(MemSize(block), 4096u);
  std::memcpy(block, "vardenholm", 11);
  auto* copy = static_cast<char*>(MemDup(block, 11, 0, __FILE__, __LINE__));
  EXPECT_STREQ(copy, "vardenholm");
  MemFree(copy);
  MemFree(block);
  MemFree(nullptr);
}

TEST(MemRealloc, NullPointerWithZeroFlagAllocatesZeroedBlock) {
  auto* block = static_cast<unsigned char*>(REALLOC(nullptr, 100, MEM_FLAG_ZERO));
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(block[i], 0);
  MemFree(block);
}

TEST(MemRealloc, GrowInPlaceFailsWithoutTouchingTheBlock) {
  auto* block = static_cast<char*>(ALLOC(16, 0));
  std::memcpy(block, "0123456789abcdef", 16);
  // Growing far beyond the block's room cannot happen in place.
  EXPECT_EQ(REALLOC(block, 1 << 20, MEM_FLAG_GROW_IN_PLACE), nullptr);
  EXPECT_EQ(std::memcmp(block, "0123456789abcdef", 16), 0);
  // Within the room the block already has, the same pointer comes back.
  EXPECT_EQ(REALLOC(block, MemSize(block), MEM_FLAG_GROW_IN_PLACE), block);
  // A moving reallocation keeps the contents.
  block = static_cast<char*>(REALLOC(block, 1 << 20, 0));
  EXPECT_EQ(std::memcmp(block, "0123456789abcdef", 16), 0);
  MemFree(block);
}

TEST(MemStatus, ReportsPlausibleFigures) {
  OsMemoryStatus status{};
  OsGetMemoryStatus(&status);
  EXPECT_GT(status.totalPhysical, 0u);
  EXPECT_LE(status.availPhysical, status.totalPhysical);
  EXPECT_LE(status.memoryLoad, 100u);
}

void LimitAddressSpace(rlim_t bytes) {
  struct rlimit limit {};
  limit.rlim_cur = limit.rlim_max = bytes;
  setrlimit(RLIMIT_AS, &limit);
}

void* RunOutOfMemory(void*) {
  MemOutOfMemory("second", 2);
}

TEST(MemOutOfMemoryDeathTest, FirstThreadReportsLaterThreadsEnd) {
  EXPECT_EXIT(
      {
        // The first failing thread reports; a later one ends at once.
        struct Reported {};
        ErrorSetAssertHook([](const char*, const char*, unsigned) { throw Reported{}; });
        try {
          MemOutOfMemory("first", 1);
        } catch (Reported) {
        }
        pthread_t thread;
        pthread_create(&thread, nullptr, RunOutOfMemory, nullptr);
        void* exitCode = nullptr;
        pthread_join(thread, &exitCode);
        if (exitCode != reinterpret_cast<void*>(1))
          _exit(3);
        // The first failure, with the real reporter, ends the process.
        ErrorSetAssertHook(nullptr);
        ErrorAssert("Out of memory", "first", 1);
      },
      ::testing::ExitedWithCode(1), "Out of memory");
}

TEST(MemOutOfMemoryDeathTest, HeapExhaustionReportsTheCallersPosition) {
  QV_SKIP_UNDER_SANITIZER("the sanitizer's allocator fails first under the address-space limit");
  EXPECT_EXIT(
      {
        ErrorSetAssertHook(nullptr);
        LimitAddressSpace(256u << 20);
        MemAlloc(1u << 30, 0, "caller.cpp", 42);
      },
      ::testing::ExitedWithCode(1), "Out of memory.*caller\\.cpp\\(42\\)");
}

}  // namespace
