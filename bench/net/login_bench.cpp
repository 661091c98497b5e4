// Logs clients in and out against one qvserver process on loopback: each
// log-in goes through the login library (its own encrypted session, the
// password's slow hash, a game token) and the login server (token check,
// character list, account record). Prints logins per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "engine/event/eventtest_util.h"
#include "net/cli/netcli.h"
#include "net/cli/netcli_testutil.h"

namespace {

constexpr int ACCOUNTS = 20;
constexpr int LOGINS = 1000;

u32 s_logins = 0;
u32 s_failures = 0;

void OnPosted(const EventHeader&, const void* record) {
  u32 words[4];
  std::memcpy(words, record, sizeof(words));
  if (words[1] == NET_EVENT_LOGIN)
    ++(words[3] == 0 ? s_logins : s_failures);
}

void OnStart(const EventHeader&, const void*) {
  EventRegisterHandler(EVENT_POST, &OnPosted);
  NetCliInitialize(6112);
}

template <class F>
void Within(EventContext* context, F body) {
  PropContextSet(context->prop);
  body();
  PropContextSet(nullptr);
}

void BM_LoginLogout(benchmark::State& state) {
  CQvServerProcess server;
  for (int i = 0; i < ACCOUNTS; ++i)
    server.AddAccount("player" + std::to_string(i) + "@example.org", "bench password");
  if (!server.Start()) {
    state.SkipWithError("qvserver did not start");
    return;
  }
  EventSetEnv(FakeClock::Env());
  EventPumpResetForTests();
  WinInitialize(WIN_BACKEND_HEADLESS);
  NetCliSetAuthServer(u"127.0.0.1");
  EventContext* context = EventContextCreate(&OnStart, 0, nullptr, nullptr);
  EventPumpStep(context, FakeClock::RealMs());
  auto pumpUntil = [&](u32 count) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (s_logins + s_failures < count && std::chrono::steady_clock::now() < end) {
      Within(context, [] { NetCliSetMsgQueueFlushMs(0); });
      FakeClock::Advance(16);
      EventPumpStep(context, FakeClock::RealMs());
      std::this_thread::yield();
    }
  };
  for (auto _ : state) {
    s_logins = s_failures = 0;
    for (u32 i = 0; i < LOGINS; ++i) {
      std::u16string email;
      const std::string text = "player" + std::to_string(i % ACCOUNTS) + "@example.org";
      email.assign(text.begin(), text.end());
      Within(context, [&] { NetCliLogin(email.c_str(), u"bench password", u""); });
      pumpUntil(i + 1);
      Within(context, [] { NetCliLogout(); });
    }
  }
  state.counters["logins"] = s_logins;
  state.counters["failures"] = s_failures;
  state.counters["logins_per_second"] =
      benchmark::Counter(static_cast<double>(s_logins), benchmark::Counter::kIsRate);
  Within(context, [] { NetCliShutdown(); });
  EventPumpStop();
  for (int i = 0; i < 100 && EventContextCount(); ++i) {
    FakeClock::Advance(1);
    EventPumpIdleProc(FakeClock::RealMs(), 1);
  }
  WinShutdown();
  EventSetEnv(nullptr);
}

BENCHMARK(BM_LoginLogout)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
