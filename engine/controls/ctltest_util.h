// Shared fixtures of the control tests: the frame system with the text
// engine (string files in the in-memory disk) over a recording graphics
// device, whose built-in glyphs give every text the same fixed font; a
// parent frame that records the notifications of its children; and the
// golden-picture fixture that draws controls through the software device.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/controls/ctl.h"
#include "engine/controls/ctlime.h"
#include "engine/controls/ctlscroll.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametest.h"
#include "engine/frame/frametext.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "engine/text/text_testutil.h"

namespace ctltest {

using namespace frametest;

struct Notified {
  u32 frameId;
  u32 notifyId;
  u32 value;
  bool operator==(const Notified& o) const {
    return frameId == o.frameId && notifyId == o.notifyId && value == o.value;
  }
};

inline void PrintTo(const Notified& n, std::ostream* out) {
  *out << "{frame " << n.frameId << ", notify " << n.notifyId << ", " << n.value << "}";
}

inline std::vector<Notified>& NotifyLog() {
  static std::vector<Notified> s_log;
  return s_log;
}

// Records the control notifications (6 and up) that reach a test frame as
// their parent.
inline void RecordNotifications() {
  NotifyLog().clear();
  Handlers()[FRAME_MSG_NOTIFY] = [](const FrameMsgHeader*, void* msg, void*) {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (n->notifyId >= FRAME_NOTIFY_EX)
      NotifyLog().push_back({n->frameId, n->notifyId, n->value});
    return std::optional<u32>(0);
  };
}

// A class stacked on top of a control that counts the layers each rebuild
// asks for.
inline std::vector<u32>& Rebuilds() {
  static std::vector<u32> s_rebuilds;
  return s_rebuilds;
}

inline u32 RebuildSpyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_PAINT_DONE)
    Rebuilds().push_back(static_cast<const FramePaintDoneMsg*>(msg)->invalidLayers);
  return FrameCallBaseProc(hdr, msg, param);
}

// The frame system on the interactive text context with string files of
// language 0, and a recording graphics device for the fonts.
class CtlTextFixture : public TextTest::CTextTest {
 protected:
  void SetUp() override {
    CTextTest::SetUp();
    m_context->notInteractive = 0;
    UseLanguage(0);
    Put(0, Strings());
    Messages().clear();
    Handlers().clear();
    Rebuilds().clear();
    RecordNotifications();
    LogStore().clear();
    LogReader() = LogQueueCreate(0);
    m_recorder = std::make_unique<CGrRecorder>();
    device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
    FrameInitialize(1024, 768);
    parent = FrameCreate(0, 0, 0, &TestProc, nullptr, nullptr);
    Place(parent, 0, 0, 400, 300);
  }
  void TearDown() override {
    Handlers().clear();
    FrameShutdown();
    if (device)
      HandleClose(device);
    m_recorder.reset();
    LogQueueDestroy(LogReader());
    LogReader() = nullptr;
    CTextTest::TearDown();
  }
  virtual TextStrFileStrings Strings() { return {{1, {u"Hello"}}, {2, {u"Bye"}}}; }
  // Takes the string files away until Finish: they are still to come, as
  // from a download, and decodes wait for them (a file on this machine is
  // read at once, and its texts arrive before the decode returns).
  void FilesStillToCome() {
    for (const std::u16string& name : m_names[0])
      m_io.m_disk.erase(name);
    m_filesToCome = true;
  }
  // Lets the string files arrive and load and the decodes deliver.
  void Finish() {
    if (m_filesToCome) {
      Put(0, Strings());
      m_filesToCome = false;
    }
    for (int i = 0; i < 4; ++i)
      Settle(200);
  }
  bool m_filesToCome = false;
  static std::u16string Coded(u32 stringId) {
    const char16_t* coded = TextEncode(stringId);
    return coded ? std::u16string(coded) : std::u16string();
  }
  static void Place(u32 frameId, float x, float y, float w, float h) {
    const float pos[2] = {x, y};
    const float size[2] = {w, h};
    FrameSetRect(frameId, pos, size);
  }
  // Types the text into the focus, as TypeKeys.
  static void Type(const std::u16string& text) { TypeKeys(text); }
  // Lays out and rebuilds the content that waits.
  static void Redraw() {
    FrameLayoutPass();
    FrameContentTick(0);
  }
  std::unique_ptr<CGrRecorder> m_recorder;
  HHandle device = nullptr;
  u32 parent = 0;
};

// Draws frames through the software device and compares the bottom-left
// corner of the screen (PICTURE_W x PICTURE_H pixels, where frames placed
// near the origin show) with testdata/<name>.png. The screen is the
// smallest on which one frame unit is one pixel.
class CtlGoldenTest : public DxCoreTest {
 protected:
  static constexpr u32 WIDTH = 792;
  static constexpr u32 HEIGHT = 536;
  static constexpr u32 PICTURE_W = 160;
  static constexpr u32 PICTURE_H = 96;
  void SetUp() override {
    DxCoreTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    CreateDevice(m_width, m_height);
    Handlers().clear();
    RecordNotifications();
    LogReader() = LogQueueCreate(0);
    FrameInitialize(m_width, m_height);
    float screen[2];
    FrameGetScreenDims(screen);
    desk = FrameCreate(0, 0, 0, &PaintedProc, nullptr, nullptr);
    const float pos[2] = {0, 0};
    FrameSetRect(desk, pos, screen);
  }
  void TearDown() override {
    if (started) {
      Handlers().clear();
      FrameShutdown();
      LogQueueDestroy(LogReader());
      LogReader() = nullptr;
    }
    DxCoreTest::TearDown();
  }
  static void Place(u32 frameId, float x, float y, float w, float h) {
    const float pos[2] = {x, y};
    const float size[2] = {w, h};
    FrameSetRect(frameId, pos, size);
  }
  // Another size and place (pixels from the bottom-left) only for what
  // cannot be smaller or sits elsewhere (a dialog centred on the screen).
  void ExpectPicture(const char* name, u32 pictureW = PICTURE_W, u32 pictureH = PICTURE_H,
                     u32 left = 0, u32 bottom = 0) {
    for (int i = 0; i < 2; ++i) {
      FrameLayoutPass();
      IFrame::SysDrawFrame(0.016f);
    }
    std::vector<u32> pixels(m_width * m_height);
    ASSERT_TRUE(GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {m_width, m_height},
                                       pixels.data()));
    std::vector<u32> corner;
    corner.reserve(pictureW * pictureH);
    for (u32 y = m_height - bottom - pictureH; y < m_height - bottom; ++y)
      corner.insert(corner.end(), pixels.begin() + y * m_width + left,
                    pixels.begin() + y * m_width + left + pictureW);
    DxExpectGolden(corner, pictureW, pictureH, name);
  }
  u32 desk = 0;
  // The screen the test draws on: a test of what a player's window shows
  // sets another size in its constructor.
  u32 m_width = WIDTH;
  u32 m_height = HEIGHT;
};

}  // namespace ctltest

namespace ctltest {

// The test skin: a procedure stacked on a control (FrameAddClass) that
// answers the skin queries (button box, list metrics and texts, scroll
// metrics, candidate parameters) and draws the requests it knows in its own
// colours, so the stacked path is tested as well as the defaults.
struct SkinAnswers {
  float boxHeight = 12;  // button box (message 80)
  float boxWidth = 12;
  float boxGap = 4;
  u32 boxColour = 0xFF20C040;  // paint requests with first word 1
  // List metrics (message 78): borders left, bottom, right, top, row and
  // column spacing.
  float listMetrics[6] = {2, 2, 2, 2, 1, 2};
  // List texts: normal (89), unselectable (90), selected row (91).
  u32 listText[3] = {0xFFE0E0E0, 0xFF808080, 0xFF000000};
  // Scroll metrics (message 70 of a scroll bar): thickness, arrow length.
  float scrollMetrics[2] = {10, 8};
  // Candidate parameters (message 71 of a candidate window): the width of a
  // vertical list at least and its numbers'.
  float candVerticalMinWidth = 90;
  float candVerticalPrefixWidth = 12;
};

inline SkinAnswers& Skin() {
  static SkinAnswers s_skin;
  return s_skin;
}

// Paint requests the skin drew: {first word, layer}.
inline std::vector<std::pair<u32, u32>>& SkinPaints() {
  static std::vector<std::pair<u32, u32>> s_paints;
  return s_paints;
}

// The skin queries whose ids other controls use for other things: answered
// only on the control that asks them.
inline bool TestSkinAnswersControl(const FrameMsgHeader* hdr, void* param) {
  if (hdr->msgId == CTL_SCROLL_MSG_METRICS && param &&
      FrameHasClass(hdr->frameId, &CtlScrollProc)) {
    auto* metrics = static_cast<CtlScrollMetrics*>(param);
    metrics->thickness = Skin().scrollMetrics[0];
    metrics->arrowLength = Skin().scrollMetrics[1];
    return true;
  }
  if (hdr->msgId == CTL_IME_MSG_PARAMS && param && FrameHasClass(hdr->frameId, &CtlImeCandProc)) {
    auto* p = static_cast<CtlImeCandParams*>(param);
    p->verticalMinWidth = Skin().candVerticalMinWidth;
    p->verticalPrefixWidth = Skin().candVerticalPrefixWidth;
    return true;
  }
  return false;
}

inline u32 TestSkinProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (TestSkinAnswersControl(hdr, param))
    return 0;
  switch (hdr->msgId) {
    case 80:
      if (param) {
        float* box = static_cast<float*>(param);
        box[0] = Skin().boxHeight;
        box[1] = Skin().boxWidth;
        box[2] = Skin().boxGap;
      }
      return 0;
    case 78:  // list metrics: no message record, an answer record
      if (!msg && param) {
        float* m = reinterpret_cast<float*>(static_cast<u8*>(param) + sizeof(void*));
        *static_cast<void**>(param) = nullptr;
        std::copy(Skin().listMetrics, Skin().listMetrics + 6, m);
        return 0;
      }
      break;
    case 89:
    case 90:
    case 91: {
      const auto* text = static_cast<const FrameTextLayoutRecord*>(msg);
      FrameAddTextContent(hdr->frameId, text->text, u32(-1), text->rect, text->word1,
                          FRAME_TEXT_STYLE_DEFAULT, 0, Skin().listText[hdr->msgId - 89], nullptr,
                          nullptr, FRAME_LAYER_TEXT);
      return 0;
    }
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      if (paint->word1 != 1)
        break;
      SkinPaints().push_back({paint->word1, paint->layer});
      CtlAddFlatQuad(hdr->frameId, paint->rect, Skin().boxColour, paint->layer, paint->outModel);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// The test skin of dialogs: a dialog class that names DialogSkinBase() as
// its base (as the game's dialog classes do) and answers the dialog's class
// query (message 70: {button class, text class}) with the test skin for
// both, so the classes a dialog pushes on its children are tested too.
inline FrameProc& DialogSkinBase() {
  static FrameProc s_base = nullptr;
  return s_base;
}

inline u32 TestDialogSkinProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_GET_CLASS_INFO) {
    *static_cast<FrameClassInfo*>(msg)->baseProc = DialogSkinBase();
    return 0;
  }
  if (hdr->msgId == 70 && param) {
    FrameProc* classes = static_cast<FrameProc*>(param);
    classes[0] = &TestSkinProc;
    classes[1] = &TestSkinProc;
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

}  // namespace ctltest
