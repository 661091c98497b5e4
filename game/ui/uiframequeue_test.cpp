// The frame queue and the placement container: which notice shows across
// queues of different and equal priorities (the older first, also across
// a wrap of the sequence numbers), notices that wait, hide, leave, requeue
// and close, a transient queue going with its last notice, the queries of
// a notice, and the container's children against the edges it sits at.
#include <map>
#include <string>
#include <vector>

#include "engine/controls/ctltest_util.h"
#include "game/ui/uiframequeue.h"
#include "game/ui/uiplacementcontainer.h"

namespace uiframequeue_test {

using namespace ctltest;

// What the notices were told, in order: "<name> shown", "<name> waiting",
// "<name> may hide"; and the queue broadcasts as "notice 1" / "notice 0".
std::vector<std::string>& Told() {
  static std::vector<std::string> s_told;
  return s_told;
}
std::map<u32, std::string>& Names() {
  static std::map<u32, std::string> s_names;
  return s_names;
}
u32 s_mayHide = 1;

// A notice 50 x 20 named by its create parameter; a name starting "out"
// keeps it out of line.
u32 NoticeProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      if (const char* name = msg ? *static_cast<const char**>(msg) : nullptr) {
        Names()[hdr->frameId] = name;
        if (std::string(name).rfind("out", 0) == 0)
          FrameSetData(hdr->frameId, UI_FRAME_QUEUE_NONE);
      }
      break;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        m->outDims[0] = 50;
        m->outDims[1] = 20;
      }
      return 0;
    case UI_FRAME_QUEUE_NOTICE_MSG_SHOWN:
      Told().push_back(Names()[hdr->frameId] + " shown");
      return 0;
    case UI_FRAME_QUEUE_NOTICE_MSG_WAITING:
      Told().push_back(Names()[hdr->frameId] + " waiting");
      return 0;
    case UI_FRAME_QUEUE_NOTICE_MSG_MAY_HIDE:
      Told().push_back(Names()[hdr->frameId] + " may hide");
      if (param)
        *static_cast<u32*>(param) = s_mayHide;
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 ListenerProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == UI_MSG_FRAME_QUEUE_NOTICE) {
    Told().push_back("notice " + std::to_string(FrameMsgValueOf(msg)));
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class FrameQueueTest : public CtlTextFixture {
 protected:
  void SetUp() override {
    CtlTextFixture::SetUp();
    Told().clear();
    Names().clear();
    s_mayHide = 1;
    listener = FrameCreate(parent, 0, 99, &ListenerProc, nullptr, nullptr);
    FrameRegisterMessage(listener, UI_MSG_FRAME_QUEUE_NOTICE);
  }
  u32 Queue(u32 childId, u32 priority, u32 styles = 0) {
    UiFrameQueueParams p = {priority};
    const u32 q = FrameCreate(parent, styles, childId, &UiFrameQueueProc, &p, nullptr);
    Place(q, 0, 0, 400, 300);
    return q;
  }
  u32 Add(u32 queue, const std::string& name) {
    static u32 s_childId = 1;
    UiPlacementChild c = {0, s_childId++, &NoticeProc, const_cast<char*>(name.c_str())};
    u32 notice = 0;
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_ADD, &c, &notice);
    byName[name] = notice;
    return notice;
  }
  std::string Active() {
    const u32 a = UiFrameQueueGetActive();
    return a ? Names()[a] : "none";
  }
  std::vector<std::string> Shown() {
    std::vector<std::string> shown;
    for (const auto& [name, frame] : byName)
      if (FrameIsValid(frame) && FrameIsShown(frame))
        shown.push_back(name);
    return shown;
  }
  u32 listener = 0;
  std::map<std::string, u32> byName;
};

TEST(FrameQueueSequence, TheOlderNumberHoldsAcrossTheWrap) {
  struct Case {
    u32 a, b;
    bool aOlder;
  } cases[] = {
      {0, 1, true},          {1, 0, false},          {5, 5, false},
      {0xFFFFFFFE, 0, true}, {0, 0xFFFFFFFE, false}, {0x7FFFFFFF, 0x80000000, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UiFrameQueueIsOlder(c.a, c.b), c.aOlder) << std::hex << c.a << " " << c.b;
  struct Next {
    u32 sequence, next;
  } nexts[] = {{0, 1}, {41, 42}, {0xFFFFFFFD, 0xFFFFFFFE}, {0xFFFFFFFE, 0}};
  for (const Next& n : nexts)
    EXPECT_EQ(UiFrameQueueNextSequence(n.sequence), n.next) << std::hex << n.sequence;
}

// One step of a scenario: add a notice to queue q, notify from a notice,
// or destroy one; then the active notice and the shown ones.
struct Step {
  enum Op { ADD, NOTIFY, DESTROY, CLOSE } op;
  std::string name;
  u32 arg;  // ADD: the queue's index; NOTIFY: the notify id
  std::string active;
  std::vector<std::string> shown;
};

struct Scenario {
  const char* what;
  std::vector<u32> priorities;  // a queue per entry
  u32 startSequence;            // given once the queues exist
  std::vector<Step> steps;
};

TEST_F(FrameQueueTest, OneNoticeShowsAtATime) {
  const Scenario scenarios[] = {
      {"equal priorities: the older first",
       {5, 5, 9},
       0,
       {{Step::ADD, "top", 2, "top", {"top"}},
        {Step::ADD, "a", 0, "top", {"top"}},
        {Step::ADD, "b", 1, "top", {"top"}},
        {Step::NOTIFY, "top", UI_FRAME_QUEUE_NOTIFY_DONE, "a", {"a"}},
        {Step::NOTIFY, "a", UI_FRAME_QUEUE_NOTIFY_DONE, "b", {"b"}}}},
      {"equal priorities across the wrap: the older first",
       {5, 5, 9},
       0xFFFFFFFD,
       {{Step::ADD, "top", 2, "top", {"top"}},
        {Step::ADD, "b", 1, "top", {"top"}},
        {Step::ADD, "a", 0, "top", {"top"}},
        {Step::NOTIFY, "top", UI_FRAME_QUEUE_NOTIFY_DONE, "b", {"b"}},
        {Step::NOTIFY, "b", UI_FRAME_QUEUE_NOTIFY_DONE, "a", {"a"}}}},
      {"a higher queue's notice keeps a lower one waiting",
       {9, 1},
       0,
       {{Step::ADD, "high", 0, "high", {"high"}},
        {Step::ADD, "low", 1, "high", {"high"}},
        {Step::ADD, "high2", 0, "high", {"high"}},
        {Step::NOTIFY, "high", UI_FRAME_QUEUE_NOTIFY_DONE, "high2", {"high2"}},
        {Step::DESTROY, "high2", 0, "low", {"low"}}}},
      {"a hidden notice stays active until it leaves the line",
       {5, 5},
       0,
       {{Step::ADD, "a", 0, "a", {"a"}},
        {Step::ADD, "b", 1, "a", {"a"}},
        {Step::NOTIFY, "a", UI_FRAME_QUEUE_NOTIFY_HIDE, "a", {}},
        {Step::NOTIFY, "a", UI_FRAME_QUEUE_NOTIFY_LEAVE, "b", {"b"}}}},
      {"leaving keeps the notice shown beside the next",
       {5},
       0,
       {{Step::ADD, "a", 0, "a", {"a"}},
        {Step::ADD, "b", 0, "a", {"a"}},
        {Step::NOTIFY, "a", UI_FRAME_QUEUE_NOTIFY_LEAVE, "b", {"a", "b"}}}},
      {"requeued: at the end of the line, and only when out of it",
       {5},
       0,
       {{Step::ADD, "a", 0, "a", {"a"}},
        {Step::ADD, "b", 0, "a", {"a"}},
        {Step::NOTIFY, "a", UI_FRAME_QUEUE_NOTIFY_REQUEUE, "a", {"a"}},
        {Step::NOTIFY, "a", UI_FRAME_QUEUE_NOTIFY_DONE, "b", {"b"}},
        {Step::NOTIFY, "a", UI_FRAME_QUEUE_NOTIFY_REQUEUE, "b", {"b"}},
        {Step::NOTIFY, "b", UI_FRAME_QUEUE_NOTIFY_DONE, "a", {"a"}}}},
      {"a notice out of line is passed over",
       {5},
       0,
       {{Step::ADD, "out", 0, "none", {}},
        {Step::ADD, "a", 0, "a", {"a"}},
        {Step::ADD, "b", 0, "a", {"a"}},
        {Step::NOTIFY, "a", UI_FRAME_QUEUE_NOTIFY_DONE, "b", {"b"}}}},
      {"closing: a waiting notice goes, the shown one is asked",
       {5},
       0,
       {{Step::ADD, "a", 0, "a", {"a"}},
        {Step::ADD, "b", 0, "a", {"a"}},
        {Step::ADD, "c", 0, "a", {"a"}},
        {Step::CLOSE, "b", 0, "a", {"a"}},
        {Step::CLOSE, "a", 0, "c", {"c"}}}},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.what);
    std::vector<u32> queues;
    for (u32 i = 0; i < s.priorities.size(); ++i)
      queues.push_back(Queue(10 + i, s.priorities[i]));
    UiFrameQueueSetNextSequence(s.startSequence);
    for (const Step& step : s.steps) {
      SCOPED_TRACE(step.name);
      switch (step.op) {
        case Step::ADD:
          Add(queues[step.arg], step.name);
          break;
        case Step::NOTIFY:
          FrameNotify(byName[step.name], step.arg, 0, 0);
          break;
        case Step::DESTROY:
          FrameDestroy(byName[step.name]);
          break;
        case Step::CLOSE:
          FrameSendMessage(FrameGetParent(byName[step.name]), UI_FRAME_QUEUE_MSG_CLOSE,
                           FrameMsgValue(FrameGetChildId(byName[step.name])), nullptr);
          break;
      }
      EXPECT_EQ(Active(), step.active);
      EXPECT_EQ(Shown(), step.shown);
    }
    for (u32 q : queues)
      FrameDestroy(q);
    EXPECT_EQ(Active(), "none");
    byName.clear();
  }
}

TEST_F(FrameQueueTest, NoticesAreToldWhenTheyShowAndWhenOthersWait) {
  const u32 q = Queue(10, 5);
  const u32 other = Queue(11, 9);
  Add(q, "a");
  Add(q, "b");
  Add(other, "c");
  FrameNotify(byName["a"], UI_FRAME_QUEUE_NOTIFY_HIDE, 0, 0);
  s_mayHide = 0;
  FrameSendMessage(q, UI_FRAME_QUEUE_MSG_CLOSE, FrameMsgValue(FrameGetChildId(byName["a"])),
                   nullptr);
  EXPECT_EQ(Told(), (std::vector<std::string>{
                        "a shown", "notice 1",  // the first notice shows at once
                        "a waiting",            // b joins a's queue
                        // c's queue is another: a is not told
                        "notice 0",             // a hidden, still active
                        // a hidden is not shown: closing destroys it, which
                        // hides it once more, and the next by priority shows
                        "notice 0", "c shown", "notice 1"}));
  EXPECT_FALSE(FrameIsValid(byName["a"]));
  EXPECT_EQ(Active(), "c");
}

TEST_F(FrameQueueTest, QueriesOfANotice) {
  const u32 q = Queue(10, 5);
  Add(q, "a");
  Add(q, "b");
  Add(q, "out");
  struct Case {
    const char* notice;
    u32 notify, answer;
  } cases[] = {
      {"a", UI_FRAME_QUEUE_NOTIFY_IS_ACTIVE, 1},
      {"b", UI_FRAME_QUEUE_NOTIFY_IS_ACTIVE, 0},
      {"a", UI_FRAME_QUEUE_NOTIFY_SIBLING_QUEUED, 1},
      {"b", UI_FRAME_QUEUE_NOTIFY_SIBLING_QUEUED, 0},  // "out" is not in line
      {"out", UI_FRAME_QUEUE_NOTIFY_IS_ACTIVE, 0},
  };
  for (const Case& c : cases) {
    u32 out = 7;
    FrameNotify(byName[c.notice], c.notify, 0, reinterpret_cast<unsigned_ptr>(&out));
    EXPECT_EQ(out, c.answer) << c.notice << " " << c.notify << " active " << Active();
  }
  EXPECT_EQ(u32(FrameGetData(byName["out"])), UI_FRAME_QUEUE_NONE);
  u32 found = 0;
  FrameSendMessage(q, UI_FRAME_QUEUE_MSG_GET, FrameMsgValue(FrameGetChildId(byName["b"])), &found);
  EXPECT_EQ(found, byName["b"]);
  FrameSendMessage(q, UI_FRAME_QUEUE_MSG_CLEAR, nullptr, nullptr);
  EXPECT_FALSE(FrameIsValid(byName["a"]));
  EXPECT_EQ(Active(), "none");
}

TEST_F(FrameQueueTest, ATransientQueueGoesWithItsLastNotice) {
  struct Case {
    const char* what;
    u32 styles;
    u32 notices;
    bool queueLives;
  } cases[] = {
      {"transient, its only notice closes", UI_FRAME_QUEUE_STYLE_TRANSIENT, 1, false},
      {"transient, another notice is left", UI_FRAME_QUEUE_STYLE_TRANSIENT, 2, true},
      {"a lasting queue stays", 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const u32 q = Queue(10, 5, c.styles);
    for (u32 i = 0; i < c.notices; ++i)
      Add(q, "n" + std::to_string(i));
    FrameDestroy(byName["n0"]);
    EXPECT_EQ(FrameIsValid(q), c.queueLives);
    if (FrameIsValid(q))
      FrameDestroy(q);
    byName.clear();
  }
}

TEST_F(FrameQueueTest, TheContainersChildrenFollowTheEdgeItSitsAt) {
  struct Case {
    const char* what;
    float x, y;             // the 200 x 100 container in the 400 x 300 parent
    float childX, childY;   // its 50 x 20 child within it
  } cases[] = {
      {"top right corner", 200, 200, 150, 80},
      {"bottom left corner", 0, 0, 0, 0},
      {"the middle", 100, 100, 75, 40},
      {"the right edge, centred in height", 200, 100, 150, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const u32 container = FrameCreate(parent, 0, 20, &UiPlacementContainerProc, nullptr, nullptr);
    UiPlacementChild child = {0, 1, &NoticeProc, nullptr};
    u32 item = 0;
    FrameSendMessage(container, UI_PLACEMENT_MSG_CREATE_CHILD, &child, &item);
    ASSERT_TRUE(item);
    Place(container, c.x, c.y, 200, 100);
    Redraw();
    Redraw();
    float outer[4], inner[4];
    FrameGetRect(outer, container);
    FrameGetRect(inner, item);
    EXPECT_EQ(inner[0] - outer[0], c.childX);
    EXPECT_EQ(inner[1] - outer[1], c.childY);
    EXPECT_EQ(inner[2] - inner[0], 50);
    EXPECT_EQ(inner[3] - inner[1], 20);
    u32 found = 0;
    FrameSendMessage(container, UI_PLACEMENT_MSG_GET_CHILD, FrameMsgValue(1), &found);
    EXPECT_EQ(found, item);
    FrameSendMessage(container, UI_PLACEMENT_MSG_DESTROY_CHILD, FrameMsgValue(1), nullptr);
    EXPECT_FALSE(FrameIsValid(item));
    FrameDestroy(container);
  }
}

}  // namespace uiframequeue_test
