#include "game/ui/game/gmchatlog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "base/os/errdump/ederror.h"
#include "base/os/ostime.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/time.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/account/cli/acctemplate.h"
#include "game/agentview/avapi.h"
#include "game/agentview/avselect.h"
#include "game/char/charcli.h"
#include "game/chat/chatfilter.h"
#include "game/chat/chatlog.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlskin.h"
#include "game/uimsg/uimsg.h"

namespace gmchatlog_impl {

struct ChannelColors {
  u32 name;
  u32 text;
};
const ChannelColors CHANNEL_COLORS[GM_CHAT_CHANNELS] = {
    {0xFFE0E0E0, 0xFFFFC060}, {0xFFE0E0E0, 0xFF60A0FF}, {0xFFC0D0FF, 0xFFC0D0FF},
    {0xFFFFFFFF, 0xFFFFFF80}, {0xFFB0B0B0, 0xFFCCCCCC}, {0xFF50FFDF, 0xFF50FFDF},
    {0xFFFFFFFF, 0xFFFFFFFF}, {0xFFCCCCCC, 0xFFCCCCCC}, {0xFF50FFDF, 0xFFCCCCCC},
    {0xFFE0E0E0, 0xFF00FF60}, {0xFF80FF80, 0xFF80FF80}, {0xFFE0E0E0, 0xFF80C0FF},
    {0xFFFFC4C0, 0xFFFFC0C4}, {0xFFFF9020, 0xFFFF9020}, {0xFFE0E0E0, 0xFF80C0FF},
};

const std::u16string QUOTE_MARKER = u"<quote>";
const std::u16string PARAGRAPH = u"<p>";

constexpr u32 CHANNEL_LOCAL = 3;
constexpr u32 CHANNEL_OBSERVER = 11;
constexpr u32 CHANNEL_TRADE = 12;
constexpr u32 CHANNEL_ANNOUNCE = 13;
constexpr u32 CHANNEL_ALLIANCE = 1;

constexpr u32 PREF_TIME_STAMPS = 86;
constexpr u32 PREF_CHANNEL_FIRST = 4;
constexpr u32 PREF_CHANNEL_LAST = 10;

constexpr u32 TEXT_NONE = 1;
constexpr u32 TEXT_CHAT_LINE = 1643;
constexpr u32 TEXT_CHAT_LINE_OBSERVER = 1644;
constexpr u32 TEXT_TAGGED_NAME = 2067;
constexpr u32 TEXT_CHAT_LINE_ALLIANCE = 36304;
constexpr u32 TEXT_ANNOUNCEMENT = 57736;
constexpr u32 TEXT_TIME_STAMP = 100270;
constexpr u32 TEXT_DISCLAIMER[2] = {75648, 75647};
constexpr u32 TIME_STAMP_COLOR = 0xC8FFFFFF;
constexpr u32 ANCHOR_SENDER = 1;
constexpr u32 ANCHOR_FIRST_LINK = 2;
constexpr u32 ANCHOR_TEXT_CHARS = 256;
constexpr u32 SENDER_NAME_CHARS = 20;  // a player's name is looked up by at most these
constexpr u32 HOVER_COLOR = 0xFFFF0000;
constexpr u32 ANCHOR_WORD = 24;

// Private messages between the entries and their log.
constexpr u32 MSG_ENTRY_EMPTY = 0x7FFFFF00;      // msg: entry code
constexpr u32 MSG_ENTRY_WHISPER = 0x7FFFFF01;    // msg: const char16_t* name
constexpr u32 MSG_DISCLAIMER = 0x7FFFFF02;       // msg: type; param: const char16_t**
constexpr u32 MSG_LOG_IS_FULL = 0x7FFFFF03;      // answers 1 while the window is open in full
constexpr u32 EDIT_OPTION = 24;

void AppendRun(std::u16string* out, const std::u16string& text) {
  if (text.empty())
    return;
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "<quote=%u>", u32(text.size()));
  out->append(buffer, buffer + std::char_traits<char>::length(buffer));
  *out += text;
}

void AppendAscii(std::u16string* out, const char* text) {
  for (; *text; ++text)
    out->push_back(char16_t(u8(*text)));
}

bool ChannelHidden(u32 channel) {
  return ChatChannelGetPref(channel) != 0;
}

void Filter(std::u16string* text) {
  if (text->empty())
    return;
  std::vector<char16_t> buffer(text->begin(), text->end());
  buffer.push_back(0);
  ChatFilterText(buffer.data(), PrefGetChatFilter());
  *text = buffer.data();
}

u32 TemplateType(const char16_t* code) {
  return AccountCliTemplateFindByCode(code);
}

}  // namespace gmchatlog_impl

using namespace gmchatlog_impl;

u32 GmChatChannelNameColor(u32 channel) {
  return channel < GM_CHAT_CHANNELS ? CHANNEL_COLORS[channel].name : 0xFFFFFFFF;
}

u32 GmChatChannelTextColor(u32 channel) {
  return channel < GM_CHAT_CHANNELS ? CHANNEL_COLORS[channel].text : 0xFFFFFFFF;
}

std::vector<GmChatLink> GmChatLogRewrite(std::u16string* text, u32 channel,
                                         const GmChatRewriteEnv& env) {
  std::vector<GmChatLink> links;
  const size_t marker = text->find(QUOTE_MARKER);
  const bool marked = marker != std::u16string::npos;
  std::u16string sender = marked ? text->substr(0, marker) : std::u16string();
  std::u16string message = marked ? text->substr(marker + QUOTE_MARKER.size()) : *text;
  // The filter runs on each part before the runs are counted: whatever it
  // takes out or puts in is counted with the rest. A part it suppresses
  // empties the whole line.
  const bool hadSender = !sender.empty();
  const bool hadMessage = !message.empty();
  env.filter(&sender);
  env.filter(&message);
  if ((hadSender && sender.empty()) || (hadMessage && message.empty())) {
    text->clear();
    return links;
  }
  if (channel == CHANNEL_OBSERVER)
    for (size_t at; (at = message.find(PARAGRAPH)) != std::u16string::npos;)
      message.erase(at, PARAGRAPH.size());
  std::u16string out = sender;
  size_t pos = 0;
  if (marked && channel != CHANNEL_LOCAL && channel != CHANNEL_TRADE) {
    u32 anchor = ANCHOR_FIRST_LINK;
    for (size_t from = 0;;) {
      const size_t open = message.find(u'[', from);
      if (open == std::u16string::npos)
        break;
      const size_t semi = message.find(u';', open + 1);
      if (semi == std::u16string::npos)
        break;
      const size_t close = message.find(u']', semi + 1);
      if (close == std::u16string::npos)
        break;
      const std::u16string name = message.substr(open + 1, semi - open - 1);
      const std::u16string code = message.substr(semi + 1, close - semi - 1);
      if (name.empty() || code.empty()) {
        from = open + 1;
        continue;
      }
      const u32 type = env.templateType(code.c_str());
      if (type > 1)
        break;
      AppendRun(&out, message.substr(pos, open - pos));
      char buffer[64];
      std::snprintf(buffer, sizeof(buffer), "<a=%u color=@Quest>[", anchor);
      AppendAscii(&out, buffer);
      if (env.disclaimer[type])
        out += env.disclaimer[type];
      AppendAscii(&out, "</a>");
      std::snprintf(buffer, sizeof(buffer), "<a=%u color=%u>", anchor,
                    GmChatChannelNameColor(channel));
      AppendAscii(&out, buffer);
      AppendRun(&out, name);
      std::snprintf(buffer, sizeof(buffer), "</a><a=%u color=@Quest>]</a>", anchor);
      AppendAscii(&out, buffer);
      links.push_back({anchor, code, name, type});
      ++anchor;
      pos = from = close + 1;
    }
  }
  AppendRun(&out, message.substr(pos));
  *text = out;
  return links;
}

GmChatRewriteEnv GmChatLogProgramEnv() {
  return {&Filter, &TemplateType, {nullptr, nullptr}};
}

std::u16string GmChatLogEntryText(const char16_t* codedLine, u32 channel, u64 fileTime) {
  TextBuffer buffer;
  if (PrefGetFlag(PREF_TIME_STAMPS)) {
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%u", TIME_STAMP_COLOR);
    std::u16string color;
    AppendAscii(&color, digits);
    TextEncodeToBufferParams(&buffer, TEXT_TIME_STAMP, TEXT_PARAM_STR1, color.c_str(),
                             TEXT_PARAM_CODED1,
                             ConstTimeFormatClock(fileTime, OsGetTimeFormatFlags()));
  } else {
    TextEncodeToBuffer(&buffer, TEXT_NONE);
  }
  if (channel == CHANNEL_ANNOUNCE)
    TextAppendToBuffer(&buffer, TEXT_ANNOUNCEMENT);
  if (codedLine && codedLine[0])
    TextConcatCoded(&buffer, codedLine);
  return std::u16string(buffer.Ptr(), buffer.words.size() - 1);
}

namespace gmchatlog_impl {

// ---------------------------------------------------------------------------
// An entry

constexpr u32 ENTRY_TEXT = 0;
constexpr u32 ENTRY_TEXT_STYLES = 0x8200;

class CChatEntry;
std::unordered_map<u32, CChatEntry*>& EntryObjects() {
  static std::unordered_map<u32, CChatEntry*> s_entries;
  return s_entries;
}

class CChatEntry : public CtlInstance {
 public:
  ~CChatEntry() override { EntryObjects().erase(m_frameId); }
  static void BaseInfo(FrameClassInfo*) {}
  void OnCreate(void* createParam) {
    EntryObjects()[m_frameId] = this;
    m_log = u32(reinterpret_cast<unsigned_ptr>(createParam));
    const u32 text = FrameCreate(m_frameId, ENTRY_TEXT_STYLES, ENTRY_TEXT, &CtlTextMlProc,
                                 nullptr, nullptr);
    FrameSetMouseFlags(text, 0, 0xFFFFFFFF);
    FrameSendMessage(text, CTL_TEXTML_MSG_SET_ANCHOR_WORD,
                     reinterpret_cast<void*>(unsigned_ptr(ANCHOR_WORD)), nullptr);
    FrameSendMessage(text, CTL_TEXTML_MSG_SET_EDIT_OPTION,
                     reinterpret_cast<void*>(unsigned_ptr(EDIT_OPTION)), nullptr);
    u32 hover = HOVER_COLOR;
    FrameSendMessage(text, CTL_TEXTML_MSG_SET_HOVER_COLOR, &hover, nullptr);
  }
  void OnLayoutReady(Ui::CLayout*) override {}
  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case GM_CHAT_ENTRY_MSG_SET:
        Set(*static_cast<const GmChatEntryLine*>(msg));
        return 0;
      case GM_CHAT_ENTRY_MSG_TIMED_OUT:
        m_timedOut = msg != nullptr;
        return 0;
      case FRAME_MSG_TIMER:
        m_timedOut = true;
        if (!FrameSendMessage(m_log, MSG_LOG_IS_FULL, nullptr, nullptr))
          FrameFadeOpacity(m_frameId, 1.0f, 0.0f, GM_CHAT_LOG_FADE_SECONDS, 0);
        return 0;
      case FRAME_MSG_GET_BORDERS: {
        const u32 language = TextGetLanguage();
        const float bottom =
            language == 1 || language == 6 || language == 7 || language == 8 ? 6.0f : 2.0f;
        if (auto* b = static_cast<float*>(param)) {
          b[0] = 0;
          b[1] = bottom;
          b[2] = 0;
          b[3] = 0;
        }
        return 0;
      }
      case FRAME_MSG_MEASURE: {
        // As tall as the decoded text at the list's width: the list stacks
        // the entries by their measures.
        auto* m = static_cast<FrameMeasureMsg*>(msg);
        const u32 text = FrameGetChild(m_frameId, ENTRY_TEXT);
        if (m && m->outDims && text) {
          const float avail[2] = {m->availWidth, 0};
          float size[2] = {};
          FrameMeasure(size, text, avail);
          m->outDims[0] = m->availWidth;
          m->outDims[1] = size[1];
        }
        return 0;
      }
      case FRAME_MSG_LAYOUT: {
        // The text fills the entry.
        FrameCallBaseProc(hdr, msg, param);
        const auto* l = static_cast<const FrameLayoutMsg*>(msg);
        if (const u32 text = FrameGetChild(m_frameId, ENTRY_TEXT); l && text) {
          const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
          FrameSetRect(text, pos, size);
        }
        return 0;
      }
      case FRAME_MSG_NOTIFY:
        OnNotify(*static_cast<const FrameNotifyRecord*>(msg));
        return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

  // Decodes the text again: the rewrite then runs at the current filter
  // level and with the current disclaimers.
  void Redecode() {
    const u32 text = FrameGetChild(m_frameId, ENTRY_TEXT);
    if (text && !m_coded.empty())
      CtlTextMlSetCodedText(text, m_coded.c_str());
  }

  u32 m_log = 0;
  u32 m_channel = 0;
  bool m_timedOut = false;
  bool m_empty = false;
  u64 m_time = 0;
  std::u16string m_coded;
  std::u16string m_text;
  std::vector<GmChatLink> m_links;

 private:
  void Set(const GmChatEntryLine& line) {
    m_channel = line.channel;
    m_time = (u64(line.timeHigh) << 32) | line.timeLow;
    m_coded = GmChatLogEntryText(line.coded, line.channel, m_time);
    m_empty = false;
    m_text.clear();
    m_links.clear();
    const u32 text = FrameGetChild(m_frameId, ENTRY_TEXT);
    if (!text)
      return;
    u32 name = GmChatChannelNameColor(line.channel);
    u32 body = GmChatChannelTextColor(line.channel);
    FrameSendMessage(text, CTL_TEXTML_MSG_SET_ANCHOR_COLOR, &name, nullptr);
    FrameSendMessage(text, CTL_TEXTML_MSG_SET_TEXT_COLOR, &body, nullptr);
    CtlTextMlSetCodedText(text, m_coded.c_str());
  }

  void OnNotify(const FrameNotifyRecord& n) {
    if (FrameGetChildId(n.frameId) != ENTRY_TEXT)
      return;
    if (n.notifyId == CTL_TEXTML_NOTIFY_EDIT) {
      auto* decoded = reinterpret_cast<TArray<char16_t>*>(n.param);
      if (!decoded)
        return;
      std::u16string text(decoded->Ptr(), decoded->Ptr() + decoded->Count());
      while (!text.empty() && text.back() == 0)
        text.pop_back();
      GmChatRewriteEnv env = GmChatLogProgramEnv();
      for (u32 type = 0; type < 2; ++type) {
        const char16_t* disclaimer = nullptr;
        FrameSendMessage(m_log, MSG_DISCLAIMER, reinterpret_cast<void*>(unsigned_ptr(type)),
                         &disclaimer);
        env.disclaimer[type] = disclaimer;
      }
      m_links = GmChatLogRewrite(&text, m_channel, env);
      m_text = text;
      decoded->Assign(text.c_str(), u32(text.size() + 1));
      if (text.empty()) {
        m_empty = true;
        FrameSendMessage(m_log, MSG_ENTRY_EMPTY,
                         reinterpret_cast<void*>(unsigned_ptr(FrameGetChildId(m_frameId))),
                         nullptr);
      }
      return;
    }
    if (n.notifyId == CTL_TEXTML_NOTIFY_ANCHOR) {
      const u32 anchor = n.value;
      if (anchor == ANCHOR_SENDER) {
        char16_t name[ANCHOR_TEXT_CHARS] = {};
        CtlTextMlGetAnchorText(n.frameId, ANCHOR_SENDER, name, ANCHOR_TEXT_CHARS);
        if (!name[0])
          return;
        if (n.param) {
          // A double click selects the sender's character when it is here.
          name[SENDER_NAME_CHARS] = 0;
          const u32 agent = CharCliPlayerGetAgent(CharCliFindPlayerByName(name));
          if (agent && AvValidate(agent)) {
            FrameSetFocus(0);
            AvSelectSetManual(agent);
          }
          return;
        }
        FrameSendMessage(m_log, MSG_ENTRY_WHISPER, name, nullptr);
        return;
      }
      // Copies first: an answer may destroy the log.
      const std::vector<GmChatLink> links = m_links;
      for (const GmChatLink& link : links)
        if (link.anchor == anchor) {
          UiMsgTemplateLink open{link.type, link.code.c_str(), link.name.c_str()};
          FrameBroadcastMessage(UI_MSG_TEMPLATE_LINK_OPEN, &open, nullptr);
        }
    }
  }
};

u32 EntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CChatEntry>(hdr, msg, param);
}

CChatEntry* Entry(u32 frame) {
  auto it = EntryObjects().find(frame);
  return it == EntryObjects().end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------
// The log

constexpr u32 LOG_VIEW = 0;
constexpr u32 LOG_VIEW_STYLES = 0x92080;
constexpr float LIST_LEFT_BORDER = 12.0f;

const u32 LOG_MESSAGES[] = {UI_MSG_CHAT_TEXT,           UI_MSG_CHAT_SPEECH,
                            UI_MSG_CHAT_MESSAGE_TAGGED, UI_MSG_CHAT_PLAYER_MESSAGE,
                            UI_MSG_CHAT_LOG_REFRESH,    UI_MSG_PREF_FLAG_CHANGED};

u32 ListBorderProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_GET_BORDERS) {
    if (auto* b = static_cast<float*>(param)) {
      b[0] = LIST_LEFT_BORDER;
      b[1] = b[2] = b[3] = 0;
    }
    return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

class CChatLog;
std::unordered_map<u32, CChatLog*>& Logs() {
  static std::unordered_map<u32, CChatLog*> s_logs;
  return s_logs;
}

class CChatLog : public CtlInstance {
 public:
  ~CChatLog() override { Logs().erase(m_frameId); }
  static void BaseInfo(FrameClassInfo*) {}
  void OnCreate(void*) {
    Logs()[m_frameId] = this;
    const u32 view = FrameCreate(m_frameId, LOG_VIEW_STYLES, LOG_VIEW, &UiCtlViewProc, nullptr,
                                 nullptr);
    if (!view)
      return;
    CtlViewCreatePage(view, 0, &CtlFrameListProc, nullptr);
    if (const u32 list = CtlViewGetPage(view))
      FrameAddClass(list, &ListBorderProc, 0);
    u32 position = 0;
    u32 channel = 0;
    u64 time = 0;
    // The ring moves the position past each line it gives.
    while (const char16_t* line = ChatLogGetEntry(&position, &channel, &time))
      Add(channel, line, time, true);
    for (u32 type = 0; type < 2; ++type)
      FrameTextLoad(m_frameId, TextEncode(TEXT_DISCLAIMER[type]), type);
    for (u32 id : LOG_MESSAGES)
      FrameRegisterMessage(m_frameId, id);
  }
  void OnLayoutReady(Ui::CLayout*) override {}

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case GM_CHAT_LOG_MSG_FULL:
        SetFull(msg != nullptr);
        return 0;
      case MSG_LOG_IS_FULL:
        return m_full ? 1 : 0;
      case MSG_ENTRY_EMPTY:
        CtlFrameListShowItem(List(), u32(reinterpret_cast<unsigned_ptr>(msg)), false);
        return 0;
      case MSG_ENTRY_WHISPER:
        FrameNotify(m_frameId, GM_CHAT_LOG_NOTIFY_WHISPER, 0, reinterpret_cast<unsigned_ptr>(msg));
        return 0;
      case MSG_DISCLAIMER: {
        const u32 type = u32(reinterpret_cast<unsigned_ptr>(msg));
        if (param && type < 2)
          *static_cast<const char16_t**>(param) = m_disclaimer[type].c_str();
        return 0;
      }
      case FRAME_MSG_TEXT_READY: {
        const auto* ready = static_cast<const FrameTextReadyMsg*>(msg);
        if (ready && ready->requestId < 2) {
          m_disclaimer[ready->requestId] = ready->text ? ready->text : u"";
          ForEach([](CChatEntry* e, u32) { e->Redecode(); });
        }
        return 0;
      }
      case FRAME_MSG_LANGUAGE:
        for (u32 type = 0; type < 2; ++type)
          FrameTextLoad(m_frameId, TextEncode(TEXT_DISCLAIMER[type]), type);
        return FrameCallBaseProc(hdr, msg, param);
      case FRAME_MSG_NOTIFY: {
        // The view's page grew or shrank: a view at its end stays there.
        const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        if (n && n->notifyId == CTL_VIEW_NOTIFY_PAGE_SIZE && n->param) {
          const auto* change = reinterpret_cast<const CtlViewPageChange*>(n->param);
          const CtlViewScrollData& o = change->oldV;
          if (!o.size || o.position >= o.rangeMax - s32(o.size) + 1)
            CtlViewSetScrollPosV(View(), change->newV.rangeMax - s32(change->newV.size) + 1);
          return 0;
        }
        return FrameCallBaseProc(hdr, msg, param);
      }
      case UI_MSG_CHAT_TEXT: {
        const auto* m = static_cast<const UiMsgChatText*>(msg);
        if (m && m->text)
          AddNow(m->commType, m->text);
        return 0;
      }
      case UI_MSG_CHAT_SPEECH: {
        const auto* m = static_cast<const UiMsgChatSpeech*>(msg);
        if (!m || !m->text)
          return 0;
        const char16_t* sender = m->sender ? m->sender : CharCliAgentGetName(m->agent);
        const std::u16string line = TextEncodeParams(TEXT_CHAT_LINE, TEXT_PARAM_CODED1,
                                                     sender ? sender : TextEncode(TEXT_NONE),
                                                     TEXT_PARAM_CODED1 + 1, m->text);
        AddNow(m->word, line.c_str());
        return 0;
      }
      case UI_MSG_CHAT_MESSAGE_TAGGED: {
        const auto* m = static_cast<const UiMsgChatTagged*>(msg);
        if (!m || !m->text)
          return 0;
        const std::u16string name = TextLiteral(m->sender);
        std::u16string line;
        if (m->tag && m->tag[0]) {
          const std::u16string tag = TextLiteral(m->tag);
          const std::u16string sender = TextEncodeParams(TEXT_TAGGED_NAME, TEXT_PARAM_STR1,
                                                         name.c_str(), TEXT_PARAM_STR1 + 1,
                                                         tag.c_str());
          line = TextEncodeParams(TEXT_CHAT_LINE, TEXT_PARAM_CODED1, sender.c_str(),
                                  TEXT_PARAM_CODED1 + 1, m->text);
        } else {
          line = TextEncodeParams(TEXT_CHAT_LINE, TEXT_PARAM_STR1, name.c_str(),
                                  TEXT_PARAM_CODED1 + 1, m->text);
        }
        AddNow(m->channel, line.c_str());
        return 0;
      }
      case UI_MSG_CHAT_PLAYER_MESSAGE: {
        const auto* m = static_cast<const UiMsgChatPlayer*>(msg);
        if (!m || !m->text)
          return 0;
        const u32 channel = m->kind;
        const u32 textId = channel == CHANNEL_OBSERVER && MissionCliIsObserver() ? TEXT_CHAT_LINE_OBSERVER
                           : channel == CHANNEL_ALLIANCE                          ? TEXT_CHAT_LINE_ALLIANCE
                                                                                  : TEXT_CHAT_LINE;
        const char16_t* sender = CharCliPlayerGetName(m->player);
        const std::u16string line =
            TextEncodeParams(textId, TEXT_PARAM_CODED1, sender ? sender : TextEncode(TEXT_NONE),
                             TEXT_PARAM_CODED1 + 1, m->text);
        AddNow(channel, line.c_str());
        return 0;
      }
      case UI_MSG_CHAT_LOG_REFRESH:
        ForEach([](CChatEntry* e, u32) { e->Redecode(); });
        return 0;
      case UI_MSG_PREF_FLAG_CHANGED: {
        const auto* m = static_cast<const UiMsgPref*>(msg);
        if (!m)
          return 0;
        if (m->pref >= PREF_CHANNEL_FIRST && m->pref <= PREF_CHANNEL_LAST)
          ShowAll();
        else if (m->pref == PREF_TIME_STAMPS)
          Rebuild();
        return 0;
      }
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

  u32 View() const { return FrameGetChild(m_frameId, LOG_VIEW); }
  u32 List() const { return View() ? CtlViewGetPage(View()) : 0; }

  // The entries in list order (oldest first).
  std::vector<u32> EntryFrames() const {
    std::vector<u32> frames;
    const u32 list = List();
    if (!list)
      return frames;
    u32 frame = 0;
    u32 code = 0;
    CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_FIRST, 0, &frame, &code);
    while (frame) {
      frames.push_back(frame);
      u32 next = 0;
      u32 nextCode = 0;
      CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_AFTER, code, &next, &nextCode);
      frame = next;
      code = nextCode;
    }
    return frames;
  }

 private:
  template <class F>
  void ForEach(F f) {
    for (u32 frame : EntryFrames())
      if (CChatEntry* e = Entry(frame))
        f(e, frame);
  }

  void AddNow(u32 channel, const char16_t* coded) {
    if (channel >= GM_CHAT_CHANNELS) {
      LogPrintfAnsi(1, "Chat log: a line of channel %u, dropped", channel);
      return;
    }
    if (!ChatChannelIsLogged(channel))
      return;
    Add(channel, coded, TimeGetFileTime(), false);
  }

  bool AtEnd() const {
    CtlViewScrollData v = {};
    CtlViewGetScrollV(View(), &v);
    return v.position >= v.rangeMax - s32(v.size) + 1;
  }

  void Add(u32 channel, const char16_t* coded, u64 time, bool restored) {
    const u32 list = List();
    if (!list || channel >= GM_CHAT_CHANNELS)
      return;
    u32 frame = 0;
    u32 code = 0;
    if (m_itemCount < GM_CHAT_LOG_ENTRIES) {
      code = m_itemCount++;
      frame = CtlFrameListAddItem(list, 0, code, &EntryProc,
                                  reinterpret_cast<void*>(unsigned_ptr(m_frameId)));
      if (!frame)
        return;
      FrameSetMouseFlags(frame, 0, 0xFFFFFFFF);
    } else {
      CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_FIRST, 0, &frame, &code);
      if (!frame)
        return;
      if (m_full && FrameIsShown(frame) && !AtEnd()) {
        // The lines on screen stay where they are while the oldest goes.
        float rect[4] = {};
        CtlFrameListGetItemRect(list, code, rect);
        CtlViewScrollData v = {};
        CtlViewGetScrollV(View(), &v);
        CtlViewSetScrollPosV(View(), v.position - s32(std::floor(rect[3] - rect[1])));
      }
      CtlFrameListMoveItem(list, code, CTL_FRAMELIST_LAST, 0);
    }
    FrameShow(frame, !ChannelHidden(channel));
    const GmChatEntryLine line{coded, channel, u32(time), u32(time >> 32)};
    FrameSendMessage(frame, GM_CHAT_ENTRY_MSG_SET, const_cast<GmChatEntryLine*>(&line), nullptr);
    FrameSendMessage(frame, GM_CHAT_ENTRY_MSG_TIMED_OUT,
                     reinterpret_cast<void*>(unsigned_ptr(restored ? 1 : 0)), nullptr);
    FrameSetOpacity(frame, restored ? 0.0f : 1.0f);
    if (!m_full)
      CtlViewSetScrollPosV(View(), 0x7FFFFFFF);
    FrameSetData(frame, channel);
    FrameSetTimer(frame, code, GM_CHAT_LOG_TIMEOUT_SECONDS);
  }

  void SetFull(bool full) {
    m_full = full;
    // Only the full log stops the mouse: the compact one lies over the
    // world, and a press on the ground under it is the world's.
    if (full)
      FrameSetMouseFlags(m_frameId, FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER, 0);
    else
      FrameSetMouseFlags(m_frameId, 0, 0xFFFFFFFF);
    const u32 view = View();
    if (view) {
      if (full) {
        FrameSetMouseFlags(view, 0x11, 0x40);
        if (const u32 list = List())
          FrameSetMouseFlags(list, 0x11, 0x40);
      } else {
        if (const u32 list = List())
          FrameSetMouseFlags(list, 0, 0xFFFFFFFF);
        FrameSetMouseFlags(view, 0, 0xFF);
      }
      CtlViewSetParam(view, full);
    }
    ForEach([this](CChatEntry* e, u32 frame) {
      if (m_full)
        FrameSetOpacity(frame, 1.0f);
      CtlFrameListShowItem(List(), FrameGetChildId(frame),
                           !e->m_empty && !ChannelHidden(e->m_channel) && (m_full || !e->m_timedOut));
    });
  }

  void ShowAll() {
    ForEach([this](CChatEntry* e, u32 frame) {
      FrameSetOpacity(frame, 1.0f);
      CtlFrameListShowItem(List(), FrameGetChildId(frame),
                           !e->m_empty && !ChannelHidden(e->m_channel));
    });
  }

  // Every entry built again from the ring, newest with newest.
  void Rebuild() {
    struct Line {
      std::u16string coded;
      u32 channel;
      u64 time;
    };
    std::vector<Line> lines;
    u32 position = 0;
    u32 channel = 0;
    u64 time = 0;
    while (const char16_t* line = ChatLogGetEntry(&position, &channel, &time))
      lines.push_back({line, channel, time});
    const std::vector<u32> entries = EntryFrames();
    const size_t n = std::min(lines.size(), entries.size());
    for (size_t i = 0; i < n; ++i) {
      const Line& l = lines[lines.size() - n + i];
      const u32 frame = entries[entries.size() - n + i];
      const GmChatEntryLine entry{l.coded.c_str(), l.channel, u32(l.time), u32(l.time >> 32)};
      FrameSendMessage(frame, GM_CHAT_ENTRY_MSG_SET, const_cast<GmChatEntryLine*>(&entry),
                       nullptr);
    }
  }

  u32 m_itemCount = 0;
  bool m_full = false;
  std::u16string m_disclaimer[2];
};

CChatLog* Log(u32 frame) {
  auto it = Logs().find(frame);
  return it == Logs().end() ? nullptr : it->second;
}

}  // namespace gmchatlog_impl

u32 GmChatLogProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CChatLog>(hdr, msg, param);
}

std::vector<u32> GmChatLogEntries(u32 logFrame) {
  const CChatLog* log = Log(logFrame);
  return log ? log->EntryFrames() : std::vector<u32>();
}

bool GmChatLogGetEntry(u32 entryFrame, GmChatEntryState* out) {
  const CChatEntry* e = Entry(entryFrame);
  if (!e)
    return false;
  out->code = FrameGetChildId(entryFrame);
  out->channel = e->m_channel;
  out->timedOut = e->m_timedOut;
  out->empty = e->m_empty;
  out->text = e->m_text;
  out->links = e->m_links;
  return true;
}

u32 GmChatLogView(u32 logFrame) {
  const CChatLog* log = Log(logFrame);
  return log ? log->View() : 0;
}

u32 GmChatLogList(u32 logFrame) {
  const CChatLog* log = Log(logFrame);
  return log ? log->List() : 0;
}

// ---------------------------------------------------------------------------
// The state button and the tab strip

namespace gmchatlog_impl {

constexpr u32 ART_STATE_BUTTON = 143014;
constexpr u32 STATE_BUTTON_LAYER = 5;
constexpr u32 PAINT_FLAG_FACE = 0x20;
constexpr u32 STATE_INITIAL = 3;
HFrameImageList s_stateImages = nullptr;
// The border art behind the chosen tab of the strip.
constexpr u32 ART_CHOSEN_TAB = 134756;
constexpr u32 CHOSEN_TAB_TEX_OP = 7;

// The state word of a strip, kept in the frame's data word.
void SetStripState(u32 frame, u32 state) {
  FrameSetData(frame, state);
  FrameClearContent(frame);
}

}  // namespace gmchatlog_impl

u32 GmChatStateBtnProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &UiCtlBtnProc;
      return 0;
    case FRAME_MSG_CLASS_INIT:
      if (!s_stateImages) {
        char16_t name[3];
        FileIdToName(ART_STATE_BUTTON, name);
        s_stateImages = FrameImageListCreate(GrPixelFormat(19), 2, 7, Coord2u{40, 32},
                                             Coord2u{64, 64}, name, 18);
      }
      break;
    case FRAME_MSG_CLASS_SHUTDOWN:
      HandleCloseSafe(s_stateImages);
      s_stateImages = nullptr;
      break;
    case FRAME_MSG_CREATE:
      FrameSetData(hdr->frameId, STATE_INITIAL);
      break;
    case GM_CHAT_STATE_BTN_MSG_STATE:
      SetStripState(hdr->frameId, u32(reinterpret_cast<unsigned_ptr>(msg)));
      return 0;
    case FRAME_MSG_GET_BORDERS:
      return 0;
    case FRAME_MSG_PAINT: {
      const auto* paint = static_cast<const FramePaintRecord*>(msg);
      const u32 state = u32(FrameGetData(hdr->frameId));
      // No background: only the face of the state.
      if (paint && (paint->word1 & PAINT_FLAG_FACE) && state < STATE_INITIAL && s_stateImages)
        FrameAddImageListContent(hdr->frameId, paint->rect, s_stateImages, state ? 1 : 0,
                                 STATE_BUTTON_LAYER, nullptr);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmChatTabsProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &UiCtlPageProc;
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      FrameSetData(hdr->frameId, STATE_INITIAL);
      FrameSetMouseFlags(hdr->frameId, 0, 0xFFFFFFFF);
      return result;
    }
    case GM_CHAT_TABS_MSG_STATE:
      SetStripState(hdr->frameId, u32(reinterpret_cast<unsigned_ptr>(msg)));
      return 0;
    case CTL_PAGE_MSG_METRICS: {
      // The game's page metrics, with the strip's own tabs.
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (auto* m = static_cast<CtlPageMetrics*>(param); m && m->tabClass)
        m->tabClass = &GmChatTabBtnProc;
      return result;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmChatTabBtnProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT:
      return 0;  // no background
    case FRAME_MSG_PAINT_DONE: {
      // The chosen tab's border art behind its label; the others show the
      // label alone.
      const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
      if (done && (done->invalidLayers & 1u) && CtlGetMsg72(hdr->frameId)) {
        char16_t art[3];
        FileIdToName(ART_CHOSEN_TAB, art);
        FrameAddArtBorder(hdr->frameId, done->frameRect, art, Coord2u{32, 32}, CHOSEN_TAB_TEX_OP,
                          0, 0, nullptr);
      }
      break;
    }
    case FRAME_MSG_GET_BORDERS:
      if (auto* b = static_cast<float*>(param))
        b[0] = b[1] = b[2] = b[3] = 0;
      return 0;
    case CTLBTN_MSG_DRAW_LABEL:
      // Labelled as the game's tabs are.
      return UiCtlTabBtnProc(hdr, msg, param);
  }
  return FrameCallBaseProc(hdr, msg, param);
}
