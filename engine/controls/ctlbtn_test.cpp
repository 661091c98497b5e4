// Buttons (push, check box, radio group, accelerators, mouse), images and
// image-list cells, with their golden pictures.
#include "engine/controls/ctlbtn.h"

#include <string>

#include "engine/controls/ctltest_util.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexture.h"

namespace {

using namespace ctltest;

FrameMouseMsg Mouse(u32 button, u32 over, u32 held) {
  return FrameMouseMsg{button, 0, 5, 5, over, held, 0};
}

void SendMouse(u32 frameId, u32 msgId, FrameMouseMsg mouse) {
  IFrame::Send(IFrame::FromId(frameId), msgId, &mouse, nullptr);
}

void PressKey(u32 key, u32 modifiers = 0) {
  const u32 record[3] = {key, 0, modifiers};
  IFrame::KeyDown(record);
  IFrame::KeyUp(record);
}

class CtlBtnTest : public CtlTextFixture {
 protected:
  TextStrFileStrings Strings() override { return {{1, {u"_Hello"}}}; }
  u32 MakeButton(u32 styles, u32 childId = 1) {
    u32 f = FrameCreate(parent, styles, childId, &CtlBtnProc, nullptr, nullptr);
    Place(f, 10, 10 + 30 * childId, 100, 24);
    return f;
  }
  std::vector<u32> Ids() {
    std::vector<u32> ids;
    for (const Notified& n : NotifyLog())
      ids.push_back(n.notifyId);
    NotifyLog().clear();
    return ids;
  }
};

TEST_F(CtlBtnTest, ACheckBoxTogglesAndNotifiesEachTime) {
  u32 box = MakeButton(CTLBTN_STYLE_CHECKBOX);
  CtlSendMsg70Void(box);
  EXPECT_EQ(Ids(), (std::vector<u32>{7, 6}));
  EXPECT_EQ(CtlGetMsg72(box), 1u);
  CtlSendMsg70Void(box);
  EXPECT_EQ(Ids(), (std::vector<u32>{8, 6}));
  EXPECT_EQ(CtlGetMsg72(box), 0u);
  // Message 71 sets the state without a notification.
  CtlSendMsg71(box, 5);
  EXPECT_EQ(CtlGetMsg72(box), 1u);
  EXPECT_TRUE(Ids().empty());
}

TEST_F(CtlBtnTest, ARadioGroupEndsAtAGroupStartOrANonButton) {
  // r1 (group) r2 r3 | r4 (group) r5 | text | r6
  u32 r1 = MakeButton(CTLBTN_STYLE_RADIO | CTLBTN_STYLE_GROUP, 1);
  u32 r2 = MakeButton(CTLBTN_STYLE_RADIO, 2);
  u32 r3 = MakeButton(CTLBTN_STYLE_RADIO, 3);
  u32 r4 = MakeButton(CTLBTN_STYLE_RADIO | CTLBTN_STYLE_GROUP, 4);
  u32 r5 = MakeButton(CTLBTN_STYLE_RADIO, 5);
  FrameCreate(parent, 0, 6, &TestProc, nullptr, nullptr);
  u32 r6 = MakeButton(CTLBTN_STYLE_RADIO, 7);
  for (u32 r : {r1, r2, r3, r4, r5, r6})
    CtlSendMsg71(r, 1);
  struct Case {
    const char* name;
    u32 clicked;
    std::vector<u32> checked;  // r1..r6 afterwards
  };
  const std::vector<Case> cases = {
      {"the middle one unchecks both sides of its group", r2, {0, 1, 0, 1, 1, 1}},
      {"a group start unchecks only forward", r4, {0, 1, 0, 1, 0, 1}},
      {"a non-button ends the group", r6, {0, 1, 0, 1, 0, 1}},
      {"the last one walks back to the group start", r3, {0, 0, 1, 1, 0, 1}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    CtlSendMsg70Void(t.clicked);
    std::vector<u32> got;
    for (u32 r : {r1, r2, r3, r4, r5, r6})
      got.push_back(CtlGetMsg72(r));
    EXPECT_EQ(got, t.checked);
  }
}

TEST_F(CtlBtnTest, ClickingACheckedRadioButtonUnchecksItsGroupSilently) {
  u32 r1 = MakeButton(CTLBTN_STYLE_RADIO | CTLBTN_STYLE_GROUP, 1);
  u32 r2 = MakeButton(CTLBTN_STYLE_RADIO, 2);
  CtlSendMsg71(r1, 1);
  CtlSendMsg71(r2, 1);
  NotifyLog().clear();
  CtlSendMsg70Void(r1);
  EXPECT_EQ(NotifyLog(), (std::vector<Notified>{{r1, 6, 0}}));
  EXPECT_EQ(CtlGetMsg72(r1), 1u);
  EXPECT_EQ(CtlGetMsg72(r2), 0u);
}

TEST_F(CtlBtnTest, TheLabelsUnderscoreBindsItsAccelerator) {
  u32 b = MakeButton(0);
  struct Case {
    const char* label;
    u32 key;
    bool clicks;
  };
  const Case cases[] = {
      {"_a lower-case letter", 65, true},
      {"_a with Alt", 65, true},
      {"Sa_ve: the letter after the mark", 86, true},
      {"_. punctuation binds nothing", '.', false},
      {"_7 a digit", 55, true},
  };
  const char16_t* labels[] = {u"_apple", u"_apple", u"Sa_ve", u"_.dot", u"_7"};
  for (u32 i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].label);
    CtlBtnSetText(b, labels[i]);
    NotifyLog().clear();
    PressKey(cases[i].key, i == 1 ? CTL_MODIFIER_ALT : 0);
    EXPECT_EQ(Ids(), cases[i].clicks ? std::vector<u32>{6} : std::vector<u32>{});
  }
  // A new label unbinds the old accelerator.
  CtlBtnSetText(b, u"_apple");
  CtlBtnSetText(b, u"_box");
  PressKey(65);
  EXPECT_TRUE(Ids().empty());
  PressKey(66);
  EXPECT_EQ(Ids(), std::vector<u32>{6});
}

TEST_F(CtlBtnTest, ACodedLabelBindsOnceDecoded) {
  FilesStillToCome();
  u32 b = FrameCreate(parent, 0, 1, &CtlBtnProc, const_cast<char16_t*>(Coded(1).c_str()),
                      nullptr);
  PressKey(72);
  EXPECT_TRUE(Ids().empty());
  Finish();
  PressKey(72);  // "_Hello"
  EXPECT_EQ(Ids(), std::vector<u32>{6});
  (void)b;
}

TEST_F(CtlBtnTest, AReleaseClicksOnlyOverTheButton) {
  u32 b = MakeButton(0);
  struct Step {
    u32 msgId;
    u32 over;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<u32> notified;
  };
  const Case cases[] = {
      {"press and release", {{FRAME_MSG_MOUSE_DOWN, 1}, {FRAME_MSG_CLICK, 1}}, {6}},
      {"press, move off, release",
       {{FRAME_MSG_MOUSE_DOWN, 1}, {FRAME_MSG_MOUSE_MOVE, 0}, {FRAME_MSG_CLICK, 0}},
       {}},
      {"press, move off and back, release",
       {{FRAME_MSG_MOUSE_DOWN, 1},
        {FRAME_MSG_MOUSE_MOVE, 0},
        {FRAME_MSG_MOUSE_MOVE, 1},
        {FRAME_MSG_CLICK, 1}},
       {6}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    for (const Step& s : t.steps)
      SendMouse(b, s.msgId, Mouse(0, s.over, s.msgId == FRAME_MSG_CLICK ? 0 : 1));
    EXPECT_EQ(Ids(), t.notified);
    EXPECT_EQ(CtlGetMsg73(b), 0u);
  }
  // Moving off unpushes; message 70 on a pushed button does nothing.
  SendMouse(b, FRAME_MSG_MOUSE_DOWN, Mouse(0, 1, 1));
  EXPECT_EQ(CtlGetMsg73(b), 1u);
  CtlSendMsg70Void(b);
  EXPECT_TRUE(Ids().empty());
  SendMouse(b, FRAME_MSG_MOUSE_MOVE, Mouse(0, 0, 1));
  EXPECT_EQ(CtlGetMsg73(b), 0u);
}

TEST_F(CtlBtnTest, ClickOnPressAndDisabledButtons) {
  u32 early = MakeButton(CTLBTN_STYLE_CLICK_ON_PRESS, 1);
  SendMouse(early, FRAME_MSG_MOUSE_DOWN, Mouse(0, 1, 1));
  EXPECT_EQ(Ids(), std::vector<u32>{6});
  SendMouse(early, FRAME_MSG_CLICK, Mouse(0, 1, 0));
  EXPECT_TRUE(Ids().empty());

  u32 off = MakeButton(CTLBTN_STYLE_DEFAULT, 2);
  FrameEnable(off, false);
  CtlSendMsg70Void(off);
  SendMouse(off, FRAME_MSG_MOUSE_DOWN, Mouse(0, 1, 1));
  SendMouse(off, FRAME_MSG_CLICK, Mouse(0, 1, 0));
  PressKey(20);
  EXPECT_TRUE(Ids().empty());
  EXPECT_EQ(CtlGetMsg73(off), 0u);
  // It still redraws on hover.
  FrameAddClass(off, &RebuildSpyProc, 0);
  Redraw();
  Rebuilds().clear();
  IFrame::Send(IFrame::FromId(off), FRAME_MSG_MOUSE_OVER, FrameMsgValue(1), nullptr);
  Redraw();
  EXPECT_EQ(Rebuilds().size(), 1u);
}

TEST_F(CtlBtnTest, StylesBindTheirKeys) {
  u32 esc = MakeButton(CTLBTN_STYLE_ESCAPE, 1);
  u32 ok = MakeButton(CTLBTN_STYLE_DEFAULT, 2);
  PressKey(CTL_KEY_ESCAPE);
  EXPECT_EQ(NotifyLog(), (std::vector<Notified>{{esc, 6, 0}}));
  NotifyLog().clear();
  for (u32 key : {20u, 105u, 21u}) {
    PressKey(key);
    EXPECT_EQ(NotifyLog(), (std::vector<Notified>{{ok, 6, 0}})) << key;
    NotifyLog().clear();
  }
}

std::vector<u32>& LabelHides() {
  static std::vector<u32> s_hides;
  return s_hides;
}

// Stacked on a button: records the hide word of every label request.
u32 LabelSpyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == CTLBTN_MSG_DRAW_LABEL)
    LabelHides().push_back(static_cast<const FrameTextLayoutRecord*>(msg)->word3);
  return FrameCallBaseProc(hdr, msg, param);
}

TEST_F(CtlBtnTest, BlinkingHidesTheLabelEveryPeriod) {
  u32 b = MakeButton(0);
  CtlBtnSetText(b, u"Blink");
  FrameAddClass(b, &LabelSpyProc, 0);
  Redraw();
  LabelHides().clear();
  const float period = 0.5f;
  FrameSendMessage(b, CTLBTN_MSG_SET_BLINK, const_cast<float*>(&period), nullptr);
  Redraw();
  FrameRunTimers(0.4f);  // not yet
  Redraw();
  FrameRunTimers(0.1f);
  Redraw();
  FrameRunTimers(0.5f);
  Redraw();
  FrameSendMessage(b, CTLBTN_MSG_SET_BLINK, nullptr, nullptr);
  Redraw();
  FrameRunTimers(0.5f);  // the timer is gone
  Redraw();
  EXPECT_EQ(LabelHides(), (std::vector<u32>{1, 0, 1, 0}));
}

TEST_F(CtlBtnTest, ASkinGivesTheBoxAndDrawsIt) {
  u32 plain = MakeButton(CTLBTN_STYLE_CHECKBOX, 1);
  CtlBtnSetText(plain, u"Sound");
  u32 skinned = MakeButton(CTLBTN_STYLE_CHECKBOX, 2);
  CtlBtnSetText(skinned, u"Sound");
  FrameAddClass(skinned, &TestSkinProc, 0);
  const float avail[2] = {300, 100};
  float a[2], b[2];
  FrameMeasure(a, plain, avail);
  FrameMeasure(b, skinned, avail);
  EXPECT_EQ(b[0], a[0] + Skin().boxWidth + Skin().boxGap);
  EXPECT_EQ(b[1], std::max(a[1], Skin().boxHeight + 8));
  SkinPaints().clear();
  Redraw();
  EXPECT_EQ(SkinPaints(), (std::vector<std::pair<u32, u32>>{{1, 4}}));
  // Without a box the check box draws no box request.
  u32 noBox = MakeButton(CTLBTN_STYLE_CHECKBOX | CTLBTN_STYLE_NO_BOX, 3);
  FrameAddClass(noBox, &TestSkinProc, 0);
  SkinPaints().clear();
  Redraw();
  EXPECT_TRUE(SkinPaints().empty());
}

TEST_F(CtlBtnTest, MinimumWidthStylesScaleTheHeight) {
  const std::pair<u32, float> cases[] = {
      {0, 1}, {CTLBTN_STYLE_WIDTH_3, 3}, {CTLBTN_STYLE_WIDTH_4_5, 4.5f}, {CTLBTN_STYLE_WIDTH_6, 6}};
  u32 id = 1;
  for (auto [style, factor] : cases) {
    u32 b = MakeButton(style, id++);
    float out[2];
    const float avail[2] = {1000, 100};
    FrameMeasure(out, b, avail);
    // The content and the borders of 4 on every side.
    const float line = FrameGetLineHeight(b);
    EXPECT_EQ(out[1], line + 8);
    EXPECT_EQ(out[0], line * factor + 8) << style;
  }
}

TEST_F(CtlBtnTest, MissingOutPointersAssert) {
  u32 b = MakeButton(0);
  EXPECT_ASSERT(FrameSendMessage(b, CTLBTN_MSG_GET_CHECKED, nullptr, nullptr), "checked");
  EXPECT_ASSERT(FrameSendMessage(b, CTLBTN_MSG_GET_PUSHED, nullptr, nullptr), "pushed");
  EXPECT_ASSERT(CtlBtnSetText(b, nullptr), "text");
  EXPECT_ASSERT(CtlBtnSetCodedText(0, u"x"), "frameId");
}

// Images: fitting modes and point mapping.
class CtlImgTest : public CtlTextFixture {
 protected:
  u32 MakeImage(u32 styles, float natural[2]) {
    const u32 white = 0xFFFFFFFF;
    HGrMaterial material = GrMaterialCreateColorEx(&white, 0, 0);
    CtlImgArt art = {material, {1, 1}, {0, 0}, {natural[0], natural[1]}};
    u32 f = FrameCreate(parent, styles, 1, &CtlImgProc, &art, nullptr);
    HandleClose(material);
    Place(f, 0, 0, 100, 100);
    Redraw();
    return f;
  }
  std::vector<float> PointAt(u32 f, float x, float y) {
    float out[2] = {-1, -1};
    CtlImgPoint p = {x, y, out};
    FrameSendMessage(f, CTLIMG_MSG_POINT_AT, &p, nullptr);
    return {out[0], out[1]};
  }
};

TEST_F(CtlImgTest, TheFittingModesPlaceTheArt) {
  float natural[2] = {200, 100};
  struct Case {
    const char* name;
    u32 styles;
    std::vector<float> bottomLeft;  // the image rectangle's corners
    std::vector<float> topRight;
  };
  const Case cases[] = {
      {"stretched over the frame", 0, {0, 0}, {100, 100}},
      {"fit: (100, 50) centred vertically", CTLIMG_STYLE_FIT, {0, 25}, {100, 75}},
      {"fill, cut both sides: the full art centred", CTLIMG_STYLE_FILL_CUT, {-50, 0}, {150, 100}},
      {"fill, cut the far side: from the origin", CTLIMG_STYLE_FILL_KEEP, {0, 0}, {200, 100}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    u32 f = MakeImage(t.styles, natural);
    EXPECT_EQ(PointAt(f, 0, 1), t.bottomLeft);
    EXPECT_EQ(PointAt(f, 1, 0), t.topRight);
    FrameDestroy(f);
  }
}

TEST_F(CtlImgTest, FractionsOfAnEmptyDrawingAreZero) {
  u32 f = FrameCreate(parent, 0, 1, &CtlImgProc, nullptr, nullptr);
  float out[2] = {-1, -1};
  CtlImgPoint p = {30, 40, out};
  FrameSendMessage(f, CTLIMG_MSG_FRACTION_OF, &p, nullptr);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  float natural[2] = {200, 100};
  u32 g = MakeImage(CTLIMG_STYLE_FIT, natural);
  CtlImgPoint q = {25, 50, out};
  FrameSendMessage(g, CTLIMG_MSG_FRACTION_OF, &q, nullptr);
  EXPECT_EQ(out[0], 0.25f);
  EXPECT_EQ(out[1], 0.5f);
  // Measured at its natural size, scaled down into the room given.
  float size[2];
  const float avail[2] = {50, 100};
  FrameMeasure(size, g, avail);
  EXPECT_EQ(size[0], 50);
  EXPECT_EQ(size[1], 25);
}

TEST_F(CtlImgTest, AnImageListCellShowsAndReportsItsIndex) {
  HFrameImageList list = FrameImageListCreateBlank(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{16, 8});
  u32 cell = FrameImageListAllocIndex(list);
  CtlImageListCell start = {list, cell};
  u32 f = FrameCreate(parent, 0, 1, &CtlImageListProc, &start, nullptr);
  HFrameImageList got = nullptr;
  u32 index = 99;
  CtlImageListGetImage(f, &got, &index);
  EXPECT_EQ(index, cell);
  ASSERT_NE(got, nullptr);
  HandleClose(got);
  float size[2];
  FrameMeasureDefault(size, f);
  EXPECT_EQ(size[0], 16);
  EXPECT_EQ(size[1], 8);
  FrameSendMessage(f, CTLIMAGELIST_MSG_SET_INDEX, FrameMsgValue(3), nullptr);
  EXPECT_EQ(CtlGetMsg71(f), 3u);
  u32 empty = FrameCreate(parent, 0, 2, &CtlImageListProc, nullptr, nullptr);
  EXPECT_ASSERT(FrameSendMessage(empty, CTLIMAGELIST_MSG_SET_INDEX, FrameMsgValue(2), nullptr),
                "m_imageList");
  EXPECT_ASSERT(CtlImageListSetList(empty, nullptr, 0), "image.imageList");
  HandleClose(list);
}

using CtlBtnGoldenTest = CtlGoldenTest;

TEST_F(CtlBtnGoldenTest, AButtonInItsFiveStates) {
  if (IsSkipped())
    return;
  const char16_t* labels[] = {u"Normal", u"Hover", u"Pushed", u"Checked", u"Off"};
  u32 buttons[5];
  for (u32 i = 0; i < 5; ++i) {
    buttons[i] = FrameCreate(desk, i == 3 ? CTLBTN_STYLE_CHECKBOX | CTLBTN_STYLE_NO_BOX : 0, i + 1,
                             &CtlBtnProc, nullptr, nullptr);
    Place(buttons[i], 4 + (i % 2) * 78, 70 - (i / 2) * 22, 74, 20);
    CtlBtnSetText(buttons[i], labels[i]);
  }
  IFrame::SetState(IFrame::FromId(buttons[1]), FRAME_STATE_MOUSE_OVER, 0, 0);
  SendMouse(buttons[2], FRAME_MSG_MOUSE_DOWN, Mouse(0, 1, 1));
  CtlSendMsg71(buttons[3], 1);
  FrameEnable(buttons[4], false);
  ExpectPicture("button_states");
}

TEST_F(CtlBtnGoldenTest, ABoxedCheckBoxAndARadioGroup) {
  if (IsSkipped())
    return;
  const char16_t* labels[] = {u"Music", u"Low", u"High"};
  const u32 styles[] = {CTLBTN_STYLE_CHECKBOX, CTLBTN_STYLE_RADIO | CTLBTN_STYLE_GROUP,
                        CTLBTN_STYLE_RADIO};
  for (u32 i = 0; i < 3; ++i) {
    u32 b = FrameCreate(desk, styles[i], i + 1, &CtlBtnProc, nullptr, nullptr);
    FrameAddClass(b, &TestSkinProc, 0);
    Place(b, 4, 70 - i * 24, 100, 20);
    CtlBtnSetText(b, labels[i]);
    if (i != 2)
      CtlSendMsg70Void(b);
  }
  ExpectPicture("button_boxes");
}

TEST_F(CtlBtnGoldenTest, TheThreeImageFittingModes) {
  if (IsSkipped())
    return;
  // An 8 x 4 art at natural size (40, 20): red, green, green, blue columns
  // two texels wide.
  u8** bits = GrImageAlloc(GR_FORMAT_ARGB_8888, Coord2u{8, 4}, 1, nullptr);
  u32* p = reinterpret_cast<u32*>(bits[0]);
  const u32 columns[4] = {0xFFE02020, 0xFF20C040, 0xFF20C040, 0xFF2040E0};
  for (u32 i = 0; i < 32; ++i)
    p[i] = columns[(i % 8) / 2];
  HGrTexture texture = GrTextureCreate(bits, GR_FORMAT_ARGB_8888, Coord2u{8, 4}, 1, 0);
  GrImageFree(bits);
  const u32 texOp = 0;
  HGrMaterial material = GrMaterialCreate(1, &texture, &texOp, nullptr, nullptr, nullptr, 0, 0);
  HandleClose(texture);
  const u32 modes[] = {CTLIMG_STYLE_FIT, CTLIMG_STYLE_FILL_CUT, CTLIMG_STYLE_FILL_KEEP};
  for (u32 i = 0; i < 3; ++i) {
    CtlImgArt art = {material, {1, 1}, {0, 0}, {40, 20}};
    u32 f = FrameCreate(desk, modes[i], i + 1, &CtlImgProc, &art, nullptr);
    Place(f, 4 + i * 50, 30, 30, 30);
  }
  HandleClose(material);
  ExpectPicture("image_fitting");
}

}  // namespace
