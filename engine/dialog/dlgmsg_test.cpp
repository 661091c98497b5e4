// The message dialog: buttons and keys by style, closing (or not) on a
// click, the check box, anchors of its text, the smallest size, its layout
// and the classes a skin pushes on its children.
#include "engine/dialog/dlgmsg.h"

#include <string>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltest_util.h"
#include "engine/controls/ctltextml.h"
#include "engine/gr/grimage.h"
#include "engine/text/text.h"

namespace {

using namespace ctltest;

constexpr u32 KEY_ENTER = 20;

void PressKey(u32 key) {
  const u32 record[3] = {key, 0, 0};
  IFrame::KeyDown(record);
  IFrame::KeyUp(record);
}

class DlgMsgTest : public CtlTextFixture {
 protected:
  TextStrFileStrings Strings() override {
    return {{1, {u"%str1%"}}, {2, {u"OK"}}, {3, {u"Cancel"}}, {4, {u"Keep"}}};
  }
  void TearDown() override {
    DialogSkinBase() = nullptr;
    CtlTextFixture::TearDown();
  }
  static std::u16string Literal(const char16_t* text) {
    return TextEncodeParams(1, TEXT_PARAM_STR1, text);
  }
  u32 Make(u32 styles, const char16_t* text = u"Are you sure?", FrameProc proc = &DlgMsgProc) {
    const std::u16string coded = Literal(text);
    u32 f = FrameCreate(parent, styles, 1, proc, const_cast<char16_t*>(coded.c_str()), nullptr);
    float avail[2] = {1000, 1000}, dims[2];
    Finish();
    FrameMeasure(dims, f, avail);
    Place(f, 20, 20, dims[0], dims[1]);
    Redraw();
    Finish();
    Redraw();
    return f;
  }
  static std::vector<u32> Children(u32 f) {
    std::vector<u32> out;
    for (u32 c = FrameGetRelative(f, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(f, FRAME_RELATION_NEXT_SIBLING, c))
      out.push_back(FrameGetChildId(c));
    return out;
  }
  static std::vector<float> RectOf(u32 f) {
    float r[4];
    FrameGetRect(r, f);
    return {r[0], r[1], r[2], r[3]};
  }
  std::vector<u32> Notifies() {
    std::vector<u32> out;
    for (const Notified& n : NotifyLog())
      out.push_back(n.notifyId);
    NotifyLog().clear();
    return out;
  }
};

TEST_F(DlgMsgTest, TheStylesChooseTheButtonsAndTheirKeys) {
  constexpr u32 ENTER = CTLBTN_STYLE_DEFAULT, ESCAPE = CTLBTN_STYLE_ESCAPE;
  struct Button {
    u32 child;
    u32 keys;
  };
  struct Case {
    u32 styles;
    std::vector<Button> buttons;
  };
  const Case cases[] = {
      {0, {{2, ENTER | ESCAPE}}},
      {0x8000 | 0x1000, {{5, ENTER}, {2, ESCAPE}}},
      {0x10000 | 0x4000, {{6, ENTER}, {4, ESCAPE}}},
      {0x10000 | 0x4000 | 0x1000, {{6, ENTER}, {4, 0}, {2, ESCAPE}}},
      {0x8000, {{5, ENTER | ESCAPE}}},
      {0x8000 | 0x4000, {{5, ENTER | ESCAPE}}},
      {0x1000, {{2, ENTER | ESCAPE}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.styles);
    u32 f = Make(c.styles);
    u32 buttons = 0;
    for (u32 child = DLG_MSG_CHILD_BTN_2; child <= DLG_MSG_CHILD_BTN_6; ++child)
      buttons += child != DLG_MSG_CHILD_CHECK && FrameGetChild(f, child);
    EXPECT_EQ(buttons, c.buttons.size());
    for (const Button& b : c.buttons) {
      const u32 button = FrameGetChild(f, b.child);
      ASSERT_NE(button, 0u) << b.child;
      EXPECT_EQ(FrameTestStyles(button, ENTER | ESCAPE), b.keys) << b.child;
    }
    EXPECT_FALSE(FrameGetChild(f, DLG_MSG_CHILD_CHECK));
    EXPECT_FALSE(FrameGetChild(f, DLG_MSG_CHILD_ICON));
    FrameDestroy(f);
  }
}

TEST_F(DlgMsgTest, EscapeClicksButtonTwoAndClosesUnlessKeptOpen) {
  u32 f = Make(0x8000 | 0x1000);
  PressKey(CTL_KEY_ESCAPE);
  EXPECT_EQ(NotifyLog(), (std::vector<Notified>{{f, DLG_MSG_NOTIFY_BTN_2, 0}}));
  EXPECT_FALSE(FrameIsValid(f));
  NotifyLog().clear();
  // Enter clicks button 5.
  f = Make(0x8000 | 0x1000);
  PressKey(KEY_ENTER);
  EXPECT_EQ(Notifies(), std::vector<u32>{DLG_MSG_NOTIFY_BTN_5});
  EXPECT_FALSE(FrameIsValid(f));
  // Kept open, the dialog notifies again on the next click.
  f = Make(0x8000 | 0x1000 | DLG_MSG_STYLE_KEEP_OPEN);
  PressKey(CTL_KEY_ESCAPE);
  ASSERT_TRUE(FrameIsValid(f));
  CtlSendMsg70Void(FrameGetChild(f, DLG_MSG_CHILD_BTN_2));
  EXPECT_EQ(Notifies(), (std::vector<u32>{DLG_MSG_NOTIFY_BTN_2, DLG_MSG_NOTIFY_BTN_2}));
  EXPECT_TRUE(FrameIsValid(f));
  FrameDestroy(f);
  // Without a button style the one button answers Enter and Escape.
  for (u32 key : {KEY_ENTER, CTL_KEY_ESCAPE}) {
    f = Make(0);
    PressKey(key);
    EXPECT_EQ(Notifies(), std::vector<u32>{DLG_MSG_NOTIFY_BTN_2});
    EXPECT_FALSE(FrameIsValid(f));
  }
}

TEST_F(DlgMsgTest, TheCheckBoxReportsAndKeepsTheDialogOpen) {
  u32 f = Make(DLG_MSG_STYLE_BTN_CHECK);
  u32 check = FrameGetChild(f, DLG_MSG_CHILD_CHECK);
  ASSERT_NE(check, 0u);
  EXPECT_EQ(CtlGetMsg71(f), 0u);
  CtlSendMsg74(f, 1);
  EXPECT_EQ(CtlGetMsg71(f), 1u);
  NotifyLog().clear();
  CtlSendMsg70Void(check);
  EXPECT_EQ(NotifyLog(), (std::vector<Notified>{{f, DLG_MSG_NOTIFY_CHECK, 0}}));
  NotifyLog().clear();
  CtlSendMsg70Void(check);
  EXPECT_EQ(NotifyLog(), (std::vector<Notified>{{f, DLG_MSG_NOTIFY_CHECK, 1}}));
  EXPECT_TRUE(FrameIsValid(f));
  // Labels go to their buttons; a missing button is passed over.
  const std::u16string keep = TextEncode(4);
  FrameSendMessage(f, DLG_MSG_MSG_SET_CHECK, const_cast<char16_t*>(keep.c_str()), nullptr);
  FrameSendMessage(f, DLG_MSG_MSG_SET_BTN_6, const_cast<char16_t*>(keep.c_str()), nullptr);
  Finish();
  FrameDestroy(f);
  // Without the check-box style reading it is a programming error.
  f = Make(0);
  u32 checked = 0;
  EXPECT_ASSERT(FrameSendMessage(f, DLG_MSG_MSG_GET_CHECKED, nullptr, &checked),
                "FrameTestStyles(frameId, DLG_MSG_STYLE_BTN_CHECK)");
  EXPECT_ASSERT(FrameSendMessage(f, DLG_MSG_MSG_SET_CHECKED, FrameMsgValue(1), nullptr),
                "FrameTestStyles(frameId, DLG_MSG_STYLE_BTN_CHECK)");
}

TEST_F(DlgMsgTest, AnAnchorOfTheTextIsReportedAndCloses) {
  u32 f = Make(0, u"See <a=12>the rules</a>.");
  const u32 view = FrameGetChild(f, DLG_MSG_CHILD_TEXT);
  u32 page = 0;
  FrameSendMessage(view, 0x7FFFFFFC, nullptr, &page);
  ASSERT_NE(page, 0u);
  const u32 anchor = FrameGetChild(page, CTL_TEXTML_CHILD_ANCHOR);
  ASSERT_NE(anchor, 0u);
  FrameMouseMsg m = {0, 0, 2, 2, 1, 1, 0};
  IFrame::Send(IFrame::FromId(anchor), FRAME_MSG_MOUSE_DOWN, &m, nullptr);
  m.buttonState = 0;
  IFrame::Send(IFrame::FromId(anchor), FRAME_MSG_CLICK, &m, nullptr);
  EXPECT_EQ(NotifyLog(), (std::vector<Notified>{{f, DLG_MSG_NOTIFY_TEXT, 12}}));
  EXPECT_FALSE(FrameIsValid(f));
}

TEST_F(DlgMsgTest, AShortMessageStillMeasuresAtLeast330By130) {
  struct Case {
    u32 styles;
    const char16_t* text;
    float minWidth;
  };
  const Case cases[] = {
      {0, u"Hi", 330},
      {DLG_MSG_STYLE_ICON_0 | DLG_MSG_STYLE_BTN_CHECK, u"Hi", 330},
      // A long text fills the working width of 360, or 560 when wide.
      {0, u"a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j k l m n o p q "
          u"r s t u v w x y z a b c d e f g h i j k l m n o",
       340},
      {DLG_MSG_STYLE_WIDE,
       u"a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j k l m n o p q "
       u"r s t u v w x y z a b c d e f g h i j k l m n o p q r s t u v w x y z a b c",
       500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.styles);
    u32 f = Make(c.styles, c.text);
    float avail[2] = {1000, 1000}, dims[2];
    FrameMeasure(dims, f, avail);
    EXPECT_GE(dims[0], c.minWidth);
    EXPECT_GE(dims[1], 130);
    EXPECT_LE(dims[0], (c.styles & DLG_MSG_STYLE_WIDE) ? 560 : 400);
    FrameDestroy(f);
  }
}

TEST_F(DlgMsgTest, TheLayoutPutsTheIconTopLeftAndTheButtonsBottomRight) {
  u32 f = Make(DLG_MSG_STYLE_ICON_1 | 0x8000 | 0x1000 | DLG_MSG_STYLE_BTN_CHECK);
  EXPECT_EQ(Children(f), (std::vector<u32>{0, 1, 5, 2, 3}));
  const std::vector<float> dialog = RectOf(f);
  const std::vector<float> icon = RectOf(FrameGetChild(f, DLG_MSG_CHILD_ICON));
  EXPECT_EQ(icon, (std::vector<float>{dialog[0], dialog[3] - 56, dialog[0] + 56, dialog[3]}));
  const std::vector<float> b2 = RectOf(FrameGetChild(f, DLG_MSG_CHILD_BTN_2));
  const std::vector<float> b5 = RectOf(FrameGetChild(f, DLG_MSG_CHILD_BTN_5));
  EXPECT_EQ(b2[2], dialog[2]);
  EXPECT_EQ(b2[1], dialog[1]);
  EXPECT_EQ(b5[2], b2[0]);
  EXPECT_GE(b2[2] - b2[0], 120);
  EXPECT_GE(b5[2] - b5[0], 120);
  const std::vector<float> check = RectOf(FrameGetChild(f, DLG_MSG_CHILD_CHECK));
  EXPECT_EQ(check[0], icon[2] + 10);
  EXPECT_EQ(check[1], b2[3] + 10);
  const std::vector<float> text = RectOf(FrameGetChild(f, DLG_MSG_CHILD_TEXT));
  EXPECT_EQ(text[0], icon[2] + 10);
  EXPECT_EQ(text[3], dialog[3] - 10);
  EXPECT_EQ(text[2], dialog[2] - 20);
  EXPECT_EQ(text[1], check[3] + 16);
}

TEST_F(DlgMsgTest, ASkinPushesItsClassesOnTheButtonsAndTheText) {
  u32 plain = Make(DLG_MSG_STYLE_BTN_CHECK);
  EXPECT_FALSE(FrameHasClass(FrameGetChild(plain, DLG_MSG_CHILD_BTN_2), &TestSkinProc));
  DialogSkinBase() = &DlgMsgProc;
  u32 f = Make(DLG_MSG_STYLE_BTN_CHECK | 0x10000 | 0x4000, u"Skinned", &TestDialogSkinProc);
  EXPECT_TRUE(FrameHasClass(f, &DlgMsgProc));
  for (u32 child : {DLG_MSG_CHILD_TEXT, DLG_MSG_CHILD_CHECK, DLG_MSG_CHILD_BTN_4,
                    DLG_MSG_CHILD_BTN_6})
    EXPECT_TRUE(FrameHasClass(FrameGetChild(f, child), &TestSkinProc)) << child;
  // The dialog is a popup (with 0x10) whatever its creator gave.
  EXPECT_EQ(FrameTestStyles(f, 0x30), 0x30u);
}

TEST_F(DlgMsgTest, AnIconListIsRequired) {
  EXPECT_ASSERT(DlgMsgSetImageList(nullptr), "imageList");
}

class DlgMsgGoldenTest : public CtlGoldenTest {
 protected:
  struct Texts : TextTest::CTextTest {
    void TestBody() override {}
    void Start() {
      SetUp();
      m_context->notInteractive = 0;
      UseLanguage(0);
      Put(0, {{1, {u"Leave the party and return to town?"}},
              {2, {u"OK"}},
              {3, {u"Cancel"}},
              {4, {u"Do not ask again"}}});
    }
    void Finish() {
      for (int i = 0; i < 4; ++i)
        Settle(200);
    }
    void Stop() { TearDown(); }
  };
};

TEST_F(DlgMsgGoldenTest, IconCheckBoxAndTwoButtons) {
  if (IsSkipped())
    return;
  Texts texts;
  texts.Start();
  // The icon list: cell 0 an amber square.
  HFrameImageList icons = FrameImageListCreateBlank(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{16, 16});
  const u32 cell = FrameImageListAllocIndex(icons);
  u8** bits = GrImageAlloc(GR_FORMAT_ARGB_8888, Coord2u{16, 16}, 1, nullptr);
  std::fill_n(reinterpret_cast<u32*>(bits[0]), 256, 0xFFE0A020u);
  HGrTexture amber = GrTextureCreate(bits, GR_FORMAT_ARGB_8888, Coord2u{16, 16}, 1, 0);
  GrImageFree(bits);
  FrameImageListBlitRect(icons, cell, amber, Coord2u{0, 0}, 0, 0);
  HandleClose(amber);
  DlgMsgSetImageList(icons);
  HandleClose(icons);
  const std::u16string text = TextEncode(1);
  u32 f = FrameCreate(desk, DLG_MSG_STYLE_ICON_0 | DLG_MSG_STYLE_BTN_CHECK | 0x8000 | 0x1000, 1,
                      &DlgMsgProc, const_cast<char16_t*>(text.c_str()), nullptr);
  const std::u16string ok = TextEncode(2), cancel = TextEncode(3), keep = TextEncode(4);
  FrameSendMessage(f, DLG_MSG_MSG_SET_BTN_5, const_cast<char16_t*>(ok.c_str()), nullptr);
  FrameSendMessage(f, DLG_MSG_MSG_SET_BTN_2, const_cast<char16_t*>(cancel.c_str()), nullptr);
  FrameSendMessage(f, DLG_MSG_MSG_SET_CHECK, const_cast<char16_t*>(keep.c_str()), nullptr);
  CtlSendMsg74(f, 1);
  texts.Finish();
  float avail[2] = {600, 400}, dims[2];
  FrameMeasure(dims, f, avail);
  Place(f, 4, 4, dims[0], dims[1]);
  FrameLayoutPass();
  texts.Finish();
  // A modal popup: centred on the screen.
  float rect[4], screen[2];
  FrameGetRect(rect, f);
  FrameGetScreenDims(screen);
  const auto Pixel = [&](float v, u32 axis) {
    return u32(v / screen[axis] * float(axis ? HEIGHT : WIDTH));
  };
  const u32 left = Pixel(rect[0], 0) - 2, bottom = Pixel(rect[1], 1) - 2;
  ExpectPicture("message_dialog", Pixel(rect[2], 0) + 2 - left, Pixel(rect[3], 1) + 2 - bottom,
                left, bottom);
  FrameDestroy(f);
  texts.Stop();
}

}  // namespace
