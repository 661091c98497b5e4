// The guild window's status page: the message of the day, which officers
// and the leader edit, and the guild's history, newest event first.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/os/ostime.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/guild/cli/guildcli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/guild/guild.h"
#include "game/uimsg/uimsg.h"

namespace guildstatus_impl {

constexpr u32 STYLE_TITLE = 0x80000;
constexpr u32 STYLE_BUTTON = 0x20000;
constexpr u32 STYLE_EDIT = 0x2e0000;
constexpr u32 STYLE_AUTHOR = 0xc8000;
constexpr u32 STYLE_VIEW = 0x20000;
constexpr u32 TEXT_EDITING = 578, TEXT_AUTHOR = 579, TEXT_NONE = 0;
// The message's buttons: edit (a text of its own: 18 is the content's
// Cancel of the dialogs), submit and cancel.
constexpr u32 TEXT_EDIT = 100963, TEXT_SUBMIT = 23, TEXT_CANCEL = 24;

u32 Child(u32 frame, u32 id) {
  return FrameGetChild(frame, id);
}

bool Officer() {
  return GuildCliGetRank() > 3;
}

bool Editing(u32 motd) {
  return FrameIsEnabled(Child(motd, GUILD_MOTD_CHILD_CANCEL));
}

void SetAuthor(u32 motd, const char16_t* author) {
  const u32 text = Child(motd, GUILD_MOTD_CHILD_AUTHOR);
  if (author && author[0])
    CtlTextSetCodedText(text, TextEncodeParams(TEXT_AUTHOR, TEXT_PARAM_STR1, author));
  else
    CtlTextSetCodedText(text, TextEncode(TEXT_NONE));
}

void SetMessage(u32 motd, const char16_t* text) {
  CtlEditSetText(Child(motd, GUILD_MOTD_CHILD_EDIT), text ? text : u"");
}

void SetButtons(u32 motd, bool editing) {
  const bool officer = Officer();
  for (u32 id : {GUILD_MOTD_CHILD_EDIT_BUTTON, GUILD_MOTD_CHILD_SUBMIT, GUILD_MOTD_CHILD_CANCEL})
    FrameShow(Child(motd, id), officer);
  FrameEnable(Child(motd, GUILD_MOTD_CHILD_SUBMIT), officer && editing);
  FrameEnable(Child(motd, GUILD_MOTD_CHILD_CANCEL), officer && editing);
  FrameEnable(Child(motd, GUILD_MOTD_CHILD_EDIT_BUTTON), officer && !editing);
}

void SetWritable(u32 motd, bool writable) {
  const u32 edit = Child(motd, GUILD_MOTD_CHILD_EDIT);
  FrameSendMessage(edit, CTL_EDIT_MSG_SET_READ_ONLY, FrameMsgValue(writable ? 0 : 1), nullptr);
  if (writable)
    FrameSetFocus(edit);
}

void StartEditing(u32 motd) {
  SetButtons(motd, true);
  SetMessage(motd, GuildCliGetAnnouncement());
  SetWritable(motd, true);
  CtlTextSetCodedText(Child(motd, GUILD_MOTD_CHILD_AUTHOR), TextEncode(TEXT_EDITING));
}

void StopEditing(u32 motd) {
  SetButtons(motd, false);
  SetMessage(motd, GuildCliGetAnnouncement());
  SetWritable(motd, false);
  SetAuthor(motd, GuildCliGetAnnouncementAuthor());
  FrameSetFocus(0);
}

void Submit(u32 motd) {
  char16_t text[GUILD_MOTD_CHARS + 1] = {};
  CtlEditGetText(Child(motd, GUILD_MOTD_CHILD_EDIT), GUILD_MOTD_CHARS + 1, text);
  text[GUILD_MOTD_CHARS] = 0;
  GuildCliSetAnnouncement(text, 0);
  SetButtons(motd, false);
  CtlEditSetText(Child(motd, GUILD_MOTD_CHILD_EDIT), text);
  SetWritable(motd, false);
  SetAuthor(motd, text[0] ? GuildCliGetOwnName() : nullptr);
  FrameSetFocus(0);
}

void MotdCreate(u32 motd) {
  const u32 title = FrameCreate(motd, STYLE_TITLE, GUILD_MOTD_CHILD_TITLE, &CtlTextProc, nullptr,
                                u"TxtTitle");
  CtlTextSetCodedText(title, TextEncode(580));
  FrameSetTextStyle(title, 8);
  FrameCreate(motd, STYLE_BUTTON, GUILD_MOTD_CHILD_EDIT_BUTTON, &UiCtlBtnProc,
              const_cast<char16_t*>(TextEncode(TEXT_EDIT)), u"BtnEdit");
  FrameCreate(motd, STYLE_BUTTON, GUILD_MOTD_CHILD_SUBMIT, &UiCtlBtnProc,
              const_cast<char16_t*>(TextEncode(TEXT_SUBMIT)), u"BtnSubmit");
  FrameCreate(motd, STYLE_BUTTON, GUILD_MOTD_CHILD_CANCEL, &UiCtlBtnProc,
              const_cast<char16_t*>(TextEncode(TEXT_CANCEL)), u"BtnCancel");
  const u32 edit = FrameCreate(motd, STYLE_EDIT, GUILD_MOTD_CHILD_EDIT, &GmCtlEditFocusProc,
                               nullptr, u"EditMessage");
  FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(GUILD_MOTD_CHARS + 1), nullptr);
  FrameCreate(motd, STYLE_AUTHOR, GUILD_MOTD_CHILD_AUTHOR, &CtlTextProc, nullptr, u"TxtAuthor");
  SetButtons(motd, false);
  SetMessage(motd, GuildCliGetAnnouncement());
  SetWritable(motd, false);
  SetAuthor(motd, GuildCliGetAnnouncementAuthor());
  FrameRegisterMessage(motd, UI_MSG_GUILD_MOTD);
  FrameRegisterMessage(motd, UI_MSG_GUILD_RANK);
  FrameSetForm(motd, u"GuildMotd");
}

void AddEvent(u32 history, const GuildEvent* e) {
  if (!e)
    return;
  const u32 list = CtlViewGetPage(Child(history, GUILD_HISTORY_CHILD_LIST));
  const std::u16string text = GuildHistoryLineText(*e);
  const u32 first = FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0);
  const u32 line = CtlFrameListAddItem(list, 0, 0, &GuildHistoryLineProc,
                                       const_cast<char16_t*>(text.c_str()));
  if (first && line)
    FrameSetOrder(line, 1, first);
}

}  // namespace guildstatus_impl

using namespace guildstatus_impl;

std::u16string GuildHistoryLineText(const GuildEvent& e) {
  const std::u16string date = ConstTimeFormatDate(OsTimeFromDayMinutes(e.value), 1);
  // The event's text comes from the server: one that is not coded text is
  // shown as the literal characters it holds.
  char16_t text[GUILD_EVENT_CHARS + 1] = {};
  std::copy_n(e.text, GUILD_EVENT_CHARS, text);
  if (!TextValidateCoded(text)) {
    const std::u16string literal = TextEncodeParams(8, TEXT_PARAM_STR1, text);
    return TextEncodeParams(31279, TEXT_PARAM_CODED1, date.c_str(), TEXT_PARAM_CODED1 + 1,
                            literal.c_str());
  }
  return TextEncodeParams(31279, TEXT_PARAM_CODED1, date.c_str(), TEXT_PARAM_CODED1 + 1, text);
}

u32 GuildStatusProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_CREATE) {
    const u32 result = FrameCallBaseProc(hdr, msg, param);
    const u32 motd = FrameCreate(hdr->frameId, 0, GUILD_STATUS_CHILD_MOTD, &GuildMotdProc, nullptr,
                                 u"MOTD");
    const u32 history = FrameCreate(hdr->frameId, 0, GUILD_STATUS_CHILD_HISTORY, &GuildHistoryProc,
                                    nullptr, u"History");
    (void)motd;
    (void)history;
    FrameSetForm(hdr->frameId, u"GuildStatus");
    return result;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GuildMotdProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 motd = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      MotdCreate(motd);
      return result;
    }
    case UI_MSG_GUILD_MOTD: {
      const auto* m = static_cast<const UiMsgGuildMotd*>(msg);
      if (!m || Editing(motd))
        return 0;
      SetMessage(motd, m->text);
      SetAuthor(motd, m->author);
      return 0;
    }
    case UI_MSG_GUILD_RANK:
      if (!Officer() && Editing(motd))
        StopEditing(motd);
      SetButtons(motd, Editing(motd));
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != motd)
        break;
      switch (n->childId) {
        case GUILD_MOTD_CHILD_EDIT:
          if (n->notifyId == CTL_EDIT_NOTIFY_ENTER && Editing(motd))
            Submit(motd);
          else if (n->notifyId == CTL_EDIT_NOTIFY_ESCAPE && Editing(motd))
            StopEditing(motd);
          return 0;
        case GUILD_MOTD_CHILD_EDIT_BUTTON:
          if (n->notifyId == CTLBTN_NOTIFY_CLICK)
            StartEditing(motd);
          return 0;
        case GUILD_MOTD_CHILD_CANCEL:
          if (n->notifyId == CTLBTN_NOTIFY_CLICK)
            StopEditing(motd);
          return 0;
        case GUILD_MOTD_CHILD_SUBMIT:
          if (n->notifyId == CTLBTN_NOTIFY_CLICK)
            Submit(motd);
          return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GuildHistoryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 history = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const u32 title = FrameCreate(history, STYLE_TITLE, GUILD_HISTORY_CHILD_TITLE, &CtlTextProc,
                                    nullptr, u"TxtTitle");
      CtlTextSetCodedText(title, TextEncode(577));
      FrameSetTextStyle(title, 8);
      const u32 view = FrameCreate(history, STYLE_VIEW, GUILD_HISTORY_CHILD_LIST, &UiCtlViewProc,
                                   nullptr, u"ListEvents");
      CtlViewCreatePage(view, 0, &CtlFrameListProc, nullptr);
      for (u32 i = 0;; ++i) {
        const GuildEvent* e = GuildCliGetEvent(i);
        if (!e)
          break;
        AddEvent(history, e);
      }
      FrameRegisterMessage(history, UI_MSG_GUILD_EVENT);
      FrameSetForm(history, u"GuildHistory");
      return result;
    }
    case UI_MSG_GUILD_EVENT: {
      const auto* r = static_cast<const UiMsgRecord*>(msg);
      if (r)
        AddEvent(history, static_cast<const GuildEvent*>(r->record));
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GuildHistoryLineProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg))
        *info->baseProc = &CtlTextProc;
      return 0;
    case FRAME_MSG_GET_BORDERS:
      if (auto* b = static_cast<float*>(param)) {
        FrameCallBaseProc(hdr, msg, param);
        b[1] = 4;
        b[3] = 4;
        return 0;
      }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
