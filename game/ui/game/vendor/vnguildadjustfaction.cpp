// The faction representative's page: a player with more than 4999 points
// of the representative's faction, whose guild stands with it, moves 5000
// of them to the guild after typing his own name to confirm.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/guild/cli/guildcli.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/vendor/vendor.h"
#include "game/ui/uierror.h"
#include "game/uimsg/uimsg.h"

namespace vnguildadjustfaction_impl {

constexpr u32 FACTION_NONE = 4;
constexpr u32 AMOUNT = 5000;
constexpr u32 ELIGIBLE = 4999, HALFWAY = 2500;
constexpr u32 TEXT_ACCEPT = 1010, TEXT_CANCEL = 967, TEXT_HINT = 1009;
constexpr u32 FLAG_MATCH = 0x1, FLAG_ISSUED = 0x2;

// Per faction: the stat of its points, the followed stat, the heading, the
// statuses (eligible, other allegiance, low, other guild, halfway, no
// guild), the instruction and the confirmation.
struct Faction {
  u32 stat, followed, heading;
  u32 eligible, otherAllegiance, low, otherGuild, halfway, noGuild;
  u32 instruction, confirmation;
};
constexpr Faction FACTIONS[2] = {
    {1, 3, 1012, 1011, 1013, 1014, 1015, 1016, 1017, 1021, 1020},
    {3, 1, 1018, 31190, 31191, 31192, 31193, 31194, 31195, 1022, 1019},
};

// The faction comes with the representative's offer from the server: any
// other than 0 and 1 has no texts and nothing to give.
const Faction* Of(u32 faction) {
  return faction < 2 ? &FACTIONS[faction] : nullptr;
}

std::u16string PlayerName() {
  const char16_t* name = MissionCliGetCharacterName();
  std::u16string out = name ? name : u"";
  if (out.size() > VN_FACTION_NAME_CHARS)
    out.resize(VN_FACTION_NAME_CHARS);
  return out;
}

std::u16string LeaderGuildName() {
  const u32 leader = GuildCliGetAllianceLeader();
  const char16_t* name = leader ? GuildCliGetName(leader) : nullptr;
  return name ? name : u"";
}

u32 GuildSide() {
  u32 side = FACTION_NONE, points = 0;
  GuildCliGetFactionPoints(&side, &points);
  return side;
}

float MeasureHeight(u32 child, float width, float* outWidth = nullptr) {
  float out[2] = {};
  const float avail[2] = {width, 100000};
  if (child && FrameIsShown(child))
    FrameMeasure(out, child, avail);
  if (outWidth)
    *outWidth = out[0];
  return out[1];
}

void PlaceRect(u32 child, float x, float yTop, float w, float h) {
  if (!child)
    return;
  const float pos[2] = {x, yTop - h};
  const float size[2] = {std::max(w, 0.0f), std::max(h, 0.0f)};
  FrameSetRect(child, pos, size);
}

struct CPage {
  u32 frame = 0;
  u32 faction = FACTION_NONE;
  u32 flags = 0;

  u32 Child(u32 id) const { return FrameGetChild(frame, id); }
  u32 Edit() const { return FrameGetChild(Child(VN_FACTION_CHILD_CONFIRM), VN_FACTION_CONFIRM_CHILD_EDIT); }

  void Create(const VnTransaction* t) {
    ASSERTMSG(t, "msg.createParam");
    if (t)
      ASSERTMSG(t->service == VN_SERVICE_GUILD_ADJUST_FACTION,
                "service.service == CHAR_TRANSACTION_GUILD_ADJUST_FACTION");
    faction = t ? t->a : FACTION_NONE;
    const Faction* f = Of(faction);
    const u32 heading = FrameCreate(frame, 0x8300, VN_FACTION_CHILD_HEADING, &CtlTextProc, nullptr,
                                    u"TxtHeading");
    FrameSetTextStyle(heading, 3);
    if (f)
      CtlTextSetCodedText(heading, TextEncodeParams(f->heading, TEXT_PARAM_NUM1, AMOUNT,
                                                    TEXT_PARAM_NUM1 + 1, AMOUNT));
    FrameCreate(frame, 0x300, VN_FACTION_CHILD_STATUS, &CtlTextMlProc, nullptr, u"TxtStatus");
    const u32 confirm = FrameCreate(frame, 0x300, VN_FACTION_CHILD_CONFIRM,
                                    &VnGuildFactionConfirmProc, nullptr, u"Confirm");
    const u32 instruction = FrameCreate(confirm, 0x300, VN_FACTION_CONFIRM_CHILD_INSTRUCTION,
                                        &CtlTextMlProc, nullptr, nullptr);
    FrameSetTextStyle(instruction, 8);
    if (f)
      CtlTextMlSetCodedText(instruction, TextEncode(f->instruction));
    FrameCreate(confirm, 0x300, VN_FACTION_CONFIRM_CHILD_TEXT, &CtlTextMlProc, nullptr, nullptr);
    const u32 edit = FrameCreate(confirm, 0x92E000, VN_FACTION_CONFIRM_CHILD_EDIT,
                                 &GmCtlEditFocusProc, nullptr, nullptr);
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(VN_FACTION_NAME_CHARS + 1), nullptr);
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_HINT, const_cast<char16_t*>(TextEncode(TEXT_HINT)),
                     nullptr);
    const u32 accept = FrameCreate(frame, 0x20300, VN_FACTION_CHILD_ACCEPT, &UiCtlBtnProc,
                                   const_cast<char16_t*>(TextEncode(TEXT_ACCEPT)), u"BtnAccept");
    FrameEnable(accept, false);
    FrameCreate(frame, 0x20300, VN_FACTION_CHILD_CANCEL, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(TEXT_CANCEL)), u"BtnCancel");
    if (!f) {
      LogPrintfAnsi(2, "Vendor: faction %u offered for a faction adjustment, none shown", faction);
      for (u32 id : {VN_FACTION_CHILD_HEADING, VN_FACTION_CHILD_CONFIRM, VN_FACTION_CHILD_ACCEPT})
        FrameShow(Child(id), false);
      return;
    }
    for (u32 id : {UI_MSG_CHAR_STAT_CHANGED, UI_MSG_VENDOR_TRANSACTION_FAILED,
                   UI_MSG_VENDOR_TRANSACTION_DONE, UI_MSG_GUILD_OWN_GUILD, UI_MSG_GUILD_LEFT,
                   UI_MSG_GUILD_FACTION})
      FrameRegisterMessage(frame, id);
    Refresh();
  }

  void Refresh() {
    const Faction* f = Of(faction);
    if (!f)
      return;
    const u32 points = CharCliGetStat(f->stat);
    const VnFactionState s = VnGuildFactionState(faction, points);
    if (FrameIsShown(Child(VN_FACTION_CHILD_HEADING)) != s.basic) {
      FrameShow(Child(VN_FACTION_CHILD_HEADING), s.basic);
      FrameInvalidateLayout(frame);
    }
    u32 side = FACTION_NONE, guildPoints = 0;
    GuildCliGetFactionPoints(&side, &guildPoints);
    const std::u16string name = PlayerName(), leader = LeaderGuildName();
    CtlTextMlSetCodedText(Child(VN_FACTION_CHILD_STATUS),
                          TextEncodeParams(s.statusText, TEXT_PARAM_NUM1, guildPoints,
                                           TEXT_PARAM_NUM1 + 1, points, TEXT_PARAM_NUM1 + 2, AMOUNT,
                                           TEXT_PARAM_STR1, name.c_str(), TEXT_PARAM_STR1 + 1,
                                           leader.c_str()));
    CtlTextMlSetCodedText(FrameGetChild(Child(VN_FACTION_CHILD_CONFIRM), VN_FACTION_CONFIRM_CHILD_TEXT),
                          TextEncodeParams(f->confirmation, TEXT_PARAM_STR1, name.c_str(),
                                           TEXT_PARAM_STR1 + 1, leader.c_str()));
    const u32 confirm = Child(VN_FACTION_CHILD_CONFIRM);
    FrameShow(confirm, s.full);
    FrameEnable(Edit(), s.full && !(flags & FLAG_ISSUED));
    const u32 accept = Child(VN_FACTION_CHILD_ACCEPT);
    FrameShow(accept, s.full);
    FrameEnable(accept, s.full && (flags & (FLAG_MATCH | FLAG_ISSUED)) == FLAG_MATCH);
  }

  void OnTyped() {
    char16_t typed[VN_FACTION_NAME_CHARS + 2] = {};
    CtlEditGetText(Edit(), VN_FACTION_NAME_CHARS + 1, typed);
    typed[VN_FACTION_NAME_CHARS] = 0;
    const std::u16string name = PlayerName();
    const bool match = !name.empty() && name == typed;
    flags = match ? flags | FLAG_MATCH : flags & ~FLAG_MATCH;
    Refresh();
  }

  void Accept() {
    ASSERTMSG(!(flags & FLAG_ISSUED), "!(m_flags & FLAG_TRANSACTION_ISSUED)");
    if (flags & FLAG_ISSUED)
      return;
    flags |= FLAG_ISSUED;
    Refresh();
    CharCliGuildAdjustFaction(0, faction, AMOUNT);
  }

  void OnResult(u32 id, const void* msg) {
    u32 words[2] = {};
    if (msg)
      std::memcpy(words, msg, id == UI_MSG_VENDOR_TRANSACTION_DONE ? 4 : 8);
    if (words[0] != VN_SERVICE_GUILD_ADJUST_FACTION || !(flags & FLAG_ISSUED))
      return;
    flags &= ~FLAG_ISSUED;
    Refresh();
    if (id == UI_MSG_VENDOR_TRANSACTION_DONE)
      return;
    if (const u32 old = Child(VN_FACTION_CHILD_FAILURE))
      FrameDestroy(old);
    const std::u16string text = TextEncode(VnTransactionErrorText(words[0], words[1]));
    UiMessageDialogCreate(frame, VN_FACTION_CHILD_FAILURE, text.c_str(), false, false);
  }

  void Layout(float width, float height) {
    const float line = FrameGetLineHeight(frame);
    float top = height;
    auto place = [&](u32 child) {
      if (!child || !FrameIsShown(child))
        return;
      const float h = MeasureHeight(child, width);
      PlaceRect(child, 0, top, width, h);
      top -= h + line;
    };
    place(Child(VN_FACTION_CHILD_STATUS));
    place(Child(VN_FACTION_CHILD_HEADING));
    const u32 confirm = Child(VN_FACTION_CHILD_CONFIRM);
    if (FrameIsShown(confirm)) {
      // Its three children stacked from its top, each followed by a line
      // (half a line after the edit), in the control's own coordinates.
      const u32 ids[3] = {VN_FACTION_CONFIRM_CHILD_INSTRUCTION, VN_FACTION_CONFIRM_CHILD_TEXT,
                          VN_FACTION_CONFIRM_CHILD_EDIT};
      float heights[3] = {}, total = 0;
      for (u32 i = 0; i < 3; ++i) {
        heights[i] = MeasureHeight(FrameGetChild(confirm, ids[i]), width);
        if (ids[i] == VN_FACTION_CONFIRM_CHILD_EDIT)
          heights[i] = std::max(heights[i], line + 8);  // one line in the edit's frame
        total += heights[i] + (i == 2 ? line / 2 : line);
      }
      PlaceRect(confirm, 0, top, width, total);
      float y = total;
      for (u32 i = 0; i < 3; ++i) {
        PlaceRect(FrameGetChild(confirm, ids[i]), 0, y, width, heights[i]);
        y -= heights[i] + (i == 2 ? line / 2 : line);
      }
    }
    const u32 accept = Child(VN_FACTION_CHILD_ACCEPT), cancel = Child(VN_FACTION_CHILD_CANCEL);
    float aw = 0, cw = 0;
    const float row = std::max(MeasureHeight(accept, width, &aw), MeasureHeight(cancel, width, &cw));
    aw = std::max(aw, 120.0f);
    cw = std::max(cw, 120.0f);
    PlaceRect(cancel, width - cw, row, cw, row);
    if (FrameIsShown(accept))
      PlaceRect(accept, width - cw - 4 - aw, row, aw, row);
  }
};

}  // namespace vnguildadjustfaction_impl

using namespace vnguildadjustfaction_impl;

u32 VnGuildFactionConfirmProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY: {
      // The name edit's changes and Enter go up to the page.
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->childId == VN_FACTION_CONFIRM_CHILD_EDIT &&
          FrameGetParent(n->frameId) == hdr->frameId && n->notifyId >= FRAME_NOTIFY_EX) {
        FrameNotify(hdr->frameId, n->notifyId, n->value, n->param);
        return 0;
      }
      break;
    }
    case FRAME_MSG_ENABLE:
      FrameEnable(FrameGetChild(hdr->frameId, VN_FACTION_CONFIRM_CHILD_EDIT),
                  FrameMsgValueOf(msg) != 0);
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

VnFactionState VnGuildFactionState(u32 faction, u32 points) {
  VnFactionState s{false, false, 0};
  const Faction* f = Of(faction);
  if (!f)
    return s;
  const u32 allegiance = CharCliGetFactionAllegiance();
  const bool inGuild = GuildCliGetGuildId() != 0;
  const u32 side = GuildSide();
  const bool allegianceOk = allegiance == FACTION_NONE || allegiance == faction;
  s.basic = inGuild && allegianceOk && side == faction;
  s.full = s.basic && points > ELIGIBLE;
  if (!allegianceOk)
    s.statusText = f->otherAllegiance;
  else if (inGuild && side == faction)
    s.statusText = points > ELIGIBLE ? f->eligible : points >= HALFWAY ? f->halfway : f->low;
  else if (inGuild)
    s.statusText = f->otherGuild;
  else
    s.statusText = f->noGuild;
  return s;
}

u32 VnGuildAdjustFactionProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  auto* self = hdr->param ? reinterpret_cast<CPage*>(*hdr->param) : nullptr;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg))
        *info->baseProc = &CtlDefDlgProc;
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (!hdr->param || *hdr->param)
        return result;
      auto* p = new CPage;
      p->frame = hdr->frameId;
      *hdr->param = reinterpret_cast<unsigned_ptr>(p);
      p->Create(msg ? *static_cast<const VnTransaction* const*>(msg) : nullptr);
      return result;
    }
    case FRAME_MSG_DESTROY: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      delete self;
      if (hdr->param)
        *hdr->param = 0;
      return result;
    }
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case UI_MSG_CHAR_STAT_CHANGED: {
      u32 stat = 0;
      if (msg)
        std::memcpy(&stat, msg, 4);
      const Faction* f = Of(self->faction);
      if (f && (stat == f->stat || stat == f->followed))
        self->Refresh();
      return 0;
    }
    case UI_MSG_GUILD_OWN_GUILD:
    case UI_MSG_GUILD_LEFT:
    case UI_MSG_GUILD_FACTION:
      self->Refresh();
      return 0;
    case UI_MSG_VENDOR_TRANSACTION_FAILED:
    case UI_MSG_VENDOR_TRANSACTION_DONE:
      self->OnResult(hdr->msgId, msg);
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n)
        break;
      if (n->childId == VN_FACTION_CHILD_CONFIRM && FrameGetParent(n->frameId) == hdr->frameId) {
        if (n->notifyId == CTL_EDIT_NOTIFY_CHANGED)
          self->OnTyped();
        else if (n->notifyId == CTL_EDIT_NOTIFY_ENTER &&
                 FrameIsEnabled(self->Child(VN_FACTION_CHILD_ACCEPT)))
          self->Accept();
        return 0;
      }
      if (FrameGetParent(n->frameId) != hdr->frameId || n->notifyId != 6)
        break;
      if (n->childId == VN_FACTION_CHILD_ACCEPT) {
        self->Accept();
        return 0;
      }
      if (n->childId == VN_FACTION_CHILD_CANCEL) {
        FrameNotify(hdr->frameId, VN_PAGE_NOTIFY_CLOSE, 0, 0);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        self->Layout(l->width, l->height);
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
