#include "base/os/critsect.h"

#include <atomic>
#include <thread>

#include "tools/testing/qvtest.h"

namespace {

TEST(CritSect, OwnerMustLeaveAsOftenAsItEntered) {
  CritSect cs;
  CritSectInit(&cs);
  EXPECT_EQ(CritSectEnter(&cs), 0);
  EXPECT_EQ(CritSectEnter(&cs), 0);  // re-entry by the owner

  auto otherCanEnter = [&cs] {
    bool entered = false;
    std::thread other([&] {
      entered = cs.mutex.try_lock();
      if (entered)
        cs.mutex.unlock();
    });
    other.join();
    return entered;
  };

  EXPECT_FALSE(otherCanEnter());
  EXPECT_EQ(CritSectLeave(&cs), 0);
  EXPECT_FALSE(otherCanEnter()) << "one entry is still held";
  EXPECT_EQ(CritSectLeave(&cs), 0);
  EXPECT_TRUE(otherCanEnter());
  CritSectDestroy(&cs);
}

TEST(CritSect, SerialisesCounters) {
  CritSect cs;
  CritSectInit(&cs);
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 100000; ++i) {
      CritSectScope lock(&cs);
      ++counter;
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(counter, 200000);
}

}  // namespace
