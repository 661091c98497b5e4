// The guild roster (page 0 of the guild window): the members by rank, each
// category collapsible with its counts, and each member an entry with his
// state, a menu of actions and a tooltip.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/os/ostime.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/controls/ctlframelist.h"
#include "engine/frame/framestate.h"
#include "engine/frame/frametext.h"
#include "engine/controls/ctltext.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/guild/cli/guildcli.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictldropmenu.h"
#include "game/ui/controls/uictlgroupheader.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/context/gmmodulectx.h"
#include "game/ui/game/guild/guild.h"
#include "game/ui/game/guild/guildpage.h"
#include "game/ui/uitabard.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

namespace guildroster_impl {

using namespace guildpage;

constexpr u32 NO_TEXT = 100298;
constexpr u32 COLOR_NAME = 0xFFFFEAB8;
constexpr u32 COLOR_OFFLINE = 0xFFA0A0A0;
constexpr u32 COLOR_INVITED = 0xFFF0F0F0;
constexpr u32 STYLE_TABARD = 0x6000;
constexpr u32 STYLE_ENTRY_TEXT = 0x80300;
constexpr u32 STYLE_MENU = 768;
constexpr u32 STYLE_CONFIRM = 0x294030;
constexpr u32 TEXT_LAYOUT_16 = 16;
constexpr u32 TIMER_REFRESH = 0;
constexpr u32 TIMER_TIP = 0;
constexpr float TIP_REFRESH_SECONDS = 30;
constexpr u32 TEXT_TITLE_INVITED = 33692, TEXT_TITLE_COUNTS = 35880;
constexpr u32 NOTICE_INVITED_LOW = 36693, NOTICE_INVITED = 516;
constexpr u32 NOTICE_GUESTS_LOW = 36694, NOTICE_GUESTS_NO_HALL = 36695, NOTICE_GUESTS = 515;

bool Observing() {
  return MissionCliIsObserver();
}

bool SameName(const char16_t* a, const char16_t* b) {
  return a && b && std::u16string(a) == std::u16string(b);
}

// The menu's button: a small game button, 32 x 16.
u32 GuildMemberMenuButtonProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg)) {
        if (info->styles)
          *info->styles |= UI_BTN_STYLE_SKIN;
        *info->baseProc = &UiCtlBtnProc;
      }
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        m->outDims[0] = 32;
        m->outDims[1] = 16;
        return 0;
      }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// A menu item: the drop menu's entry, measured at its text's own width
// (the pop-up list offers the 32 units of the button) and at least 16 high.
u32 GuildMemberMenuEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  constexpr float ITEM_WIDTH_MAX = 400, ITEM_HEIGHT_MIN = 16;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg))
        *info->baseProc = &UiCtlDropMenuEntryProc;
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        FrameMeasureMsg wide = *m;
        wide.availWidth = std::max(m->availWidth, ITEM_WIDTH_MAX);
        const u32 result = FrameCallBaseProc(hdr, &wide, param);
        m->outDims[1] = std::max(m->outDims[1], ITEM_HEIGHT_MIN);
        return result;
      }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- the member tooltip ----

class CMemberTip : public IUiTipSource {
 public:
  explicit CMemberTip(u32 id) : m_id(id) {}
  const char16_t* GetText() override {
    const GuildMember* m = GuildMemberById(m_id);
    ASSERTMSG(m, "member");
    m_text = m ? GuildMemberTipText(*m, TimeGetMs()) : std::u16string();
    return m_text.c_str();
  }
  // The text is fetched again every 30 seconds, so that the time offline
  // stays current while the tip is open, and when the member changes (the
  // 30 seconds then start again). The tip's first message starts the timer.
  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void*) override {
    if (!m_timing) {
      m_timing = true;
      FrameSetTimer(hdr->frameId, TIMER_TIP, TIP_REFRESH_SECONDS);
    }
    if (hdr->msgId == FRAME_MSG_TIMER) {
      FrameSetTimer(hdr->frameId, TIMER_TIP, TIP_REFRESH_SECONDS);
      return 1;
    }
    if (hdr->msgId != UI_MSG_GUILD_MEMBER_UPDATE || !msg)
      return 0;
    const auto* u = static_cast<const UiMsgGuildMemberUpdate*>(msg);
    const GuildMember* m = GuildMemberById(m_id);
    if (!m || u->member != m->name)
      return 0;
    FrameSetTimer(hdr->frameId, TIMER_TIP, TIP_REFRESH_SECONDS);
    return 1;
  }
  void ListMessages(TArray<u32>* ids) override { ids->Push(UI_MSG_GUILD_MEMBER_UPDATE); }

 private:
  u32 m_id;
  bool m_timing = false;
  std::u16string m_text;
};

IUiTipSource* MakeMemberTip(const UiTipSourceParams* params) {
  return new CMemberTip(u32(params->datum));
}

// ---- the member entry ----

struct CMember {
  u32 frame = 0;
  u32 id = 0;
  u32 lastUnit = ~0u, lastCount = ~0u;
  u32 lastStatus = ~0u;
  u32 pending = 0;  // the action waiting for its confirmation

  const GuildMember* Record() const { return GuildMemberById(id); }

  void Create(const GuildMember* m) {
    ASSERTMSG(m, "member");
    if (!m)
      return;
    id = m->slot;
    const u32 name = FrameCreate(frame, STYLE_ENTRY_TEXT, GUILD_MEMBER_CHILD_NAME, &CtlTextProc,
                                 nullptr, u"TxtName");
    FrameSendMessage(name, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(TEXT_LAYOUT_16), nullptr);
    if (m->rank != 1) {
      const u32 status = FrameCreate(frame, STYLE_ENTRY_TEXT, GUILD_MEMBER_CHILD_STATUS,
                                     &CtlTextProc, nullptr, u"TxtStatus");
      FrameSendMessage(status, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(TEXT_LAYOUT_16), nullptr);
    }
    const std::u16string face = TextEncodeParams(8, TEXT_PARAM_STR1, u"...");
    UiDropMenuParams params{&GuildMemberMenuButtonProc, const_cast<char16_t*>(face.c_str())};
    FrameCreate(frame, STYLE_MENU, GUILD_MEMBER_CHILD_MENU, &UiCtlDropMenuProc, &params,
                u"Menu");
    UiTipSourceParams tip = {&MakeMemberTip, id};
    FrameSetTooltip(frame, 0, &UiTipSourceProc, &tip, sizeof tip);
    FrameRegisterMessage(frame, UI_MSG_GUILD_RANK);
    Set(*m);
  }

  void Set(const GuildMember& m) {
    const u32 name = FrameGetChild(frame, GUILD_MEMBER_CHILD_NAME);
    CtlTextSetCodedText(name, TextEncodeParams(8, TEXT_PARAM_STR1, m.displayName));
    u32 color = m.rank == 1 ? COLOR_INVITED : COLOR_NAME;
    FrameSendMessage(name, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
    UpdateMenu(m);
    Refresh(m, TimeGetMs(), true);
  }

  void UpdateMenu(const GuildMember& m) {
    const u32 menu = FrameGetChild(frame, GUILD_MEMBER_CHILD_MENU);
    const u32 rank = GuildCliGetRank();
    const bool enabled = m.c != 0 || (rank > 3 && m.rank < rank) ||
                         SameName(m.displayName, GuildCliGetOwnName());
    FrameEnable(menu, enabled);
  }

  void Refresh(const GuildMember& m, u32 now, bool forced) {
    const bool changed = m.c != lastStatus;
    lastStatus = m.c;
    u32 unit = TIME_UNIT_MINUTE, count = 0;
    u64 elapsed = 0;
    if (GuildMemberOfflineSeconds(m, now, &elapsed)) {
      TimeUnit u;
      TimeSplitSeconds(u32(std::min<u64>(elapsed, 0xFFFFFFFFu)), &u, &count);
      unit = u;
    }
    const bool moved = unit != lastUnit || count != lastCount;
    lastUnit = unit;
    lastCount = count;
    if (!changed && !(m.c == 0 && (forced || moved)))
      return;
    const u32 status = FrameGetChild(frame, GUILD_MEMBER_CHILD_STATUS);
    if (!status)
      return;  // an invited character shows no state
    u32 color = COLOR_NAME;
    if (m.c != 0) {
      CtlTextSetCodedText(status, TextEncode(GuildMemberStatusText(m.c)));
    } else {
      color = COLOR_OFFLINE;
      if (count == 0)
        CtlTextSetCodedText(status, TextEncode(GuildMemberStatusText(0)));
      else
        CtlTextSetCodedText(status, ConstTimeFormatElapsedDesc({unit, count}));
    }
    FrameSendMessage(status, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
    if (m.rank != 1)
      FrameSendMessage(FrameGetChild(frame, GUILD_MEMBER_CHILD_NAME), CTLTEXT_MSG_SET_COLOR,
                       &color, nullptr);
  }

  void FillMenu(u32 menu) {
    const GuildMember* m = Record();
    if (!m)
      return;
    u32 lastGroup = ~0u;
    for (const GuildMenuItem& item : GuildMemberMenu(*m)) {
      if (lastGroup != ~0u && item.group != lastGroup)
        FrameSendMessage(menu, UI_DROP_MENU_MSG_ADD_SEPARATOR, nullptr, nullptr);
      lastGroup = item.group;
      const char16_t* param =
          item.ownGuildName ? GuildCliGetName(0) : static_cast<const char16_t*>(m->displayName);
      const std::u16string text = TextEncodeParams(item.text, TEXT_PARAM_STR1, param ? param : u"");
      UiDropMenuEntryParams params{nullptr, nullptr, text.c_str()};
      UiDropMenuEntry entry{item.action, &GuildMemberMenuEntryProc, &params};
      FrameSendMessage(menu, item.enabled ? UI_DROP_MENU_MSG_ADD : UI_DROP_MENU_MSG_ADD_DISABLED,
                       &entry, nullptr);
    }
  }

  void Whisper() {
    const GuildMember* m = Record();
    if (m && m->c != 0)
      FrameBroadcastMessage(UI_MSG_GUILD_WHISPER_TO, const_cast<char16_t*>(m->displayName),
                            nullptr);
  }

  void Choose(u32 action) {
    if (action == GUILD_MEMBER_ACTION_WHISPER)
      return Whisper();
    const GuildMember* m = Record();
    if (!m)
      return;
    const u32 text = GuildMemberConfirmText(action);
    if (!text) {
      pending = action;
      return Start();
    }
    pending = action;
    if (const u32 old = FrameGetChild(frame, GUILD_MEMBER_CHILD_CONFIRM))
      FrameDestroy(old);
    const bool plain = action == 3 || action == 15;
    const std::u16string coded =
        plain ? std::u16string(TextEncode(text))
              : std::u16string(TextEncodeParams(text, TEXT_PARAM_STR1, m->displayName));
    UiCtlDlgAskYesNo(frame, STYLE_CONFIRM, GUILD_MEMBER_CHILD_CONFIRM, coded.c_str());
  }

  void Start() {
    const u32 action = pending;
    pending = 0;
    const GuildMember* m = Record();
    if (!action || !m)
      return;
    if (action == 3 || action == 15) {
      GuildTransactionStart(action, 0, GuildCliGetName(0));
      return;
    }
    // The name travels by value: the record may go during the call.
    char16_t name[20];
    std::memcpy(name, m->name, sizeof(name));
    name[19] = 0;
    GuildTransactionStart(action, reinterpret_cast<unsigned_ptr>(name), name);
  }

  void Layout(float width, float height) {
    const u32 menu = FrameGetChild(frame, GUILD_MEMBER_CHILD_MENU);
    const u32 name = FrameGetChild(frame, GUILD_MEMBER_CHILD_NAME);
    const u32 status = FrameGetChild(frame, GUILD_MEMBER_CHILD_STATUS);
    float mw = 0, sw = 0;
    MeasureHeight(menu, width, &mw);
    mw = std::max(mw, 32.0f);
    if (status)
      MeasureHeight(status, width, &sw);
    PlaceRect(menu, 0, height - std::max(height - 16, 0.0f) / 2, mw, std::min(height, 16.0f));
    PlaceRect(status, width - sw, height, sw, height);
    PlaceRect(name, mw + 4, height, width - mw - 4 - sw, height);
  }

  void Measure(float width, float out[2]) {
    float nw = 0, sw = 0;
    const float h = std::max({MeasureHeight(FrameGetChild(frame, GUILD_MEMBER_CHILD_NAME), width, &nw),
                              MeasureHeight(FrameGetChild(frame, GUILD_MEMBER_CHILD_STATUS), width, &sw),
                              16.0f});
    out[0] = 36 + nw + sw;
    out[1] = h + 2;
  }
};

// ---- a member category ----

u32 CompareMembers(u32 frameA, u32 frameB) {
  const GuildMember* a = GuildMemberById(FrameGetChildId(frameA));
  const GuildMember* b = GuildMemberById(FrameGetChildId(frameB));
  if (!a || !b)
    return 0;
  return GuildMemberAfter(*a, *b, TimeGetMs()) ? 1 : 0;
}

struct CCategory {
  u32 frame = 0;
  u32 total = 0;
  u32 online = 0;
  u32 rank = 6;

  u32 Entries() const { return FrameGetChild(frame, GUILD_CATEGORY_CHILD_ENTRIES); }
  bool Collapsed() const { return CategoryCollapsed(&GuildContext::collapsedMemberCategories, rank); }

  void Create(u32 r) {
    rank = r;
    CategoryCreate(frame, GuildCategoryTitle(rank, 0, 0), &CtlFrameListProc, &CompareMembers);
    UpdateTitle();
    UpdateNoticeAndEdit();
    if (rank == 1 || rank == 2) {
      FrameRegisterMessage(frame, UI_MSG_GUILD_RANK);
      FrameRegisterMessage(frame, UI_MSG_GUILD_FEATURES);
    }
    if (Collapsed())
      CategoryShowClosed(frame);
  }

  void UpdateTitle() { CategorySetTitle(frame, GuildCategoryTitle(rank, online, total)); }

  void UpdateNoticeAndEdit() {
    const u32 own = GuildCliGetRank();
    u32 notice = 0;
    if (!Observing()) {
      if (rank == 1)
        notice = own < 4 ? NOTICE_INVITED_LOW : NOTICE_INVITED;
      else if (rank == 2)
        notice = own <= 3 ? NOTICE_GUESTS_LOW
                 : GuildCliGetFeatures(0) < GUILD_FEATURES_HALL ? NOTICE_GUESTS_NO_HALL
                                                                : NOTICE_GUESTS;
    }
    u32 editType = GUILD_INVITE_TYPES;
    if (!Observing()) {
      if (rank == 1 && own > 3)
        editType = 2;
      else if (rank == 2 && own >= 4 && GuildCliGetFeatures(0) > 39)
        editType = 1;
    }
    CategorySetNoticeAndEdit(frame, notice, editType, Collapsed());
  }

  void Add(const GuildMember* m, bool title) {
    if (!m)
      return;
    CtlFrameListAddItem(Entries(), 0, m->slot, &GuildMemberProc, const_cast<GuildMember*>(m));
    ++total;
    if (m->c != 0)
      ++online;
    if (title)
      UpdateTitle();
    FrameInvalidateLayout(frame);
  }

  static u32 StatusOf(u32 entry) {
    u32 status = 0;
    FrameSendMessage(entry, GUILD_MEMBER_MSG_GET_STATUS, nullptr, &status);
    return status;
  }

  bool Remove(u32 id) {
    const u32 entry = CtlFrameListGetItemFrameId(Entries(), id);
    if (!entry)
      return false;
    const u32 status = StatusOf(entry);
    FrameSendMessage(Entries(), CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(id), nullptr);
    if (status != 0) {
      ASSERTMSG(online, "m_countOnline");
      if (online)
        --online;
    }
    ASSERTMSG(total, "m_countTotal");
    if (total)
      --total;
    UpdateTitle();
    FrameInvalidateLayout(frame);
    return true;
  }

  bool Update(const GuildMember* m) {
    const u32 entry = m ? CtlFrameListGetItemFrameId(Entries(), m->slot) : 0;
    if (!entry)
      return false;
    const u32 before = StatusOf(entry);
    FrameSendMessage(entry, GUILD_MEMBER_MSG_SET, const_cast<GuildMember*>(m), nullptr);
    FrameSendMessage(Entries(), CTL_FRAMELIST_MSG_SORT_ITEM, FrameMsgValue(m->slot), nullptr);
    if ((before == 0) != (m->c == 0)) {
      if (m->c != 0)
        ++online;
      else if (online)
        --online;
    }
    ASSERTMSG(online <= total, "m_countOnline <= m_countTotal");
    UpdateTitle();
    return true;
  }

  void Refresh(u32 now) {
    const u32 entries = Entries();
    for (u32 c = FrameGetRelative(entries, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(entries, FRAME_RELATION_NEXT_SIBLING, c))
      FrameSendMessage(c, GUILD_MEMBER_MSG_REFRESH, FrameMsgValue(now), nullptr);
  }

  void OnHeader(bool open) {
    CategoryOnHeader(frame, &GuildContext::collapsedMemberCategories, rank, open);
  }

  void Measure(float width, float out[2]) {
    out[0] = width;
    out[1] = CategoryArrange(frame, width, 0, false, Collapsed());
  }
  void Layout(float width, float height) { CategoryArrange(frame, width, height, true, Collapsed()); }
};

// ---- the member list ----

u32 CompareCategories(u32 frameA, u32 frameB) {
  return GuildCategorySortKey(FrameGetChildId(frameA)) > GuildCategorySortKey(FrameGetChildId(frameB))
             ? 1
             : 0;
}

// Officers keep the invited (1) and guest (2) categories listed, empty,
// for their invite edits.
const GroupListDef MEMBER_LIST = {&GuildMemberCategoryProc, &CompareCategories,
                                  GUILD_CATEGORY_MSG_IS_EMPTY, GUILD_CATEGORY_MSG_REMOVE,
                                  (1u << 1) | (1u << 2)};

struct CMemberList : GroupList {
  void Create() { GroupList::Create(MEMBER_LIST); }

  void Add(const GuildMember* m, bool title) {
    ASSERTMSG(m, "msg.data");
    if (!m)
      return;
    FrameSendMessage(EnsureCategory(m->rank), title ? GUILD_CATEGORY_MSG_ADD : GUILD_CATEGORY_MSG_ADD_BULK,
                     const_cast<GuildMember*>(m), nullptr);
  }

  void Update(const GuildMember* m) {
    ASSERTMSG(m, "msg.data");
    if (!m)
      return;
    if (const u32 c = Category(m->rank)) {
      u32 held = 0;
      FrameSendMessage(c, GUILD_CATEGORY_MSG_UPDATE, const_cast<GuildMember*>(m), &held);
      if (held)
        return;
    }
    Remove(m->slot);
    FrameSendMessage(EnsureCategory(m->rank), GUILD_CATEGORY_MSG_ADD, const_cast<GuildMember*>(m),
                     nullptr);
  }

  u32 SelectFirst() {
    for (u32 category : Categories()) {
      if (!FrameIsShown(category))
        continue;
      u32 id = 0;
      FrameSendMessage(category, GUILD_CATEGORY_MSG_SELECT_FIRST, nullptr, &id);
      if (id)
        return id;
    }
    return 0;
  }
};

// ---- the roster page ----

bool ManageFlag() {
  return !Observing() && GuildCliGetRank() >= 4;
}

void UpdateTabard(u32 page) {
  TabardShow(FrameGetChild(page, GUILD_ROSTER_CHILD_TABARD), GuildCliGetTabard(0));
}

void RosterCreate(u32 page) {
  const u32 list = FrameCreate(page, 0, GUILD_ROSTER_CHILD_MEMBERS, &GuildMemberListProc, nullptr,
                               u"Members");
  const u32 tabard = FrameCreate(page, STYLE_TABARD, GUILD_ROSTER_CHILD_TABARD, &UiTabardProc,
                                 nullptr, u"Tabard");
  FrameSetLayer(tabard, -1);
  u32 cursor = 0;
  while (const char16_t* name = GuildCliEnumMembers(&cursor))
    FrameSendMessage(list, GUILD_LIST_MSG_ADD_BULK,
                     const_cast<GuildMember*>(reinterpret_cast<const GuildMember*>(name)), nullptr);
  FrameSendMessage(list, GUILD_LIST_MSG_UPDATE_TITLES, nullptr, nullptr);
  FrameSendMessage(list, GUILD_LIST_MSG_SET_MANAGE, FrameMsgValue(ManageFlag() ? 1 : 0), nullptr);
  UpdateTabard(page);
  for (u32 id : {UI_MSG_GUILD_MEMBER_ADD, UI_MSG_GUILD_MEMBER_REMOVE, UI_MSG_GUILD_MEMBER_UPDATE,
                 UI_MSG_GUILD_RANK, UI_MSG_GUILD_INFO_FULL})
    FrameRegisterMessage(page, id);
  FrameSetTimer(page, TIMER_REFRESH, GUILD_ROSTER_TIMER_SECONDS);
  FrameSetForm(page, u"GuildRoster");
}

const GuildMember* MemberOfRecord(const void* msg) {
  const auto* r = static_cast<const UiMsgRecord*>(msg);
  return r ? static_cast<const GuildMember*>(r->record) : nullptr;
}

}  // namespace guildroster_impl

using namespace guildroster_impl;

// ---- shared rules ----

u32 GuildCategorySortKey(u32 rank) {
  switch (rank) {
    case 5: return 0;
    case 4: return 1;
    case 3: return 2;
    case 1: return 3;
    case 2: return 4;
    default: return 5;
  }
}

std::u16string GuildCategoryTitle(u32 rank, u32 online, u32 total) {
  u32 title = NO_TEXT;
  switch (rank) {
    case 1: title = 35881; break;
    case 2: title = 36692; break;
    case 3: title = 36696; break;
    case 4: title = 36699; break;
    case 5: title = 36697; break;
  }
  const std::u16string plain = TextEncode(title);
  if (total == 0 || rank == 5)
    return plain;
  if (rank == 1)
    return TextEncodeParams(TEXT_TITLE_INVITED, TEXT_PARAM_CODED1, plain.c_str(), TEXT_PARAM_NUM1,
                            total);
  return TextEncodeParams(TEXT_TITLE_COUNTS, TEXT_PARAM_CODED1, plain.c_str(), TEXT_PARAM_NUM1,
                          online, TEXT_PARAM_NUM1 + 1, total);
}

bool GuildMemberOfflineSeconds(const GuildMember& m, u32 now, u64* seconds) {
  if (m.a == 0)
    return false;
  *seconds = u64(u32(now - m.time)) / 1000 + u64(m.a) * 60;
  return true;
}

bool GuildMemberAfter(const GuildMember& a, const GuildMember& b, u32 now) {
  const bool aOn = a.c != 0, bOn = b.c != 0;
  if (aOn != bOn)
    return bOn;
  if (!aOn) {
    u64 ea = 0, eb = 0;
    const bool ka = GuildMemberOfflineSeconds(a, now, &ea);
    const bool kb = GuildMemberOfflineSeconds(b, now, &eb);
    if (ka && kb) {
      TimeUnit ua, ub;
      u32 ca = 0, cb = 0;
      TimeSplitSeconds(u32(std::min<u64>(ea, 0xFFFFFFFFu)), &ua, &ca);
      TimeSplitSeconds(u32(std::min<u64>(eb, 0xFFFFFFFFu)), &ub, &cb);
      if (ua != ub)
        return ua > ub;
      if (ca != cb)
        return ca > cb;
    } else if (ka != kb) {
      return kb;  // a known time comes first
    }
  }
  // Names compare in place, within their 20 units.
  auto view = [](const char16_t (&name)[20]) {
    size_t n = 0;
    while (n < 20 && name[n])
      ++n;
    return std::u16string_view(name, n);
  };
  return view(a.displayName) > view(b.displayName);
}

const GuildMember* GuildMemberById(u32 id) {
  return reinterpret_cast<const GuildMember*>(GuildCliGetMember(id));
}

u32 GuildMemberStatusText(u32 status) {
  switch (status) {
    case 0: return 493;
    case 1: return 494;
    case 2: return 492;
    case 3: return 491;
    default: return 493;
  }
}

std::u16string GuildMemberTipText(const GuildMember& m, u32 now) {
  static const char16_t BREAK[] = u"\n";
  std::u16string text = TextEncodeParams(8, TEXT_PARAM_STR1, m.displayName);
  auto line = [&text](const std::u16string& coded) {
    text = TextAppendParams(text.c_str(), 8, TEXT_PARAM_STR1, BREAK);
    text = TextAppendCoded(text.c_str(), coded.c_str());
  };
  if (std::u16string(m.name) != std::u16string(m.displayName))
    line(TextEncodeParams(559, TEXT_PARAM_STR1, m.name));
  const std::u16string date = ConstTimeFormatDate(OsTimeFromDayMinutes(m.b), 1);
  line(TextEncodeParams(m.rank == 1 || m.rank == 2 ? 553 : 554, TEXT_PARAM_CODED1, date.c_str()));
  line(TextEncodeParams(555, TEXT_PARAM_STR1, m.thirdName));
  if (m.rank != 1 && m.rank != 2) {
    // The note is the player's own text: shown literally, never read as
    // coded text that could name other strings.
    if (m.text[0])
      line(TextEncodeParams(8, TEXT_PARAM_STR1, m.text));
    const std::u16string status = TextEncode(GuildMemberStatusText(m.c));
    u64 elapsed = 0;
    if (GuildMemberOfflineSeconds(m, now, &elapsed)) {
      const std::u16string when = ConstTimeFormatElapsed(u32(std::min<u64>(elapsed, 0xFFFFFFFFu)));
      line(TextEncodeParams(38395, TEXT_PARAM_CODED1, status.c_str(), TEXT_PARAM_CODED1 + 1,
                            when.c_str()));
    } else {
      line(TextEncodeParams(557, TEXT_PARAM_CODED1, status.c_str()));
    }
  }
  return text;
}

u32 GuildMemberConfirmText(u32 action) {
  switch (action) {
    case 1: return 608;
    case 2: return 609;
    case 3: return 640;
    case 11: return 611;
    case 13: return 613;
    case 15: return 614;
    case 16: return 615;
    case 18: return 616;
    default: return 0;
  }
}

std::vector<GuildMenuItem> GuildMemberMenu(const GuildMember& m) {
  std::vector<GuildMenuItem> items;
  const u32 own = GuildCliGetRank();
  if (SameName(m.displayName, GuildCliGetOwnName())) {
    if (own < 3)
      return items;
    if (own == 5) {
      bool allied = false;
      for (const GuildAllianceEntry* e = GuildCliEnumAlliance(nullptr); e;
           e = GuildCliEnumAlliance(e))
        allied = allied || e->guild != GuildCliGetGuildId();
      if (allied && GuildCliIsAllianceLeader())
        items.push_back({0, 3, 1852, false, true});
      else if (GuildCliGetRankCount() > 1)
        items.push_back({0, 3, 641, false, true});
      else
        items.push_back({0, 3, 567, true, true});
    } else {
      items.push_back({0, 15, 564, true, true});
    }
    return items;
  }
  if (m.c != 0)
    items.push_back({0, GUILD_MEMBER_ACTION_WHISPER, 443, true, false});
  if (own <= 3)
    return items;
  if (m.rank == 1) {
    items.push_back({1, 18, 548, true, false});
    return items;
  }
  if (m.rank == 3)
    items.push_back({2, 16, 568, true, false});
  if (m.rank < own) {
    if (m.rank == 2)
      items.push_back({2, 11, 563, true, false});
    else if (m.rank == 3 || m.rank == 4)
      items.push_back({2, 13, 562, true, false});
  }
  if (own == 5 && m.rank > 2) {
    items.push_back({2, 2, 561, true, false});
    if (m.rank == 4)
      items.push_back({2, 1, 560, true, false});
  }
  return items;
}

// ---- procedures ----

u32 GuildRosterProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 page = hdr->frameId;
  const u32 list = FrameGetChild(page, GUILD_ROSTER_CHILD_MEMBERS);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      RosterCreate(page);
      return result;
    }
    case UI_MSG_GUILD_RANK:
      FrameSendMessage(list, GUILD_LIST_MSG_SET_MANAGE, FrameMsgValue(ManageFlag() ? 1 : 0),
                       nullptr);
      return 0;
    case UI_MSG_GUILD_INFO_FULL: {
      const auto* m = static_cast<const UiMsgPartyRecord*>(msg);
      if (m && (m->party == GuildCliGetGuildId()))
        UpdateTabard(page);
      return 0;
    }
    case UI_MSG_GUILD_MEMBER_ADD:
      if (const GuildMember* m = MemberOfRecord(msg))
        FrameSendMessage(list, GUILD_LIST_MSG_ADD, const_cast<GuildMember*>(m), nullptr);
      return 0;
    case UI_MSG_GUILD_MEMBER_REMOVE: {
      u32 id = 0;
      if (msg)
        std::memcpy(&id, msg, 4);
      FrameSendMessage(list, GUILD_LIST_MSG_REMOVE, FrameMsgValue(id), nullptr);
      return 0;
    }
    case UI_MSG_GUILD_MEMBER_UPDATE: {
      const auto* u = static_cast<const UiMsgGuildMemberUpdate*>(msg);
      if (u && u->member)
        FrameSendMessage(list, GUILD_LIST_MSG_UPDATE,
                         const_cast<GuildMember*>(reinterpret_cast<const GuildMember*>(u->member)),
                         nullptr);
      return 0;
    }
    case FRAME_MSG_TIMER:
      FrameSendMessage(list, GUILD_LIST_MSG_REFRESH, FrameMsgValue(TimeGetMs()), nullptr);
      FrameSetTimer(page, TIMER_REFRESH, GUILD_ROSTER_TIMER_SECONDS);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GuildMemberListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  auto* self = UiCtlObjectOf<CMemberList>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CMemberList>(hdr, msg, param, [&](CMemberList& l) {
        l.frame = hdr->frameId;
        l.Create();
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  const auto* member = static_cast<const GuildMember*>(msg);
  switch (hdr->msgId) {
    case GUILD_LIST_MSG_ADD:
      self->Add(member, true);
      return 0;
    case GUILD_LIST_MSG_ADD_BULK:
      self->Add(member, false);
      return 0;
    case GUILD_LIST_MSG_UPDATE_TITLES:
      for (u32 c : self->Categories())
        FrameSendMessage(c, GUILD_CATEGORY_MSG_UPDATE_TITLE, nullptr, nullptr);
      return 0;
    case GUILD_LIST_MSG_REMOVE:
      self->Remove(FrameMsgValueOf(msg));
      return 0;
    case GUILD_LIST_MSG_UPDATE:
      self->Update(member);
      return 0;
    case GUILD_LIST_MSG_CLEAR:
      self->Clear();
      return 0;
    case GUILD_LIST_MSG_SET_MANAGE:
      self->SetInviting(FrameMsgValueOf(msg) != 0);
      return 0;
    case GUILD_LIST_MSG_SELECT_FIRST: {
      const u32 id = self->SelectFirst();
      if (param)
        *static_cast<u32*>(param) = id;
      return 0;
    }
    case GUILD_LIST_MSG_REFRESH:
      for (u32 c : self->Categories())
        FrameSendMessage(c, GUILD_CATEGORY_MSG_REFRESH, msg, nullptr);
      return 0;
    case FRAME_MSG_LAYOUT:
      return UiCtlObjectLayout(hdr, msg, param, self);
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (m && m->outDims) {
        const float avail[2] = {m->availWidth, m->availHeight};
        FrameMeasure(m->outDims, FrameGetChild(hdr->frameId, GUILD_LIST_CHILD_VIEW), avail);
        return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GuildMemberCategoryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  auto* self = UiCtlObjectOf<CCategory>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CCategory>(hdr, msg, param, [&](CCategory& c) {
        c.frame = hdr->frameId;
        const auto* rank = FrameCreateParamAs<u32>(msg);
        c.Create(rank ? *rank : 6);
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  const auto* member = static_cast<const GuildMember*>(msg);
  switch (hdr->msgId) {
    case GUILD_CATEGORY_MSG_DESELECT:
      FrameSendMessage(self->Entries(), CTL_FRAMELIST_MSG_DESELECT, nullptr, nullptr);
      return 0;
    case GUILD_CATEGORY_MSG_IS_EMPTY:
      ASSERTMSG(param, "isEmpty");
      if (param)
        *static_cast<u32*>(param) = CategoryIsEmpty(hdr->frameId) ? 1 : 0;
      return 0;
    case GUILD_CATEGORY_MSG_ADD:
      self->Add(member, true);
      return 0;
    case GUILD_CATEGORY_MSG_ADD_BULK:
      self->Add(member, false);
      return 0;
    case GUILD_CATEGORY_MSG_UPDATE_TITLE:
      self->UpdateTitle();
      return 0;
    case GUILD_CATEGORY_MSG_REMOVE: {
      ASSERTMSG(param, "wasRemoved");
      const bool removed = self->Remove(FrameMsgValueOf(msg));
      if (param)
        *static_cast<u32*>(param) = removed ? 1 : 0;
      return 0;
    }
    case GUILD_CATEGORY_MSG_UPDATE: {
      const bool held = self->Update(member);
      if (param)
        *static_cast<u32*>(param) = held ? 1 : 0;
      return 0;
    }
    case GUILD_CATEGORY_MSG_SELECT_FIRST: {
      const u32 id = CategorySelectFirst(hdr->frameId);
      if (param)
        *static_cast<u32*>(param) = id;
      return 0;
    }
    case GUILD_CATEGORY_MSG_REFRESH:
      self->Refresh(FrameMsgValueOf(msg));
      return 0;
    case GUILD_CATEGORY_MSG_GET_COUNTS:
      if (auto* out = static_cast<u32*>(param)) {
        out[0] = self->online;
        out[1] = self->total;
      }
      return 0;
    case UI_MSG_GUILD_RANK:
    case UI_MSG_GUILD_FEATURES:
      self->UpdateNoticeAndEdit();
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->childId == GUILD_CATEGORY_CHILD_HEADER &&
          FrameGetParent(n->frameId) == hdr->frameId &&
          n->notifyId == UI_GROUP_HEADER_NOTIFY_OPEN) {
        self->OnHeader(n->value != 0);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT:
      return UiCtlObjectLayout(hdr, msg, param, self);
    case FRAME_MSG_MEASURE:
      return UiCtlObjectMeasure(hdr, msg, param, self);
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GuildMemberProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  auto* self = UiCtlObjectOf<CMember>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CMember>(hdr, msg, param, [&](CMember& e) {
        e.frame = hdr->frameId;
        e.Create(FrameCreateParamAs<GuildMember>(msg));
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case GUILD_MEMBER_MSG_GET_STATUS:
      ASSERTMSG(param, "guildStatus");
      if (param)
        *static_cast<u32*>(param) = self->lastStatus == ~0u ? 0 : self->lastStatus;
      return 0;
    case GUILD_MEMBER_MSG_SET:
      if (const auto* m = static_cast<const GuildMember*>(msg))
        self->Set(*m);
      return 0;
    case GUILD_MEMBER_MSG_REFRESH:
      if (const GuildMember* m = self->Record())
        self->Refresh(*m, FrameMsgValueOf(msg), false);
      return 0;
    case UI_MSG_GUILD_RANK:
      if (const GuildMember* m = self->Record())
        self->UpdateMenu(*m);
      return 0;
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m && m->button == 0 && m->doubleClick) {
        self->Whisper();
        return 0;
      }
      break;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != hdr->frameId)
        break;
      if (n->childId == GUILD_MEMBER_CHILD_MENU) {
        if (n->notifyId == UI_DROP_MENU_NOTIFY_FILL)
          self->FillMenu(n->frameId);
        else if (n->notifyId == UI_DROP_MENU_NOTIFY_CHOSEN)
          self->Choose(n->value);
        return 0;
      }
      if (n->childId == GUILD_MEMBER_CHILD_CONFIRM) {
        if (n->notifyId == DLG_MSG_NOTIFY_BTN_6)
          self->Start();
        else if (n->notifyId == DLG_MSG_NOTIFY_BTN_4)
          self->pending = 0;
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT:
      return UiCtlObjectLayout(hdr, msg, param, self);
    case FRAME_MSG_MEASURE:
      return UiCtlObjectMeasure(hdr, msg, param, self);
  }
  return FrameCallBaseProc(hdr, msg, param);
}
