// The match's score displays: the summary line across the game view
// (scoresummary.cpp), the score boxes of the mission status window
// (scorebox.cpp), the score chart window and its history graph
// (scorechart.cpp, scorehistory.cpp).
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// ---- the summary: the game view's child 100 ----
// Create parameter and control message 70: const UiMsgScoreSummary*.
constexpr u32 SCORE_SUMMARY_MSG_SET = 70;
constexpr u32 SCORE_SUMMARY_CHILD_TEXT_A = 0;
constexpr u32 SCORE_SUMMARY_CHILD_TEXT_B = 1;
constexpr u32 SCORE_SUMMARY_CHILD_EFFECT_A = 2;
constexpr u32 SCORE_SUMMARY_CHILD_EFFECT_B = 3;
constexpr u32 SCORE_SUMMARY_CHILD_TEXT = 4;
constexpr u32 SCORE_SUMMARY_STYLES = 0x100;
constexpr s32 SCORE_SUMMARY_LAYER = 3;
constexpr u32 SCORE_SUMMARY_ONE_TEXT_COLOR = 0xFFFFFFFF;

u32 ScoreSummaryProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the history graph: the chart window's drawing area ----
constexpr u32 SCORE_TYPES = 3;                // below CHAR_SCORES_TEAM
constexpr u32 SCORE_HISTORY_MSG_ENABLE = 70;  // msg: const ScoreSeriesEnable*
constexpr u32 SCORE_HISTORY_MSG_TYPE = 71;    // msg: score type
constexpr u32 SCORE_HISTORY_MSG_SCROLL = 72;  // msg: scroll offset in units
constexpr u32 SCORE_HISTORY_MSG_STATE =
    73;  // param: ScoreHistoryState* as the next render draws it
constexpr u32 SCORE_HISTORY_NOTIFY_EXTENT = 6;     // value: the scroll extent in units
constexpr float SCORE_HISTORY_STEP = 32.0f / 15;   // units between two samples
constexpr float SCORE_HISTORY_BASE = 12;           // the line's y for a value of 0
constexpr float SCORE_HISTORY_LABEL_STEP = 32;     // units between two time labels
constexpr u32 SCORE_HISTORY_MAX_VERTICES = 65535;  // 16-bit indices

struct ScoreSeriesEnable {
  u32 series;
  u32 enabled;
};

// What a graph shows, for tests.
struct ScoreHistoryState {
  u32 type;
  u32 scroll;
  float width, height;
  u32 seriesCount;
  u32 enabledMask;
  u32 vertexCount[16];  // of each series' line as last built
  u32 labelCount;
  u32 firstLabelSeconds;
};

// The thick line of one series: five words per vertex (x, y, z = 0 and two
// words of 0) and 16-bit triangle indices.
struct ScoreLineGeometry {
  std::vector<float> vertices;
  std::vector<u16> indices;
  u32 VertexCount() const { return u32(vertices.size() / 5); }
};
// Builds the line of the samples seen from the scroll offset (units, even)
// across a graph of width x height units: sample offset / 2 first, drawn
// from x = offset on, 32/15 units apart, 3 units thick with mitred joins.
// Fewer than two samples from there on draw nothing.
void ScoreHistoryBuildLine(const u8* samples, u32 count, u32 scroll, float width, float height,
                           ScoreLineGeometry* out);
// The text of a time label: "m:ss" as "%02u:%02u" below an hour, else
// "%u:%02u:%02u".
std::u16string ScoreHistoryLabelText(u32 seconds);

// Create parameter: const u32* score type.
u32 ScoreHistoryProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the chart window: the game view's floating dialog "ScoreChart" ----
constexpr u32 SCORE_CHART_CHILD_HISTORY = 0;
constexpr u32 SCORE_CHART_CHILD_DROPLIST = 1;
constexpr u32 SCORE_CHART_CHILD_SCROLL = 2;
constexpr u32 SCORE_CHART_MSG_ENABLE = 70;  // msg: const ScoreSeriesEnable*
constexpr u32 SCORE_CHART_LINE = 32;
constexpr u32 SCORE_CHART_PAGE = 128;
// The score type the chart plots when it opens: the one chosen last.
u32 ScoreChartGetLastType();
void ScoreChartResetLastType();  // tests: back to type 2
u32 ScoreChartProc(const FrameMsgHeader* hdr, void* msg, void* param);

// ---- the score boxes: the mission status window's child 0 ----
constexpr u32 SCORE_BOXES = 6;
constexpr u32 SCORE_BOX_MSG_SET = 70;  // msg: const UiMsgScoreBox*
constexpr u32 SCORE_BOX_CHILD_EFFECT = 0;
constexpr u32 SCORE_BOX_CHILD_ICON = 1;
constexpr u32 SCORE_BOX_CHILD_COUNTDOWN = 2;
constexpr u32 SCORE_BOX_CHILD_VALUE = 3;
constexpr u32 SCORE_BOX_CHILD_TITLE = 4;
constexpr u32 SCORE_BOX_FLAG_BIG_VALUE = 0x1;
constexpr u32 SCORE_BOX_FLAG_COUNTDOWN = 0x2;
constexpr u32 SCORE_BOX_FLAG_FRAMED = 0x4;
constexpr u32 SCORE_BOX_ICON_ART = 904000;  // 18 cells of 52 x 52 in 512 x 128
constexpr float SCORE_BOX_ICON_SIZE = 52;
// Container placement flags.
constexpr u32 SCORE_BOXES_RIGHT = 0x1;
constexpr u32 SCORE_BOXES_UPPER = 0x2;
constexpr u32 SCORE_BOXES_TALL = 0x4;
constexpr u32 SCORE_BOXES_MSG_FLAGS = 70;  // param: u32* the placement flags
// Whether an icon kind shows a cell (11, 12, 13, 15 and 18 and above none).
bool ScoreBoxHasIcon(u32 kind);
// The box's words 2 and 4 (title, value) are text ids, 0 none: the record
// comes over the wire.
u32 ScoreBoxesProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 ScoreBoxProc(const FrameMsgHeader* hdr, void* msg, void* param);
