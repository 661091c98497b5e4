// The battle guide (see ptbattle.h).
#include "game/ui/game/party/ptbattle.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/context/gmcontext.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/uimsg/uimsg.h"

namespace ptbattle_impl {

constexpr u32 BUTTON_STYLES = 0x20100;
constexpr u32 EDIT_STYLES = 0x2C100;
constexpr u32 LIST_STYLES = 0x4000;
constexpr u32 LABEL_STYLES = 256;
constexpr u32 CONFIRM_STYLES = 0x94000;
constexpr u32 TYPE_NAMED = 3;
constexpr u32 TYPE_TOURNAMENT = 7;
constexpr u32 TYPE_HIDDEN_A = 8;
constexpr u32 TYPE_HIDDEN_B = 9;
constexpr u32 TYPE_UNJOINABLE = 10;
constexpr u32 MAP_TYPE_4 = 4;
constexpr u32 MAP_TYPE_15 = 15;
constexpr u32 TICKET_NOT_JOINABLE = 1;
constexpr u32 SORT_CODES[8] = {2, 3, 5, 4, 7, 6, 0, 1};
constexpr u32 TEXT_CANCEL = 24;
constexpr u32 TEXT_INFO = 63141;
constexpr u32 TEXT_EMPTY = 3;
constexpr u32 BUTTON_MIN_WIDTH = 100;
// Row texts by type: {type 4 map title, description, type 15 title,
// description}.
constexpr u32 ROW_TEXTS[11][4] = {
    {59785, 59786, 59787, 59788}, {0, 0, 59892, 59893},         {59807, 59808, 59811, 59812},
    {59805, 59806, 59809, 59810}, {59791, 59792, 59874, 59875}, {59789, 59790, 59872, 59873},
    {59795, 59796, 59801, 59802}, {59797, 59798, 59803, 59804}, {0, 0, 0, 0},
    {0, 0, 0, 0},                 {63135, 63136, 63137, 63138}};

const PartyBattleEntry* Battle(u32 key) {
  return key ? PartyCliGetBattleEntry(key) : nullptr;
}
// True on the type 15 map, false on the type 4 one (any other is logged).
bool Type15Map() {
  const u32 type = MissionCliGetMapType();
  if (MissionCliGetMap() != MISSION_MAP_OUTPOST || (type != MAP_TYPE_4 && type != MAP_TYPE_15))
    LogPrintfAnsi(1, "Battle guide: a map of type %u is no battle outpost", type);
  return type == MAP_TYPE_15;
}
TArray<char16_t>* NameBuffer() {
  GmContext* c = GmContextGet();
  if (!c)
    return nullptr;
  return Type15Map() ? &c->battleNameType15 : &c->battleNameType4;
}
void Place(u32 frame, float x, float y, float w, float h) {
  if (!frame)
    return;
  const float pos[2] = {x, y}, size[2] = {w > 0 ? w : 0, h > 0 ? h : 0};
  FrameSetRect(frame, pos, size);
}
float Measure(u32 frame, float width, float* outWidth = nullptr) {
  float dims[2] = {0, 0};
  const float avail[2] = {width, 0};
  if (frame)
    FrameMeasure(dims, frame, avail);
  if (outWidth)
    *outWidth = dims[0];
  return dims[1];
}

// ---- a battle row ---------------------------------------------------------------

// The rows' icons: four 64 x 64 cells of a 128 x 128 art file, one list for
// every row, made with the first and closed with the last.
constexpr char16_t ICON_ART[3] = {0x5A54, 0x0104, 0};
constexpr Coord2u ICON_CELL = {64, 64}, ICON_ART_DIMS = {128, 128};
constexpr float ICON_SIZE = 64;
HFrameImageList s_icons = nullptr;
u32 s_iconRefs = 0;

void IconsAcquire() {
  if (s_iconRefs++)
    return;
  ASSERTMSG(!s_icons, "!sm_iconImageList");
  s_icons = FrameImageListCreate(GrPixelFormat(19), 7, 18, ICON_CELL, ICON_ART_DIMS, ICON_ART,
                                 PT_BATTLE_ICONS);
}
void IconsRelease() {
  if (!s_iconRefs || --s_iconRefs)
    return;
  HandleCloseSafe(s_icons);
  s_icons = nullptr;
}

class CPtBattleEntry : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    if (createParam)
      std::memcpy(&m_key, createParam, 4);
    IconsAcquire();
    FrameCreate(m_frameId, 768, PT_BATTLE_ROW_CHILD_ICON, &CtlImgProc, nullptr, nullptr);
    const u32 highlight = FrameCreate(m_frameId, 0, 1, &GmCtlSelectionProc, nullptr, nullptr);
    FrameSetLayer(highlight, -1);
    FrameCreate(m_frameId, 768, 2, &CtlTextMlProc, const_cast<char16_t*>(u""), nullptr);
    FrameCreate(m_frameId, 0x80300, 3, &CtlTextMlProc, const_cast<char16_t*>(u""), nullptr);
    FrameSetTextStyle(FrameGetChild(m_frameId, 3), 8);
    for (u32 child = 0; child < 4; ++child)
      FrameSetMouseFlags(FrameGetChild(m_frameId, child), 0, 0xFFFFFFFF);
    Fill();
  }
  ~CPtBattleEntry() { IconsRelease(); }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case CTL_FRAMELIST_ITEM_DESELECTED:
      case CTL_FRAMELIST_ITEM_SELECTED:
        FrameSendMessage(FrameGetChild(m_frameId, 1), GM_CTL_SELECTION_MSG_SELECTED,
                         FrameMsgValue(hdr->msgId == CTL_FRAMELIST_ITEM_SELECTED ? 1 : 0), nullptr);
        return 0;
      case FRAME_MSG_MOUSE_OVER:
        FrameSendMessage(FrameGetChild(m_frameId, 1), GM_CTL_SELECTION_MSG_HOVER, msg, nullptr);
        return FrameCallBaseProc(hdr, msg, param);
      case FRAME_MSG_MOUSE_DOWN: {
        // A left press chooses the row; a double press also asks for the
        // main button, which may close the window with this row.
        const auto* m = static_cast<const FrameMouseMsg*>(msg);
        if (!m || m->button != 0)
          return 0;
        const u32 frame = m_frameId, key = m_key;
        FrameNotify(frame, 7, key, 0);
        if ((m->doubleClick & 1) && FrameIsValid(frame))
          FrameNotify(frame, 8, key, 0);
        return 0;
      }
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
          Place(FrameGetChild(m_frameId, 1), 0, 0, width, height);
          Layout(width, height, true);
        });
      case FRAME_MSG_MEASURE:
        return CtlMeasureWith(msg, [&](float availWidth, float, float* out) {
          out[0] = availWidth;
          out[1] = Layout(availWidth, 0, false);
        });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  // The icon at the top left, the title and under it the description
  // beside it, half a line apart and from the edges; the height they take.
  float Layout(float width, float height, bool place) {
    const float m = std::ceil(FrameGetLineHeight(m_frameId) / 2);
    const u32 icon = FrameGetChild(m_frameId, PT_BATTLE_ROW_CHILD_ICON);
    const float iconSize = FrameIsShown(icon) ? ICON_SIZE : 0;
    const float left = m + iconSize + m, textWidth = width - left - m;
    const float th = Measure(FrameGetChild(m_frameId, 3), textWidth);
    const float dh = Measure(FrameGetChild(m_frameId, 2), textWidth);
    if (place) {
      const float top = height - m;
      Place(icon, m, top - iconSize, iconSize, iconSize);
      Place(FrameGetChild(m_frameId, 3), left, top - th, textWidth, th);
      Place(FrameGetChild(m_frameId, 2), left, top - th - m - dh, textWidth, dh);
    }
    const float texts = th + m + dh;
    return 2 * m + (texts > iconSize ? texts : iconSize);
  }
  void Icon(u32 type) {
    const u32 icon = FrameGetChild(m_frameId, PT_BATTLE_ROW_CHILD_ICON);
    const u32 cell = PtBattleIconIndex(type);
    if (!s_icons || cell >= PT_BATTLE_ICONS)
      return;
    CtlImgArt art{nullptr, {0, 0}, {0, 0}, {ICON_SIZE, ICON_SIZE}};
    art.material = FrameImageListGetImage(s_icons, cell, art.textureSize, art.texturePos);
    FrameSendMessage(icon, CTLIMG_MSG_SET_ART, &art, nullptr);
    HandleCloseSafe(art.material);
  }
  void Fill() {
    const PartyBattleEntry* e = Battle(m_key);
    if (!e || e->type >= std::size(ROW_TEXTS)) {
      LogPrintfAnsi(1, "Battle guide: battle %u has no row", m_key);
      return;
    }
    const u32 column = Type15Map() ? 2 : 0;
    const u32 titleId = ROW_TEXTS[e->type][column], descId = ROW_TEXTS[e->type][column + 1];
    if (!titleId) {
      LogPrintfAnsi(1, "Battle guide: battle type %u is not offered on this map", e->type);
      return;
    }
    const std::u16string name = TextLiteral(e->name, std::size(e->name));
    std::u16string title, desc;
    const MissionTournament* t = e->tournament ? MissionCliGetTournament(e->tournament) : nullptr;
    if ((e->type == 6 || e->type == TYPE_TOURNAMENT) && !t)
      LogPrintfAnsi(1, "Battle guide: tournament %u has no record", e->tournament);
    switch (e->type) {
      case 2:
        title = TextEncodeParams(titleId, TEXT_PARAM_STR1, name.c_str());
        desc = TextEncodeParams(descId, TEXT_PARAM_STR1, name.c_str());
        break;
      case 4:
        title = TextEncodeParams(titleId, TEXT_PARAM_STR1, name.c_str());
        desc = TextEncodeParams(descId, TEXT_PARAM_STR1, name.c_str(), TEXT_PARAM_NUM1, e->value1);
        break;
      case 6:
      case TYPE_TOURNAMENT: {
        const std::u16string tname = TextEncode(t ? t->nameText : TEXT_EMPTY);
        title = TextEncodeParams(titleId, TEXT_PARAM_CODED1, tname.c_str());
        if (e->type == 6 && t) {
          const std::u16string ticket = TextEncode(ConstTournamentGetTicketName(t->ticket));
          desc = TextEncodeParams(descId, TEXT_PARAM_NUM1, t->n1, TEXT_PARAM_CODED1, ticket.c_str(),
                                  TEXT_PARAM_NUM1 + 1, t->n2);
        } else {
          desc = TextEncode(descId);
        }
        break;
      }
      default:
        title = TextEncode(titleId);
        desc = TextEncode(descId);
        break;
    }
    CtlTextMlSetCodedText(FrameGetChild(m_frameId, 3), title.c_str());
    CtlTextMlSetCodedText(FrameGetChild(m_frameId, 2), desc.c_str());
    Icon(e->type);
  }

  u32 m_key = 0;
};

u32 SortRows(u32 frameA, u32 frameB) {
  return PtBattleGuideCompare(FrameGetChildId(frameA), FrameGetChildId(frameB)) ? 1 : 0;
}

// ---- the window -------------------------------------------------------------------

class CPtBattleGuide : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    for (u32 child : {PT_BATTLE_CHILD_ACTION, PT_BATTLE_CHILD_CANCEL, PT_BATTLE_CHILD_INFO})
      FrameCreate(m_frameId, BUTTON_STYLES, child, &UiCtlBtnProc, nullptr, nullptr);
    Label(PT_BATTLE_CHILD_CANCEL, TEXT_CANCEL);
    Label(PT_BATTLE_CHILD_INFO, TEXT_INFO);
    const u32 edit = FrameCreate(m_frameId, EDIT_STYLES, PT_BATTLE_CHILD_NAME, &UiCtlEditProc,
                                 nullptr, nullptr);
    const bool type15 = Type15Map();
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX,
                     FrameMsgValue((type15 ? PT_BATTLE_NAME_CHARS : PT_BATTLE_NAME_CHARS_TYPE4) + 1),
                     nullptr);
    const u32 list = FrameCreate(m_frameId, LIST_STYLES, PT_BATTLE_CHILD_LIST, &CtlFrameListProc,
                                 nullptr, nullptr);
    FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_SORT, reinterpret_cast<void*>(&SortRows),
                     nullptr);
    FrameCreate(m_frameId, LABEL_STYLES, PT_BATTLE_CHILD_NAME_LABEL, &CtlTextProc,
                const_cast<char16_t*>(u""), nullptr);
    Fill();
    if (TArray<char16_t>* name = NameBuffer(); name && name->Count())
      CtlEditSetText(edit, name->Ptr());
    const GmContext* c = GmContextGet();
    const u32 remembered = c ? c->battleType : PT_BATTLE_TYPE_NONE;
    for (u32 key : Keys())
      if (const PartyBattleEntry* e = Battle(key); e && e->type == remembered) {
        Select(key);
        break;
      }
    FrameSetTitle(m_frameId, TextEncode(type15 ? 61771 : 61770));
    Update();
    FrameRegisterMessage(m_frameId, UI_MSG_PARTY_BATTLE_ENTRIES);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case UI_MSG_PARTY_BATTLE_ENTRIES:
        Fill();
        if (const u32 confirm = FrameGetChild(m_frameId, PT_BATTLE_CHILD_CONFIRM))
          if (!FindByTournament(u32(FrameGetData(confirm))))
            FrameDestroy(confirm);
        Update();
        return 0;
      case PT_BATTLE_MSG_GET_SELECTION:
        if (param)
          *static_cast<u32*>(param) = m_selected;
        return 0;
      case FRAME_MSG_CLOSE_QUERY:
        PartyCliBattleStop();
        return FrameCallBaseProc(hdr, msg, param);
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg))
          OnNotify(*n);
        return 0;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Layout(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }
  void Label(u32 child, u32 text) {
    const std::u16string label = TextEncode(text);
    FrameSendMessage(Child(child), CTLBTN_MSG_SET_CODED_TEXT, const_cast<char16_t*>(label.c_str()),
                     nullptr);
  }
  std::vector<u32> Keys() const {
    std::vector<u32> keys;
    const u32 list = Child(PT_BATTLE_CHILD_LIST);
    for (u32 c = FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, c))
      keys.push_back(FrameGetChildId(c));
    return keys;
  }
  static u32 FindByTournament(u32 tournament) {
    u32 cursor = 0;
    while (const PartyBattleEntry* e = PartyCliEnumBattleEntries(&cursor))
      if (tournament && e->tournament == tournament)
        return e->index;
    return 0;
  }
  void Fill() {
    const u32 keep = m_selected;
    const u32 list = Child(PT_BATTLE_CHILD_LIST);
    FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
    m_selected = 0;
    u32 cursor = 0;
    while (const PartyBattleEntry* e = PartyCliEnumBattleEntries(&cursor)) {
      if (e->type == TYPE_HIDDEN_A || e->type == TYPE_HIDDEN_B || !e->index)
        continue;
      const u32 key = e->index;
      CtlFrameListAddItem(list, 0, key, &PtBattleEntryProc, const_cast<u32*>(&key));
    }
    if (keep && CtlFrameListGetItemFrameId(list, keep))
      Select(keep);
    FrameInvalidateLayout(m_frameId);
  }
  void Select(u32 key) {
    const u32 list = Child(PT_BATTLE_CHILD_LIST);
    if (const u32 old = CtlFrameListGetItemFrameId(list, m_selected))
      FrameSendMessage(old, CTL_FRAMELIST_ITEM_DESELECTED, nullptr, nullptr);
    m_selected = key && CtlFrameListGetItemFrameId(list, key) ? key : 0;
    if (const u32 row = CtlFrameListGetItemFrameId(list, m_selected))
      FrameSendMessage(row, CTL_FRAMELIST_ITEM_SELECTED, nullptr, nullptr);
    if (GmContext* c = GmContextGet()) {
      const PartyBattleEntry* e = Battle(m_selected);
      c->battleType = e ? e->type : PT_BATTLE_TYPE_NONE;
    }
  }
  void Update() {
    bool enabled = false;
    const u32 text = PtBattleActionText(m_selected, CtlEditGetLength(Child(PT_BATTLE_CHILD_NAME)) != 0,
                                        &enabled);
    Label(PT_BATTLE_CHILD_ACTION, text);
    FrameEnable(Child(PT_BATTLE_CHILD_ACTION), enabled);
    const PartyBattleEntry* e = Battle(m_selected);
    FrameShow(Child(PT_BATTLE_CHILD_INFO), e && e->type >= 6 && e->type <= TYPE_UNJOINABLE);
    const bool named = e && e->type == TYPE_NAMED;
    FrameShow(Child(PT_BATTLE_CHILD_NAME), named);
    FrameShow(Child(PT_BATTLE_CHILD_NAME_LABEL), named);
    const std::u16string label = TextEncode(named ? (Type15Map() ? 59814 : 59813) : TEXT_EMPTY);
    FrameSendMessage(Child(PT_BATTLE_CHILD_NAME_LABEL), CTLTEXT_MSG_SET_CODED_TEXT,
                     const_cast<char16_t*>(label.c_str()), nullptr);
    FrameInvalidateLayout(m_frameId);
  }
  void Act() {
    const PartyBattleEntry* e = Battle(m_selected);
    if (!e) {
      LogPrintfAnsi(1, "Battle guide: the chosen battle %u is gone", m_selected);
      return;
    }
    if (e->type == TYPE_TOURNAMENT) {
      if (const u32 old = Child(PT_BATTLE_CHILD_CONFIRM))
        FrameDestroy(old);
      const MissionTournament* t = MissionCliGetTournament(e->tournament);
      const std::u16string tname = TextEncode(t ? t->nameText : TEXT_EMPTY);
      const std::u16string text =
          TextEncodeParams(Type15Map() ? 63143 : 63142, TEXT_PARAM_CODED1, tname.c_str());
      if (const u32 box =
              UiCtlDlgAskYesNo(m_frameId, CONFIRM_STYLES, PT_BATTLE_CHILD_CONFIRM, text.c_str()))
        FrameSetData(box, e->tournament);
      return;
    }
    char16_t name[PT_BATTLE_NAME_CHARS_TYPE4 + 1] = {};
    if (e->type == TYPE_NAMED)
      CtlEditGetText(Child(PT_BATTLE_CHILD_NAME), PT_BATTLE_NAME_CHARS_TYPE4 + 1, name);
    PartyCliJoinBattle(e->index, name);
    FrameClose(m_frameId);
  }
  void OnNotify(const FrameNotifyRecord& n) {
    switch (n.childId) {
      case PT_BATTLE_CHILD_ACTION:
        if (n.notifyId == CTLBTN_NOTIFY_CLICK)
          Act();
        return;
      case PT_BATTLE_CHILD_CANCEL:
        // Closing stops the search (the close query); stopping here too
        // would send a second request that the party client refuses, in
        // front of the player, while the first is pending.
        if (n.notifyId == CTLBTN_NOTIFY_CLICK)
          FrameClose(m_frameId);
        return;
      case PT_BATTLE_CHILD_INFO:
        if (n.notifyId == CTLBTN_NOTIFY_CLICK)
          if (const PartyBattleEntry* e = Battle(m_selected)) {
            const u32 value = e->tournament;
            FrameBroadcastMessage(UI_MSG_MISSION_STATUS_BUTTON2, const_cast<u32*>(&value), nullptr);
          }
        return;
      case PT_BATTLE_CHILD_CONFIRM:
        if (n.notifyId == 11) {
          const u32 key = FindByTournament(u32(FrameGetData(n.frameId)));
          if (!key) {
            LogPrintfAnsi(1, "Battle guide: the tournament's battle is gone");
            return;
          }
          PartyCliJoinBattle(key, u"");
          FrameClose(m_frameId);
        }
        return;
      case PT_BATTLE_CHILD_NAME:
        if (n.notifyId == CTL_EDIT_NOTIFY_CHANGED) {
          if (TArray<char16_t>* buffer = NameBuffer()) {
            char16_t text[PT_BATTLE_NAME_CHARS_TYPE4 + 1] = {};
            CtlEditGetText(n.frameId, PT_BATTLE_NAME_CHARS_TYPE4 + 1, text);
            buffer->Clear();
            for (const char16_t* c = text; *c; ++c)
              buffer->Push(*c);
            buffer->Push(0);
          }
          Update();
        } else if (n.notifyId == CTL_EDIT_NOTIFY_ENTER) {
          if (FrameIsEnabled(Child(PT_BATTLE_CHILD_ACTION)))
            Act();
        }
        return;
      case PT_BATTLE_CHILD_LIST:
        if (n.notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n.param) {
          const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n.param);
          if (inner->notifyId == 7) {
            Select(inner->value);
            Update();
          } else if (inner->notifyId == 8 && FrameIsEnabled(Child(PT_BATTLE_CHILD_ACTION))) {
            Act();
          }
        }
        return;
      default: return;
    }
  }
  void Layout(float width, float height) {
    float right = width, row = 0;
    for (u32 child : {PT_BATTLE_CHILD_CANCEL, PT_BATTLE_CHILD_ACTION, PT_BATTLE_CHILD_INFO}) {
      const u32 b = Child(child);
      if (!FrameIsShown(b))
        continue;
      float w = 0;
      const float h = Measure(b, width, &w);
      w = w < float(BUTTON_MIN_WIDTH) ? float(BUTTON_MIN_WIDTH) : w;
      Place(b, right - w, 0, w, h);
      right -= w;
      row = row > h ? row : h;
    }
    float bottom = row + 3;
    if (FrameIsShown(Child(PT_BATTLE_CHILD_NAME))) {
      float lw = 0;
      const float lh = Measure(Child(PT_BATTLE_CHILD_NAME_LABEL), width, &lw);
      const float eh = Measure(Child(PT_BATTLE_CHILD_NAME), width);
      const float h = lh > eh ? lh : eh;
      Place(Child(PT_BATTLE_CHILD_NAME_LABEL), 0, bottom + (h - lh) / 2, lw, lh);
      Place(Child(PT_BATTLE_CHILD_NAME), lw + 5, bottom + (h - eh) / 2, width - lw - 5, eh);
      bottom += h + 3;
    }
    Place(Child(PT_BATTLE_CHILD_LIST), 0, bottom, width, height - bottom);
  }

  u32 m_selected = 0;
  static constexpr u32 PT_BATTLE_MSG_GET_SELECTION = 70;
};

}  // namespace ptbattle_impl

using namespace ptbattle_impl;

u32 PtBattleIconIndex(u32 type) {
  switch (type) {
    case 0: return 1;
    case 6:
    case TYPE_UNJOINABLE: return 2;
    case TYPE_TOURNAMENT: return 3;
    default: return 0;
  }
}

u32 PtBattleSortCode(u32 type) {
  if (type < std::size(SORT_CODES))
    return SORT_CODES[type];
  LogPrintfAnsi(2, "Battle type %u is not being handled by the battle guide's sort order", type);
  return 0;
}

bool PtBattleGuideCompare(u32 a, u32 b) {
  const PartyBattleEntry* ea = Battle(a);
  const PartyBattleEntry* eb = Battle(b);
  if (!ea || !eb) {
    LogPrintfAnsi(1, "Battle guide: battle %u or %u is gone", a, b);
    return false;
  }
  return PtBattleSortCode(ea->type) >= PtBattleSortCode(eb->type);
}

u32 PtBattleActionText(u32 key, bool nameTyped, bool* enabled) {
  const PartyBattleEntry* e = Battle(key);
  bool on = false;
  u32 text = 59780;
  if (e) {
    switch (e->type) {
      case 0: case 1: case 2: case 4: text = 59871; on = true; break;
      case TYPE_NAMED: text = 63140; on = nameTyped; break;
      case 5: text = 63140; on = true; break;
      case 6: text = 59783; on = true; break;
      case TYPE_TOURNAMENT: {
        text = 59784;
        const MissionTournament* t = MissionCliGetTournament(e->tournament);
        on = !t || t->ticket != TICKET_NOT_JOINABLE;
        break;
      }
      case TYPE_UNJOINABLE: text = 59783; on = false; break;
      default: break;
    }
  }
  if (enabled)
    *enabled = on;
  return text;
}

u32 PtBattleGuideSelection(u32 window) {
  u32 key = 0;
  FrameSendMessage(window, 70, nullptr, &key);
  return key;
}

u32 PtBattleGuideProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtBattleGuide>(hdr, msg, param);
}
u32 PtBattleEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtBattleEntry>(hdr, msg, param);
}
