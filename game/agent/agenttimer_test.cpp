// The timer queue: the order timers fire in across the clock's wrap, with
// equal dues, removals before and during firing, a timer that keeps
// scheduling itself at the current time.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/agent/agent.h"
#include "game/agent/agentint.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

namespace {

constexpr u32 NOW = 0xFFFFFF00;
constexpr u32 STEP = 0x200;  // the update runs the clock to 0x100

struct TestTimer;
using Timers = std::map<std::string, TestTimer*>;

struct TestTimer : CAgentTimer {
  std::string name;
  std::vector<std::string>* fired = nullptr;
  std::function<void(TestTimer*)> onFire;
  void Fire() override {
    fired->push_back(name);
    if (onFire)
      onFire(this);
  }
};

std::vector<std::string> Repeat(const std::string& name, u32 times) {
  return std::vector<std::string>(times, name);
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string CAP_LINE = "Agent timers: 10000 fired in one update; the rest wait for the next";

TEST(AgentTimers, FiringOrder) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, u32>> timers;  // scheduled in this order
    std::function<void(Timers&)> before;             // after scheduling, before the update
    std::vector<std::string> order;
    std::vector<std::string> log;
  } cases[] = {
      {"dues on both sides of the wrap",
       {{"after", 0x00000010}, {"before", 0xFFFFFF80}, {"last", 0xFFFFFFFF}, {"now", NOW},
        {"later", 0x00000101}},
       nullptr,
       {"now", "before", "last", "after"}},
      {"equal dues fire in scheduling order",
       {{"x", 0xFFFFFF80}, {"y", 0x10}, {"z", 0xFFFFFF80}, {"w", 0xFFFFFF80}},
       nullptr,
       {"x", "z", "w", "y"}},
      {"removed before firing",
       {{"a", 0x10}, {"b", 0x20}, {"c", 0x30}},
       [](Timers& t) { AgentTimerRemove(t["b"]); },
       {"a", "c"}},
      {"removed while another fires",
       {{"a", 0xFFFFFF10}, {"b", 0x20}, {"c", 0x30}},
       [](Timers& t) { t["a"]->onFire = [&t](TestTimer*) { AgentTimerRemove(t["b"]); }; },
       {"a", "c"}},
      {"scheduled again moves the timer",
       {{"a", 0x10}, {"b", 0x20}},
       [](Timers& t) { AgentTimerSchedule(t["a"], 0x30); },
       {"b", "a"}},
      {"scheduled from a firing timer at the current time",
       {{"a", 0x10}, {"b", 0x20}},
       [](Timers& t) {
         t["a"]->onFire = [&t](TestTimer*) { AgentTimerSchedule(t["b"], AgentGetTime()); };
       },
       {"a", "b"}},
      {"the last entry removed",
       {{"a", 0x10}},
       [](Timers& t) { AgentTimerRemove(t["a"]); },
       {}},
      {"the entry in the heap's last slot removed",
       {{"a", 0x10}, {"b", 0x20}, {"c", 0x30}, {"d", 0x40}},
       [](Timers& t) {
         AgentTimerRemove(t["d"]);
         AgentTimerRemove(t["d"]);  // a second time: nothing
       },
       {"a", "b", "c"}},
      {"a timer that reschedules itself to now, capped",
       {{"loop", 0x10}, {"other", 0x20}},
       [](Timers& t) {
         t["loop"]->onFire = [](TestTimer* self) { AgentTimerSchedule(self, AgentGetTime()); };
       },
       Join({"loop", "other"}, Repeat("loop", AGENT_TIMER_FIRINGS_MAX - 2)),
       {CAP_LINE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IAgentWorldReset();
    AgentUpdate(NOW);
    ASSERT_EQ(AgentGetTime(), NOW);
    std::vector<std::string> fired;
    std::vector<TestTimer> storage(c.timers.size());
    Timers timers;
    for (size_t i = 0; i < c.timers.size(); ++i) {
      storage[i].name = c.timers[i].first;
      storage[i].fired = &fired;
      timers[storage[i].name] = &storage[i];
      AgentTimerSchedule(&storage[i], c.timers[i].second);
    }
    if (c.before)
      c.before(timers);
    QvLogCapture log;
    AgentUpdate(STEP);
    EXPECT_EQ(AgentGetTime(), 0x100u);
    EXPECT_EQ(fired, c.order);
    EXPECT_EQ(log.Take(), c.log);
    for (TestTimer& t : storage) {
      t.onFire = nullptr;
      AgentTimerRemove(&t);
    }
  }
}

// The capped loop goes on in the next update; a timer destroyed while
// scheduled leaves the queue.
TEST(AgentTimers, CappedLoopGoesOnAndDestroyedTimersLeave) {
  IAgentWorldReset();
  std::vector<std::string> fired;
  TestTimer loop;
  loop.name = "loop";
  loop.fired = &fired;
  u32 left = AGENT_TIMER_FIRINGS_MAX + 5;
  loop.onFire = [&left](TestTimer* self) {
    if (--left)
      AgentTimerSchedule(self, AgentGetTime());
  };
  AgentTimerSchedule(&loop, 0);
  {
    QvLogCapture log;
    AgentUpdate(0);
    EXPECT_EQ(fired.size(), AGENT_TIMER_FIRINGS_MAX);
    EXPECT_EQ(log.Take(), std::vector<std::string>{CAP_LINE});
    AgentUpdate(16);
    EXPECT_EQ(fired.size(), AGENT_TIMER_FIRINGS_MAX + 5);
    EXPECT_EQ(log.Take(), std::vector<std::string>{});
  }
  EXPECT_FALSE(loop.IsScheduled());

  fired.clear();
  auto* gone = new TestTimer;
  gone->name = "gone";
  gone->fired = &fired;
  TestTimer kept;
  kept.name = "kept";
  kept.fired = &fired;
  AgentTimerSchedule(gone, AgentGetTime() + 10);
  AgentTimerSchedule(&kept, AgentGetTime() + 20);
  EXPECT_TRUE(gone->IsScheduled());
  EXPECT_EQ(gone->GetDue(), AgentGetTime() + 10);
  delete gone;
  AgentUpdate(30);
  EXPECT_EQ(fired, std::vector<std::string>{"kept"});
}

}  // namespace
