// The URL link and the web link (uictlweblink.h).
#include "game/ui/uictlweblink.h"

#include <cstring>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "base/services/url.h"
#include "engine/controls/ctltextbtn.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/ui/uiapi.h"
#include "game/ui/uitip.h"

namespace uictlweblink_impl {

const UiUrlLinkRow s_urlInfo[UI_URL_LINK_ROWS] = {
    {26, 40153}, {27, 13},    {28, 14},    {29, 16},    {30, 15},    {31, 40153}, {32, 13},
    {33, 89069}, {34, 16},    {35, 15},    {36, 15},    {4, 12},     {8, 31412},  {17, 59044},
    {40, 87515}, {41, 87516}, {42, 87517}, {43, 87518}, {44, 87519}, {45, 87520}, {46, 87521},
    {47, 87522}, {48, 87523}, {49, 87524}, {50, 87524}, {51, 87523},
};

constexpr u32 URL_CHARS = 512;
constexpr u32 LINK_CHILD = 0;
constexpr u32 LINK_CHILD_STYLES = 0x300;
constexpr u32 TEXT_LITERAL = 8;
constexpr u32 MISSION_TYPE_EXPLORABLE = 2;

u32 RowOf(const void* createParam) {
  const auto* word = static_cast<const unsigned_ptr*>(createParam);
  return word ? u32(*word) : 0;
}

// ---- the web link's object, in the class's data word ----

struct WebLink {
  u32 frame;
  u32 pageIsAvailable = 1;
  UiWebLinkTarget target;
};

WebLink* LinkOf(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<WebLink*>(*hdr->param) : nullptr;
}

void RefreshTip(const WebLink& link) {
  const u32 child = FrameGetChild(link.frame, LINK_CHILD);
  if (!child)
    return;
  const std::string tip = UiWebLinkTipText(UiWebLinkAddress(link.target));
  std::u16string wide(tip.size() + 1, u'\0');
  wide.resize(StrFromUtf8(wide.data(), tip.c_str(), unsigned(wide.size())));
  TextBuffer text;
  TextEncodeToBufferParams(&text, TEXT_LITERAL, TEXT_PARAM_STR1, wide.c_str());
  FrameSetTooltip(child, UI_WEB_LINK_TIP_STYLES, &UiTipTextProc, const_cast<char16_t*>(text.Ptr()),
                  u32(text.words.size() * sizeof(char16_t)));
}

bool Refuse(const char* what, u32 value) {
  LogPrintfAnsi(2, "Web link: %s %u names no page; the link is left as it was", what, value);
  return false;
}

// Sets a target from a control message; false when the value is refused.
bool SetTarget(WebLink* link, u32 msgId, void* msg) {
  UiWebLinkTarget t;
  t.type = msgId - UI_WEB_LINK_MSG_SET_URL;
  switch (msgId) {
    case UI_WEB_LINK_MSG_SET_URL: {
      const u32 url = FrameMsgValueOf(msg);
      ASSERTMSG(url != URL_ID_NONE, "urlId != URL_ID_NONE");
      ASSERTMSG(url < URLS, "urlId < URL_IDS");
      if (url == URL_ID_NONE || url >= URLS)
        return false;
      t.value = url;
      break;
    }
    case UI_WEB_LINK_MSG_SET_CHALLENGE:
      t.value = FrameMsgValueOf(msg);
      if (t.value >= UI_WEB_LINK_CHALLENGES)
        return Refuse("challenge", t.value);
      break;
    case UI_WEB_LINK_MSG_SET_GUILD: {
      const auto* name = static_cast<const char16_t*>(msg);
      if (!name || !name[0]) {
        LogPrintfAnsi(2, "Web link: a guild without a name has no page; the link is left as it was");
        return false;
      }
      t.value = 0;
      t.guildName = name;
      break;
    }
    case UI_WEB_LINK_MSG_SET_MISSION: {
      const auto* m = static_cast<const UiWebLinkMission*>(msg);
      if (!m)
        return false;
      if (m->mission >= MISSIONS)
        return Refuse("mission", m->mission);
      if (m->map >= UI_WEB_LINK_MISSION_MAPS)
        return Refuse("mission map", m->map);
      t.value = m->mission;
      t.mapFlag = m->map != 0;
      break;
    }
    case UI_WEB_LINK_MSG_SET_SKILL:
      t.value = FrameMsgValueOf(msg);
      if (t.value >= SKILLS)
        return Refuse("skill", t.value);
      break;
    case UI_WEB_LINK_MSG_SET_PROFESSION:
      t.value = FrameMsgValueOf(msg);
      if (t.value >= CHAR_PROFESSIONS)
        return Refuse("profession", t.value);
      break;
    default:
      return false;
  }
  link->target = t;
  RefreshTip(*link);
  return true;
}

void WebCreate(const FrameMsgHeader* hdr) {
  ASSERTMSG(hdr->param && !*hdr->param, "!*hdr.param");
  if (!hdr->param || *hdr->param)
    return;
  auto* link = new WebLink{hdr->frameId};
  *hdr->param = reinterpret_cast<unsigned_ptr>(link);
  const u32 frame = hdr->frameId;
  FrameCreate(frame, LINK_CHILD_STYLES, LINK_CHILD, &CtlTextBtnProc,
              const_cast<char16_t*>(TextEncode(UI_WEB_LINK_CAPTION)), nullptr);
  FrameRegisterMessage(frame, FRAME_MSG_LANGUAGE);
  RefreshTip(*link);
}

}  // namespace uictlweblink_impl

const UiUrlLinkRow& UiUrlLinkGetRow(u32 row) {
  ASSERTMSG(row < UI_URL_LINK_ROWS, "url < arrsize(s_urlInfo)");
  return uictlweblink_impl::s_urlInfo[row < UI_URL_LINK_ROWS ? row : 0];
}

u32 UiCtlUrlProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictlweblink_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg)) {
        // The frame system asks every class of a new frame before it makes
        // them: the caption lives until the next frame is built.
        static std::u16string s_caption;
        s_caption = TextEncode(UiUrlLinkGetRow(RowOf(info->createParam)).caption);
        *info->baseProc = &CtlTextBtnProc;
        *info->baseParam = const_cast<char16_t*>(s_caption.c_str());
      }
      return 0;
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 row = msg ? RowOf(*static_cast<void**>(msg)) : 0;
      UiUrlLinkGetRow(row);
      if (hdr->param)
        *hdr->param = row;
      break;
    }
    case FRAME_MSG_NOTIFY_SELF:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
          n && n->notifyId == CTL_TEXTBTN_NOTIFY_ACTIVATED && hdr->param)
        UiLaunchUrlId(UiUrlLinkGetRow(u32(*hdr->param)).urlId);
      break;
    case UI_URL_LINK_MSG_SET_ROW: {
      const u32 row = FrameMsgValueOf(msg);
      CtlTextBtnSetCodedText(hdr->frameId, TextEncode(UiUrlLinkGetRow(row).caption));
      if (hdr->param && row < UI_URL_LINK_ROWS)
        *hdr->param = row;
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlWebLinkProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictlweblink_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      WebCreate(hdr);
      return result;
    }
    case FRAME_MSG_DESTROY:
      if (WebLink* link = LinkOf(hdr)) {
        *hdr->param = 0;
        delete link;
      }
      break;
    case FRAME_MSG_LANGUAGE:
      if (WebLink* link = LinkOf(hdr))
        RefreshTip(*link);
      break;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      WebLink* link = LinkOf(hdr);
      if (!n || !link || n->childId != LINK_CHILD)
        break;
      if (n->notifyId == CTL_TEXTBTN_NOTIFY_ACTIVATED) {
        UiLaunchUrl(UiWebLinkAddress(link->target).c_str());
        return 0;
      }
      if (n->notifyId == CTL_TEXTBTN_NOTIFY_DECODED) {
        FrameNotify(hdr->frameId, UI_WEB_LINK_NOTIFY_DECODED, n->value, 0);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT:
      if (const u32 child = FrameGetChild(hdr->frameId, LINK_CHILD); child && msg) {
        const auto* l = static_cast<const FrameLayoutMsg*>(msg);
        const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
        FrameSetRect(child, pos, size);
      }
      break;
    case FRAME_MSG_MEASURE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (const u32 child = FrameGetChild(hdr->frameId, LINK_CHILD); child && m && m->outDims) {
        const float avail[2] = {m->availWidth, m->availHeight};
        FrameMeasure(m->outDims, child, avail);
        if (hdr->styles & UI_WEB_LINK_STYLE_TALL)
          m->outDims[1] += UI_WEB_LINK_TALL_EXTRA;
      }
      return result;
    }
    case UI_WEB_LINK_MSG_SET_URL:
    case UI_WEB_LINK_MSG_SET_CHALLENGE:
    case UI_WEB_LINK_MSG_SET_GUILD:
    case UI_WEB_LINK_MSG_SET_MISSION:
    case UI_WEB_LINK_MSG_SET_SKILL:
    case UI_WEB_LINK_MSG_SET_PROFESSION:
      if (WebLink* link = LinkOf(hdr))
        SetTarget(link, hdr->msgId, msg);
      return 0;
    case UI_WEB_LINK_MSG_GET_CAPTION:
      if (auto* out = static_cast<TArray<char16_t>*>(param)) {
        char16_t text[256] = {};
        if (const u32 child = FrameGetChild(hdr->frameId, LINK_CHILD))
          CtlTextBtnGetText(child, text, 256);
        out->Clear();
        for (const char16_t* c = text; *c; ++c)
          out->Push(*c);
        out->Push(u'\0');
      }
      return 0;
    case UI_WEB_LINK_MSG_GET_AVAILABLE:
      if (auto* out = static_cast<u32*>(param))
        *out = LinkOf(hdr) ? LinkOf(hdr)->pageIsAvailable : 0;
      return 0;
    case UI_WEB_LINK_MSG_SET_CAPTION:
      if (const u32 child = FrameGetChild(hdr->frameId, LINK_CHILD))
        CtlTextBtnSetCodedText(child, static_cast<const char16_t*>(msg));
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

std::string UiWebLinkPageName(const UiWebLinkTarget& t) {
  using namespace uictlweblink_impl;
  char page[URL_CHARS];
  switch (t.type) {
    case UI_WEB_LINK_CHALLENGE:
      StrPrintfAnsi(page, sizeof(page), "Game_link:Quest_%u", t.value);
      return page;
    case UI_WEB_LINK_GUILD: {
      std::u16string name = t.guildName;
      for (char16_t& c : name)
        if (c == u' ')
          c = u'_';
      std::string utf8(StrUtf8Bytes(name.c_str()) + 1, '\0');
      utf8.resize(StrToUtf8(utf8.data(), name.c_str(), unsigned(utf8.size())));
      while (!utf8.empty() && utf8.back() == '\0')
        utf8.pop_back();
      std::string escaped(UrlEscapedSize(utf8.c_str()) + 1, '\0');
      UrlEscape(escaped.data(), utf8.c_str(), unsigned(escaped.size()));
      return "Guild:" + std::string(escaped.c_str());
    }
    case UI_WEB_LINK_MISSION: {
      const char* kind = "Outpost";
      if (t.mapFlag) {
        const ConstMissionData* m = t.value < MISSIONS ? ConstMissionGetData(t.value) : nullptr;
        kind = m && m->type == MISSION_TYPE_EXPLORABLE ? "Explorable" : "Mission";
      }
      StrPrintfAnsi(page, sizeof(page), "Game_link:%s_%u", kind, t.value);
      return page;
    }
    case UI_WEB_LINK_SKILL:
      StrPrintfAnsi(page, sizeof(page), "Game_link:Skill_%u", t.value);
      return page;
    case UI_WEB_LINK_PROFESSION:
      StrPrintfAnsi(page, sizeof(page), "Game_link:Skills_for_profession_%u", t.value);
      return page;
  }
  return "";
}

std::string UiWebLinkAddress(const UiWebLinkTarget& t) {
  using namespace uictlweblink_impl;
  char url[URL_CHARS] = {};
  if (t.type == UI_WEB_LINK_URL)
    UrlGet(t.value, sizeof(url), url);
  else
    UrlBuild(URL_ID_WIKI, UiWebLinkPageName(t).c_str(), sizeof(url), url);
  ASSERTMSG(url[0], "urlText[0]");
  return url;
}

std::string UiWebLinkTipText(const std::string& address) {
  std::string text = address;
  for (const char* scheme : {"http://", "https://"}) {
    const size_t n = std::strlen(scheme);
    if (text.size() >= n && StrCmpIAnsi(text.c_str(), scheme, unsigned(n)) == 0) {
      text = text.substr(n);
      break;
    }
  }
  if (text.find("wiki.") != std::string::npos)
    text = text.substr(0, text.find('/'));
  return text;
}
