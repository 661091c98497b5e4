// The standard controls in the frame system over the recording back end
// (only the frame and control side is timed).
//
// Markup: a 500-line markup text with an anchor on every line, laid out
// (every anchor piece becomes a text button) and drawn, against the same
// text without markup drawn as plain text by the text control; the ratio is
// printed at the end.
//
// List: a list control of 10,000 rows scrolled page by page, in rows placed
// per second, against a plain frame placing the same rows' texts one by one
// at the same positions; the ratio is printed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/propctx.h"
#include "bench/benchreport.h"
#include "engine/controls/ctllist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametext.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "engine/text/strfile.h"
#include "engine/text/text.h"

namespace {

constexpr u32 LINES = 500;
constexpr u32 ROWS = 10000;
constexpr u32 STRINGS_PER_FILE = 16;
constexpr u32 STRING_ROW = 1;  // "Row %num1% of the list"

// The frame system on a recording device, with the text engine reading
// its string files from memory.
struct Stage {
  Stage() {
    previous = PropContextGet();
    context = PropContextCreate(0);
    PropContextSet(context);
    context->notInteractive = 0;
    TextSetDownloadFunc(nullptr, STRINGS_PER_FILE);
    TextStrFileStrings strings;
    strings[STRING_ROW].text = u"Row %num1% of the list";
    for (u32 n = 0; n < 4; ++n) {
      names[n] = u"/str/a/" + std::u16string(1, char16_t(u'0' + n));
      pointers[n] = names[n].c_str();
      io.m_disk[names[n]] = TextStrFileBuild(strings, n * STRINGS_PER_FILE, STRINGS_PER_FILE);
    }
    TextSetLanguageFiles(0, 4, pointers);
    device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    FrameInitialize(1024, 768);
  }
  ~Stage() {
    FrameShutdown();
    HandleClose(device);
    io.RunAll();
    PropContextSet(previous);
    PropContextDestroy(context);
    io.RunAll();
  }
  void Settle() {
    for (int i = 0; i < 8; ++i) {
      io.RunAll();
      TextUpdate(200);
    }
  }
  void Frame() {
    FrameLayoutPass();
    IFrame::SysDrawFrame(0.016f);
    recorder.Clear();
  }
  static void Place(u32 f, float x, float y, float w, float h) {
    const float pos[2] = {x, y}, size[2] = {w, h};
    FrameSetRect(f, pos, size);
  }

  ExeIoTest::CTestIo io;
  CGrRecorder recorder;
  PropContext* previous = nullptr;
  PropContext* context = nullptr;
  std::u16string names[4];
  const char16_t* pointers[4] = {};
  HGrDevice device = nullptr;
};

std::u16string Number(u32 n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// ---------------------------------------------------------------------------
// Markup against plain text

void LayOutAndDraw(Stage& stage, u32 f, benchmark::State& state) {
  stage.Frame();
  for (auto _ : state) {
    FrameInvalidateLayout(f);
    FrameUpdateLayout(f);
    FrameClearContent(f);
    stage.Frame();
  }
  state.counters["lines/s"] =
      benchmark::Counter(double(state.iterations()) * LINES, benchmark::Counter::kIsRate);
}

void BM_MarkupTextWithAnchors(benchmark::State& state) {
  Stage stage;
  std::u16string text;
  for (u32 i = 0; i < LINES; ++i)
    text += u"Line " + Number(i) + u": the <a=" + Number(i) + u">quest " + Number(i) +
            u"</a> waits beyond the hills<br>";
  const u32 f = FrameCreate(0, 0, 0, &CtlTextMlProc, nullptr, nullptr);
  Stage::Place(f, 0, 0, 600, LINES * 17.0f);
  // The decoded text arrives as the text engine would deliver it.
  FrameTextReadyMsg ready = {0, text.c_str()};
  IFrame::Send(IFrame::FromId(f), FRAME_MSG_TEXT_READY, &ready, nullptr);
  stage.Frame();
  u32 buttons = 0;
  for (u32 c = FrameGetRelative(f, FRAME_RELATION_FIRST_CHILD, 0); c;
       c = FrameGetRelative(f, FRAME_RELATION_NEXT_SIBLING, c))
    ++buttons;
  if (buttons != LINES)
    state.SkipWithError("not every anchor became a button");
  LayOutAndDraw(stage, f, state);
  FrameDestroy(f);
}
BENCHMARK(BM_MarkupTextWithAnchors)->Unit(benchmark::kMillisecond);

void BM_PlainTextOfTheSameLines(benchmark::State& state) {
  Stage stage;
  std::u16string text;
  for (u32 i = 0; i < LINES; ++i)
    text += u"Line " + Number(i) + u": the quest " + Number(i) + u" waits beyond the hills\n";
  const u32 f = FrameCreate(0, 0, 0, &CtlTextProc, nullptr, nullptr);
  Stage::Place(f, 0, 0, 600, LINES * 17.0f);
  CtlTextSetText(f, text.c_str());
  LayOutAndDraw(stage, f, state);
  FrameDestroy(f);
}
BENCHMARK(BM_PlainTextOfTheSameLines)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// A list scrolled page by page

constexpr float LIST_W = 300;
constexpr float LIST_H = 400;

// Rows shown on one page of the list (from its own line height).
u32 RowsPerPage(u32 f) {
  return u32(LIST_H / (FrameGetLineHeight(f) + 2));
}

void BM_ListPageByPage(benchmark::State& state) {
  Stage stage;
  const u32 f = FrameCreate(0, 0, 0, &CtlListProc, nullptr, nullptr);
  Stage::Place(f, 0, 0, LIST_W, LIST_H);
  for (u32 i = 0; i < ROWS; ++i) {
    CtlListItem row = {};
    row.fieldMask = FIELD_TEXT;
    row.text = const_cast<char16_t*>(TextEncodeParams(STRING_ROW, TEXT_PARAM_NUM1, i));
    FrameSendMessage(f, CTL_LIST_MSG_INSERT, &row, nullptr);
    TextFreeScratchBuffers();
  }
  stage.Settle();
  stage.Frame();
  const u32 page = RowsPerPage(f);
  u32 top = 0;
  for (auto _ : state) {
    top = top + page < ROWS ? top + page : 0;
    FrameSendMessage(f, CTL_LIST_MSG_SET_TOP, FrameMsgValue(top), nullptr);
    stage.Frame();
  }
  state.counters["rows/s"] =
      benchmark::Counter(double(state.iterations()) * page, benchmark::Counter::kIsRate);
  FrameDestroy(f);
}
BENCHMARK(BM_ListPageByPage)->Unit(benchmark::kMicrosecond);

// The reference: one frame that lays out the texts of a page of rows, one
// text layout per row, from the decoded texts of all rows.
struct Rows {
  std::vector<std::u16string> texts;
  u32 top = 0;
  u32 page = 0;
};
Rows s_rows;

u32 RowsProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_GET_CLASS_INFO) {
    *static_cast<FrameClassInfo*>(msg)->baseProc = &FrameBaseProc;
    return 0;
  }
  if (hdr->msgId == FRAME_MSG_PAINT_DONE) {
    const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
    if (done->invalidLayers & (1u << FRAME_LAYER_TEXT)) {
      const float row = FrameGetLineHeight(hdr->frameId) + 2;
      for (u32 i = 0; i < s_rows.page && s_rows.top + i < ROWS; ++i) {
        const std::u16string& text = s_rows.texts[s_rows.top + i];
        const float y1 = done->height - float(i) * row;
        const float rect[4] = {0, y1 - row, done->width, y1};
        FrameAddTextContent(hdr->frameId, text.c_str(), u32(text.size()), rect, 0,
                            FRAME_TEXT_STYLE_DEFAULT, 0, 0, nullptr, nullptr, FRAME_LAYER_TEXT);
      }
    }
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

void BM_PlainRowsPageByPage(benchmark::State& state) {
  Stage stage;
  s_rows.texts.clear();
  for (u32 i = 0; i < ROWS; ++i)
    s_rows.texts.push_back(u"Row " + Number(i) + u" of the list");
  const u32 f = FrameCreate(0, 0, 0, &RowsProc, nullptr, nullptr);
  Stage::Place(f, 0, 0, LIST_W, LIST_H);
  s_rows.page = RowsPerPage(f);
  s_rows.top = 0;
  stage.Frame();
  for (auto _ : state) {
    s_rows.top = s_rows.top + s_rows.page < ROWS ? s_rows.top + s_rows.page : 0;
    FrameClearContent(f);
    stage.Frame();
  }
  state.counters["rows/s"] =
      benchmark::Counter(double(state.iterations()) * s_rows.page, benchmark::Counter::kIsRate);
  FrameDestroy(f);
}
BENCHMARK(BM_PlainRowsPageByPage)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double markup = reporter.Ratio("BM_PlainTextOfTheSameLines", "BM_MarkupTextWithAnchors");
  const double list = reporter.Ratio("BM_PlainRowsPageByPage", "BM_ListPageByPage");
  if (markup > 0)
    std::printf("markup text vs plain text: %.2fx the plain text's speed (%.1f times slower)\n",
                markup, 1 / markup);
  if (list > 0)
    std::printf("list page by page vs plain rows: %.2fx the plain rows' speed\n", list);
  benchmark::Shutdown();
  return 0;
}
