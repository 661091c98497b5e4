// The guild window's alliance page: the alliance's guilds by alliance rank
// (leader, members, invited), the leader's tabard, the alliance actions on
// the selected guild, the alliance invite edit and the alliance invitations
// the guild received.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/os/ostime.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/frame/framestate.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/guild/cli/guildcli.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlgroupheader.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/context/gmmodulectx.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/guild/guild.h"
#include "game/ui/game/guild/guildpage.h"
#include "game/ui/uitabard.h"
#include "game/uimsg/uimsg.h"

namespace guildalliance_impl {

using namespace guildpage;

constexpr u32 STYLE_LIST = 256;
constexpr u32 STYLE_TABARD = 0x6100;
constexpr u32 STYLE_BUTTON = 0x20100;
constexpr u32 STYLE_CONFIRM = 0x254030;
constexpr u32 STYLE_TEXT = 0x80000;
constexpr u32 COLOR_PLAIN = 0xFFF0F0F0;
constexpr u32 FACTION_NONE = 4;
constexpr float BUTTON_MAX = 150;
constexpr u32 CATEGORY_MSG_ADD = 72;
constexpr u32 CATEGORY_MSG_IS_EMPTY = 73;
constexpr u32 CATEGORY_MSG_REMOVE = 74;
constexpr u32 CATEGORY_MSG_SELECT_FIRST = 75;
constexpr u32 CATEGORY_MSG_UPDATE = 76;
constexpr u32 LIST_MSG_ADD = 70;
constexpr u32 LIST_MSG_REMOVE = 71;
constexpr u32 LIST_MSG_CLEAR = 73;
constexpr u32 LIST_MSG_SET_LEADS = 74;
constexpr u32 LIST_MSG_SELECT_FIRST = 75;
constexpr u32 MEMBER_MSG_SET = 72;
constexpr u32 BUTTONS[] = {GUILD_ALLIANCE_CHILD_VISIT, GUILD_ALLIANCE_CHILD_LEAVE_HALL,
                           GUILD_ALLIANCE_CHILD_LEAVE, GUILD_ALLIANCE_CHILD_KICK,
                           GUILD_ALLIANCE_CHILD_WITHDRAW};

bool Leads() {
  return !MissionCliIsObserver() && GuildCliIsAllianceLeader();
}

std::u16string NameOf(u32 guild) {
  const char16_t* name = GuildCliGetName(guild);
  return name ? name : u"";
}

void ShowTabard(u32 tabard, u32 guild) {
  TabardShow(tabard, guild ? GuildCliGetTabard(guild) : nullptr);
}

// ---- an alliance member entry ----

void MemberFill(u32 entry, const GuildAllianceEntry* e) {
  if (!e)
    return;
  FrameSetData(entry, e->guild);
  const char16_t* name = GuildCliGetName(e->guild);
  const char16_t* tag = GuildCliGetTag(e->guild);
  // The own guild is listed before its record may have arrived: it goes
  // unnamed until then (UI messages 0x100000ce and 0x100000cf fill it).
  CtlTextSetCodedText(FrameGetChild(entry, 3),
                      TextEncodeParams(510, TEXT_PARAM_STR1, name ? name : u"",
                                       TEXT_PARAM_STR1 + 1, tag ? tag : u""));
  u32 side = FACTION_NONE, points = 0;
  GuildCliGetFactionInfo(e->guild, &side, &points);
  CtlTextSetCodedText(FrameGetChild(entry, 2), TextEncodeParams(34456, TEXT_PARAM_NUM1, points));
  const u32 date = FrameGetChild(entry, 4);
  if (e->value) {
    const std::u16string when = ConstTimeFormatDate(OsTimeFromDayMinutes(e->value), 1);
    CtlTextSetCodedText(date, TextEncodeParams(e->rank == 1 ? 31678 : 566, TEXT_PARAM_CODED1,
                                               when.c_str()));
  }
  FrameShow(date, e->value != 0);
  ShowTabard(FrameGetChild(entry, 1), e->guild);
}

// ---- a category ----

u32 CompareGuilds(u32 a, u32 b) {
  return NameOf(u32(FrameGetData(a))) > NameOf(u32(FrameGetData(b))) ? 1 : 0;
}

struct CCategory {
  u32 frame = 0;
  u32 count = 0;
  u32 kind = 4;

  u32 Entries() const { return FrameGetChild(frame, GUILD_CATEGORY_CHILD_ENTRIES); }
  bool Collapsed() const {
    return CategoryCollapsed(&GuildContext::collapsedAllianceCategories, kind);
  }

  void Create(u32 k) {
    kind = k;
    CategoryCreate(frame, GuildAllianceCategoryTitle(kind, 0), &CtlFrameListSelectProc,
                   &CompareGuilds);
    if (kind == 1) {
      for (u32 id : {UI_MSG_GUILD_ALLIANCE_ENTRY, UI_MSG_GUILD_RANK, UI_MSG_GUILD_FACTION,
                     UI_MSG_GUILD_FEATURES})
        FrameRegisterMessage(frame, id);
      UpdateNoticeAndEdit();
    }
    if (Collapsed())
      CategoryShowClosed(frame);
  }

  void UpdateNoticeAndEdit() {
    u32 side = FACTION_NONE, points = 0;
    GuildCliGetFactionInfo(0, &side, &points);
    const bool leads = Leads();
    const u32 features = GuildCliGetFeatures(0);
    u32 notice = 0;
    if (!MissionCliIsObserver())
      notice = !leads ? 33164
               : features >= GUILD_FEATURES_TABARD ? (side == FACTION_NONE ? 33162 : 514)
                                                   : 33165;
    // The leader invites guilds (invite type 0) once the guild has a
    // tabard and a faction.
    const bool edit = !MissionCliIsObserver() && leads && features >= GUILD_FEATURES_TABARD &&
                      side != FACTION_NONE;
    CategorySetNoticeAndEdit(frame, notice, edit ? 0 : GUILD_INVITE_TYPES, Collapsed());
  }

  void UpdateTitle() { CategorySetTitle(frame, GuildAllianceCategoryTitle(kind, count)); }

  void Add(const GuildAllianceEntry* e) {
    if (!e)
      return;
    CtlFrameListAddItem(Entries(), 0, e->guild, &GuildAllianceMemberProc,
                        const_cast<GuildAllianceEntry*>(e));
    ++count;
    UpdateTitle();
    FrameInvalidateLayout(frame);
  }

  bool Remove(u32 guild) {
    if (!CtlFrameListGetItemFrameId(Entries(), guild))
      return false;
    FrameSendMessage(Entries(), CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(guild), nullptr);
    ASSERTMSG(count, "m_count");
    if (count)
      --count;
    UpdateTitle();
    FrameInvalidateLayout(frame);
    return true;
  }

  void OnHeader(bool open) {
    CategoryOnHeader(frame, &GuildContext::collapsedAllianceCategories, kind, open);
  }

  void Measure(float width, float out[2]) {
    out[0] = width;
    out[1] = CategoryArrange(frame, width, 0, false, Collapsed());
  }
  void Layout(float width, float height) { CategoryArrange(frame, width, height, true, Collapsed()); }
};

// ---- the list ----

u32 CompareCategories(u32 a, u32 b) {
  return FrameGetChildId(a) < FrameGetChildId(b) ? 1 : 0;  // 3, 2, 1
}

// The alliance leader keeps the invited guilds' category (1) listed,
// empty, for its invite edit.
const GroupListDef ALLIANCE_LIST = {&GuildAllianceCategoryProc, &CompareCategories,
                                    CATEGORY_MSG_IS_EMPTY, CATEGORY_MSG_REMOVE, 1u << 1};

struct CList : GroupList {
  void Create() { GroupList::Create(ALLIANCE_LIST); }

  void Add(const GuildAllianceEntry* e) {
    ASSERTMSG(e, "msg.data");
    if (!e || e->rank < 1 || e->rank > 3)
      return;
    // A guild already listed (a rank change) moves.
    for (u32 c : Categories())
      if (FrameGetChildId(c) != e->rank && CtlFrameListGetItemFrameId(
                                               FrameGetChild(c, GUILD_CATEGORY_CHILD_ENTRIES), e->guild))
        Remove(e->guild);
    const u32 c = EnsureCategory(e->rank);
    u32 held = 0;
    FrameSendMessage(c, CATEGORY_MSG_UPDATE, const_cast<GuildAllianceEntry*>(e), &held);
    if (!held)
      FrameSendMessage(c, CATEGORY_MSG_ADD, const_cast<GuildAllianceEntry*>(e), nullptr);
  }

  u32 SelectFirst() {
    for (u32 c : Categories()) {
      u32 guild = 0;
      FrameSendMessage(c, CATEGORY_MSG_SELECT_FIRST, nullptr, &guild);
      if (guild)
        return guild;
    }
    return 0;
  }

  // A category told that one of its guilds was chosen: the others let go.
  void Select(u32 guild, u32 category) {
    for (u32 c : Categories())
      if (c != category)
        FrameSendMessage(FrameGetChild(c, GUILD_CATEGORY_CHILD_ENTRIES), CTL_FRAMELIST_MSG_DESELECT,
                         nullptr, nullptr);
    selected = guild;
    FrameNotify(frame, 7, guild, 0);
  }
};

// ---- the page ----

struct CPage {
  u32 frame = 0;
  u32 selected = 0;
  u32 transaction = 0;

  u32 Child(u32 id) const { return FrameGetChild(frame, id); }
  u32 List() const { return Child(GUILD_ALLIANCE_CHILD_LIST); }

  void Create() {
    FrameCreate(frame, STYLE_LIST, GUILD_ALLIANCE_CHILD_LIST, &GuildAllianceListProc, nullptr,
                u"List");
    const u32 tabard = FrameCreate(frame, STYLE_TABARD, GUILD_ALLIANCE_CHILD_TABARD, &UiTabardProc,
                                   nullptr, u"Tabard");
    FrameSetLayer(tabard, -1);
    const struct {
      u32 child, text;
      const char16_t* name;
    } buttons[] = {{GUILD_ALLIANCE_CHILD_WITHDRAW, 509, u"BtnWithdraw"},
                   {GUILD_ALLIANCE_CHILD_KICK, 507, u"BtnKick"},
                   {GUILD_ALLIANCE_CHILD_LEAVE, 565, u"BtnLeave"}};
    for (const auto& b : buttons)
      FrameCreate(frame, STYLE_BUTTON, b.child, &UiCtlBtnProc,
                  const_cast<char16_t*>(TextEncode(b.text)), b.name);
    if (GuildCanLeaveHall())
      FrameCreate(frame, STYLE_BUTTON, GUILD_ALLIANCE_CHILD_LEAVE_HALL, &UiCtlBtnProc,
                  const_cast<char16_t*>(TextEncode(512)), u"BtnLeaveHall");
    if (GuildHallTravelAllowed())
      FrameCreate(frame, STYLE_BUTTON, GUILD_ALLIANCE_CHILD_VISIT, &UiCtlBtnProc,
                  const_cast<char16_t*>(TextEncode(508)), u"BtnVisit");
    for (const GuildAllianceEntry* e = GuildCliEnumAlliance(nullptr); e; e = GuildCliEnumAlliance(e))
      FrameSendMessage(List(), LIST_MSG_ADD, const_cast<GuildAllianceEntry*>(e), nullptr);
    FrameSendMessage(List(), LIST_MSG_SET_LEADS, FrameMsgValue(Leads() ? 1 : 0), nullptr);
    UpdateInvites();
    u32 first = 0;
    FrameSendMessage(List(), LIST_MSG_SELECT_FIRST, nullptr, &first);
    if (first != selected)
      selected = first;
    UpdateButtons();
    ShowTabard(tabard, GuildCliGetAllianceLeader());
    for (u32 id : {UI_MSG_GUILD_ALLIANCE_ENTRY, UI_MSG_GUILD_ALLIANCE_REMOVE,
                   UI_MSG_GUILD_ALLIANCE_CLEAR, UI_MSG_GUILD_RANK, UI_MSG_GUILD_INFO_FULL,
                   UI_MSG_GUILD_INFO, UI_MSG_GUILD_INVITE_ADD, UI_MSG_GUILD_INVITE_REMOVE,
                   UI_MSG_GUILD_TRANSACTION})
      FrameRegisterMessage(frame, id);
  }

  void UpdateInvites() {
    const bool any = GuildCliGetInviteCount(0) != 0;
    const u32 list = Child(GUILD_ALLIANCE_CHILD_INVITES);
    if (any && !list) {
      u32 type = 0;
      FrameCreate(frame, 0, GUILD_ALLIANCE_CHILD_INVITES, &GuildInvitationListProc, &type,
                  u"InviteList");
    } else if (!any && list) {
      FrameDestroy(list);
    }
    FrameSetForm(frame, any ? u"GuildAlliance-IncomingInvites" : u"GuildAlliance");
    FrameInvalidateLayout(frame);
  }

  void UpdateButtons() {
    const GuildAllianceButtons b =
        GuildAllianceButtonState(selected, transaction != 0, Child(GUILD_ALLIANCE_CHILD_LEAVE_HALL) != 0);
    for (u32 id : BUTTONS)
      if (const u32 button = Child(id)) {
        FrameShow(button, b.shown[id]);
        FrameEnable(button, b.enabled[id]);
      }
    FrameInvalidateLayout(frame);
  }

  void Confirm(u32 type) {
    ASSERTMSG(selected, "m_selectedGuildId");
    ASSERTMSG(!transaction, "!m_transactionId");
    if (!selected || transaction)
      return;
    if (const u32 old = Child(GUILD_ALLIANCE_CHILD_CONFIRM))
      FrameDestroy(old);
    const std::u16string name = NameOf(selected);
    std::u16string text;
    if (type == 12)
      text = name.empty() ? std::u16string(TextEncode(612))
                          : std::u16string(TextEncodeParams(612, TEXT_PARAM_STR1, name.c_str()));
    else if (type == 14)
      text = TextEncode(597);
    else
      text = TextEncodeParams(1850, TEXT_PARAM_STR1, name.c_str());
    // The dialog keeps the transaction it asks about in its data word.
    if (const u32 dialog =
            UiCtlDlgAskYesNo(frame, STYLE_CONFIRM, GUILD_ALLIANCE_CHILD_CONFIRM, text.c_str()))
      FrameSetData(dialog, type);
  }

  void Start(u32 type) {
    ASSERTMSG(!transaction, "!m_transactionId");
    if (!selected || transaction)
      return;
    const std::u16string name = NameOf(selected);
    u32 id = 0;
    switch (type) {
      case 12:
        id = GuildTransactionStart(12, selected, name.c_str());
        break;
      case 14: {
        const std::u16string leader = NameOf(GuildCliGetAllianceLeader());
        id = GuildTransactionStart(14, 0, leader.c_str());
        break;
      }
      case 17:
        id = GuildTransactionStart(17, reinterpret_cast<unsigned_ptr>(name.c_str()), name.c_str());
        break;
      default:
        ASSERTMSG(false, "No valid case for switch variable 'transaction'");
        return;
    }
    if (!FrameIsValid(frame))
      return;
    transaction = id;
    UpdateButtons();
  }

  void Visit() {
    ASSERTMSG(selected, "m_selectedGuildId");
    const u8* key = selected ? GuildCliGetAllianceEntry(selected) : nullptr;
    ASSERTMSG(key, "guildGuid");
    if (!key)
      return;
    u8 copy[16];
    std::memcpy(copy, key, 16);
    FrameBroadcastMessage(UI_MSG_GUILD_HALL_TRAVEL, copy, nullptr);
  }

  void Layout(float width, float height) {
    float x = 0, rowHeight = 0;
    for (u32 id : BUTTONS) {
      const u32 b = Child(id);
      if (!b || !FrameIsShown(b))
        continue;
      float w = 0;
      const float h = MeasureHeight(b, BUTTON_MAX, &w);
      w = std::min(std::max(w, 100.0f), BUTTON_MAX);
      PlaceRect(b, x, h, w, h);
      x += w + 4;
      rowHeight = std::max(rowHeight, h);
    }
    const u32 invites = Child(GUILD_ALLIANCE_CHILD_INVITES);
    float top = height;
    if (invites) {
      const float h = std::min(MeasureHeight(invites, width), height / 3);
      PlaceRect(invites, 0, top, width, h);
      top -= h + 4;
    }
    PlaceRect(Child(GUILD_ALLIANCE_CHILD_TABARD), width - 64, top, 64, 64);
    PlaceRect(List(), 0, top, width, std::max(top - rowHeight - 4, 0.0f));
  }
};

}  // namespace guildalliance_impl

using namespace guildalliance_impl;

std::u16string GuildAllianceCategoryTitle(u32 kind, u32 count) {
  const u32 title = kind == 1 ? 506 : kind == 2 ? 505 : 504;
  const std::u16string plain = TextEncode(title);
  if (count <= 1)
    return plain;
  return TextEncodeParams(33692, TEXT_PARAM_CODED1, plain.c_str(), TEXT_PARAM_NUM1, count);
}

GuildAllianceButtons GuildAllianceButtonState(u32 sel, bool pending, bool hallButton) {
  GuildAllianceButtons b{};
  const bool own = sel && sel == GuildCliGetGuildId();
  const u32 rank = GuildCliGetRank();
  const u32 arank = sel ? GuildCliGetAllianceSide(sel) : 0;
  const u32 features = sel ? GuildCliGetFeatures(sel) : 0;
  const bool leads = GuildCliIsAllianceLeader();
  const bool idle = !pending && sel;
  b.shown[GUILD_ALLIANCE_CHILD_KICK] = leads && !own && arank != 1;
  b.enabled[GUILD_ALLIANCE_CHILD_KICK] = idle && b.shown[GUILD_ALLIANCE_CHILD_KICK];
  b.shown[GUILD_ALLIANCE_CHILD_LEAVE] = own && rank == 5;
  b.enabled[GUILD_ALLIANCE_CHILD_LEAVE] = idle && own && rank == 5 && arank != 3;
  b.shown[GUILD_ALLIANCE_CHILD_LEAVE_HALL] = own;
  b.enabled[GUILD_ALLIANCE_CHILD_LEAVE_HALL] = idle && own;
  b.shown[GUILD_ALLIANCE_CHILD_WITHDRAW] = leads && arank == 1;
  b.enabled[GUILD_ALLIANCE_CHILD_WITHDRAW] = idle && leads && arank == 1;
  b.shown[GUILD_ALLIANCE_CHILD_VISIT] = !(own && hallButton);
  b.enabled[GUILD_ALLIANCE_CHILD_VISIT] =
      idle && !(own && hallButton) && features >= GUILD_FEATURES_HALL && arank != 1;
  return b;
}

u32 GuildAllianceMemberProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 entry = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const u32 tabard = FrameCreate(entry, 0x6000, 1, &UiTabardProc, nullptr, u"Tabard");
      FrameShow(tabard, false);
      const u32 faction = FrameCreate(entry, STYLE_TEXT, 2, &CtlTextProc, nullptr, u"TxtFaction");
      FrameSetTextStyle(faction, 2);
      const u32 title = FrameCreate(entry, STYLE_TEXT, 3, &CtlTextProc, nullptr, u"TxtTitle");
      FrameSetTextStyle(title, 7);
      u32 color = COLOR_PLAIN;
      FrameSendMessage(title, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
      const u32 date = FrameCreate(entry, STYLE_TEXT, 4, &CtlTextProc, nullptr, u"TxtJoinDate");
      FrameSetTextStyle(date, 2);
      const u32 select = FrameCreate(entry, 0, 0, &GmCtlSelectionProc, nullptr, u"Selection");
      FrameSetLayer(select, -1);
      MemberFill(entry, FrameCreateParamAs<GuildAllianceEntry>(msg));
      FrameRegisterMessage(entry, UI_MSG_GUILD_INFO_FULL);
      FrameRegisterMessage(entry, UI_MSG_GUILD_INFO);
      FrameSetForm(entry, u"GuildAllianceMember");
      return result;
    }
    case CTL_FRAMELIST_ITEM_DESELECTED:
    case CTL_FRAMELIST_ITEM_SELECTED:
      EntrySetSelected(entry, 3, 0, hdr->msgId == CTL_FRAMELIST_ITEM_SELECTED);
      break;
    case FRAME_MSG_MOUSE_DOWN:
      if (EntryOnMouseDown(hdr->frameId, msg))
        return 0;
      break;
    case MEMBER_MSG_SET:
      MemberFill(entry, static_cast<const GuildAllianceEntry*>(msg));
      return 0;
    case UI_MSG_GUILD_INFO_FULL:
    case UI_MSG_GUILD_INFO: {
      const auto* m = static_cast<const UiMsgPartyRecord*>(msg);
      const u32 guild = u32(FrameGetData(entry));
      if (m && m->party == guild)
        for (const GuildAllianceEntry* e = GuildCliEnumAlliance(nullptr); e;
             e = GuildCliEnumAlliance(e))
          if (e->guild == guild)
            MemberFill(entry, e);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GuildAllianceCategoryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  auto* self = UiCtlObjectOf<CCategory>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CCategory>(hdr, msg, param, [&](CCategory& c) {
        c.frame = hdr->frameId;
        const auto* kind = FrameCreateParamAs<u32>(msg);
        ASSERTMSG(kind, "msg.createParam");
        c.Create(kind ? *kind : 1);
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  const auto* e = static_cast<const GuildAllianceEntry*>(msg);
  switch (hdr->msgId) {
    case GUILD_CATEGORY_MSG_DESELECT:
      FrameSendMessage(self->Entries(), CTL_FRAMELIST_MSG_DESELECT, nullptr, nullptr);
      return 0;
    case CATEGORY_MSG_ADD:
      self->Add(e);
      return 0;
    case CATEGORY_MSG_IS_EMPTY:
      ASSERTMSG(param, "isEmpty");
      if (param)
        *static_cast<u32*>(param) = CategoryIsEmpty(hdr->frameId) ? 1 : 0;
      return 0;
    case CATEGORY_MSG_REMOVE: {
      ASSERTMSG(param, "wasRemoved");
      const bool removed = self->Remove(FrameMsgValueOf(msg));
      if (param)
        *static_cast<u32*>(param) = removed ? 1 : 0;
      return 0;
    }
    case CATEGORY_MSG_SELECT_FIRST: {
      const u32 guild = CategorySelectFirst(hdr->frameId);
      if (param)
        *static_cast<u32*>(param) = guild;
      return 0;
    }
    case CATEGORY_MSG_UPDATE: {
      const u32 entry = e ? CtlFrameListGetItemFrameId(self->Entries(), e->guild) : 0;
      if (entry)
        FrameSendMessage(entry, MEMBER_MSG_SET, const_cast<GuildAllianceEntry*>(e), nullptr);
      if (param)
        *static_cast<u32*>(param) = entry ? 1 : 0;
      return 0;
    }
    case UI_MSG_GUILD_ALLIANCE_ENTRY: {
      const auto* r = static_cast<const UiMsgRecord*>(msg);
      const auto* entry = r ? static_cast<const GuildAllianceEntry*>(r->record) : nullptr;
      if (entry && entry->guild == GuildCliGetGuildId())
        self->UpdateNoticeAndEdit();
      return 0;
    }
    case UI_MSG_GUILD_RANK:
    case UI_MSG_GUILD_FACTION:
    case UI_MSG_GUILD_FEATURES:
      self->UpdateNoticeAndEdit();
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != hdr->frameId)
        break;
      if (n->childId == GUILD_CATEGORY_CHILD_HEADER && n->notifyId == UI_GROUP_HEADER_NOTIFY_OPEN) {
        self->OnHeader(n->value != 0);
        return 0;
      }
      if (n->childId == GUILD_CATEGORY_CHILD_ENTRIES) {
        if (n->notifyId == CTL_FRAMELIST_NOTIFY_SELECTED)
          FrameNotify(hdr->frameId, 9, n->value, 0);
        else if (n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n->param &&
                 reinterpret_cast<const FrameNotifyRecord*>(n->param)->notifyId == 8)
          FrameNotify(hdr->frameId, 8, 0, 0);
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

u32 GuildAllianceListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  auto* self = UiCtlObjectOf<CList>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CList>(hdr, msg, param, [&](CList& l) {
        l.frame = hdr->frameId;
        l.Create();
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case LIST_MSG_ADD:
      self->Add(static_cast<const GuildAllianceEntry*>(msg));
      return 0;
    case LIST_MSG_REMOVE:
      self->Remove(FrameMsgValueOf(msg));
      return 0;
    case LIST_MSG_CLEAR:
      self->Clear();
      return 0;
    case LIST_MSG_SET_LEADS:
      self->SetInviting(FrameMsgValueOf(msg) != 0);
      return 0;
    case LIST_MSG_SELECT_FIRST: {
      const u32 guild = self->SelectFirst();
      self->selected = guild;
      if (param)
        *static_cast<u32*>(param) = guild;
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      // The page's categories report through the frame list's item notice.
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n->param) {
        const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n->param);
        if (inner->notifyId == 9)
          self->Select(inner->value, inner->frameId);
        else if (inner->notifyId == 8)
          FrameNotify(hdr->frameId, 6, 0, 0);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT:
      return UiCtlObjectLayout(hdr, msg, param, self);
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GuildAllianceProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  auto* self = UiCtlObjectOf<CPage>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CPage>(hdr, msg, param, [&](CPage& p) {
        p.frame = hdr->frameId;
        p.Create();
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case UI_MSG_GUILD_ALLIANCE_ENTRY: {
      const auto* r = static_cast<const UiMsgRecord*>(msg);
      const auto* e = r ? static_cast<const GuildAllianceEntry*>(r->record) : nullptr;
      ASSERTMSG(e, "msg.data");
      if (!e)
        return 0;
      FrameSendMessage(self->List(), LIST_MSG_ADD, const_cast<GuildAllianceEntry*>(e), nullptr);
      if (e->guild == GuildCliGetGuildId()) {
        FrameSendMessage(self->List(), LIST_MSG_SET_LEADS, FrameMsgValue(Leads() ? 1 : 0), nullptr);
        self->UpdateButtons();
      }
      if (e->rank == 3)
        ShowTabard(self->Child(GUILD_ALLIANCE_CHILD_TABARD), e->guild);
      return 0;
    }
    case UI_MSG_GUILD_ALLIANCE_REMOVE: {
      u32 guild = 0;
      if (msg)
        std::memcpy(&guild, msg, 4);
      FrameSendMessage(self->List(), LIST_MSG_REMOVE, FrameMsgValue(guild), nullptr);
      return 0;
    }
    case UI_MSG_GUILD_ALLIANCE_CLEAR:
      self->selected = 0;
      FrameSendMessage(self->List(), LIST_MSG_CLEAR, nullptr, nullptr);
      self->UpdateButtons();
      return 0;
    case UI_MSG_GUILD_RANK:
      FrameSendMessage(self->List(), LIST_MSG_SET_LEADS, FrameMsgValue(Leads() ? 1 : 0), nullptr);
      self->UpdateButtons();
      return 0;
    case UI_MSG_GUILD_INFO_FULL:
    case UI_MSG_GUILD_INFO: {
      const auto* m = static_cast<const UiMsgPartyRecord*>(msg);
      if (m && m->party == GuildCliGetAllianceLeader())
        ShowTabard(self->Child(GUILD_ALLIANCE_CHILD_TABARD), m->party);
      return 0;
    }
    case UI_MSG_GUILD_INVITE_ADD:
    case UI_MSG_GUILD_INVITE_REMOVE:
      self->UpdateInvites();
      return 0;
    case UI_MSG_GUILD_TRANSACTION: {
      u32 words[2] = {};
      if (msg)
        std::memcpy(words, msg, sizeof(words));
      if (self->transaction && words[0] == self->transaction) {
        self->transaction = 0;
        self->UpdateButtons();
      }
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != hdr->frameId)
        break;
      switch (n->childId) {
        case GUILD_ALLIANCE_CHILD_LIST:
          if (n->notifyId == 6) {
            for (u32 id : {GUILD_ALLIANCE_CHILD_LEAVE_HALL, GUILD_ALLIANCE_CHILD_VISIT})
              if (const u32 b = self->Child(id); b && FrameIsShown(b)) {
                FrameSendMessage(b, CTLBTN_MSG_CLICK, nullptr, nullptr);
                break;
              }
          } else if (n->notifyId == 7 && n->value != self->selected) {
            self->selected = n->value;
            self->UpdateButtons();
          }
          return 0;
        case GUILD_ALLIANCE_CHILD_KICK:
          if (n->notifyId == 6)
            self->Confirm(12);
          return 0;
        case GUILD_ALLIANCE_CHILD_LEAVE:
          if (n->notifyId == 6)
            self->Confirm(14);
          return 0;
        case GUILD_ALLIANCE_CHILD_WITHDRAW:
          if (n->notifyId == 6)
            self->Confirm(17);
          return 0;
        case GUILD_ALLIANCE_CHILD_LEAVE_HALL:
          if (n->notifyId == 6)
            FrameBroadcastMessage(UI_MSG_GUILD_HALL_LEAVE, nullptr, nullptr);
          return 0;
        case GUILD_ALLIANCE_CHILD_VISIT:
          if (n->notifyId == 6)
            self->Visit();
          return 0;
        case GUILD_ALLIANCE_CHILD_CONFIRM:
          if (n->notifyId == DLG_MSG_NOTIFY_BTN_6)
            self->Start(u32(FrameGetData(n->frameId)));
          return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT:
      return UiCtlObjectLayout(hdr, msg, param, self);
  }
  return FrameCallBaseProc(hdr, msg, param);
}
