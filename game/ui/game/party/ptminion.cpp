// The minion roster window (see ptminion.h).
#include "game/ui/game/party/ptminion.h"

#include <cstring>
#include <vector>

#include "base/rtl/log.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/party/cli/partycli.h"
#include "game/ui/controls/uictlgroupheader.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/party/ptroster.h"
#include "game/ui/game/party/ptutil.h"
#include "game/uimsg/uimsg.h"

namespace ptminion_impl {

constexpr u32 VIEW_STYLES = 0x20380;
constexpr u32 LIST_STYLES = 768;
constexpr u32 HEADER_STYLES = 0x2300;
constexpr u32 STYLE_FLAGGED_ONLY = 0x1000;
constexpr u32 STYLE_NO_GROUPS = 0x8000;
constexpr u32 ITEM_STYLE_MASK = 0x7FFF;
constexpr u32 MINION_FLAG_FLAGGED = 0x400;
constexpr u32 TEXT_FIRST = 88052;
constexpr u32 TEXT_SECOND = 94075;
constexpr u32 WINDOW_MIN_WIDTH = 200;
constexpr u32 WINDOW_FIXED = 50;
constexpr u32 ROW_NUDGE = 5;
constexpr u32 NOTIFY_CONTENT_CHANGED = 0x7FFFFFFF;

class CPtMinionRoster : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    if (createParam)
      std::memcpy(&m_party, createParam, 4);
    if (FrameTestStyles(m_frameId, STYLE_NO_GROUPS))
      return;
    AddGroup(PT_MINION_LIST_FIRST, PT_MINION_HEADER_FIRST, TEXT_FIRST);
    AddGroup(PT_MINION_LIST_SECOND, PT_MINION_HEADER_SECOND, TEXT_SECOND);
    for (u32 i = 0; i < PartyCliGetMinionCount(m_party); ++i) {
      const u32* agent = PartyCliGetMinion(m_party, i);
      if (!agent) {
        LogPrintfAnsi(1, "Minion roster: minion %u of party %u is missing", i, m_party);
        continue;
      }
      Add(*agent);
    }
    FrameRegisterMessage(m_frameId, UI_MSG_PARTY_MINION_ADD);
    FrameRegisterMessage(m_frameId, UI_MSG_PARTY_MINION_REMOVE);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case UI_MSG_PARTY_MINION_ADD:
        if (const auto* agent = static_cast<const u32*>(PtPartyRecordFor(msg, m_party)))
          Add(*agent);
        return 0;
      case UI_MSG_PARTY_MINION_REMOVE:
        if (msg && PtMsgWord(msg, 0) == m_party)
          Remove(PtMsgWord(msg, 1));
        return 0;
      case PT_MINION_MSG_GET_SELECTION:
        if (param)
          *static_cast<PtMinionSelection*>(param) = m_sel;
        return 0;
      case PT_MINION_MSG_TAKE_CHANGED:
        if (param)
          *static_cast<u32*>(param) = m_changed ? 1 : 0;
        m_changed = false;
        return 0;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg))
          OnNotify(*n);
        return 0;
      case FRAME_MSG_ENABLE: {
        const bool on = FrameMsgValueOf(msg) != 0;
        for (u32 f : {m_frameId, List(PT_MINION_LIST_FIRST), List(PT_MINION_LIST_SECOND)}) {
          if (!f)
            continue;
          if (on)
            FrameSetMouseFlags(f, 17, 0);
          else
            FrameSetMouseFlags(f, 0, u32(-1));
        }
        for (u32 list : {PT_MINION_LIST_FIRST, PT_MINION_LIST_SECOND})
          for (u32 row : Rows(list))
            FrameEnable(row, on);
        return FrameCallBaseProc(hdr, msg, param);
      }
      case FRAME_MSG_LAYOUT: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        if (const auto* l = static_cast<const FrameLayoutMsg*>(msg)) {
          float t = l->height;
          for (u32 f : Stacked()) {
            const float h = CtlMeasuredHeight(f, l->width);
            const float pos[2] = {0, t - h + float(ROW_NUDGE)}, size[2] = {l->width, h};
            FrameSetRect(f, pos, size);
            t -= h;
          }
        }
        return result;
      }
      case FRAME_MSG_MEASURE:
        if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
          float h = 0;
          for (u32 f : Stacked())
            h += CtlMeasuredHeight(f, m->availWidth);
          m->outDims[0] = m->availWidth;
          m->outDims[1] = h;
        }
        return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 List(u32 id) const { return FrameGetChild(m_frameId, id); }
  static u32 HeaderOf(u32 list) {
    return list == PT_MINION_LIST_FIRST ? PT_MINION_HEADER_FIRST : PT_MINION_HEADER_SECOND;
  }
  std::vector<u32> Rows(u32 list) const {
    std::vector<u32> rows;
    const u32 l = List(list);
    for (u32 c = FrameGetRelative(l, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(l, FRAME_RELATION_NEXT_SIBLING, c))
      rows.push_back(c);
    return rows;
  }
  std::vector<u32> Stacked() const {
    std::vector<u32> out;
    for (u32 list : {PT_MINION_LIST_FIRST, PT_MINION_LIST_SECOND}) {
      out.push_back(FrameGetChild(m_frameId, HeaderOf(list)));
      out.push_back(List(list));
    }
    return out;
  }
  void AddGroup(u32 list, u32 header, u32 text) {
    const u32 l = FrameCreate(m_frameId, LIST_STYLES, list, &CtlFrameListProc, nullptr, nullptr);
    FrameShow(l, true);
    const u32 h = FrameCreate(m_frameId, HEADER_STYLES, header, &UiCtlGroupHeaderProc, nullptr,
                              nullptr);
    const std::u16string name = TextEncode(text);
    FrameSendMessage(h, UI_GROUP_HEADER_MSG_SET_NAME, const_cast<char16_t*>(name.c_str()), nullptr);
    FrameSendMessage(h, UI_GROUP_HEADER_MSG_SET_OPEN, FrameMsgValue(1), nullptr);
    FrameShow(h, false);
  }
  u32 GroupOf(u32 agent) const {
    return PtMinionGroupOf(CharCliGetMinionFlags(agent),
                           FrameTestStyles(m_frameId, STYLE_FLAGGED_ONLY));
  }
  void Add(u32 agent) {
    const u32 list = GroupOf(agent);
    if (!list)
      return;
    for (u32 l : {PT_MINION_LIST_FIRST, PT_MINION_LIST_SECOND})
      if (CtlFrameListGetItemFrameId(List(l), agent)) {
        LogPrintfAnsi(1, "Minion roster: agent %u listed twice", agent);
        return;
      }
    const UiMsgPartyRecord record{m_party, &agent};
    const u32 row = CtlFrameListAddItem(List(list), FrameTestStyles(m_frameId, ITEM_STYLE_MASK),
                                        agent, &PtTeamAgentProc,
                                        const_cast<UiMsgPartyRecord*>(&record));
    if (!row)
      return;
    FrameEnable(row, FrameIsEnabled(m_frameId));
    FrameShow(FrameGetChild(m_frameId, HeaderOf(list)), true);
    Changed();
  }
  void Remove(u32 agent) {
    for (u32 list : {PT_MINION_LIST_FIRST, PT_MINION_LIST_SECOND}) {
      if (!CtlFrameListGetItemFrameId(List(list), agent))
        continue;
      if (m_sel.agent == agent)
        m_sel = {};
      FrameSendMessage(List(list), CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(agent), nullptr);
      if (Rows(list).empty())
        FrameShow(FrameGetChild(m_frameId, HeaderOf(list)), false);
      Changed();
      return;
    }
    LogPrintfAnsi(1, "Minion roster: agent %u is not listed", agent);
  }
  void Changed() {
    m_changed = true;
    FrameInvalidateLayout(m_frameId);
  }
  void Select(const PtMinionSelection& r) {
    if (!r.kind && !(r.agent == m_sel.agent && r.value == m_sel.value))
      return;
    if (m_sel.kind)
      m_sel.kind = 0;
    m_sel = r.kind ? r : PtMinionSelection{};
    FrameNotify(m_frameId, PT_MINION_NOTIFY_SELECTION, 0, reinterpret_cast<unsigned_ptr>(&m_sel));
  }
  void OnNotify(const FrameNotifyRecord& n) {
    if ((n.childId == PT_MINION_HEADER_FIRST || n.childId == PT_MINION_HEADER_SECOND) &&
        n.notifyId == 6) {
      const u32 list =
          n.childId == PT_MINION_HEADER_FIRST ? PT_MINION_LIST_FIRST : PT_MINION_LIST_SECOND;
      FrameShow(List(list), n.value != 0);
      Changed();
      return;
    }
    if (n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n.param) {
      const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n.param);
      if (inner->notifyId == PT_ENTRY_NOTIFY_SELECT && inner->param) {
        const auto* s = reinterpret_cast<const PtRosterSelection*>(inner->param);
        Select({s->key, s->flag, 0});
      }
    }
  }

  u32 m_party = 0;
  bool m_changed = false;
  PtMinionSelection m_sel{};
};

void Resize(u32 window) {
  PtFitWindow(window, WINDOW_MIN_WIDTH, float(WINDOW_FIXED));
}

}  // namespace ptminion_impl

using namespace ptminion_impl;

u32 PtMinionGroupOf(u32 flags, bool flaggedOnly) {
  if (!(flags & (PT_MINION_FLAG_LISTED | PT_MINION_FLAG_SECOND)))
    return 0;
  if (flaggedOnly && !(flags & MINION_FLAG_FLAGGED))
    return 0;
  return (flags & PT_MINION_FLAG_SECOND) ? PT_MINION_LIST_SECOND : PT_MINION_LIST_FIRST;
}

u32 PtMinionRosterProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtMinionRoster>(hdr, msg, param);
}

u32 PtMinionWindowProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 view = FrameCreate(frame, VIEW_STYLES, PT_MINION_WINDOW_CHILD_VIEW, &UiCtlViewProc,
                                   nullptr, nullptr);
      const u32 own = 0;
      if (view)
        CtlViewCreatePage(view, 0, &PtMinionRosterProc, const_cast<u32*>(&own));
      PtRegisterPartyMessages(frame);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_CLOSE_QUERY:
      FrameNotify(frame, 6, 0, reinterpret_cast<unsigned_ptr>(param));
      return 0;
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
          n && n->childId == PT_MINION_WINDOW_CHILD_VIEW && n->notifyId == NOTIFY_CONTENT_CHANGED &&
          FrameGetParent(n->frameId) == frame) {
        u32 changed = 0;
        FrameSendMessage(CtlViewGetPage(n->frameId), PT_MINION_MSG_TAKE_CHANGED, nullptr, &changed);
        if (changed)
          Resize(frame);
        return 0;
      }
      break;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        if (const u32 child = FrameGetChild(frame, PT_MINION_WINDOW_CHILD_VIEW)) {
          const float avail[2] = {m->availWidth, m->availHeight};
          FrameMeasure(m->outDims, child, avail);
        }
      }
      return 0;
  }
  if (PtIsPartyMessage(hdr->msgId)) {
    Resize(frame);
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
