#include "base/rtl/propctx.h"

#include <string>
#include <thread>
#include <vector>

#include "tools/testing/qvtest.h"

namespace {

// Records the order in which factories and destroy procedures run, and
// which context was current while they ran.
std::vector<std::string> s_log;
int s_states[PROP_SLOTS];

template <u32 SLOT>
void* Create() {
  s_log.push_back("create " + std::to_string(SLOT));
  // A factory may read the lower slots of the context being built.
  if (SLOT == 3)
    s_log.push_back(PropGetSlot(0) == &s_states[0] ? "sees 0" : "misses 0");
  return &s_states[SLOT];
}

template <u32 SLOT>
void Destroy(void* state) {
  EXPECT_EQ(state, &s_states[SLOT]);
  EXPECT_EQ(PropGetSlot(SLOT), state);  // the context is current while torn down
  s_log.push_back("destroy " + std::to_string(SLOT));
}

class PropContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_log.clear();
    for (u32 slot = 0; slot < PROP_SLOTS; ++slot) {
      PropRegisterCreateProc(slot, nullptr);
      PropRegisterDestroyProc(slot, nullptr);
    }
    PropRegisterCreateProc(0, Create<0>);
    PropRegisterDestroyProc(0, Destroy<0>);
    PropRegisterCreateProc(3, Create<3>);
    PropRegisterDestroyProc(3, Destroy<3>);
    PropRegisterDestroyProc(8, Destroy<8>);  // destroy only: its slot stays null
    PropContextSet(nullptr);
    // The random generator presets the default context's slot 0; these
    // tests use the slot with procedures of their own.
    m_defaultSlot0 = PropDefaultContext()->slots[0];
    PropDefaultContext()->slots[0] = nullptr;
  }
  void TearDown() override {
    PropDefaultContext()->slots[0] = m_defaultSlot0;
    PropContextSet(nullptr);
    for (u32 slot = 0; slot < PROP_SLOTS; ++slot) {
      PropRegisterCreateProc(slot, nullptr);
      PropRegisterDestroyProc(slot, nullptr);
    }
  }
  void* m_defaultSlot0 = nullptr;
};

TEST_F(PropContextTest, CreateRunsFactoriesInOrderAndRestoresCurrent) {
  PropContext* outer = PropContextCreate(PROP_FLAG_EMPTY);
  PropContextSet(outer);
  PropContext* context = PropContextCreate(PROP_FLAG_INTERACTIVE);
  EXPECT_EQ(PropContextGet(), outer);
  EXPECT_EQ(s_log, (std::vector<std::string>{"create 0", "create 3", "sees 0"}));
  EXPECT_EQ(context->slots[0], &s_states[0]);
  EXPECT_EQ(context->slots[3], &s_states[3]);
  EXPECT_EQ(context->slots[8], nullptr);

  s_log.clear();
  PropContextDestroy(context);  // not current: the outer context stays current
  EXPECT_EQ(s_log, (std::vector<std::string>{"destroy 3", "destroy 0"}));
  EXPECT_EQ(PropContextGet(), outer);
  PropContextDestroy(outer);
  EXPECT_EQ(PropContextGet(), nullptr);
}

TEST_F(PropContextTest, EmptyContextRunsNoFactory) {
  PropContext* context = PropContextCreate(PROP_FLAG_EMPTY);
  for (void* slot : context->slots)
    EXPECT_EQ(slot, nullptr);
  EXPECT_TRUE(s_log.empty());
  PropContextDestroy(context);
  EXPECT_TRUE(s_log.empty());  // null slots are not destroyed
}

TEST_F(PropContextTest, Interactive) {
  struct Case {
    const char* name;
    bool hasContext;
    u32 flags;
    bool interactive;
  };
  const Case cases[] = {
      {"no context: the default", false, 0, true},
      {"flags 1", true, PROP_FLAG_INTERACTIVE, true},
      {"flags 0", true, 0, false},
      {"flags 2", true, PROP_FLAG_EMPTY, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PropContext* context = c.hasContext ? PropContextCreate(c.flags) : nullptr;
    PropContextSet(context);
    EXPECT_EQ(PropIsInteractive(), c.interactive);
    PropContextSet(nullptr);
    if (context)
      PropContextDestroy(context);
  }
}

TEST_F(PropContextTest, SlotsFollowTheCurrentContext) {
  PropContext* a = PropContextCreate(PROP_FLAG_EMPTY);
  PropContext* b = PropContextCreate(PROP_FLAG_EMPTY);
  int x = 0, y = 0;
  PropContextSet(a);
  PropContextSetSlot(5, &x);
  PropContextSet(b);
  EXPECT_EQ(PropGetSlot(5), nullptr);
  PropContextSetSlot(5, &y);
  PropContextSet(a);
  EXPECT_EQ(PropGetSlot(5), &x);

  // Another thread has no context: it reads the default context.
  void* seen = &x;
  std::thread([&] { seen = PropGetSlot(5); }).join();
  EXPECT_EQ(seen, PropDefaultContext()->slots[5]);

  PropContextSet(nullptr);
  PropContextSetSlot(5, &x);
  EXPECT_EQ(PropDefaultContext()->slots[5], &x);
  PropContextSetSlot(5, nullptr);

  PropContextSet(PROP_CONTEXT_NONE);
  EXPECT_EQ(PropGetSlot(5), nullptr);
  EXPECT_ASSERT(PropContextSetSlot(5, &x), "context != PROP_CONTEXT_NONE");
  PropContextSet(nullptr);
  PropContextDestroy(a);
  PropContextDestroy(b);
}

TEST_F(PropContextTest, DestroyingTheCurrentContextLeavesNone) {
  PropContext* context = PropContextCreate(PROP_FLAG_INTERACTIVE);
  PropContextSet(context);
  PropContextDestroy(context);
  EXPECT_EQ(PropContextGet(), nullptr);
  EXPECT_ASSERT(PropContextDestroy(PropDefaultContext()), "context != GetContextSafe()");
}

TEST_F(PropContextTest, DefaultTeardownRunsOnce) {
  PropDefaultContext()->slots[3] = &s_states[3];
  PropDefaultContext()->slots[0] = &s_states[0];
  PropDefaultContextTeardown();
  PropDefaultContextTeardown();
  EXPECT_EQ(s_log, (std::vector<std::string>{"destroy 3", "destroy 0"}));
  PropDefaultContext()->slots[3] = nullptr;
  PropDefaultContext()->slots[0] = nullptr;

  PropContext* context = PropContextCreate(PROP_FLAG_EMPTY);
  PropContextSet(context);
  EXPECT_ASSERT(PropDefaultContextTeardown(), "context == &s_defaultContext");
  PropContextSet(nullptr);
  PropContextDestroy(context);
}

}  // namespace
