// Guild invitations: the lists of pending invitations of one type with
// Accept and Decline, their entries, and the invite edit that sends one.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/os/ostime.h"
#include "base/rtl/time.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framestate.h"
#include "engine/frame/frametext.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/guild/cli/guildcli.h"
#include "game/item/cli/itemcli.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/gmgold.h"
#include "game/ui/game/guild/guild.h"
#include "game/ui/game/guild/guildpage.h"
#include "game/ui/uierror.h"
#include "game/uimsg/uimsg.h"

namespace guildinvite_impl {

using guildpage::EntryOnMouseDown;
using guildpage::EntrySetSelected;

constexpr u32 NO_TEXT = 100298;
constexpr u32 STYLE_HEADER = 0xa0000;
constexpr u32 STYLE_BUTTON = 0x20000;
constexpr u32 STYLE_VIEW = 0x20000;
constexpr u32 STYLE_LIST = 0x18000;
constexpr u32 STYLE_ENTRY_TEXT = 0x80000;
constexpr u32 STYLE_TIME = 0x88000;
constexpr u32 STYLE_EDIT = 0x92e000;
constexpr u32 STYLE_GOLD = 0x21000;
constexpr u32 STYLE_CONFIRM = 0x254030;
constexpr u32 TIMER_TIME = 0;
constexpr float TIME_REFRESH_SECONDS = 30;

const GuildInviteDef DEFS[GUILD_INVITE_TYPES] = {
    {1000, 28231, 32, NO_TEXT, 6, 523},
    {100, 28232, 20, NO_TEXT, 9, 524},
    {100, 28233, 20, NO_TEXT, 10, 525},
};

// ---- an invitation entry ----

struct CInvitation {
  u32 frame = 0;
  u32 index = 0;
  u32 hours = ~0u, minutes = ~0u;

  void Create(const GuildInvite* invite) {
    ASSERTMSG(invite, "invite");
    if (!invite)
      return;
    index = invite->slot;
    const u32 guild = FrameCreate(frame, STYLE_ENTRY_TEXT, GUILD_INVITATION_CHILD_GUILD,
                                  &CtlTextProc, nullptr, u"TxtGuild");
    CtlTextSetCodedText(guild, TextEncodeParams(510, TEXT_PARAM_STR1, invite->guildName,
                                                TEXT_PARAM_STR1 + 1, invite->tag));
    FrameSendMessage(guild, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(16), nullptr);
    const std::u16string date =
        ConstTimeFormatDate(OsTimeFromDayMinutes(invite->valueA), 1);
    const u32 inviter = FrameCreate(frame, STYLE_ENTRY_TEXT, GUILD_INVITATION_CHILD_INVITER,
                                    &CtlTextProc, nullptr, u"TxtInviter");
    CtlTextSetCodedText(inviter, TextEncodeParams(522, TEXT_PARAM_STR1, invite->inviter,
                                                  TEXT_PARAM_CODED1 + 1, date.c_str()));
    FrameSetTextStyle(inviter, 2);
    if (invite->kind == 1) {
      const u32 time = FrameCreate(frame, STYLE_TIME, GUILD_INVITATION_CHILD_TIME, &CtlTextProc,
                                   nullptr, u"TxtTime");
      FrameSetTextStyle(time, 2);
      UpdateTime();
      FrameSetTimer(frame, TIMER_TIME, TIME_REFRESH_SECONDS);
    }
    FrameCreate(frame, 0, GUILD_INVITATION_CHILD_SELECT, &GmCtlSelectionProc, nullptr, u"Select");
    SetSelected(false);
    FrameSetForm(frame, u"GuildInvitation");
  }

  void UpdateTime() {
    const GuildInvite* invite = GuildCliGetInvite(index);
    const u32 time = FrameGetChild(frame, GUILD_INVITATION_CHILD_TIME);
    if (!invite || !time)
      return;
    u32 h = 0, m = 0;
    GuildInviteRemaining(invite->valueB, invite->time, TimeGetMs(), &h, &m);
    if (h == hours && m == minutes)
      return;
    hours = h;
    minutes = m;
    CtlTextSetCodedText(time, h ? TextEncodeParams(519, TEXT_PARAM_NUM1, h)
                                : TextEncodeParams(520, TEXT_PARAM_NUM1, m));
  }

  void SetSelected(bool selected) {
    EntrySetSelected(frame, GUILD_INVITATION_CHILD_GUILD, GUILD_INVITATION_CHILD_SELECT, selected);
  }
};

// ---- the invitation list ----

struct CInvitationList {
  u32 frame = 0;
  u32 acceptTransaction = 0;
  u32 type = 3;

  u32 Child(u32 id) const { return FrameGetChild(frame, id); }
  u32 List() const { return CtlViewGetPage(Child(GUILD_INVLIST_CHILD_LIST)); }

  void Create(u32 listType) {
    type = listType < GUILD_INVITE_TYPES ? listType : 2;
    const u32 headers[GUILD_INVITE_TYPES] = {517, 530, 27727};
    const u32 header = FrameCreate(frame, STYLE_HEADER, GUILD_INVLIST_CHILD_HEADER, &CtlTextProc,
                                   nullptr, u"TxtHeader");
    CtlTextSetCodedText(header, TextEncode(headers[type]));
    FrameSetTextStyle(header, 8);
    FrameCreate(frame, STYLE_BUTTON, GUILD_INVLIST_CHILD_ACCEPT, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(type == 1 ? 518 : 528)), u"BtnAccept");
    FrameCreate(frame, STYLE_BUTTON, GUILD_INVLIST_CHILD_DECLINE, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(529)), u"BtnDecline");
    const u32 view = FrameCreate(frame, STYLE_VIEW, GUILD_INVLIST_CHILD_LIST, &UiCtlViewProc,
                                 nullptr, u"ListInvites");
    CtlViewCreatePage(view, STYLE_LIST, &CtlFrameListSelectProc, nullptr);
    for (u32 id : {UI_MSG_GUILD_RANK, UI_MSG_GUILD_INVITE_ADD, UI_MSG_GUILD_INVITE_REMOVE,
                   UI_MSG_GUILD_TRANSACTION})
      FrameRegisterMessage(frame, id);
    u32 cursor = 0;
    while (const GuildInvite* invite = GuildCliEnumInvites(&cursor))
      Add(invite);
    UpdateButtons();
  }

  void Add(const GuildInvite* invite) {
    if (!invite || invite->kind != type)
      return;
    CtlFrameListAddItem(List(), 0, invite->slot, &GuildInvitationProc,
                        const_cast<GuildInvite*>(invite));
  }

  u32 Selected() const {
    u32 code = 0;
    const u32 list = Child(GUILD_INVLIST_CHILD_LIST) ? List() : 0;
    if (!list || !CtlFrameListGetSelection(list, &code))
      return ~0u;
    return code;
  }

  u32 EntryOf(u32 code) const {
    const u32 list = Child(GUILD_INVLIST_CHILD_LIST) ? List() : 0;
    return list ? CtlFrameListGetItemFrameId(list, code) : 0;
  }

  void UpdateButtons() {
    const u32 rank = GuildCliGetRank();
    const bool acceptShown = type == 0 ? rank == 5 : type == 1 ? GuildHallTravelAllowed() : true;
    const bool declineShown = type == 0 ? rank == 5 : type == 2;
    const u32 selected = Selected();
    const u32 entry = selected == ~0u ? 0 : EntryOf(selected);
    const bool free = entry && FrameGetData(entry) == 0;
    const u32 accept = Child(GUILD_INVLIST_CHILD_ACCEPT);
    const u32 decline = Child(GUILD_INVLIST_CHILD_DECLINE);
    if (!accept || !decline || !Child(GUILD_INVLIST_CHILD_LIST))
      return;  // still being made
    FrameShow(accept, acceptShown);
    FrameShow(decline, declineShown);
    FrameEnable(accept, acceptShown && free && acceptTransaction == 0);
    FrameEnable(decline, declineShown && free);
    FrameSetForm(frame, declineShown  ? u"GuildInvitationList-AcceptDecline"
                        : acceptShown ? u"GuildInvitationList-Accept"
                                      : u"GuildInvitationList");
  }

  void Accept() {
    ASSERTMSG(!acceptTransaction, "!m_acceptTransactionId");
    const u32 selected = Selected();
    if (selected == ~0u || acceptTransaction)
      return;
    const GuildInvite* invite = GuildCliGetInvite(selected);
    ASSERTMSG(invite, "invite");
    if (!invite)
      return;
    if (invite->kind == 1) {
      u8 key[16];
      std::memcpy(key, invite->key, 16);
      FrameBroadcastMessage(UI_MSG_GUILD_HALL_TRAVEL, key, nullptr);
    } else {
      char16_t name[32];
      std::memcpy(name, invite->guildName, sizeof(name));
      const u32 entry = EntryOf(selected);
      const u32 id = GuildTransactionStart(type == 2 ? 5 : 4, selected, name);
      if (id && FrameIsValid(frame)) {
        acceptTransaction = id;
        if (entry && FrameIsValid(entry))
          FrameSetData(entry, id);
      }
    }
    if (FrameIsValid(frame))
      UpdateButtons();
  }

  void Decline() {
    const u32 selected = Selected();
    if (selected == ~0u)
      return;
    const GuildInvite* invite = GuildCliGetInvite(selected);
    ASSERTMSG(invite, "invite");
    if (!invite)
      return;
    char16_t name[32];
    std::memcpy(name, invite->guildName, sizeof(name));
    const u32 entry = EntryOf(selected);
    const u32 id = GuildTransactionStart(type == 2 ? 8 : 7, selected, name);
    if (id && entry && FrameIsValid(entry))
      FrameSetData(entry, id);
    if (FrameIsValid(frame))
      UpdateButtons();
  }

  void OnTransaction(const void* msg) {
    if (!msg)
      return;
    u32 words[2];
    std::memcpy(words, msg, sizeof(words));
    if (words[1] == 0)
      return;
    if (acceptTransaction == words[0])
      acceptTransaction = 0;
    const u32 list = List();
    for (u32 c = FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0); c;
         c = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, c))
      if (FrameGetData(c) == words[0])
        FrameSetData(c, 0);
    UpdateButtons();
  }
};

// ---- the invite edit ----

struct CInviteEdit {
  u32 frame = 0;
  u32 type = 3;

  u32 Child(u32 id) const { return FrameGetChild(frame, id); }
  const GuildInviteDef& Def() const { return GuildInviteDefOf(type); }

  void Create(u32 inviteType) {
    ASSERTMSG(inviteType < GUILD_INVITE_TYPES, "(unsigned)inviteType < arrsize(s_inviteDef)");
    type = inviteType < GUILD_INVITE_TYPES ? inviteType : 2;
    const u32 button = FrameCreate(frame, 0, GUILD_INVITE_EDIT_CHILD_BUTTON, &UiCtlPlusButtonProc,
                                   nullptr, u"BtnInvite");
    FrameEnable(button, false);
    const u32 edit = FrameCreate(frame, STYLE_EDIT, GUILD_INVITE_EDIT_CHILD_EDIT,
                                 &GmCtlEditFocusProc, nullptr, u"EditInvite");
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(Def().maxChars), nullptr);
    if (Def().hintText != NO_TEXT)
      FrameSendMessage(edit, CTL_EDIT_MSG_SET_HINT, const_cast<char16_t*>(TextEncode(Def().hintText)),
                       nullptr);
    if (Def().cost) {
      const u32 gold = FrameCreate(frame, STYLE_GOLD, GUILD_INVITE_EDIT_CHILD_GOLD, &GmGoldProc,
                                   nullptr, u"Gold");
      FrameSendMessage(gold, 70, FrameMsgValue(Def().cost), nullptr);
    }
    FrameSetForm(frame, Def().cost ? u"GuildInviteEdit" : u"GuildInviteEdit-NoGold");
  }

  std::u16string Typed() const {
    char16_t text[40] = {};
    CtlEditGetText(Child(GUILD_INVITE_EDIT_CHILD_EDIT), std::min<u32>(Def().maxChars, 39), text);
    return text;
  }

  void Send() {
    for (u32 id : {GUILD_INVITE_EDIT_CHILD_NOTICE, GUILD_INVITE_EDIT_CHILD_CONFIRM})
      if (const u32 old = Child(id))
        FrameDestroy(old);
    const std::u16string name = Typed();
    const u32 carried = ItemCliGetGold();
    if (carried < Def().cost) {
      const std::u16string missing = ItemCliFormatGold(Def().cost - carried, 0);
      const std::u16string text = TextEncodeParams(Def().noGoldText, TEXT_PARAM_CODED1,
                                                   missing.c_str(), TEXT_PARAM_STR1 + 1,
                                                   name.c_str());
      UiMessageDialogCreate(frame, GUILD_INVITE_EDIT_CHILD_NOTICE, text.c_str(), false, false);
      return;
    }
    if (!Def().cost || Def().confirmText == NO_TEXT)
      return Start();
    const std::u16string cost = ItemCliFormatGold(Def().cost, 0);
    const std::u16string text = TextEncodeParams(Def().confirmText, TEXT_PARAM_CODED1,
                                                 cost.c_str(), TEXT_PARAM_STR1 + 1, name.c_str());
    UiCtlDlgAskYesNo(frame, STYLE_CONFIRM, GUILD_INVITE_EDIT_CHILD_CONFIRM, text.c_str());
  }

  void Start() {
    const std::u16string name = Typed();
    const u32 edit = Child(GUILD_INVITE_EDIT_CHILD_EDIT);
    CtlEditSetText(edit, u"");
    FrameEnable(Child(GUILD_INVITE_EDIT_CHILD_BUTTON), false);
    GuildTransactionStart(Def().transaction, reinterpret_cast<unsigned_ptr>(name.c_str()),
                          name.c_str());
  }
};

}  // namespace guildinvite_impl

using namespace guildinvite_impl;

const GuildInviteDef& GuildInviteDefOf(u32 type) {
  return DEFS[type < GUILD_INVITE_TYPES ? type : 2];
}

void GuildInviteRemaining(u32 minutesAtReceipt, u32 received, u32 now, u32* hours, u32* minutes) {
  const u64 elapsed = u64(minutesAtReceipt) + u32(now - received) / 60000;
  const u32 remaining = elapsed < GUILD_GUEST_INVITE_MINUTES ? u32(GUILD_GUEST_INVITE_MINUTES - elapsed) : 0;
  *hours = remaining >= 60 ? (remaining + 59) / 60 : 0;
  *minutes = *hours ? 0 : remaining;
}

u32 GuildInvitationProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  auto* self = UiCtlObjectOf<CInvitation>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CInvitation>(hdr, msg, param, [&](CInvitation& e) {
        e.frame = hdr->frameId;
        e.Create(FrameCreateParamAs<GuildInvite>(msg));
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case CTL_FRAMELIST_ITEM_DESELECTED:
      self->SetSelected(false);
      break;
    case CTL_FRAMELIST_ITEM_SELECTED:
      self->SetSelected(true);
      break;
    case FRAME_MSG_MOUSE_DOWN:
      if (EntryOnMouseDown(hdr->frameId, msg))
        return 0;
      break;
    case FRAME_MSG_TIMER:
      self->UpdateTime();
      FrameSetTimer(hdr->frameId, TIMER_TIME, TIME_REFRESH_SECONDS);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GuildInvitationListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  auto* self = UiCtlObjectOf<CInvitationList>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CInvitationList>(hdr, msg, param, [&](CInvitationList& l) {
        l.frame = hdr->frameId;
        const auto* type = FrameCreateParamAs<u32>(msg);
        l.Create(type ? *type : 2);
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case UI_MSG_GUILD_RANK:
      self->UpdateButtons();
      return 0;
    case UI_MSG_GUILD_INVITE_ADD: {
      const auto* r = static_cast<const UiMsgRecord*>(msg);
      if (r)
        self->Add(static_cast<const GuildInvite*>(r->record));
      self->UpdateButtons();
      return 0;
    }
    case UI_MSG_GUILD_INVITE_REMOVE: {
      u32 index = 0;
      if (msg)
        std::memcpy(&index, msg, 4);
      if (self->EntryOf(index))
        FrameSendMessage(self->List(), CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(index), nullptr);
      self->UpdateButtons();
      return 0;
    }
    case UI_MSG_GUILD_TRANSACTION:
      self->OnTransaction(msg);
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != hdr->frameId)
        break;
      switch (n->childId) {
        case GUILD_INVLIST_CHILD_LIST:
          if (n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n->param) {
            const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n->param);
            // A double click is a click on Accept: nothing while it is
            // hidden or disabled.
            if (inner->notifyId == 8)
              FrameSendMessage(self->Child(GUILD_INVLIST_CHILD_ACCEPT), CTLBTN_MSG_CLICK, nullptr,
                               nullptr);
          } else {
            self->UpdateButtons();
          }
          return 0;
        case GUILD_INVLIST_CHILD_ACCEPT:
          if (n->notifyId == 6)
            self->Accept();
          return 0;
        case GUILD_INVLIST_CHILD_DECLINE:
          if (n->notifyId == 6)
            self->Decline();
          return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GuildInviteEditProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  auto* self = UiCtlObjectOf<CInviteEdit>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CInviteEdit>(hdr, msg, param, [&](CInviteEdit& e) {
        e.frame = hdr->frameId;
        const auto* type = FrameCreateParamAs<u32>(msg);
        e.Create(type ? *type : GUILD_INVITE_TYPES);
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  if (hdr->msgId == FRAME_MSG_NOTIFY) {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (n && FrameGetParent(n->frameId) == hdr->frameId) {
      switch (n->childId) {
        case GUILD_INVITE_EDIT_CHILD_EDIT:
          if (n->notifyId == CTL_EDIT_NOTIFY_CHANGED)
            FrameEnable(self->Child(GUILD_INVITE_EDIT_CHILD_BUTTON), CtlEditGetLength(n->frameId) != 0);
          else if (n->notifyId == CTL_EDIT_NOTIFY_ENTER &&
                   FrameIsEnabled(self->Child(GUILD_INVITE_EDIT_CHILD_BUTTON)))
            self->Send();
          return 0;
        case GUILD_INVITE_EDIT_CHILD_BUTTON:
          if (n->notifyId == 6)
            self->Send();
          return 0;
        case GUILD_INVITE_EDIT_CHILD_CONFIRM:
          if (n->notifyId == DLG_MSG_NOTIFY_BTN_6)
            self->Start();
          return 0;
      }
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
