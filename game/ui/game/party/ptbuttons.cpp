// The party window's small controls (see ptbuttons.h).
#include "game/ui/game/party/ptbuttons.h"

#include <initializer_list>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/party/ptroster.h"
#include "game/ui/game/party/ptutil.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

namespace ptbuttons_impl {

constexpr u32 BUTTON_STYLES = 0x20000;
constexpr u32 BUTTON_BASE_FLAGS = 3;
constexpr u32 CHILD_STYLES = 0x300;
constexpr u32 JOIN_BUTTON_STYLES = 0x20300;
constexpr u32 JOIN_VIEW_STYLES = 0x20200;
constexpr u32 TEXT_REMOVE = 1209;
constexpr u32 TEXT_CANCEL_INVITE = 1211;
constexpr u32 TEXT_LEAVE = 1212;
constexpr u32 TEXT_LEAVE_TIP = 39942;
constexpr u32 TEXT_SEARCH = 57810;
constexpr u32 TEXT_SEARCH_TIP = 52266;
constexpr u32 TEXT_NOT_YOUR_HERO = 51805;
constexpr u32 TEXT_NOT_REMOVABLE = 51806;
constexpr u32 TEXT_FLAG_ON = 61769;
constexpr u32 TEXT_FLAG_OFF = 64897;
constexpr u32 TEXT_INVITE_TIP = 68602;
constexpr u32 TEXT_ACCEPT = 1219;
constexpr u32 TEXT_DECLINE = 1220;
constexpr u32 FLAG_BUTTON_SIZE = 24;
constexpr u32 INVITE_BUTTON_SIZE = 22;
constexpr u32 JOIN_BUTTON_MIN_WIDTH = 100;
constexpr u32 FLAG_CELL_SET = 1;
constexpr u32 FLAG_CELL_UNAVAILABLE = 2;
constexpr u32 FLAG_CELL_ON_OFFSET = 3;
constexpr u32 INVITE_CELL_UP = 6;
constexpr u32 INVITE_CELL_PRESSED = 7;
constexpr u32 INVITE_CELL_DISABLED = 8;
constexpr u32 READY_CELL_YES = 19;
constexpr u32 READY_CELL_NO = 20;
constexpr u32 READY_SIZE = 23;
constexpr u32 READY_ITEM_SIZE = 22;
constexpr u32 TEXT_READY = 65933;
constexpr u32 TEXT_NOT_READY = 68603;
constexpr u32 COMMANDER_SIZE = 20;
constexpr u32 COMMANDER_LABEL_DISABLED = 0xFFA0A0A0;
constexpr u32 COMMANDER_LABEL_HOVER = 0xFFFFFF00;
constexpr u32 COMMANDER_LABEL_NORMAL = 0xFFFFFFFF;
constexpr u32 ASSIST_WIDTH = 32;
constexpr u32 ASSIST_HEIGHT = 16;
constexpr float ASSIST_BLINK_SECONDS = 0.5f;
constexpr u32 KEY_ACTION_ASSIST = 159;
constexpr u32 TEXT_EMPTY = 1;
// The party messages after which the own party's buttons look again.
constexpr u32 BUSY = UI_MSG_PARTY_MEMBERSHIP_LOCK;
constexpr u32 MEMBERSHIP = UI_MSG_PARTY_LEADER;

bool HasSearchEntry() {
  return PartyCliSearchGetOwnEntry() != 0;
}
bool InParty() {
  return PartyCliIsLeader();
}

void SetTip(u32 frame, u32 text) {
  const std::u16string coded = TextEncode(text);
  FrameSetTooltip(frame, 0, &UiTipTextProc, const_cast<char16_t*>(coded.c_str()),
                  u32((coded.size() + 1) * sizeof(char16_t)));
}
void SetLabel(u32 frame, u32 text) {
  const std::u16string coded = TextEncode(text);
  FrameSendMessage(frame, CTLBTN_MSG_SET_CODED_TEXT, const_cast<char16_t*>(coded.c_str()), nullptr);
}

// ---- art ---------------------------------------------------------------------

// The image lists of the party controls, each made when the first control
// that draws from it is created and closed when the last one goes.
enum PtArt : u32 {
  ART_FLAG_BUTTONS,
  ART_HIGHLIGHT,
  ART_BUTTONS,
  ART_READY_BACK,
  ART_COMMANDER,
  ART_COMMANDER_HIGHLIGHT,
  ART_ASSIST,
  ART_LISTS,
};
struct ArtSpec {
  u32 format, texOp, value;
  Coord2u cell, art;
  u32 file, cells;
};
constexpr ArtSpec ART[ART_LISTS] = {
    {2, 7, 18, {22, 22}, {128, 64}, 293027, 6},
    {21, 14, 0x100000, {32, 32}, {32, 32}, 152636, 1},
    {2, 7, 18, {22, 22}, {256, 64}, 301079, 21},
    {19, 7, 18, {24, 24}, {64, 64}, 293022, 3},
    {17, 7, 18, {20, 20}, {64, 32}, 229442, 2},
    {21, 14, 0x100000, {32, 32}, {32, 32}, 134700, 1},
    {2, 7, 18, {32, 16}, {64, 32}, 93156, 4},
};
HFrameImageList s_art[ART_LISTS] = {};
u32 s_artRefs[ART_LISTS] = {};

class ArtRef {
 public:
  explicit ArtRef(std::initializer_list<PtArt> lists) : m_lists(lists) {
    for (PtArt a : m_lists) {
      if (s_artRefs[a]++)
        continue;
      char16_t name[FILE_ID_MAX_PATH];
      FileIdToName(ART[a].file, name);
      s_art[a] = FrameImageListCreate(GrPixelFormat(ART[a].format), ART[a].texOp, ART[a].value,
                                      ART[a].cell, ART[a].art, name, ART[a].cells);
    }
  }
  ~ArtRef() {
    for (PtArt a : m_lists) {
      if (!s_artRefs[a] || --s_artRefs[a])
        continue;
      HandleCloseSafe(s_art[a]);
      s_art[a] = nullptr;
    }
  }
  ArtRef(const ArtRef&) = delete;
  ArtRef& operator=(const ArtRef&) = delete;

 private:
  std::vector<PtArt> m_lists;
};

void DrawCell(u32 frame, const float rect[4], PtArt list, u32 cell, u32 layer) {
  if (s_art[list] && cell < ART[list].cells)
    FrameAddImageListContent(frame, rect, s_art[list], cell, layer, nullptr);
}
// The highlight cell over a control while the pointer is on it.
void DrawHover(u32 frame, const float rect[4], PtArt list, u32 layer) {
  if (FrameIsMouseOver(frame))
    DrawCell(frame, rect, list, 0, layer);
}
const FramePaintRecord* FacePaint(const void* msg) {
  const auto* paint = static_cast<const FramePaintRecord*>(msg);
  return paint && paint->word1 == 0 ? paint : nullptr;
}
// FRAME_MSG_MEASURE of a control drawn at one size whatever it is offered.
u32 MeasureFixed(void* msg, u32 width, u32 height) {
  return CtlMeasureWith(msg, [&](float, float, float* out) {
    out[0] = float(width);
    out[1] = float(height);
  });
}

// ---- party buttons ----------------------------------------------------------

class CPtButton : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) {
    if (!info)
      return;
    if (info->styles)
      *info->styles |= BUTTON_STYLES;
    if (info->baseProc)
      *info->baseProc = &UiCtlBtnProc;
    if (info->baseFlags)
      *info->baseFlags = BUTTON_BASE_FLAGS;
  }

  void OnCreate(void* createParam) {
    if (createParam)
      m_type = *static_cast<const u32*>(createParam);
    ASSERTMSG(m_type < PT_BUTTON_TYPES && m_type != 2, "party button type");
    static constexpr u32 LABELS[PT_BUTTON_TYPES] = {TEXT_REMOVE, TEXT_LEAVE, 0, TEXT_SEARCH};
    if (m_type < PT_BUTTON_TYPES && LABELS[m_type])
      SetLabel(m_frameId, LABELS[m_type]);
    if (m_type == PT_BUTTON_LEAVE)
      SetTip(m_frameId, TEXT_LEAVE_TIP);
    else if (m_type == PT_BUTTON_SEARCH)
      SetTip(m_frameId, TEXT_SEARCH_TIP);
    FrameRegisterMessage(m_frameId, BUSY);
    if (m_type == PT_BUTTON_REMOVE)
      FrameRegisterMessage(m_frameId, MEMBERSHIP);
    if (m_type == PT_BUTTON_LEAVE)
      PtRegisterPartyMessages(m_frameId);
    Update();
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    const u32 id = hdr->msgId;
    if (id == PT_BUTTON_MSG_SELECTION) {
      if (msg)
        m_sel = *static_cast<const PtRosterSelection*>(msg);
      Update();
      return 0;
    }
    if (id == PT_BUTTON_MSG_ACT) {
      Act();
      return 0;
    }
    if (id == PT_BUTTON_MSG_GET_TIP) {
      if (param)
        *static_cast<u32*>(param) = m_tip;
      return 0;
    }
    if (id == FRAME_MSG_MOUSE_DOWN) {
      m_pressed = true;
      return FrameCallBaseProc(hdr, msg, param);
    }
    if (id == FRAME_MSG_CLICK) {
      const u32 frame = m_frameId;
      const bool pressed = m_pressed;
      m_pressed = false;
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (pressed && FrameIsValid(frame) && FrameIsEnabled(frame))
        Act();
      return result;
    }
    if (id == BUSY || id == MEMBERSHIP || PtIsPartyMessage(id)) {
      if (!PtIsPartyMessage(id) || (msg && *static_cast<const u32*>(msg) == 0))
        Update();
      return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void Update() {
    // The party search button's shown state is the formation's: it hides the
    // button while the player has a party search entry.
    if (m_type == PT_BUTTON_SEARCH)
      return;
    bool shown = true;
    if (m_type == PT_BUTTON_REMOVE) {
      shown = !HasSearchEntry();
      const bool enabled = shown && m_sel.flag && Removable();
      FrameEnable(m_frameId, enabled);
      UpdateRemoveTip(enabled);
    } else if (m_type == PT_BUTTON_LEAVE) {
      const u32 members =
          PartyCliGetHenchmanCount(0) + PartyCliGetPlayerCount(0) + PartyCliGetHeroCount(0);
      shown = members >= 2 && !HasSearchEntry();
    }
    FrameShow(m_frameId, shown);
    FrameNotify(m_frameId, PT_BUTTON_NOTIFY_SHOWN, shown ? 1 : 0, 0);
  }
  bool Removable() const {
    switch (m_sel.type) {
      case PT_MEMBER_HERO: {
        u32 player = 0;
        PtHeroKeySplit(m_sel.key, &player, nullptr);
        return player == MissionCliGetPlayerId();
      }
      case PT_MEMBER_PLAYER: return m_sel.key != MissionCliGetPlayerId() && InParty();
      default: return InParty();
    }
  }
  void UpdateRemoveTip(bool enabled) {
    u32 tip = TEXT_REMOVE;
    if (enabled) {
      tip = m_sel.type == PT_MEMBER_INVITE_OUT ? TEXT_CANCEL_INVITE : TEXT_REMOVE;
    } else if (m_sel.flag) {
      if (m_sel.type == PT_MEMBER_HERO)
        tip = TEXT_NOT_YOUR_HERO;
      else if (m_sel.type != PT_MEMBER_PLAYER || !InParty())
        tip = TEXT_NOT_REMOVABLE;
    }
    if (tip == m_tip)
      return;
    m_tip = tip;
    SetTip(m_frameId, tip);
  }
  void Act() {
    const u32 frame = m_frameId;
    FrameNotify(frame, PT_BUTTON_NOTIFY_ACTING, 0, 0);
    if (!FrameIsValid(frame))
      return;
    switch (m_type) {
      case PT_BUTTON_REMOVE: Remove(); break;
      case PT_BUTTON_LEAVE:
        if (PartyCliGetHenchmanCount(0) + PartyCliGetPlayerCount(0) + PartyCliGetHeroCount(0) >= 2)
          PartyCliLeave();
        CharCliHeroKickFromParty(CHAR_HERO_ALL);
        break;
      case PT_BUTTON_SEARCH: FrameBroadcastMessage(UI_MSG_PARTY_SEARCH_TOGGLE, nullptr, nullptr); break;
      default: break;
    }
  }
  void Remove() {
    if (!m_sel.flag || !FrameIsEnabled(m_frameId))
      return;
    switch (m_sel.type) {
      case PT_MEMBER_HENCHMAN: PartyCliKickAgent(m_sel.key); break;
      case PT_MEMBER_HERO: {
        u32 player = 0, agent = 0;
        PtHeroKeySplit(m_sel.key, &player, &agent);
        ASSERTMSG(player == MissionCliGetPlayerId(), "hero of another player");
        if (const CharActiveHero* hero = CharCliHeroFindByAgent(agent))
          CharCliHeroKickFromParty(hero->hero);
        else
          LogPrintfAnsi(1, "Party buttons: hero agent %u is not an active hero", agent);
        break;
      }
      case PT_MEMBER_INVITE_OUT: PartyCliCancelInvite(m_sel.key); break;
      case PT_MEMBER_PLAYER: PartyCliKickPlayer(m_sel.key); break;
      default: break;
    }
    m_sel = {};
    Update();
  }

  u32 m_type = PT_BUTTON_REMOVE;
  bool m_pressed = false;
  PtRosterSelection m_sel{};
  u32 m_tip = PT_TEXT_NONE;
};

// ---- party-search-flag panel --------------------------------------------------

class CPtSearchFlagBtn : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    if (createParam)
      m_value = *static_cast<const u32*>(createParam) ? 1 : 0;
    SetTip(m_frameId, m_value ? TEXT_FLAG_ON : TEXT_FLAG_OFF);
    FrameRegisterMessage(m_frameId, BUSY);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case BUSY:
        FrameClearContent(m_frameId);
        return 0;
      case FRAME_MSG_MOUSE_DOWN:
        PartyCliSetSearchFlag(m_value);
        return 0;
      case FRAME_MSG_MOUSE_OVER:
        FrameClearContent(m_frameId);
        return FrameCallBaseProc(hdr, msg, param);
      case FRAME_MSG_PAINT:
        if (const FramePaintRecord* paint = FacePaint(msg)) {
          DrawCell(m_frameId, paint->rect, ART_FLAG_BUTTONS, PtSearchFlagCell(m_value),
                   paint->layer);
          DrawHover(m_frameId, paint->rect, ART_HIGHLIGHT, 5);
        }
        return 0;
      case FRAME_MSG_MEASURE:
        return MeasureFixed(msg, FLAG_BUTTON_SIZE, FLAG_BUTTON_SIZE);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 m_value = 0;
  ArtRef m_art{ART_FLAG_BUTTONS, ART_HIGHLIGHT};
};

class CPtSearchFlagPanel : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    const u32 on = 1, off = 0;
    FrameCreate(m_frameId, CHILD_STYLES, PT_SEARCH_FLAG_CHILD_ON, &PtSearchFlagBtnProc,
                const_cast<u32*>(&on), nullptr);
    FrameCreate(m_frameId, CHILD_STYLES, PT_SEARCH_FLAG_CHILD_OFF, &PtSearchFlagBtnProc,
                const_cast<u32*>(&off), nullptr);
    FrameCreate(m_frameId, CHILD_STYLES, PT_SEARCH_FLAG_CHILD_CAPTION, &CtlTextProc,
                const_cast<char16_t*>(u""), nullptr);
    FrameRegisterMessage(m_frameId, UI_MSG_PARTY_SEARCH_FLAG);
    Refresh();
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case PT_SEARCH_FLAG_MSG_REFRESH:
      case UI_MSG_PARTY_SEARCH_FLAG:
        Refresh();
        return 0;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
          float x = 0;
          for (u32 child : {PT_SEARCH_FLAG_CHILD_OFF, PT_SEARCH_FLAG_CHILD_ON,
                            PT_SEARCH_FLAG_CHILD_CAPTION}) {
            const u32 f = FrameGetChild(m_frameId, child);
            if (!f)
              continue;
            float dims[2] = {0, 0};
            const float avail[2] = {width - x, height};
            FrameMeasure(dims, f, avail);
            const float pos[2] = {x, (height - dims[1]) / 2}, size[2] = {dims[0], dims[1]};
            FrameSetRect(f, pos, size);
            x += dims[0];
          }
        });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void Refresh() {
    const std::u16string caption = TextEncode(PartyCliIsStateBit4() ? TEXT_FLAG_ON : TEXT_FLAG_OFF);
    FrameSendMessage(FrameGetChild(m_frameId, PT_SEARCH_FLAG_CHILD_CAPTION),
                     CTLTEXT_MSG_SET_CODED_TEXT, const_cast<char16_t*>(caption.c_str()), nullptr);
    for (u32 child : {PT_SEARCH_FLAG_CHILD_ON, PT_SEARCH_FLAG_CHILD_OFF})
      if (const u32 f = FrameGetChild(m_frameId, child))
        FrameClearContent(f);
    FrameInvalidateLayout(m_frameId);
  }
};

// ---- invite button --------------------------------------------------------------

class CPtInviteBtn : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) { SetTip(m_frameId, TEXT_INVITE_TIP); }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case PT_INVITE_MSG_CLICK:
        m_pressed = false;
        FrameNotify(m_frameId, PT_INVITE_NOTIFY_CLICK, 0, 0);
        return 0;
      case FRAME_MSG_MOUSE_DOWN:
        m_pressed = true;
        FrameClearContent(m_frameId);
        return 0;
      case FRAME_MSG_CLICK:
        if (m_pressed) {
          m_pressed = false;
          FrameClearContent(m_frameId);
          FrameNotify(m_frameId, PT_INVITE_NOTIFY_CLICK, 0, 0);
        }
        return 0;
      case FRAME_MSG_MOUSE_OVER:
      case FRAME_MSG_ENABLE:
        FrameClearContent(m_frameId);
        return FrameCallBaseProc(hdr, msg, param);
      case FRAME_MSG_PAINT:
        if (const FramePaintRecord* paint = FacePaint(msg)) {
          const bool enabled = FrameIsEnabled(m_frameId);
          DrawCell(m_frameId, paint->rect, ART_BUTTONS,
                   !enabled ? INVITE_CELL_DISABLED : m_pressed ? INVITE_CELL_PRESSED : INVITE_CELL_UP,
                   paint->layer);
          if (enabled)
            DrawHover(m_frameId, paint->rect, ART_HIGHLIGHT, 5);
        }
        return 0;
      case FRAME_MSG_MEASURE:
        return MeasureFixed(msg, INVITE_BUTTON_SIZE, INVITE_BUTTON_SIZE);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  bool m_pressed = false;
  ArtRef m_art{ART_BUTTONS, ART_HIGHLIGHT};
};

// ---- join panel --------------------------------------------------------------------

class CPtJoin : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    const u32 view = FrameCreate(m_frameId, JOIN_VIEW_STYLES, PT_JOIN_CHILD_VIEW, &UiCtlViewProc,
                                 nullptr, nullptr);
    const u32 own = 0;
    if (view) {
      CtlViewCreatePage(view, PT_ROSTER_STYLE_INCOMING_INVITES_ONLY, &PtRosterProc,
                        const_cast<u32*>(&own));
      m_roster = CtlViewGetPage(view);
    }
    for (u32 child : {PT_JOIN_CHILD_ACCEPT, PT_JOIN_CHILD_DECLINE}) {
      const u32 b = FrameCreate(m_frameId, JOIN_BUTTON_STYLES, child, &UiCtlBtnProc, nullptr, nullptr);
      if (b)
        FrameSetClassFlags(b, &UiCtlBtnProc, UI_BTN_FLAG_SMALL, 0);
      SetLabel(b, child == PT_JOIN_CHILD_ACCEPT ? TEXT_ACCEPT : TEXT_DECLINE);
      FrameEnable(b, false);
    }
    FrameRegisterMessage(m_frameId, MEMBERSHIP);
    Update();
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case MEMBERSHIP:
        Update();
        return 0;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg))
          OnNotify(*n);
        return 0;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Layout(w, h); });
      case FRAME_MSG_MEASURE:
        // The buttons under the invitations' roster.
        return CtlMeasureWith(msg, [&](float availWidth, float, float* out) {
          float h = 0;
          for (u32 child : {PT_JOIN_CHILD_DECLINE, PT_JOIN_CHILD_ACCEPT, PT_JOIN_CHILD_VIEW}) {
            // The view measures nothing itself: its roster's height counts.
            const u32 f = child == PT_JOIN_CHILD_VIEW ? m_roster : FrameGetChild(m_frameId, child);
            if (!f || !FrameIsShown(f))
              continue;
            float dims[2] = {0, 0};
            const float avail[2] = {availWidth, 0};
            FrameMeasure(dims, f, avail);
            h += dims[1];
          }
          out[0] = availWidth;
          out[1] = h;
        });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void OnNotify(const FrameNotifyRecord& n) {
    if (n.frameId == m_roster) {
      if (n.notifyId == PT_ROSTER_NOTIFY_COUNT)
        FrameNotify(m_frameId, PT_JOIN_NOTIFY_COUNT, n.value, 0);
      else if (n.notifyId == PT_ROSTER_NOTIFY_SELECTION)
        Update();
      return;
    }
    if (n.notifyId != CTLBTN_NOTIFY_CLICK)
      return;
    const PtRosterSelection sel = Selection();
    if (!Selectable(sel))
      return;
    if (n.childId == PT_JOIN_CHILD_ACCEPT)
      PartyCliAcceptInvite(sel.key);
    else if (n.childId == PT_JOIN_CHILD_DECLINE)
      PartyCliDeclineInvite(sel.key);
    else
      return;
    for (u32 child : {PT_JOIN_CHILD_ACCEPT, PT_JOIN_CHILD_DECLINE})
      FrameEnable(FrameGetChild(m_frameId, child), false);
  }
  PtRosterSelection Selection() const {
    PtRosterSelection sel{};
    if (m_roster)
      FrameSendMessage(m_roster, PT_ROSTER_MSG_GET_SELECTION, nullptr, &sel);
    return sel;
  }
  static bool Selectable(const PtRosterSelection& sel) {
    return sel.flag && sel.type == PT_MEMBER_INVITE_IN && sel.key;
  }
  void Update() {
    const bool shown = InParty();
    const bool enabled = shown && Selectable(Selection());
    for (u32 child : {PT_JOIN_CHILD_ACCEPT, PT_JOIN_CHILD_DECLINE}) {
      const u32 b = FrameGetChild(m_frameId, child);
      FrameShow(b, shown);
      FrameEnable(b, enabled);
    }
  }
  void Layout(float width, float height) {
    float y = 0;
    for (u32 child : {PT_JOIN_CHILD_DECLINE, PT_JOIN_CHILD_ACCEPT}) {
      const u32 b = FrameGetChild(m_frameId, child);
      if (!b || !FrameIsShown(b))
        continue;
      float dims[2] = {0, 0};
      const float avail[2] = {width, height};
      FrameMeasure(dims, b, avail);
      const float w = dims[0] < float(JOIN_BUTTON_MIN_WIDTH) ? float(JOIN_BUTTON_MIN_WIDTH) : dims[0];
      const float pos[2] = {(width - w) / 2, y}, size[2] = {w, dims[1]};
      FrameSetRect(b, pos, size);
      y += dims[1];
    }
    if (const u32 view = FrameGetChild(m_frameId, PT_JOIN_CHILD_VIEW)) {
      const float pos[2] = {0, y}, size[2] = {width, height > y ? height - y : 0};
      FrameSetRect(view, pos, size);
    }
  }

  u32 m_roster = 0;
};

// ---- commander button and ready menu ------------------------------------------

class CPtCommanderBtn : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) {
    if (!info)
      return;
    if (info->styles)
      *info->styles |= CTLBTN_STYLE_CHECKBOX;
    if (info->baseProc)
      *info->baseProc = &CtlBtnProc;
  }

  void OnCreate(void*) {}

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_MOUSE_OVER:
        FrameClearContent(m_frameId);
        break;
      case FRAME_MSG_PAINT:
        if (const FramePaintRecord* paint = FacePaint(msg)) {
          u32 checked = 0;
          FrameSendMessage(m_frameId, CTLBTN_MSG_GET_CHECKED, nullptr, &checked);
          DrawCell(m_frameId, paint->rect, ART_COMMANDER, checked ? 1 : 0, paint->layer);
          DrawHover(m_frameId, paint->rect, ART_COMMANDER_HIGHLIGHT, 2);
        }
        break;
      case CTLBTN_MSG_DRAW_LABEL:
        // The commander number: grey while disabled, yellow under the
        // pointer, white otherwise, a unit lower than the button's middle
        // (frame y grows upward).
        if (const auto* r = static_cast<const FrameTextLayoutRecord*>(msg); r && !(r->word3 & 1)) {
          const u32 colour = !FrameIsEnabled(m_frameId)    ? COMMANDER_LABEL_DISABLED
                             : FrameIsMouseOver(m_frameId) ? COMMANDER_LABEL_HOVER
                                                           : COMMANDER_LABEL_NORMAL;
          const float rect[4] = {r->rect[0], r->rect[1] - 1, r->rect[2], r->rect[3] - 1};
          FrameAddTextContent(m_frameId, r->text, r->textStyle, rect, r->word1,
                              FRAME_TEXT_STYLE_DEFAULT, r->word2, colour,
                              reinterpret_cast<FrameTextParams*>(r->data),
                              static_cast<TArray<HGrModel>*>(r->outList), FRAME_LAYER_TEXT);
        }
        return 0;
      case FRAME_MSG_MEASURE:
        return MeasureFixed(msg, COMMANDER_SIZE, COMMANDER_SIZE);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  ArtRef m_art{ART_COMMANDER, ART_COMMANDER_HIGHLIGHT};
};

bool LocalPlayerReady() {
  return PartyCliIsPlayerReady(PartyCliGetOwnPartyId(), MissionCliGetPlayerId());
}

// The ready menu's button: the face and the local player's check mark.
class CPtReadyCheck : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) {
    if (info && info->baseProc)
      *info->baseProc = &CtlBtnProc;
  }

  void OnCreate(void*) {
    FrameRegisterMessage(m_frameId, UI_MSG_PARTY_PLAYER_READY);
    Tip();
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case UI_MSG_PARTY_PLAYER_READY:
        if (const auto* m = static_cast<const UiMsgPartyRecord*>(msg);
            m && m->record &&
            static_cast<const PartyPlayer*>(m->record)->player == MissionCliGetPlayerId()) {
          Tip();
          FrameClearContent(m_frameId);
        }
        return 0;
      case FRAME_MSG_MOUSE_OVER:
      case FRAME_MSG_ENABLE:
        FrameClearContent(m_frameId);
        break;
      case FRAME_MSG_PAINT:
        if (const FramePaintRecord* paint = FacePaint(msg)) {
          u32 pushed = 0;
          FrameSendMessage(m_frameId, CTLBTN_MSG_GET_PUSHED, nullptr, &pushed);
          const u32 face = !FrameIsEnabled(m_frameId) ? 0 : pushed ? 1 : 2;
          DrawCell(m_frameId, paint->rect, ART_READY_BACK, face, paint->layer);
          DrawHover(m_frameId, paint->rect, ART_HIGHLIGHT, paint->layer + 1);
          DrawCell(m_frameId, paint->rect, ART_BUTTONS,
                   LocalPlayerReady() ? READY_CELL_YES : READY_CELL_NO, paint->layer + 1);
        }
        return 0;
      case FRAME_MSG_MEASURE:
        return MeasureFixed(msg, READY_SIZE, READY_SIZE);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void Tip() { SetTip(m_frameId, LocalPlayerReady() ? TEXT_READY : TEXT_NOT_READY); }
  ArtRef m_art{ART_READY_BACK, ART_HIGHLIGHT, ART_BUTTONS};
};

// A ready menu item's mark: create parameter the item's value (1 ready,
// 2 not ready).
class CPtReadyItemIcon : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    if (createParam)
      m_value = *static_cast<const u32*>(createParam);
    SetTip(m_frameId, m_value == PT_READY_ITEM_READY ? TEXT_READY : TEXT_NOT_READY);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_PAINT:
        if (const FramePaintRecord* paint = FacePaint(msg))
          DrawCell(m_frameId, paint->rect, ART_BUTTONS,
                   m_value == PT_READY_ITEM_READY ? READY_CELL_YES : READY_CELL_NO, paint->layer);
        return 0;
      case FRAME_MSG_MEASURE:
        return MeasureFixed(msg, READY_ITEM_SIZE, READY_ITEM_SIZE);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 m_value = 0;
  ArtRef m_art{ART_BUTTONS};
};

// ---- assist button ----------------------------------------------------------------

class CPtAssistBtn : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) {
    if (info && info->baseProc)
      *info->baseProc = &CtlBtnProc;
  }

  void OnCreate(void*) {
    const float blink = ASSIST_BLINK_SECONDS;
    FrameSendMessage(m_frameId, CTLBTN_MSG_SET_BLINK, const_cast<float*>(&blink), nullptr);
    FrameRegisterMessage(m_frameId, FRAME_MSG_KEY_REMAP);
    Relabel();
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_KEY_REMAP:
        Relabel();
        return FrameCallBaseProc(hdr, msg, param);
      case PT_ASSIST_MSG_GET_STATE:
        if (param)
          *static_cast<u32*>(param) = m_state;
        return 0;
      case PT_ASSIST_MSG_SET_RIGHT:
      case PT_ASSIST_MSG_SET_RECENT: {
        const u32 bit = hdr->msgId == PT_ASSIST_MSG_SET_RIGHT ? PT_ASSIST_RIGHT : PT_ASSIST_RECENT;
        m_state = FrameMsgValueOf(msg) ? m_state | bit : m_state & ~bit;
        FrameClearContent(m_frameId);
        return 0;
      }
      case FRAME_MSG_MOUSE_OVER:
        FrameClearContent(m_frameId);
        break;
      case FRAME_MSG_PAINT:
        if (const FramePaintRecord* paint = FacePaint(msg)) {
          float rect[4] = {paint->rect[0], paint->rect[1], paint->rect[2], paint->rect[3]};
          if (FrameIsMouseOver(m_frameId)) {
            // Hovered: a tenth larger on every side.
            const float dx = (rect[2] - rect[0]) / 10, dy = (rect[3] - rect[1]) / 10;
            rect[0] -= dx;
            rect[2] += dx;
            rect[1] -= dy;
            rect[3] += dy;
          }
          DrawCell(m_frameId, rect, ART_ASSIST, PtAssistCell(m_state), paint->layer);
        }
        return 0;
      case FRAME_MSG_MEASURE:
        return MeasureFixed(msg, ASSIST_WIDTH, ASSIST_HEIGHT);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  // The label: the first key bound to assisting, else text 1.
  void Relabel() {
    u32 index = 0, osKey = 0;
    const char16_t* key =
        FrameFindKeyRemap(KEY_ACTION_ASSIST, &index, &osKey) ? ConstKeyGetText(osKey) : nullptr;
    m_label = key && *key ? std::u16string(key) : TextEncode(TEXT_EMPTY);
    FrameClearContent(m_frameId);
  }

  u32 m_state = 0;
  std::u16string m_label;
  ArtRef m_art{ART_ASSIST};
};

}  // namespace ptbuttons_impl

using namespace ptbuttons_impl;

u32 PtSearchFlagCell(u32 value) {
  const u32 v = value ? 1 : 0;
  u32 a = 0;
  if ((PartyCliIsStateBit4() ? 1u : 0u) == v)
    a = FLAG_CELL_SET;
  else if (!InParty() || HasSearchEntry())
    a = FLAG_CELL_UNAVAILABLE;
  return v ? a + FLAG_CELL_ON_OFFSET : a;
}

u32 PtButtonsProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtButton>(hdr, msg, param);
}
u32 PtSearchFlagPanelProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtSearchFlagPanel>(hdr, msg, param);
}
u32 PtSearchFlagBtnProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtSearchFlagBtn>(hdr, msg, param);
}
u32 PtInviteBtnProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtInviteBtn>(hdr, msg, param);
}
u32 PtJoinProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtJoin>(hdr, msg, param);
}
u32 PtCommanderBtnProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtCommanderBtn>(hdr, msg, param);
}
u32 PtAssistBtnProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtAssistBtn>(hdr, msg, param);
}
u32 PtAssistCell(u32 state) {
  return 2 * ((state & PT_ASSIST_RECENT) ? 1 : 0) + ((state & PT_ASSIST_RIGHT) ? 1 : 0);
}
u32 PtReadyCheckProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtReadyCheck>(hdr, msg, param);
}
u32 PtReadyItemIconProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CPtReadyItemIcon>(hdr, msg, param);
}
