// Text buttons: activation by mouse and keys, texts and colours.
#include "engine/controls/ctltextbtn.h"

#include <string>
#include <vector>

#include "engine/controls/ctltest_util.h"

namespace {

using namespace ctltest;

class CtlTextBtnTest : public CtlTextFixture {
 protected:
  u32 MakeButton(u32 styles, const char16_t* coded = nullptr, u32 childId = 1) {
    u32 f = FrameCreate(parent, styles, childId, &CtlTextBtnProc, const_cast<char16_t*>(coded),
                        nullptr);
    Place(f, 0, 20 * childId, 100, 16);
    return f;
  }
  static void Mouse(u32 f, u32 msgId, u32 over) {
    FrameMouseMsg m = {0, 0, 5, 5, over, msgId == FRAME_MSG_CLICK ? 0u : 1u, 0};
    IFrame::Send(IFrame::FromId(f), msgId, &m, nullptr);
  }
  static void Key(u32 f, u32 msgId, u32 key) {
    FrameKeyMsg k = {key, 0, 0};
    IFrame::Send(IFrame::FromId(f), msgId, &k, nullptr);
  }
  u32 Activations() {
    u32 n = 0;
    for (const Notified& note : NotifyLog())
      n += note.notifyId == CTL_TEXTBTN_NOTIFY_ACTIVATED;
    NotifyLog().clear();
    return n;
  }
  std::u16string Text(u32 f) {
    char16_t buffer[64] = {u'?'};
    CtlTextBtnGetText(f, buffer, 64);
    return buffer;
  }
};

TEST_F(CtlTextBtnTest, AReleaseOverTheButtonActivatesIt) {
  struct Step {
    u32 msgId;
    u32 over;
  };
  struct Case {
    const char* name;
    u32 styles;
    std::vector<Step> steps;
    u32 activations;
  };
  const Case cases[] = {
      {"click", 0, {{FRAME_MSG_MOUSE_DOWN, 1}, {FRAME_MSG_CLICK, 1}}, 1},
      {"move off and release", 0,
       {{FRAME_MSG_MOUSE_DOWN, 1}, {FRAME_MSG_MOUSE_MOVE, 0}, {FRAME_MSG_CLICK, 0}}, 0},
      {"off and back on", 0,
       {{FRAME_MSG_MOUSE_DOWN, 1},
        {FRAME_MSG_MOUSE_MOVE, 0},
        {FRAME_MSG_MOUSE_MOVE, 1},
        {FRAME_MSG_CLICK, 1}},
       1},
      {"on the press", CTL_TEXTBTN_STYLE_ACTIVATE_ON_PRESS,
       {{FRAME_MSG_MOUSE_DOWN, 1}, {FRAME_MSG_CLICK, 1}}, 1},
  };
  u32 id = 1;
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    u32 f = MakeButton(t.styles, nullptr, id++);
    for (const Step& s : t.steps)
      Mouse(f, s.msgId, s.over);
    EXPECT_EQ(Activations(), t.activations);
  }
}

TEST_F(CtlTextBtnTest, KeysAndMessage70Activate) {
  u32 f = MakeButton(0);
  for (u32 key : {20u, 21u, 105u}) {
    Key(f, FRAME_MSG_KEY_DOWN, key);
    EXPECT_EQ(Activations(), 0u);
    Key(f, FRAME_MSG_KEY_UP, key);
    EXPECT_EQ(Activations(), 1u) << key;
  }
  Key(f, FRAME_MSG_KEY_UP, 20);  // not pushed
  EXPECT_EQ(Activations(), 0u);
  CtlSendMsg70Void(f);
  EXPECT_EQ(Activations(), 1u);
  Mouse(f, FRAME_MSG_MOUSE_DOWN, 1);
  CtlSendMsg70Void(f);  // held down: nothing
  EXPECT_EQ(Activations(), 0u);
  u32 early = MakeButton(CTL_TEXTBTN_STYLE_ACTIVATE_ON_PRESS, nullptr, 2);
  Key(early, FRAME_MSG_KEY_DOWN, 21);
  EXPECT_EQ(Activations(), 1u);
  Key(early, FRAME_MSG_KEY_UP, 21);
  EXPECT_EQ(Activations(), 0u);
}

TEST_F(CtlTextBtnTest, TextsColoursAndHover) {
  FilesStillToCome();
  u32 f = MakeButton(0);
  CtlTextBtnSetText(f, u"A longer link text", 8);
  EXPECT_EQ(Text(f), u"A longer");
  u32 length = 0;
  FrameSendMessage(f, CTL_TEXTBTN_MSG_GET_LENGTH, nullptr, &length);
  EXPECT_EQ(length, 8u);
  EXPECT_EQ(CtlGetMsg71(f), CTL_TEXTBTN_COLOR);
  EXPECT_EQ(CtlGetMsg72(f), CTL_TEXTBTN_COLOR_HOVER);
  const u32 red = 0xFFFF0000;
  FrameSendMessage(f, CTL_TEXTBTN_MSG_SET_COLOR, const_cast<u32*>(&red), nullptr);
  EXPECT_EQ(CtlGetMsg71(f), red);
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_MOUSE_OVER, FrameMsgValue(1), nullptr);
  ASSERT_EQ(NotifyLog().size(), 1u);
  EXPECT_EQ(NotifyLog()[0].notifyId, CTL_TEXTBTN_NOTIFY_HOVER);
  EXPECT_EQ(NotifyLog()[0].value, 1u);
  NotifyLog().clear();

  u32 coded = MakeButton(0, Coded(1).c_str(), 2);
  EXPECT_EQ(Text(coded), u"");
  Finish();
  EXPECT_EQ(Text(coded), u"Hello");
  ASSERT_EQ(NotifyLog().size(), 1u);
  EXPECT_EQ(NotifyLog()[0].notifyId, CTL_TEXTBTN_NOTIFY_DECODED);
  float size[2];
  FrameMeasureDefault(size, coded);
  EXPECT_GT(size[0], 0);
  EXPECT_ASSERT(CtlTextBtnGetText(f, nullptr, 4), "text");
  EXPECT_ASSERT(CtlTextBtnSetCodedText(f, nullptr), "codedText");
}

}  // namespace
