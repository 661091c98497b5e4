// The text control: coded and plain texts, colours, flags, measuring, the
// UI-scale reload and its golden pictures.
#include "engine/controls/ctltext.h"

#include <string>

#include "engine/controls/ctltest_util.h"
#include "engine/gr/grmodel.h"

namespace {

using namespace ctltest;

std::u16string Str(const TArray<char16_t>& text) {
  return text.Count() ? std::u16string(text.Ptr()) : std::u16string(u"<no terminator>");
}

class CtlTextTest : public CtlTextFixture {
 protected:
  u32 MakeText(const char16_t* coded, u32 styles = 0) {
    u32 f = FrameCreate(parent, styles, 1, &CtlTextProc, const_cast<char16_t*>(coded), nullptr);
    Place(f, 10, 10, 200, 40);
    return f;
  }
  std::u16string Stored(u32 f) {
    TArray<char16_t> out;
    CtlSendMsg70Param(f, &out);
    return Str(out);
  }
  std::u16string Shown(u32 f) {
    TArray<char16_t> out;
    CtlTextGetDecodedText(f, &out);
    return Str(out);
  }
  std::vector<float> Measured(u32 f) {
    float out[2];
    const float avail[2] = {300, 100};
    FrameMeasure(out, f, avail);
    return {out[0], out[1]};
  }
  // Stacks the rebuild spy on the control and lets its first drawing pass.
  void Spy(u32 f) {
    FrameAddClass(f, &RebuildSpyProc, 0);
    Redraw();
    Rebuilds().clear();
  }
};

TEST_F(CtlTextTest, WithoutATextItShowsNothingAndMeasuresEmpty) {
  u32 f = MakeText(nullptr);
  EXPECT_EQ(Shown(f), u"");
  EXPECT_EQ(Stored(f), u"");
  EXPECT_EQ(Measured(f), (std::vector<float>{0, 0}));
  u32 oneLine = MakeText(nullptr, CTLTEXT_STYLE_LAYOUT_16);
  EXPECT_EQ(Measured(oneLine), (std::vector<float>{0, FrameGetLineHeight(oneLine)}));
  EXPECT_GT(FrameGetLineHeight(oneLine), 0);
  // A text control takes no mouse input.
  EXPECT_TRUE(NotifyLog().empty());
}

TEST_F(CtlTextTest, ACodedTextShowsOnceDecodedAndNotifies) {
  FilesStillToCome();
  const std::u16string coded = Coded(1);
  u32 f = MakeText(coded.c_str());
  EXPECT_EQ(Shown(f), u"");
  EXPECT_EQ(Stored(f), coded);
  EXPECT_EQ(Measured(f), (std::vector<float>{0, 0}));
  Finish();
  EXPECT_EQ(Shown(f), u"Hello");
  EXPECT_EQ(Stored(f), coded);
  EXPECT_EQ(NotifyLog(), (std::vector<Notified>{{f, CTLTEXT_NOTIFY_DECODED, 0}}));
  EXPECT_GT(Measured(f)[0], 0);
}

TEST_F(CtlTextTest, OnlyTheLastCodedTextSetWhileDecodingArrives) {
  FilesStillToCome();
  const std::u16string first = Coded(1), second = Coded(2);
  u32 f = MakeText(first.c_str());
  CtlTextSetCodedText(f, second.c_str());
  EXPECT_EQ(Shown(f), u"");
  EXPECT_EQ(Stored(f), second);
  Finish();
  EXPECT_EQ(Shown(f), u"Bye");
  EXPECT_EQ(NotifyLog(), (std::vector<Notified>{{f, CTLTEXT_NOTIFY_DECODED, 0}}));
}

TEST_F(CtlTextTest, APlainTextShowsAtOnce) {
  u32 f = MakeText(nullptr);
  CtlTextSetText(f, u"Plain words");
  EXPECT_EQ(Shown(f), u"Plain words");
  EXPECT_EQ(Stored(f), u"Plain words");
  float wide[2], narrow[2];
  const float avail[2] = {1000, 100};
  FrameMeasure(wide, f, avail);
  CtlTextSetText(f, u"Plain");
  FrameMeasure(narrow, f, avail);
  EXPECT_LT(narrow[0], wide[0]);
  EXPECT_EQ(narrow[1], FrameGetLineHeight(f));
  EXPECT_TRUE(NotifyLog().empty());
}

TEST_F(CtlTextTest, AUiScaleChangeDecodesACodedTextAgain) {
  const std::u16string coded = Coded(1);
  u32 codedText = MakeText(coded.c_str());
  u32 plain = MakeText(nullptr);
  CtlTextSetText(plain, u"Kept");
  Finish();
  NotifyLog().clear();
  FrameSetLanguage(0, 1 | 2);  // keeps the fonts; the broadcast's second word is 1
  EXPECT_EQ(Shown(plain), u"Kept");
  Finish();
  EXPECT_EQ(Shown(codedText), u"Hello");
  EXPECT_EQ(Stored(codedText), coded);
  EXPECT_EQ(NotifyLog(), (std::vector<Notified>{{codedText, CTLTEXT_NOTIFY_DECODED, 1}}));
}

TEST_F(CtlTextTest, SettingTheSameColourOrFlagsTwiceDoesNotRedraw) {
  u32 f = MakeText(nullptr);
  CtlTextSetText(f, u"Colour");
  Spy(f);
  const u32 red = 0xFFFF0000;
  CtlSendMsg74(f, CtlPtrValue(&red));
  Redraw();
  EXPECT_EQ(Rebuilds(), std::vector<u32>{0x40});
  EXPECT_EQ(CtlGetMsg71(f), red);
  CtlSendMsg74(f, CtlPtrValue(&red));
  FrameSendMessage(f, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(0), nullptr);
  Redraw();
  EXPECT_EQ(Rebuilds(), std::vector<u32>{0x40});
  FrameSendMessage(f, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(1), nullptr);
  Redraw();
  EXPECT_EQ(Rebuilds(), (std::vector<u32>{0x40, 0x40}));
  // A colour differing only in alpha is a new colour.
  const u32 halfRed = 0x80FF0000;
  CtlSendMsg74(f, CtlPtrValue(&halfRed));
  Redraw();
  EXPECT_EQ(Rebuilds().size(), 3u);
}

TEST_F(CtlTextTest, TheModelColourRecoloursTheGlyphsWithoutALayout) {
  u32 f = MakeText(nullptr, CTLTEXT_STYLE_MODEL);
  CtlTextSetText(f, u"Glyphs");
  Spy(f);
  const HGrModel* models = nullptr;
  ASSERT_GT(FrameGetContentModels(f, FRAME_LAYER_TEXT, &models), 0u);
  const u32 green = 0xFF00FF00;
  FrameSendMessage(f, CTLTEXT_MSG_SET_MODEL_COLOR, const_cast<u32*>(&green), nullptr);
  Redraw();
  EXPECT_TRUE(Rebuilds().empty());
  EXPECT_TRUE(NotifyLog().empty());
  // Only the model kind takes a model colour.
  u32 plain = MakeText(nullptr);
  EXPECT_ASSERT(FrameSendMessage(plain, CTLTEXT_MSG_SET_MODEL_COLOR, const_cast<u32*>(&green),
                                 nullptr),
                "FrameTestStyles(hdr.frameId, CTLTEXT_STYLE_MODEL)");
}

TEST_F(CtlTextTest, MissingPointersAssert) {
  u32 f = MakeText(nullptr);
  EXPECT_ASSERT(CtlTextSetText(f, nullptr), "text");
  EXPECT_ASSERT(CtlTextSetCodedText(f, nullptr), "codedText");
  EXPECT_ASSERT(CtlTextGetDecodedText(f, nullptr), "decodedText");
  EXPECT_ASSERT(FrameSendMessage(f, CTLTEXT_MSG_GET_COLOR, nullptr, nullptr), "color");
  EXPECT_ASSERT(CtlSendMsg70Param(f, nullptr), "text");
}

using CtlTextGoldenTest = CtlGoldenTest;

TEST_F(CtlTextGoldenTest, PlainAndModelColouredText) {
  if (IsSkipped())
    return;
  u32 plain = FrameCreate(desk, CTLTEXT_STYLE_LAYOUT_1, 1, &CtlTextProc, nullptr, nullptr);
  Place(plain, 4, 60, 150, 20);
  CtlTextSetText(plain, u"Gates at dawn");
  const u32 amber = 0xFFFFC040;
  CtlSendMsg74(plain, CtlPtrValue(&amber));
  u32 model = FrameCreate(desk, CTLTEXT_STYLE_MODEL, 2, &CtlTextProc, nullptr, nullptr);
  Place(model, 4, 20, 150, 20);
  CtlTextSetText(model, u"Model glyphs");
  FrameLayoutPass();
  IFrame::SysDrawFrame(0.016f);
  const u32 blue = 0xFF4080FF;
  FrameSendMessage(model, CTLTEXT_MSG_SET_MODEL_COLOR, const_cast<u32*>(&blue), nullptr);
  ExpectPicture("text_plain_and_model");
}

}  // namespace
