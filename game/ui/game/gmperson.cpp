// Person notices and the announcement window (gmperson.h).
#include "game/ui/game/gmperson.h"

#include <algorithm>
#include <list>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "game/ui/controls/uictlskin.h"

// Named after the file: the library's files compile in batches.
namespace gmperson_impl {

struct Context {
  std::list<PersonNotice> notices;  // oldest first
};
Context* s_personContext = nullptr;

constexpr u32 ANNOUNCEMENT_VIEW_STYLES = 0x20080;

PersonNotice* FindOrMake(u32 type, const char16_t* characterName) {
  if (!s_personContext)
    return nullptr;
  for (PersonNotice& n : s_personContext->notices)
    if (n.type == type && StrCmpI(n.characterName.c_str(), characterName) == 0)
      return &n;
  s_personContext->notices.push_back(
      PersonNotice{type, PERSON_NOTICE_SECONDS, characterName, u"", u""});
  return &s_personContext->notices.back();
}

void Note(u32 type, bool guild, const char16_t* name, const char16_t* characterName) {
  if (!name || !*name || !characterName || !*characterName) {
    LogPrintfAnsi(2, "Person notice of type %u without a name, ignored", type);
    return;
  }
  if (PersonNotice* n = FindOrMake(type, characterName))
    (guild ? n->guildMemberName : n->friendName) = name;
}

}  // namespace gmperson_impl

void PersonCreate() {
  using namespace gmperson_impl;
  ASSERTMSG(!s_personContext, "!s_context");
  if (!s_personContext)
    s_personContext = new Context;
}

void PersonDestroy() {
  using namespace gmperson_impl;
  delete s_personContext;
  s_personContext = nullptr;
}

void PersonReset() {
  using namespace gmperson_impl;
  if (s_personContext)
    s_personContext->notices.clear();
}

void PersonFriendNotice0(const char16_t* friendName, const char16_t* characterName) {
  gmperson_impl::Note(0, false, friendName, characterName);
}

void PersonFriendNotice1(const char16_t* friendName, const char16_t* characterName) {
  gmperson_impl::Note(1, false, friendName, characterName);
}

void PersonGuildMemberNotice0(const char16_t* memberName, const char16_t* characterName) {
  gmperson_impl::Note(0, true, memberName, characterName);
}

void PersonGuildMemberNotice1(const char16_t* memberName, const char16_t* characterName) {
  gmperson_impl::Note(1, true, memberName, characterName);
}

void PersonUpdate(float elapsedSeconds) {
  using namespace gmperson_impl;
  if (!s_personContext)
    return;
  auto& notices = s_personContext->notices;
  for (auto it = notices.begin(); it != notices.end();) {
    it->secondsUntilDispatch -= elapsedSeconds;
    if (it->secondsUntilDispatch <= 0)
      it = notices.erase(it);
    else
      ++it;
  }
}

std::vector<PersonNotice> PersonGetNotices() {
  using namespace gmperson_impl;
  if (!s_personContext)
    return {};
  return {s_personContext->notices.begin(), s_personContext->notices.end()};
}

u32 GmAnnouncementProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmperson_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg); info && info->baseProc)
        *info->baseProc = &CtlDefDlgProc;
      return 0;
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const auto* coded = msg ? *static_cast<const char16_t* const*>(msg) : nullptr;
      ASSERTMSG(coded, "createParam");
      if (!coded)
        return result;
      CtlViewChild page = {0, &CtlTextMlProc, nullptr};
      const u32 view = FrameCreate(hdr->frameId, ANNOUNCEMENT_VIEW_STYLES,
                                   GM_ANNOUNCEMENT_CHILD_VIEW, &UiCtlViewProc, &page, nullptr);
      if (const u32 text = view ? CtlViewGetPage(view) : 0)
        FrameSendMessage(text, CTL_TEXTML_MSG_SET_CODED_TEXT, const_cast<char16_t*>(coded),
                         nullptr);
      return result;
    }
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        if (const u32 view = FrameGetChild(hdr->frameId, GM_ANNOUNCEMENT_CHILD_VIEW)) {
          const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
          FrameSetRect(view, pos, size);
        }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
