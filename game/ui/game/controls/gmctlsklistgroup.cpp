// The skill list's groups and entries (gmctlsklistgroup.h).
#include "game/ui/game/controls/gmctlsklistgroup.h"

#include <algorithm>
#include <cmath>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/ui/controls/uictlgroupheader.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/game/gmskhelpers.h"
#include "game/ui/game/gmtipskill.h"

// Named after the file: the library's files compile in batches.
namespace gmctlsklistgroup_impl {

constexpr u32 HEADER_STYLES = 0x300;
constexpr u32 ENTRIES_STYLES = 0x8300;
constexpr u32 IMAGE_STYLES = 0x100;
constexpr u32 STAT_STYLES = 0x100;
constexpr u32 NAME_STYLES = 0x80100;
constexpr u32 TAG_STYLES = 0x88100;
constexpr u32 NAME_TEXT_STYLE = 0;
constexpr u32 TAG_TEXT_STYLE = 2;
constexpr s32 SELECTION_LAYER = -1;
constexpr u32 TEXT_TAG_A = 903;
constexpr u32 TEXT_TAG_B = 904;
constexpr u32 TEXT_NAME_WITH_TAG = 31485;
constexpr u32 SKILL_FLAG_ELITE = 0x4;
constexpr u32 SKILL_FLAG_PURPLE = 1u << 25;
constexpr float DRAG_SIZE = 56;
constexpr u32 MAX_CODE_PART = 1u << 16;

const ConstSkillData* Skill(u32 skill) {
  return skill < SKILLS ? ConstSkillGetData(skill) : nullptr;
}

std::u16string Copy(const char16_t* text) {
  return text ? std::u16string(text) : std::u16string();
}

// ---- entries ----

class CEntry : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    const auto* record = static_cast<const GmSkListEntry*>(createParam);
    ASSERTMSG(record, "msg.createParam");
    if (!record)
      return;
    m_skillId = record->skillId;
    m_flags = record->flags;
    ASSERTMSG(m_skillId, "m_skillId");
    if (const ConstSkillData* data = Skill(m_skillId))
      FrameTextLoad(m_frameId, TextEncode(data->name), 0);
    RegisterTooltip();
    FrameRegisterMessage(m_frameId, FRAME_MSG_LANGUAGE);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case GM_SKLIST_ENTRY_MSG_DESELECTED:
        ShowSelected(false);
        return 0;
      case GM_SKLIST_ENTRY_MSG_SELECTED:
        if (!(hdr->styles & GM_SKLIST_STYLE_NO_CARD))
          ShowSelected(true);
        return 0;
      case GM_SKLIST_ENTRY_MSG_NAME:
        ASSERTMSG(param, "decodedText");
        if (param)
          *static_cast<std::u16string*>(param) = m_name;
        return 0;
      case GM_SKLIST_ENTRY_MSG_RECORD:
        ASSERTMSG(param, "entry");
        if (param)
          *static_cast<GmSkListEntry*>(param) = {m_skillId, m_flags};
        return 0;
      case GM_SKLIST_ENTRY_MSG_SET_AGENT: {
        const u32 agent = FrameMsgValueOf(msg);
        if (agent != m_agent) {
          m_agent = agent;
          RegisterTooltip();
        }
        return 0;
      }
      case GM_SKLIST_ENTRY_MSG_SET_VIEW:
        SetViewMode(FrameMsgValueOf(msg));
        return 0;
      case FRAME_MSG_LANGUAGE:
        if (const ConstSkillData* data = Skill(m_skillId))
          FrameTextLoad(m_frameId, TextEncode(data->name), 0);
        break;
      case FRAME_MSG_TEXT_READY: {
        const auto* ready = static_cast<const FrameTextReadyMsg*>(msg);
        if (!ready)
          return 0;
        m_name = Copy(ready->text);
        UpdateName();
        if (ready->requestId == 0)
          FrameNotify(m_frameId, GM_SKLIST_ENTRY_NOTIFY_NAME_READY, 0, 0);
        return 0;
      }
      case FRAME_MSG_MOUSE_DOWN: {
        const auto* m = static_cast<const FrameMouseMsg*>(msg);
        if (m && m->button == 0) {
          Drag(m->button);
          return 0;
        }
        break;
      }
      case FRAME_MSG_MOUSE_OVER: {
        const u32 over = FrameMsgValueOf(msg);
        if (m_viewMode == GM_SKLIST_VIEW_DETAIL) {
          if (const u32 s = FrameGetChild(m_frameId, GM_SKLIST_ENTRY_CHILD_SELECTION))
            FrameSendMessage(s, GM_CTL_SELECTION_MSG_HOVER, FrameMsgValue(over), nullptr);
        } else if (const u32 image = FrameGetChild(m_frameId, GM_SKLIST_ENTRY_CHILD_IMAGE)) {
          FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_HOVER, FrameMsgValue(over), nullptr);
        }
        break;
      }
      case FRAME_MSG_DRAG_SOURCE:
        FrameDestroyDragFrame();
        return 0;
      case FRAME_MSG_PLACED:
        PlaceTooltip();
        break;
      case FRAME_MSG_LAYOUT:
        Layout(static_cast<const FrameLayoutMsg*>(msg));
        return 0;
      case FRAME_MSG_MEASURE: {
        auto* m = static_cast<FrameMeasureMsg*>(msg);
        if (!m || !m->outDims)
          return 0;
        switch (m_viewMode) {
          case GM_SKLIST_VIEW_LARGE:
            m->outDims[0] = m->outDims[1] = GM_SKLIST_ENTRY_LARGE;
            break;
          case GM_SKLIST_VIEW_SMALL:
            m->outDims[0] = m->outDims[1] = GM_SKLIST_ENTRY_SMALL;
            break;
          case GM_SKLIST_VIEW_DETAIL:
            m->outDims[0] = m->availWidth;
            m->outDims[1] = GM_SKLIST_ENTRY_ROW_HEIGHT;
            break;
          default:
            m->outDims[0] = m->outDims[1] = 0;
            break;
        }
        return 0;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  // The skill tooltip: at the agent's level, or over the level range when
  // the list has no agent.
  void RegisterTooltip() {
    if (!Skill(m_skillId))
      return;
    TipSkillMsgCreate tip = {m_skillId, 0, m_agent ? 0u : 1u, m_agent, 0};
    FrameSetTooltip(m_frameId, 0, &GmTipSkillProc, &tip, sizeof tip);
    PlaceTooltip();
  }

  void PlaceTooltip() {
    if (!FrameHasTooltip(m_frameId))
      return;
    const float offset[2] = {0, 0};
    if (m_viewMode != GM_SKLIST_VIEW_DETAIL) {
      FrameSetTooltipRect(m_frameId, 12, 3, offset);
      return;
    }
    float rect[4], screen[2];
    FrameGetRect(rect, m_frameId);
    FrameGetScreenDims(screen);
    const float centre = (rect[0] + rect[2]) / 2;
    if (centre > screen[0] / 2)
      FrameSetTooltipRect(m_frameId, 3, 12, offset);
    else
      FrameSetTooltipRect(m_frameId, 5, 10, offset);
  }

  void ShowSelected(bool selected) {
    if (m_viewMode == GM_SKLIST_VIEW_DETAIL) {
      if (const u32 s = FrameGetChild(m_frameId, GM_SKLIST_ENTRY_CHILD_SELECTION))
        FrameSendMessage(s, GM_CTL_SELECTION_MSG_SELECTED, FrameMsgValue(selected), nullptr);
    } else if (m_viewMode != GM_SKLIST_VIEW_NONE) {
      if (const u32 image = FrameGetChild(m_frameId, GM_SKLIST_ENTRY_CHILD_IMAGE))
        FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_SELECTED, FrameMsgValue(selected),
                         nullptr);
    }
  }

  void SetViewMode(u32 viewMode) {
    ASSERTMSG(viewMode <= GM_SKLIST_VIEW_NONE, "No valid case for switch variable 'm_viewMode'");
    if (viewMode > GM_SKLIST_VIEW_NONE || viewMode == m_viewMode)
      return;
    m_viewMode = viewMode;
    FrameDestroyChildren(m_frameId);
    if (!FrameIsValid(m_frameId))
      return;
    if (viewMode != GM_SKLIST_VIEW_NONE)
      BuildChildren();
    PlaceTooltip();
    FrameInvalidateLayout(m_frameId);
  }

  void BuildChildren() {
    const u32 f = m_frameId;
    if (const u32 image = FrameCreate(f, IMAGE_STYLES, GM_SKLIST_ENTRY_CHILD_IMAGE,
                                      &GmCtlSkImageProc, nullptr, nullptr)) {
      FrameSetMouseFlags(image, 0, u32(-1));
      FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED,
                       FrameMsgValue(m_flags & GM_SKLIST_ENTRY_DESATURATED), nullptr);
      FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, FrameMsgValue(m_skillId), nullptr);
    }
    if (m_viewMode != GM_SKLIST_VIEW_DETAIL)
      return;
    if (const u32 sel = FrameCreate(f, 0, GM_SKLIST_ENTRY_CHILD_SELECTION, &GmCtlSelectionProc,
                                    nullptr, nullptr))
      FrameSetLayer(sel, SELECTION_LAYER);
    const ConstSkillData* data = Skill(m_skillId);
    if (const u32 name = FrameCreate(f, NAME_STYLES, GM_SKLIST_ENTRY_CHILD_NAME, &CtlTextProc,
                                     nullptr, nullptr)) {
      FrameSetTextStyle(name, NAME_TEXT_STYLE);
      u32 colour = 0;
      if (data && (data->flags & SKILL_FLAG_PURPLE))
        colour = GM_SKLIST_NAME_COLOR_FLAG25;
      else if (data && (data->flags & SKILL_FLAG_ELITE))
        colour = GM_SKLIST_NAME_COLOR_ELITE;
      if (colour)
        FrameSendMessage(name, CTLTEXT_MSG_SET_COLOR, &colour, nullptr);
    }
    const u32 tag = TagText();
    if ((m_flags & GM_SKLIST_ENTRY_DESATURATED) && tag) {
      if (const u32 t = FrameCreate(f, TAG_STYLES, GM_SKLIST_ENTRY_CHILD_TAG, &CtlTextProc, nullptr,
                                    nullptr)) {
        FrameSetTextStyle(t, TAG_TEXT_STYLE);
        CtlTextSetCodedText(t, TextEncode(tag));
      }
    } else if (m_skillId) {
      u32 kinds[4];
      GmCtlSkCardStatKinds(m_skillId, kinds);
      for (u32 i = 0; i < 4; ++i) {
        if (kinds[i] >= GM_CTL_SK_STATS)
          continue;
        const GmCtlSkStatCreate stat = {m_skillId, kinds[i]};
        if (const u32 child =
                FrameCreate(f, STAT_STYLES, GM_SKLIST_ENTRY_CHILD_STAT_FIRST + i, &GmCtlSkStatProc,
                            const_cast<GmCtlSkStatCreate*>(&stat), nullptr))
          FrameSetMouseFlags(child, 0, u32(-1));
      }
    }
    UpdateName();
  }

  u32 TagText() const {
    if (m_flags & GM_SKLIST_ENTRY_TAG_A)
      return TEXT_TAG_A;
    if (m_flags & GM_SKLIST_ENTRY_TAG_B)
      return TEXT_TAG_B;
    return 0;
  }

  void UpdateName() {
    const u32 name = FrameGetChild(m_frameId, GM_SKLIST_ENTRY_CHILD_NAME);
    if (!name)
      return;
    const u32 tag = TagText();
    if (tag && !(m_flags & GM_SKLIST_ENTRY_DESATURATED)) {
      TextBuffer buffer;
      TextEncodeToBufferParams(&buffer, TEXT_NAME_WITH_TAG, TEXT_PARAM_STR1, m_name.c_str(),
                               TEXT_PARAM_CODED1 + 1, TextEncode(tag));
      CtlTextSetCodedText(name, buffer.Ptr());
    } else {
      CtlTextSetText(name, m_name.c_str());
    }
  }

  void Layout(const FrameLayoutMsg* l) {
    if (!l || l->width <= 0 || l->height <= 0)
      return;
    const u32 f = m_frameId;
    float margins[4] = {0, 0, l->width, l->height};
    FrameMarginsParams none = {};
    if (m_viewMode != GM_SKLIST_VIEW_DETAIL) {
      FrameMarginsApply(2, FRAME_MARGINS_EDGE_FLAGS, margins);
      if (const u32 image = FrameGetChild(f, GM_SKLIST_ENTRY_CHILD_IMAGE))
        FrameMarginsPlaceChild(image, 0x60, margins, &none);
      return;
    }
    FrameMarginsApply(1, FRAME_MARGINS_BOTTOM, margins);
    if (const u32 sel = FrameGetChild(f, GM_SKLIST_ENTRY_CHILD_SELECTION))
      FrameMarginsPlaceChild(sel, 0x60, margins, &none);
    FrameMarginsApply(1, FRAME_MARGINS_LEFT, margins);
    if (const u32 image = FrameGetChild(f, GM_SKLIST_ENTRY_CHILD_IMAGE)) {
      const float side = std::max(0.0f, l->height - 2);
      FrameMarginsParams square = {
          FrameMarginsParams::INPUT_WIDTH | FrameMarginsParams::INPUT_HEIGHT, side, side};
      FrameMarginsPlaceChild(image, 0x86, margins, &square);
    }
    FrameMarginsApply(2, FRAME_MARGINS_RIGHT, margins);
    if (const u32 tag = FrameGetChild(f, GM_SKLIST_ENTRY_CHILD_TAG)) {
      FrameMarginsApply(8, FRAME_MARGINS_TOP, margins);
      FrameMarginsPlaceChild(tag, 0x98, margins, &none);
    } else {
      for (u32 child : {4u, 3u, 2u}) {
        const u32 stat = FrameGetChild(f, GM_SKLIST_ENTRY_CHILD_STAT_FIRST + child - 2);
        if (stat) {
          FrameMarginsParams width = {FrameMarginsParams::INPUT_WIDTH, GM_SKLIST_STAT_WIDTH};
          FrameMarginsPlaceChild(stat, 0x8A, margins, &width);
        } else {
          margins[2] -= GM_SKLIST_STAT_WIDTH;  // a missing figure keeps its column
        }
      }
      if (const u32 other = FrameGetChild(f, GM_SKLIST_ENTRY_CHILD_STAT_FIRST + 3))
        FrameMarginsPlaceChild(other, 0x8A, margins, &none);
    }
    FrameMarginsApply(3, FRAME_MARGINS_LEFT, margins);
    FrameMarginsApply(5, FRAME_MARGINS_RIGHT, margins);
    FrameMarginsApply(8, FRAME_MARGINS_TOP, margins);
    if (const u32 name = FrameGetChild(f, GM_SKLIST_ENTRY_CHILD_NAME))
      FrameMarginsPlaceChild(name, 0x94, margins, &none);
  }

  // Selected first, then asked whether and how large; the entry may be gone
  // after any of the parent's answers.
  void Drag(u32 button) {
    const u32 f = m_frameId;
    FrameNotify(f, GM_SKLIST_ENTRY_NOTIFY_SELECT_ME, 0, 0);
    if (!FrameIsValid(f))
      return;
    u32 allowed = 0;
    FrameNotify(f, GM_SKLIST_ENTRY_NOTIFY_DRAG_ALLOW, 0, reinterpret_cast<unsigned_ptr>(&allowed));
    if (!allowed || !FrameIsValid(f))
      return;
    float size[2] = {DRAG_SIZE, DRAG_SIZE};
    FrameNotify(f, GM_SKLIST_ENTRY_NOTIFY_DRAG_SIZE, 0, reinterpret_cast<unsigned_ptr>(size));
    if (!FrameIsValid(f))
      return;
    const float hotspot[2] = {size[0] / 2, size[1] / 2};
    if (const u32 drag = FrameCreateDragFrame(0, &GmCtlSkImageProc, nullptr, size, hotspot)) {
      FrameSendMessage(drag, GM_CTL_SKILL_IMAGE_MSG_SET_UNAVAILABLE,
                       FrameMsgValue(!GmSkIsSkillAvailable(m_skillId)), nullptr);
      FrameSendMessage(drag, GM_CTL_SKILL_IMAGE_MSG_SET_DESATURATED,
                       FrameMsgValue(m_flags & GM_SKLIST_ENTRY_DESATURATED), nullptr);
      FrameSendMessage(drag, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, FrameMsgValue(m_skillId), nullptr);
    }
    const GmSkListDrag payload = {m_skillId, m_agent, GM_SKLIST_DRAG_KIND};
    FrameDragBegin(f, button, 0, GM_SKLIST_DRAG_KIND, &payload, sizeof(payload));
  }

  u32 m_skillId = 0;
  u32 m_flags = 0;
  u32 m_agent = 0;
  std::u16string m_name;
  u32 m_viewMode = GM_SKLIST_VIEW_NONE;
};

// ---- groups ----

// Cells of the first entry's size, rows centred, filled left to right and
// top to bottom.
void GridLayout(const TArray<u32>& items, const FrameLayoutMsg* layout) {
  if (!items.Count() || !layout)
    return;
  float cell[2];
  const float avail[2] = {layout->width, 0};
  FrameMeasure(cell, items[0], avail);
  if (cell[0] <= 0 || cell[1] <= 0)
    return;
  const GmSkListGrid grid = GmSkListGridOf(layout->width, cell[0], items.Count());
  for (u32 i = 0; i < items.Count(); ++i) {
    const u32 column = i % grid.columns, row = i / grid.columns;
    const float pos[2] = {grid.margin + float(column) * cell[0],
                          layout->height - float(row + 1) * cell[1]};
    FrameSetRect(items[i], pos, cell);
  }
}

void GridMeasure(const TArray<u32>& items, const FrameMeasureMsg* measure) {
  if (!measure || !measure->outDims)
    return;
  measure->outDims[0] = measure->outDims[1] = 0;
  if (!items.Count())
    return;
  float cell[2];
  const float avail[2] = {measure->availWidth, 0};
  FrameMeasure(cell, items[0], avail);
  const GmSkListGrid grid = GmSkListGridOf(measure->availWidth, cell[0], items.Count());
  measure->outDims[0] = float(grid.columns) * cell[0];
  measure->outDims[1] = float(grid.rows) * cell[1];
}

class CGroup : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    const auto* p = static_cast<const GmSkListGroupCreate*>(createParam);
    ASSERTMSG(p, "msg.createParam");
    if (!p)
      return;
    m_sortCode = p->sortCode;
    m_name = Copy(p->name);
    const u32 f = m_frameId;
    if (!m_name.empty()) {
      const u32 header = FrameCreate(f, HEADER_STYLES, GM_SKLIST_GROUP_CHILD_HEADER,
                                     &UiCtlGroupHeaderProc, nullptr, nullptr);
      if (header)
        FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_OPEN, FrameMsgValue(m_open), nullptr);
      UpdateTitle();
    }
    if (const u32 entries = FrameCreate(f, ENTRIES_STYLES, GM_SKLIST_GROUP_CHILD_ENTRIES,
                                        &CtlFrameListSelectProc, nullptr, nullptr)) {
      FrameSendMessage(entries, CTL_FRAMELIST_MSG_SET_SORT, reinterpret_cast<void*>(p->compare),
                       nullptr);
      FrameShow(entries, m_open);
    }
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    const u32 entries = FrameGetChild(m_frameId, GM_SKLIST_GROUP_CHILD_ENTRIES);
    switch (hdr->msgId) {
      case GM_SKLIST_GROUP_MSG_DESELECTED:
        if (entries)
          FrameSendMessage(entries, CTL_FRAMELIST_MSG_DESELECT, nullptr, nullptr);
        return 0;
      case GM_SKLIST_GROUP_MSG_SELECTED: {
        u32 first = 0, code = 0;
        if (!entries || CtlFrameListGetSelection(entries, &code))
          return 0;
        CtlFrameListGetRelativeItem(entries, CTL_FRAMELIST_FIRST, 0, &first, &code);
        if (first)
          FrameSendMessage(entries, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(code), nullptr);
        return 0;
      }
      case GM_SKLIST_GROUP_MSG_ADD:
        Add(hdr->styles, static_cast<const GmSkListEntry*>(msg));
        return 0;
      case GM_SKLIST_GROUP_MSG_REMOVE:
        Remove(FrameMsgValueOf(msg));
        return 0;
      case GM_SKLIST_GROUP_MSG_IS_EMPTY:
        ASSERTMSG(param, "isEmpty");
        if (param)
          *static_cast<u32*>(param) = m_entryCount == 0;
        return 0;
      case GM_SKLIST_GROUP_MSG_HEADER_TEXT:
        ASSERTMSG(param, "decodedText");
        if (auto* out = static_cast<std::u16string*>(param)) {
          out->clear();
          if (const u32 header = FrameGetChild(m_frameId, GM_SKLIST_GROUP_CHILD_HEADER))
          {
            char16_t name[256] = {};
            UiGroupHeaderName query = {name, 256};
            FrameSendMessage(header, UI_GROUP_HEADER_MSG_GET_NAME, nullptr, &query);
            *out = name;
          }
        }
        return 0;
      case GM_SKLIST_GROUP_MSG_SELECTION: {
        auto* out = static_cast<GmSkListEntry*>(param);
        ASSERTMSG(out, "selection");
        if (!out)
          return 0;
        *out = {0, 0};
        u32 code = 0;
        if (entries && CtlFrameListGetSelection(entries, &code))
          if (const u32 item = CtlFrameListGetItemFrameId(entries, code))
            FrameSendMessage(item, GM_SKLIST_ENTRY_MSG_RECORD, nullptr, out);
        return 0;
      }
      case GM_SKLIST_GROUP_MSG_COPY_COUNT:
        ASSERTMSG(param, "copyCount");
        if (param)
          *static_cast<u32*>(param) = CopyCount(FrameMsgValueOf(msg));
        return 0;
      case GM_SKLIST_GROUP_MSG_COLLECT: {
        auto* out = static_cast<std::vector<GmSkListEntry>*>(param);
        ASSERTMSG(out, "skillEntries");
        if (!out || !entries)
          return 0;
        for (u32 item = FrameGetRelative(entries, FRAME_RELATION_FIRST_CHILD, 0); item;
             item = FrameGetRelative(entries, FRAME_RELATION_NEXT_SIBLING, item)) {
          GmSkListEntry e = {0, 0};
          FrameSendMessage(item, GM_SKLIST_ENTRY_MSG_RECORD, nullptr, &e);
          if (e.skillId)
            out->push_back(e);
        }
        return 0;
      }
      case GM_SKLIST_GROUP_MSG_SORT_CODE:
        ASSERTMSG(param, "sortCode");
        if (param)
          *static_cast<u32*>(param) = m_sortCode;
        return 0;
      case GM_SKLIST_GROUP_MSG_SELECT: {
        const u32 code = FrameMsgValueOf(msg);
        if (entries && CtlFrameListGetItemFrameId(entries, code)) {
          FrameSendMessage(entries, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(code), nullptr);
          if (FrameIsValid(m_frameId))
            FrameNotify(m_frameId, GM_SKLIST_GROUP_NOTIFY_SELECT_ME, 0, 0);
        }
        return 0;
      }
      case GM_SKLIST_GROUP_MSG_SET_AGENT: {
        const u32 agent = FrameMsgValueOf(msg);
        if (agent != m_agent) {
          m_agent = agent;
          SendEntries(GM_SKLIST_ENTRY_MSG_SET_AGENT, agent);
        }
        return 0;
      }
      case GM_SKLIST_GROUP_MSG_SET_VIEW: {
        const u32 viewMode = FrameMsgValueOf(msg);
        if (viewMode == m_viewMode)
          return 0;
        m_viewMode = viewMode;
        SendEntries(GM_SKLIST_ENTRY_MSG_SET_VIEW, viewMode);
        if (entries) {
          const bool grid = viewMode == GM_SKLIST_VIEW_LARGE || viewMode == GM_SKLIST_VIEW_SMALL;
          FrameSendMessage(entries, CTL_FRAMELIST_MSG_SET_LAYOUT,
                           grid ? reinterpret_cast<void*>(&GridLayout) : nullptr, nullptr);
          FrameSendMessage(entries, CTL_FRAMELIST_MSG_SET_MEASURE,
                           grid ? reinterpret_cast<void*>(&GridMeasure) : nullptr, nullptr);
        }
        FrameInvalidateLayout(m_frameId);
        return 0;
      }
      case GM_SKLIST_GROUP_MSG_SET_OPEN: {
        const bool open = FrameMsgValueOf(msg) != 0;
        if (open == m_open)
          return 0;
        m_open = open;
        if (const u32 header = FrameGetChild(m_frameId, GM_SKLIST_GROUP_CHILD_HEADER))
          FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_OPEN, FrameMsgValue(open), nullptr);
        if (entries)
          FrameShow(entries, open);
        FrameInvalidateLayout(m_frameId);
        if (const u32 parent = FrameGetParent(m_frameId))
          FrameInvalidateLayout(parent);
        return 0;
      }
      case FRAME_MSG_NOTIFY:
        if (OnNotify(static_cast<const FrameNotifyRecord*>(msg)))
          return 0;
        break;
      case FRAME_MSG_LAYOUT:
        Layout(static_cast<const FrameLayoutMsg*>(msg));
        return 0;
      case FRAME_MSG_MEASURE:
        Measure(static_cast<FrameMeasureMsg*>(msg));
        return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void Add(u32 styles, const GmSkListEntry* entry) {
    ASSERTMSG(entry, "entryData");
    const u32 entries = FrameGetChild(m_frameId, GM_SKLIST_GROUP_CHILD_ENTRIES);
    if (!entry || !entries)
      return;
    ASSERTMSG(entry->skillId < MAX_CODE_PART, "skillId < (1 << 16)");
    const u32 copy = CopyCount(entry->skillId);
    ASSERTMSG(copy < MAX_CODE_PART, "copyIndex < (1 << 16)");
    if (entry->skillId >= MAX_CODE_PART || copy >= MAX_CODE_PART)
      return;
    GmSkListEntry record = *entry;
    const u32 item = CtlFrameListAddItem(entries, styles & GM_SKLIST_STYLE_NO_CARD,
                                         GmSkListEntryCode(copy, entry->skillId),
                                         &GmCtlSkListEntryProc, &record);
    if (item) {
      FrameSendMessage(item, GM_SKLIST_ENTRY_MSG_SET_AGENT, FrameMsgValue(m_agent), nullptr);
      FrameSendMessage(item, GM_SKLIST_ENTRY_MSG_SET_VIEW, FrameMsgValue(m_viewMode), nullptr);
    }
    ++m_entryCount;
    UpdateTitle();
  }

  void Remove(u32 skill) {
    const u32 entries = FrameGetChild(m_frameId, GM_SKLIST_GROUP_CHILD_ENTRIES);
    const u32 copies = CopyCount(skill);
    ASSERTMSG(copies, "skillCopyCount");
    if (!copies || !entries)
      return;
    FrameSendMessage(entries, CTL_FRAMELIST_MSG_REMOVE,
                     FrameMsgValue(GmSkListEntryCode(copies - 1, skill)), nullptr);
    ASSERTMSG(m_entryCount, "m_entryCount");
    if (m_entryCount)
      --m_entryCount;
    UpdateTitle();
  }

  u32 CopyCount(u32 skill) const {
    const u32 entries = FrameGetChild(m_frameId, GM_SKLIST_GROUP_CHILD_ENTRIES);
    if (!entries || !skill || skill >= MAX_CODE_PART)
      return 0;
    u32 copy = 0;
    while (copy < MAX_CODE_PART &&
           CtlFrameListGetItemFrameId(entries, GmSkListEntryCode(copy, skill)))
      ++copy;
    return copy;
  }

  void SendEntries(u32 msgId, u32 value) {
    const u32 entries = FrameGetChild(m_frameId, GM_SKLIST_GROUP_CHILD_ENTRIES);
    if (!entries)
      return;
    for (u32 item = FrameGetRelative(entries, FRAME_RELATION_FIRST_CHILD, 0); item;
         item = FrameGetRelative(entries, FRAME_RELATION_NEXT_SIBLING, item))
      FrameSendMessage(item, msgId, FrameMsgValue(value), nullptr);
  }

  void UpdateTitle() {
    const u32 header = FrameGetChild(m_frameId, GM_SKLIST_GROUP_CHILD_HEADER);
    if (!header)
      return;
    TextBuffer buffer;
    TextEncodeToBufferParams(&buffer, GM_SKLIST_GROUP_TITLE_TEXT, TEXT_PARAM_CODED1,
                             m_name.c_str());
    FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_NAME, const_cast<char16_t*>(buffer.Ptr()),
                     nullptr);
  }

  bool OnNotify(const FrameNotifyRecord* n) {
    if (!n || FrameGetParent(n->frameId) != m_frameId)
      return false;
    const u32 f = m_frameId;
    if (n->childId == GM_SKLIST_GROUP_CHILD_HEADER) {
      if (n->notifyId == UI_GROUP_HEADER_NOTIFY_OPEN)
        FrameNotify(f, GM_SKLIST_GROUP_NOTIFY_TOGGLED, n->value, 0);
      else if (n->notifyId == UI_GROUP_HEADER_NOTIFY_NAME)
        FrameNotify(f, GM_SKLIST_GROUP_NOTIFY_TITLE_READY, 0, 0);
      return true;
    }
    if (n->childId != GM_SKLIST_GROUP_CHILD_ENTRIES)
      return false;
    const u32 entries = n->frameId;
    switch (n->notifyId) {
      case CTL_FRAMELIST_NOTIFY_ITEM: {
        const auto* item = reinterpret_cast<const FrameNotifyRecord*>(n->param);
        if (!item)
          return true;
        if (item->notifyId == GM_SKLIST_ENTRY_NOTIFY_DRAG_SIZE)
          FrameNotify(f, GM_SKLIST_GROUP_NOTIFY_DRAG_SIZE, item->value, item->param);
        else if (item->notifyId == GM_SKLIST_ENTRY_NOTIFY_DRAG_ALLOW)
          FrameNotify(f, GM_SKLIST_GROUP_NOTIFY_DRAG_ALLOW, item->value, item->param);
        else if (item->notifyId == GM_SKLIST_ENTRY_NOTIFY_NAME_READY)
          FrameSendMessage(entries, CTL_FRAMELIST_MSG_SORT_ITEM, FrameMsgValue(item->childId),
                           nullptr);
        return true;
      }
      case CTL_FRAMELIST_NOTIFY_DESELECTED:
        FrameNotify(f, GM_SKLIST_GROUP_NOTIFY_CLEARED, 0, 0);
        return true;
      case CTL_FRAMELIST_NOTIFY_SELECTED: {
        GmSkListEntry record = {0, 0};
        if (const u32 item = CtlFrameListGetItemFrameId(entries, n->value))
          FrameSendMessage(item, GM_SKLIST_ENTRY_MSG_RECORD, nullptr, &record);
        FrameNotify(f, GM_SKLIST_GROUP_NOTIFY_SELECT_ME, 0, 0);
        if (FrameIsValid(f))
          FrameNotify(f, GM_SKLIST_GROUP_NOTIFY_ENTRY, 0, reinterpret_cast<unsigned_ptr>(&record));
        return true;
      }
    }
    return true;
  }

  void Layout(const FrameLayoutMsg* l) {
    if (!l || l->width <= 0 || l->height <= 0)
      return;
    float margins[4] = {0, 0, l->width, l->height};
    FrameMarginsParams none = {};
    const u32 header = FrameGetChild(m_frameId, GM_SKLIST_GROUP_CHILD_HEADER);
    if (header)
      FrameMarginsPlaceChild(header, 0x130, margins, &none);
    const u32 entries = FrameGetChild(m_frameId, GM_SKLIST_GROUP_CHILD_ENTRIES);
    if (entries && FrameIsShown(entries)) {
      if (header)
        FrameMarginsApply(GM_SKLIST_GROUP_GAP, FRAME_MARGINS_TOP, margins);
      FrameMarginsPlaceChild(entries, 0x60, margins, &none);
    }
  }

  void Measure(FrameMeasureMsg* m) {
    if (!m || !m->outDims)
      return;
    const float avail[2] = {m->availWidth, 0};
    float height = 0;
    const u32 header = FrameGetChild(m_frameId, GM_SKLIST_GROUP_CHILD_HEADER);
    if (header) {
      float size[2];
      FrameMeasure(size, header, avail);
      height += size[1];
    }
    const u32 entries = FrameGetChild(m_frameId, GM_SKLIST_GROUP_CHILD_ENTRIES);
    if (entries && FrameIsShown(entries)) {
      float size[2];
      FrameMeasure(size, entries, avail);
      if (header)
        height += GM_SKLIST_GROUP_GAP;
      height += size[1];
    }
    m->outDims[0] = m->availWidth;
    m->outDims[1] = height;
  }

  u32 m_agent = 0;
  std::u16string m_name;
  u32 m_entryCount = 0;
  bool m_open = false;
  u32 m_sortCode = u32(-1);
  u32 m_viewMode = GM_SKLIST_VIEW_NONE;
};

std::u16string Name(u32 frame, u32 msgId) {
  std::u16string name;
  FrameSendMessage(frame, msgId, nullptr, &name);
  return name;
}

}  // namespace gmctlsklistgroup_impl

GmSkListGrid GmSkListGridOf(float width, float cellWidth, u32 count) {
  GmSkListGrid grid = {1, 0, 0};
  if (cellWidth > 0 && width > 0)
    grid.columns = std::max(1u, u32(std::floor(width / cellWidth)));
  grid.rows = (count + grid.columns - 1) / grid.columns;
  grid.margin = (width - float(grid.columns) * cellWidth) / 2;
  return grid;
}

u32 GmSkListCompareEntries(u32 frameA, u32 frameB) {
  using namespace gmctlsklistgroup_impl;
  return Name(frameA, GM_SKLIST_ENTRY_MSG_NAME) > Name(frameB, GM_SKLIST_ENTRY_MSG_NAME);
}

u32 GmSkListCompareGroups(u32 frameA, u32 frameB) {
  using namespace gmctlsklistgroup_impl;
  u32 a = 0, b = 0;
  FrameSendMessage(frameA, GM_SKLIST_GROUP_MSG_SORT_CODE, nullptr, &a);
  FrameSendMessage(frameB, GM_SKLIST_GROUP_MSG_SORT_CODE, nullptr, &b);
  if (a != b)
    return a > b;
  return Name(frameA, GM_SKLIST_GROUP_MSG_HEADER_TEXT) >
         Name(frameB, GM_SKLIST_GROUP_MSG_HEADER_TEXT);
}

u32 GmCtlSkListGroupProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlsklistgroup_impl;
  return CtlInstanceProc<CGroup>(hdr, msg, param);
}

u32 GmCtlSkListEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmctlsklistgroup_impl;
  return CtlInstanceProc<CEntry>(hdr, msg, param);
}
