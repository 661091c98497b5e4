// The mission choice window.
#include "game/ui/game/gmselectmission.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/uimissionimage.h"

// Named after the file: the library's files compile in batches.
namespace gmselectmission_impl {

constexpr u32 BUTTON_STYLES = 0x20100;
constexpr u32 LIST_STYLES = 0x20000;
constexpr u32 PAGE_STYLES = 0x18000;
constexpr u32 TEXT_CONFIRM = 31436;
constexpr u32 TEXT_CANCEL = 24;
constexpr u32 TEXT_RANDOM_DESCRIPTION = 840;
constexpr u32 TEXT_RANDOM_NAME = 841;
constexpr u32 TEXT_FOE_LABEL = 837;
constexpr u32 TEXT_FOE_RANDOM = 838;
constexpr u32 TEXT_FOE_RANDOM_DESCRIPTION = 839;
constexpr u32 TEXT_NONE = 1;
constexpr u32 NAME_STYLES = 0x80100;
constexpr u32 NAME_TEXT_STYLE = 8;  // the mission names
constexpr u32 ITEM_NOTIFY_SELECT = 7;
constexpr u32 ITEM_NOTIFY_CONFIRM = 8;
constexpr float BUTTON_MIN = 100;
constexpr float ENTRY_HEIGHT = 100;
constexpr float FOES_HEIGHT = 160;

enum EntryChild : u32 { ENTRY_HIGHLIGHT = 0, ENTRY_DESCRIPTION = 1, ENTRY_NAME = 2, ENTRY_IMAGE = 3 };
enum FoeChild : u32 { FOE_LIST = 0, FOE_DESCRIPTION = 1, FOE_LABEL = 2, FOE_MISSION = 3 };

float Measured(u32 frame, float availW, float availH, u32 axis) {
  if (!frame)
    return 0;
  float out[2] = {0, 0};
  const float avail[2] = {availW, availH};
  FrameMeasure(out, frame, avail);
  return out[axis];
}

u32 MissionText(u32 mission, bool name) {
  const ConstMissionData* data = mission < MISSIONS ? ConstMissionGetData(mission) : nullptr;
  if (!mission || !data)
    return name ? TEXT_RANDOM_NAME : TEXT_RANDOM_DESCRIPTION;
  return name ? data->name : data->description;
}

void SetRect(u32 frame, float x, float y, float w, float h) {
  if (!frame)
    return;
  const float pos[2] = {x, y}, size[2] = {std::max(0.0f, w), std::max(0.0f, h)};
  FrameSetRect(frame, pos, size);
}

// ---- an entry of the list ----

class CEntry : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* param) {
    const u32 mission = u32(reinterpret_cast<unsigned_ptr>(param));
    const u32 f = m_frameId;
    if (const u32 highlight = FrameCreate(f, 0, ENTRY_HIGHLIGHT, &GmCtlSelectionProc, nullptr,
                                          nullptr))
      FrameSetLayer(highlight, -1);
    CtlViewChild page = {0, &CtlTextMlProc,
                         const_cast<char16_t*>(TextEncode(MissionText(mission, false)))};
    FrameCreate(f, 0x20100, ENTRY_DESCRIPTION, &UiCtlViewProc, &page, nullptr);
    if (const u32 name =
            FrameCreate(f, NAME_STYLES, ENTRY_NAME, &CtlTextProc,
                        const_cast<char16_t*>(TextEncode(MissionText(mission, true))), nullptr))
      FrameSetTextStyle(name, NAME_TEXT_STYLE);
    // The random entry (0) shows the default picture.
    unsigned_ptr word = mission;  // the picture reads a pointer-sized word
    FrameCreate(f, 0x100, ENTRY_IMAGE, &UiMissionImageProc, &word, nullptr);
    for (u32 id : {ENTRY_HIGHLIGHT, ENTRY_DESCRIPTION, ENTRY_NAME, ENTRY_IMAGE})
      if (const u32 c = FrameGetChild(f, id))
        FrameSetMouseFlags(c, 0, 0xFFFFFFFF);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_MOUSE_DOWN:
        if (const auto* m = static_cast<const FrameMouseMsg*>(msg); m && m->button == 0) {
          const u32 f = m_frameId;
          FrameNotify(f, ITEM_NOTIFY_SELECT, 0, 0);
          if ((m->doubleClick & 1) && FrameIsValid(f))
            FrameNotify(f, ITEM_NOTIFY_CONFIRM, 0, 0);
          return 0;
        }
        break;
      case FRAME_MSG_MOUSE_OVER:
        // The children take no mouse input: the entry lights its highlight.
        if (const u32 h = FrameGetChild(m_frameId, ENTRY_HIGHLIGHT))
          FrameSendMessage(h, GM_CTL_SELECTION_MSG_HOVER, msg, nullptr);
        return FrameCallBaseProc(hdr, msg, param);
      case CTL_FRAMELIST_ITEM_DESELECTED:
      case CTL_FRAMELIST_ITEM_SELECTED:
        if (const u32 h = FrameGetChild(m_frameId, ENTRY_HIGHLIGHT))
          FrameSendMessage(h, GM_CTL_SELECTION_MSG_SELECTED,
                           FrameMsgValue(hdr->msgId == CTL_FRAMELIST_ITEM_SELECTED), nullptr);
        return 0;
      case FRAME_MSG_MEASURE:
        return CtlMeasureRow(msg, ENTRY_HEIGHT);
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  // Frame coordinates grow upwards: the picture at the left, the name at
  // the top, the description under it.
  void Arrange(float width, float height) {
    const u32 f = m_frameId;
    const float l = FrameGetLineHeight(f), g = std::ceil(l / 2);
    SetRect(FrameGetChild(f, ENTRY_HIGHLIGHT), 0, 0, width, height);
    float left = 0;
    if (const u32 image = FrameGetChild(f, ENTRY_IMAGE)) {
      SetRect(image, 0, 0, height, height);
      left = height;
    }
    left += g;
    const float top = height - g;
    const u32 name = FrameGetChild(f, ENTRY_NAME);
    const float nameHeight = Measured(name, width - left, height, 1);
    SetRect(name, left, top - nameHeight, width - left, nameHeight);
    const float descriptionTop = top - nameHeight - l;
    SetRect(FrameGetChild(f, ENTRY_DESCRIPTION), left, l, width - left, descriptionTop - l);
  }
};

// ---- the foe options ----

class CFoeOptions : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* param) {
    if (const auto* request = static_cast<const GmSelectMissionRequest*>(param);
        request && request->options)
      m_options.assign(request->options, request->options + request->optionCount);
    const u32 f = m_frameId;
    if (const u32 list = FrameCreate(f, 0x100, FOE_LIST, &UiCtlDropListProc, nullptr, nullptr)) {
      CtlDropListEntry random{TextEncode(TEXT_FOE_RANDOM), 0};
      FrameSendMessage(list, CTL_DROPLIST_MSG_ADD, &random, nullptr);
      for (u32 i = 0; i < m_options.size(); ++i) {
        CtlDropListEntry entry{TextEncode(m_options[i].name), i + 1};
        FrameSendMessage(list, CTL_DROPLIST_MSG_ADD, &entry, nullptr);
      }
      FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(0), nullptr);
    }
    CtlViewChild page = {0, &CtlTextMlProc,
                         const_cast<char16_t*>(TextEncode(TEXT_FOE_RANDOM_DESCRIPTION))};
    FrameCreate(f, 0x20100, FOE_DESCRIPTION, &UiCtlViewProc, &page, nullptr);
    FrameCreate(f, NAME_STYLES, FOE_LABEL, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(TEXT_FOE_LABEL)), nullptr);
    if (const u32 name = FrameCreate(f, NAME_STYLES, FOE_MISSION, &CtlTextProc,
                                     const_cast<char16_t*>(TextEncode(TEXT_RANDOM_NAME)), nullptr))
      FrameSetTextStyle(name, NAME_TEXT_STYLE);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case GM_FOE_OPTIONS_MSG_VALUE:
        if (param) {
          u32 index = 0;
          if (const u32 list = FrameGetChild(m_frameId, FOE_LIST))
            FrameSendMessage(list, CTL_DROPLIST_MSG_GET_SELECTION, &index, nullptr);
          *static_cast<u32*>(param) =
              GmFoeOptionResolve(index, m_options.data(), u32(m_options.size()), RandomGet());
        }
        return 0;
      case GM_FOE_OPTIONS_MSG_MISSION:
        if (const u32 name = FrameGetChild(m_frameId, FOE_MISSION))
          FrameSendMessage(name, CTLTEXT_MSG_SET_CODED_TEXT,
                           const_cast<char16_t*>(TextEncode(MissionText(FrameMsgValueOf(msg), true))),
                           nullptr);
        return 0;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
            n && n->childId == FOE_LIST && n->notifyId == CTL_DROPLIST_NOTIFY_SELECTION &&
            FrameGetParent(n->frameId) == m_frameId) {
          ShowDescription(n->value);
          return 0;
        }
        break;
      case FRAME_MSG_MEASURE:
        return CtlMeasureRow(msg, FOES_HEIGHT);
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void ShowDescription(u32 index) {
    u32 text = TEXT_FOE_RANDOM_DESCRIPTION;
    if (index > 0 && index - 1 < m_options.size())
      text = m_options[index - 1].description;
    else if (index > 0)
      LogPrintfAnsi(2, "Mission choice: foe option %u is none", index);
    const u32 view = FrameGetChild(m_frameId, FOE_DESCRIPTION);
    if (const u32 page = view ? CtlViewGetPage(view) : 0)
      FrameSendMessage(page, CTL_TEXTML_MSG_SET_CODED_TEXT, const_cast<char16_t*>(TextEncode(text)),
                       nullptr);
  }

  void Arrange(float width, float height) {
    const u32 f = m_frameId;
    const float l = FrameGetLineHeight(f), g = std::ceil(l / 2);
    float top = height - l;
    const u32 mission = FrameGetChild(f, FOE_MISSION);
    const float missionHeight = Measured(mission, width - g, height, 1);
    SetRect(mission, g, top - missionHeight, width - g, missionHeight);
    top -= missionHeight + g;
    const u32 label = FrameGetChild(f, FOE_LABEL), list = FrameGetChild(f, FOE_LIST);
    const float row = Measured(list, width, height, 1);
    const float labelWidth = Measured(label, width, height, 0);
    const float labelHeight = Measured(label, width, height, 1);
    // The insets add up: the row sits one g further in than the name, the
    // description one g further still, and g short of the right edge.
    const float left = 2 * g;
    SetRect(label, left, top - row + (row - labelHeight) / 2, labelWidth, labelHeight);
    SetRect(list, left + labelWidth + g, top - row, width - left - labelWidth - g, row);
    top -= row + g;
    SetRect(FrameGetChild(f, FOE_DESCRIPTION), left + g, g, width - left - 2 * g, top - g);
  }

  std::vector<GmFoeOption> m_options;
};

// ---- the window ----

class CSelectMission : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* param) {
    const auto* request = static_cast<const GmSelectMissionRequest*>(param);
    for (u32 i = 0; request && request->missions && i < request->missionCount; ++i) {
      const u32 mission = request->missions[i];
      // Code 0 is the random entry's: a listed 0 could be drawn as the
      // random mission's answer, so it is left out as well.
      if (mission >= MISSIONS || mission == GM_SELECT_MISSION_RANDOM) {
        LogPrintfAnsi(2, "Mission choice: mission %u of the request is none, left out", mission);
        continue;
      }
      m_missions.push_back(mission);
    }
    const u32 f = m_frameId;
    FrameCreate(f, BUTTON_STYLES, GM_SELECT_MISSION_CHILD_CONFIRM, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(TEXT_CONFIRM)), nullptr);
    FrameCreate(f, BUTTON_STYLES, GM_SELECT_MISSION_CHILD_CANCEL, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(TEXT_CANCEL)), nullptr);
    CtlViewChild page = {PAGE_STYLES, &CtlFrameListSelectProc, nullptr};
    FrameCreate(f, LIST_STYLES, GM_SELECT_MISSION_CHILD_LIST, &UiCtlViewProc, &page, nullptr);
    FrameCreate(f, 0x100, GM_SELECT_MISSION_CHILD_FOES, &GmFoeOptionsProc,
                const_cast<GmSelectMissionRequest*>(request), nullptr);
    if (const u32 items = List()) {
      CtlFrameListAddItem(items, 0, GM_SELECT_MISSION_RANDOM, &GmSelectMissionEntryProc, nullptr);
      for (u32 mission : m_missions)
        CtlFrameListAddItem(items, 0, mission, &GmSelectMissionEntryProc,
                              reinterpret_cast<void*>(unsigned_ptr(mission)));
      // The random entry chosen at first: Confirm always has a choice.
      FrameSendMessage(items, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(GM_SELECT_MISSION_RANDOM),
                       nullptr);
    }
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
            n && n->frameId != m_frameId && FrameGetParent(n->frameId) == m_frameId) {
          OnNotify(*n);
          return 0;
        }
        break;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }
  u32 List() const {
    const u32 view = Child(GM_SELECT_MISSION_CHILD_LIST);
    return view ? CtlViewGetPage(view) : 0;
  }

  void OnNotify(const FrameNotifyRecord& n) {
    if (n.frameId == Child(GM_SELECT_MISSION_CHILD_CONFIRM) && n.notifyId == CTLBTN_NOTIFY_CLICK) {
      Confirm();
    } else if (n.frameId == Child(GM_SELECT_MISSION_CHILD_CANCEL) &&
               n.notifyId == CTLBTN_NOTIFY_CLICK) {
      FrameDestroy(m_frameId);
    } else if (n.childId == GM_SELECT_MISSION_CHILD_LIST &&
               n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n.param) {
      // The list's notifications come through its view.
      const auto* item = reinterpret_cast<const FrameNotifyRecord*>(n.param);
      if (item->notifyId == ITEM_NOTIFY_CONFIRM)
        Confirm();
    } else if (n.childId == GM_SELECT_MISSION_CHILD_LIST &&
               n.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
      if (const u32 foes = Child(GM_SELECT_MISSION_CHILD_FOES))
        FrameSendMessage(foes, GM_FOE_OPTIONS_MSG_MISSION, FrameMsgValue(n.value), nullptr);
    }
  }

  void Confirm() {
    CtlFrameListSelection selection{0, 0};
    if (const u32 items = List())
      FrameSendMessage(items, CTL_FRAMELIST_MSG_GET_SELECTION, nullptr, &selection);
    if (!selection.hasSelection)
      return;
    const u32 mission = GmSelectMissionResolve(selection.code, m_missions.data(),
                                               u32(m_missions.size()), RandomGet());
    if (selection.code == GM_SELECT_MISSION_RANDOM && m_missions.empty()) {
      LogPrintfAnsi(2, "Mission choice: no mission to choose at random");
      return;
    }
    u32 option = 0xFFFFFFFF;
    if (const u32 foes = Child(GM_SELECT_MISSION_CHILD_FOES))
      FrameSendMessage(foes, GM_FOE_OPTIONS_MSG_VALUE, nullptr, &option);
    GmSelectMissionResult result{mission, option};
    const u32 f = m_frameId;
    FrameNotify(f, GM_SELECT_MISSION_NOTIFY_RESULT, 0, reinterpret_cast<unsigned_ptr>(&result));
    if (FrameIsValid(f))
      FrameDestroy(f);
  }

  // Frame coordinates grow upwards: the buttons in the bottom right, the
  // foe panel above them, the list over the rest.
  void Arrange(float width, float height) {
    float right = width, bottom = 0;
    for (u32 id : {GM_SELECT_MISSION_CHILD_CANCEL, GM_SELECT_MISSION_CHILD_CONFIRM}) {
      const u32 b = Child(id);
      const float w = std::max(BUTTON_MIN, Measured(b, width, height, 0));
      const float h = Measured(b, width, height, 1);
      SetRect(b, right - w, 0, w, h);
      right -= w;
      bottom = std::max(bottom, h);
    }
    const u32 foes = Child(GM_SELECT_MISSION_CHILD_FOES);
    const float foesHeight = Measured(foes, width, height, 1);
    SetRect(foes, 0, bottom, width, foesHeight);
    SetRect(Child(GM_SELECT_MISSION_CHILD_LIST), 0, bottom + foesHeight, width,
            height - bottom - foesHeight);
  }

  std::vector<u32> m_missions;
};

}  // namespace gmselectmission_impl

u32 GmSelectMissionResolve(u32 code, const u32* missions, u32 count, u32 random) {
  if (code != GM_SELECT_MISSION_RANDOM)
    return code;
  return missions && count ? missions[random % count] : 0;
}

u32 GmFoeOptionResolve(u32 index, const GmFoeOption* options, u32 count, u32 random) {
  if (!options || !count)
    return 0xFFFFFFFF;
  if (index == 0)
    return options[random % count].value;
  return index - 1 < count ? options[index - 1].value : 0xFFFFFFFF;
}

u32 GmSelectMissionProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<gmselectmission_impl::CSelectMission>(hdr, msg, param);
}

u32 GmSelectMissionEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<gmselectmission_impl::CEntry>(hdr, msg, param);
}

u32 GmFoeOptionsProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<gmselectmission_impl::CFoeOptions>(hdr, msg, param);
}
