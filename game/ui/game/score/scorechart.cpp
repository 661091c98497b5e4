// The score chart window (score.h): a drop list of the score types, the
// history graph and the scroll bar along the time axis, placed by the form
// "ScoreChart".
#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/str.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlscroll.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/score/score.h"

// Named after the file: the library's files compile in batches.
namespace scorechart_impl {

constexpr u32 FIRST_TYPE = 2;
constexpr u32 SCROLL_STYLES = 0x2000;
struct TypeRow {
  u32 type;
  u32 text;
};
constexpr TypeRow TYPES[] = {{2, 53736}, {0, 53227}, {1, 53228}};

u32 s_lastScoreType = FIRST_TYPE;

u32 SortByText(const char16_t* a, u32, const char16_t* b, u32) {
  return StrCmp(a ? a : u"", b ? b : u"") > 0 ? 1 : 0;
}

s32 Pos(u32 bar) {
  s32 pos = 0;
  FrameSendMessage(bar, CTL_SCROLL_MSG_GET_POS, nullptr, &pos);
  return pos;
}

s32 Upper(u32 bar) {
  s32 range[2] = {0, 0};
  FrameSendMessage(bar, CTL_SCROLL_MSG_GET_RANGE, nullptr, range);
  return range[1];
}

void Scroll(u32 frame, s32 pos) {
  const u32 bar = FrameGetChild(frame, SCORE_CHART_CHILD_SCROLL);
  const u32 graph = FrameGetChild(frame, SCORE_CHART_CHILD_HISTORY);
  if (!bar)
    return;
  FrameSendMessage(bar, CTL_SCROLL_MSG_SET_POS, FrameMsgValue(unsigned_ptr(std::max(pos, 0))),
                   nullptr);
  if (graph)
    FrameSendMessage(graph, SCORE_HISTORY_MSG_SCROLL,
                     FrameMsgValue(unsigned_ptr(std::max(Pos(bar), 0))), nullptr);
}

// The graph's scroll extent changed: the bar's range follows it, and a
// chart shown to its end keeps showing the newest samples.
void OnExtent(u32 frame, u32 extent) {
  const u32 bar = FrameGetChild(frame, SCORE_CHART_CHILD_SCROLL);
  if (!bar)
    return;
  const s32 upper = Upper(bar);
  const s32 wanted = s32(extent) + s32(SCORE_CHART_LINE);
  if (wanted == upper)
    return;
  const s32 pos = Pos(bar);
  const s32 range[2] = {0, wanted};
  FrameSendMessage(bar, CTL_SCROLL_MSG_SET_RANGE, const_cast<s32*>(range), nullptr);
  if (pos >= upper - s32(SCORE_CHART_LINE) && pos + s32(SCORE_CHART_LINE) < wanted)
    Scroll(frame, s32(extent) + 2 * s32(SCORE_CHART_LINE));
}

void Create(u32 frame) {
  const u32 list = FrameCreate(frame, 0, SCORE_CHART_CHILD_DROPLIST, &UiCtlDropListProc, nullptr,
                               u"ScoreDroplist");
  u32 selected = 0;
  if (list) {
    FrameSendMessage(list, CTL_DROPLIST_MSG_SET_SORT, reinterpret_cast<void*>(&SortByText),
                     nullptr);
    for (const TypeRow& row : TYPES)
      CtlDropListAddEntry(list, TextEncode(row.text), row.type);
    u32 count = 0;
    FrameSendMessage(list, CTL_DROPLIST_MSG_GET_COUNT, &count, nullptr);
    for (u32 i = 0; i < count; ++i)
      if (CtlDropListGetItemData(list, i) == s_lastScoreType)
        selected = i;
  }
  u32 type = s_lastScoreType;
  FrameCreate(frame, 0, SCORE_CHART_CHILD_HISTORY, &ScoreHistoryProc, &type, u"History");
  if (const u32 bar = FrameCreate(frame, SCROLL_STYLES, SCORE_CHART_CHILD_SCROLL, &UiCtlScrollProc,
                                  nullptr, u"Scrollbar")) {
    const s32 range[2] = {0, 0};
    FrameSendMessage(bar, CTL_SCROLL_MSG_SET_RANGE, const_cast<s32*>(range), nullptr);
    FrameSendMessage(bar, CTL_SCROLL_MSG_SET_POS, FrameMsgValue(0), nullptr);
  }
  if (list)
    FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(selected), nullptr);
  FrameSetForm(frame, u"ScoreChart");
}

}  // namespace scorechart_impl

u32 ScoreChartGetLastType() {
  return scorechart_impl::s_lastScoreType;
}

void ScoreChartResetLastType() {
  scorechart_impl::s_lastScoreType = scorechart_impl::FIRST_TYPE;
}

u32 ScoreChartProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace scorechart_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      Create(frame);
      return 0;
    case SCORE_CHART_MSG_ENABLE:
      if (const u32 graph = FrameGetChild(frame, SCORE_CHART_CHILD_HISTORY))
        FrameSendMessage(graph, SCORE_HISTORY_MSG_ENABLE, msg, nullptr);
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != frame)
        break;
      const u32 bar = FrameGetChild(frame, SCORE_CHART_CHILD_SCROLL);
      switch (n->childId) {
        case SCORE_CHART_CHILD_DROPLIST:
          if (n->notifyId == CTL_DROPLIST_NOTIFY_SELECTION) {
            const u32 type = CtlDropListGetItemData(n->frameId, n->value);
            ASSERTMSG(type < SCORE_TYPES, "s_lastScoreType < CHAR_SCORES_TEAM");
            if (type < SCORE_TYPES) {
              s_lastScoreType = type;
              if (const u32 graph = FrameGetChild(frame, SCORE_CHART_CHILD_HISTORY))
                FrameSendMessage(graph, SCORE_HISTORY_MSG_TYPE, FrameMsgValue(type), nullptr);
            }
          }
          return 0;
        case SCORE_CHART_CHILD_HISTORY:
          if (n->notifyId == SCORE_HISTORY_NOTIFY_EXTENT)
            OnExtent(frame, n->value);
          return 0;
        case SCORE_CHART_CHILD_SCROLL:
          if (!bar)
            return 0;
          switch (n->notifyId) {
            case CTL_SCROLL_NOTIFY_STEP_INC:
              Scroll(frame, Pos(bar) + s32(SCORE_CHART_LINE));
              break;
            case CTL_SCROLL_NOTIFY_STEP_DEC:
              Scroll(frame, Pos(bar) - s32(SCORE_CHART_LINE));
              break;
            case CTL_SCROLL_NOTIFY_PAGE_INC:
              Scroll(frame, Pos(bar) + s32(SCORE_CHART_PAGE));
              break;
            case CTL_SCROLL_NOTIFY_PAGE_DEC:
              Scroll(frame, Pos(bar) - s32(SCORE_CHART_PAGE));
              break;
            case CTL_SCROLL_NOTIFY_POS:
              Scroll(frame, s32(n->value));
              break;
          }
          return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
