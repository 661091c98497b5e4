#include "game/ui/game/gmchat.h"

#include <unordered_map>
#include <vector>

#include "base/rtl/str.h"
#include "base/rtl/token.h"
#include "base/services/url.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctleditac.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/agentview/avselect.h"
#include "game/chat/chatedit.h"
#include "game/chat/chatlog.h"
#include "game/comm/commcli.h"
#include "game/mission/missioncli.h"
#include "game/pref/pref.h"
#include "game/ui/char/uicharmodel.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmchatlog.h"
#include "game/ui/uiapi.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"
#include "net/gamelib/gmchattext.h"

namespace gmchat_impl {

struct Tab {
  u32 channel;
  char16_t designator;
  u32 color;
  u32 flags;  // 1: not while observing, 2: not outside a guild
  u32 text;
  u32 observerText;
};
constexpr u32 TAB_FLAG_NOT_OBSERVING = 1;
constexpr u32 TAB_FLAG_GUILD = 2;
constexpr u32 TEXT_SAME = 100298;
const Tab TABS[CHAT_TABS] = {
    {3, u'!', 0xFFFFFFFF, TAB_FLAG_NOT_OBSERVING, 722, TEXT_SAME},
    {0, u'%', 0xFFFFC060, TAB_FLAG_GUILD, 16194, TEXT_SAME},
    {9, u'@', 0xFF00FF60, TAB_FLAG_GUILD, 723, TEXT_SAME},
    {11, u'#', 0xFF80C0FF, 0, 725, 724},
    {12, u'$', 0xFFFFC0C4, TAB_FLAG_NOT_OBSERVING, 726, TEXT_SAME},
    {14, u'"', 0xFFE0E0E0, 0, 727, TEXT_SAME},
};
// The order in which the tab strip's pages are added.
const u32 TAB_ORDER[CHAT_TABS] = {0, 2, 3, 4, 1, 5};

struct FilterButton {
  u32 channel;
  u32 label;
  u32 observerLabel;
};
const FilterButton FILTERS[CHAT_TABS] = {{3, 718, 718}, {9, 717, 717},   {11, 720, 719},
                                         {12, 721, 721}, {0, 27504, 27504}, {6, 716, 716}};

constexpr u32 PREF_VALUE_STATE = 1;
constexpr u32 PREF_VALUE_TAB = 2;
constexpr u32 PREF_FLAG_HINT = 47;
constexpr u32 TEXT_HINT_MESSAGE = 728;
constexpr u32 TEXT_HINT_WHISPER = 729;
constexpr u32 TEXT_HINT_NAME = 730;
constexpr u32 TEXT_WARN_CONTROL = 715;
constexpr u32 TEXT_WARN_4 = 713;
constexpr u32 TEXT_WARN_SCRIPT = 714;
constexpr u32 TEXT_INSERT_TOO_LONG = 63457;
constexpr u32 COLOR_PLAIN = 0xFFFFFFFF;
constexpr u32 URL_ID_WIKI_HOME = 20;
constexpr u32 URL_CHARS = 256;
constexpr u32 KEY_ACTION_CALL = 148;
constexpr u32 KEY_ACTION_SLASH = 192;
constexpr u32 KEY_ESCAPE = 9;
constexpr u32 KEY_ENTER = 20;
constexpr u32 KEY_TAB = 22;
constexpr u32 KEY_DOWN = 28;
constexpr u32 KEY_UP = 31;
constexpr u32 KEY_PAD_ENTER = 105;
constexpr u32 MODIFIER_SHIFT = 4;
const u32 TAB_KEYS[] = {53, 50, 51, 52, 3, 49};
constexpr u32 TAB_KEY_FLAGS = 32;
constexpr u32 SLASH_KEY_FLAGS = 4;
constexpr u32 NOTIFY_COLOR = 12;  // an edit line asks its text colour (param u32*; 0: its own)
constexpr u32 NOTIFY_KEY = 13;    // an edit line's key, forwarded by its class
constexpr u32 EDIT_HINT = 0x1000000;
constexpr float EDIT_HINT_MAX_WIDTH = 400;
constexpr u32 MESSAGE_STYLES = 0x2020000;
constexpr u32 NAME_STYLES = 0x492E000;
constexpr u32 FILTER_STYLES = 0x8000;
constexpr u32 PANEL_STYLE = 4;
constexpr u32 STATE_BTN_STYLES = 0x10000;
constexpr u32 MOUSE_FLAGS_PANEL = 0x11;

// Game-master and player commands.
enum Command : u32 {
  CMD_CHAT_DUMP = 1,
  CMD_EXAMINE,
  CMD_TOGGLE_EXAMINE,
  CMD_WIKI,
  CMD_REPORT,
  CMD_HELP,
};
const TokenPair COMMANDS[] = {
    {u".chatDump", CMD_CHAT_DUMP}, {u".examine", CMD_EXAMINE},  {u".toggleexamine", CMD_TOGGLE_EXAMINE},
    {u"wiki", CMD_WIKI},           {u"report", CMD_REPORT},     {u"help", CMD_HELP},
    {u"\uB3C4\uC6C0", CMD_HELP},   {u"\uB3C4\uC6C0\uC918", CMD_HELP},
    {u"aide", CMD_HELP},           {u"hilfe", CMD_HELP},        {u"aiuto", CMD_HELP},
    {u"ayuda", CMD_HELP},          {u"\u5E6B\u52A9", CMD_HELP}, {u"\u5E2E\u52A9", CMD_HELP},
    {u"\u30D8\u30EB\u30D7", CMD_HELP}, {u"pomoc", CMD_HELP},
};
const CTokenTable& Commands() {
  static CTokenTable s_table;
  static bool s_made = false;
  if (!s_made) {
    TokenTableInit(&s_table, u32(sizeof(COMMANDS) / sizeof(COMMANDS[0])), COMMANDS);
    s_made = true;
  }
  return s_table;
}

bool IsBlank(char16_t c) {
  return c == 32 || (c >= 9 && c <= 13);
}

bool InOutpost() {
  return MissionCliGetMap() == 0;
}

std::u16string EditText(u32 edit) {
  if (!edit)
    return {};
  char16_t buffer[CHAT_LINE_CHARS + 1] = {};
  CtlEditGetText(edit, CHAT_LINE_CHARS + 1, buffer);
  return buffer;
}

// The pass-through class of the full state and the compact class that
// hides the panel border.
u32 FullClassProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return FrameCallBaseProc(hdr, msg, param);
}
u32 CompactClassProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_PAINT_DONE:  // the panel's border stays undrawn
      return 0;
    case FRAME_MSG_HIT_TEST_CLIENT:
    case FRAME_MSG_HIT_TEST:
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

}  // namespace gmchat_impl

using namespace gmchat_impl;

u32 GmChatTabChannel(u32 tab) {
  return tab < CHAT_TABS ? TABS[tab].channel : 0;
}
char16_t GmChatTabDesignator(u32 tab) {
  return tab < CHAT_TABS ? TABS[tab].designator : u'!';
}
u32 GmChatTabColor(u32 tab) {
  return tab < CHAT_TABS ? TABS[tab].color : COLOR_PLAIN;
}
u32 GmChatTabText(u32 tab, bool observer) {
  if (tab >= CHAT_TABS)
    return TEXT_SAME;
  return observer && TABS[tab].observerText != TEXT_SAME ? TABS[tab].observerText : TABS[tab].text;
}
bool GmChatTabAvailable(u32 tab, bool observer, bool inGuild) {
  if (tab >= CHAT_TABS)
    return false;
  const u32 flags = TABS[tab].flags;
  return !((flags & TAB_FLAG_NOT_OBSERVING) && observer) && !((flags & TAB_FLAG_GUILD) && !inGuild);
}
u32 GmChatFilterLabel(u32 button, bool observer) {
  return button < CHAT_TABS ? (observer ? FILTERS[button].observerLabel : FILTERS[button].label) : 0;
}
u32 GmChatFilterChannel(u32 button) {
  return button < CHAT_TABS ? FILTERS[button].channel : 0;
}
u32 GmChatKeyToTab(u32 keyCode) {
  switch (keyCode) {
    case 49: return 0;
    case 50: return 2;
    case 51: return 3;
    case 52: return 4;
    case 53: return 1;
    case 3: return 5;
  }
  return CHAT_TAB_NONE;
}
u32 GmChatRestoredState(u32 saved) {
  return saved >= CHAT_STATE_INITIAL ? CHAT_STATE_COLLAPSED : saved;
}

std::u16string GmChatBuildLine(u32 tab, const std::u16string& message, const std::u16string& name) {
  static const std::u16string DESIGNATORS = u"!\"#$%/@";
  if (!message.empty() && DESIGNATORS.find(message[0]) != std::u16string::npos)
    return message;
  std::u16string line(1, GmChatTabDesignator(tab));
  if (tab == CHAT_TAB_WHISPER)
    line += name + u",";
  return line + message;
}

u32 GmChatMessageMax(u32 tab, u32 nameLength) {
  if (tab != CHAT_TAB_WHISPER)
    return CHAT_MESSAGE_MAX;
  return nameLength < CHAT_MESSAGE_MAX - 1 ? CHAT_MESSAGE_MAX - 1 - nameLength : 1;
}

bool GmChatRunCommand(const std::u16string& message, u32 tab, const std::u16string& name) {
  if (message.empty() || message[0] != u'/')
    return false;
  size_t end = 1;
  while (end < message.size() && !IsBlank(message[end]))
    ++end;
  const std::u16string word = message.substr(1, std::min<size_t>(end - 1, CHAT_LINE_CHARS));
  while (end < message.size() && IsBlank(message[end]))
    ++end;
  const std::u16string rest = message.substr(end);
  u32 command = TOKEN_NOT_FOUND;
  if (word.empty() || !TokenTableLookup(&Commands(), word.c_str(), &command))
    return false;
  if (MissionCliIsGameMaster()) {
    switch (command) {
      case CMD_CHAT_DUMP:
        ChatLogDump();
        return true;
      case CMD_EXAMINE:
        if (AvSelectGetManual() && rest.empty()) {
          FrameBroadcastMessage(UI_MSG_EXAMINE_TARGET, nullptr, nullptr);
          return true;
        }
        break;
      case CMD_TOGGLE_EXAMINE:
        FrameBroadcastMessage(UI_MSG_EXAMINE_TOGGLE, nullptr, nullptr);
        return true;
    }
  }
  switch (command) {
    case CMD_WIKI: {
      char url[URL_CHARS] = {};
      if (!rest.empty())
        UrlBuildSearch(rest.c_str(), URL_CHARS, url);
      else
        UrlGet(URL_ID_WIKI_HOME, URL_CHARS, url);
      UiLaunchUrl(url);
      return true;
    }
    case CMD_REPORT:
      if (tab == CHAT_TAB_WHISPER && rest.empty() && !name.empty()) {
        UiMsgReportPlayer report{0, name.c_str()};
        FrameBroadcastMessage(UI_MSG_REPORT_PLAYER, &report, nullptr);
        return true;
      }
      return false;
    case CMD_HELP:
      FrameBroadcastMessage(UI_MSG_HELP_OPEN, nullptr, nullptr);
      return true;
  }
  return false;
}

bool GmChatIsInputActive() {
  if (MissionCliIsObserver())
    return false;
  u32 index = 0;
  u32 osKey = 0;
  while (FrameFindKeyRemap(KEY_ACTION_CALL, &index, &osKey))
    if (FrameIsKeyDown(osKey))
      return true;
  return false;
}

namespace gmchat_impl {

class CChatWindow;
std::unordered_map<u32, CChatWindow*>& Windows() {
  static std::unordered_map<u32, CChatWindow*> s_windows;
  return s_windows;
}

const u32 WINDOW_MESSAGES[] = {UI_MSG_CHAT_NAME_SET_CHANGED, UI_MSG_GUILD_OWN_GUILD,
                               UI_MSG_GUILD_LEFT, UI_MSG_PREF_FLAG_CHANGED,
                               UI_MSG_CHAT_INSERT_TEXT};

class CChatWindow : public CtlInstance {
 public:
  ~CChatWindow() override { Windows().erase(m_frameId); }
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    Windows()[m_frameId] = this;
    const u32 f = m_frameId;
    FrameCreate(f, STATE_BTN_STYLES, GM_CHAT_CHILD_STATE, &GmChatStateBtnProc, nullptr,
                u"BtnStateSwitch");
    const u32 message =
        FrameCreate(f, MESSAGE_STYLES, GM_CHAT_CHILD_MESSAGE, &UiCtlEditProc, nullptr, u"EditMessage");
    if (message)
      FrameAddClass(message, &GmChatEditClassProc, 0);
    const u32 name =
        FrameCreate(f, NAME_STYLES, GM_CHAT_CHILD_NAME, &UiCtlAutoCompleteProc, nullptr, u"EditName");
    if (name) {
      FrameAddClass(name, &GmChatEditClassProc, 0);
      FrameSendMessage(name, CTL_EDIT_MSG_SET_MAX, reinterpret_cast<void*>(unsigned_ptr(CHAT_NAME_MAX)),
                       nullptr);
      FrameSendMessage(name, CTL_EDIT_MSG_SET_HINT, const_cast<char16_t*>(TextEncode(TEXT_HINT_NAME)),
                       nullptr);
    }
    FrameCreate(f, 0, GM_CHAT_CHILD_FILTERS, &GmChatFiltersProc, nullptr, u"Filters");
    if (const u32 log = FrameCreate(f, 0, GM_CHAT_CHILD_LOG, &GmChatLogProc, nullptr, u"Log")) {
      FrameSetLayer(log, -1);
      FrameShow(log, false);
    }
    FrameSetForm(f, u"GmChat");
    // The lines' unsent text comes back.
    RestoreFragments();
    BuildTabs();
    FrameAddClass(f, &UiCtlPanelProc, PANEL_STYLE);
    m_classIndex = FrameAddClass(f, &FullClassProc, 0);
    // State and tab from the preferences.
    u32 state = GmChatRestoredState(PrefGetValue(PREF_VALUE_STATE));
    u32 tab = PrefGetValue(PREF_VALUE_TAB);
    if (tab == CHAT_TAB_WHISPER && EditText(Child(GM_CHAT_CHILD_NAME)).empty())
      tab = 0;
    tab = ChooseTab(tab);
    if (state == CHAT_STATE_COLLAPSED && HintWanted())
      state = CHAT_STATE_TYPING;
    SetState(state, tab);
    UiCharModelSetSharedValue(1);
    std::vector<char16_t> words;
    ChatEditGetNameSet(&words);
    if (name && !words.empty())
      CtlEditAcSetWords(name, words.data(), u32(words.size()));
    for (u32 key : TAB_KEYS)
      FrameAddKeyBinding(f, key, TAB_KEY_FLAGS);
    FrameAddKeyBinding(f, KEY_ACTION_SLASH, SLASH_KEY_FLAGS);
    for (u32 id : WINDOW_MESSAGES)
      FrameRegisterMessage(f, id);
  }
  void OnLayoutReady(Ui::CLayout*) override {}

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case GM_CHAT_MSG_CLOSE:
        SetState(CHAT_STATE_COLLAPSED, m_tab);
        return 0;
      case GM_CHAT_MSG_FOCUS: {
        const u32 name = Child(GM_CHAT_CHILD_NAME);
        const u32 message = Child(GM_CHAT_CHILD_MESSAGE);
        if (name && FrameIsShown(name) && EditText(name).empty())
          FrameSetFocus(name);
        else if (message && FrameIsShown(message))
          FrameSetFocus(message);
        return 0;
      }
      case GM_CHAT_MSG_IS_COLLAPSED:
        if (param)
          *static_cast<u32*>(param) = m_state == CHAT_STATE_COLLAPSED;
        return m_state == CHAT_STATE_COLLAPSED;
      case GM_CHAT_MSG_OPEN_FULL:
        if (m_state == CHAT_STATE_COLLAPSED)
          SetState(CHAT_STATE_FULL, m_tab);
        return 0;
      case GM_CHAT_MSG_OPEN_TYPING:
        if (m_state == CHAT_STATE_COLLAPSED)
          SetState(CHAT_STATE_TYPING, m_tab);
        return 0;
      case GM_CHAT_MSG_WHISPER:
        Whisper(static_cast<const char16_t*>(msg));
        return 0;
      case FRAME_MSG_CHAR:
        FrameClearKeyCapture(m_frameId);
        return FrameCallBaseProc(hdr, msg, param);
      case FRAME_MSG_KEY_DOWN: {
        const auto* key = static_cast<const FrameKeyMsg*>(msg);
        if (!key)
          return 0;
        if (key->key == KEY_ACTION_SLASH) {
          SetState(m_state == CHAT_STATE_COLLAPSED ? CHAT_STATE_TYPING : m_state, m_tab);
          const u32 message = Child(GM_CHAT_CHILD_MESSAGE);
          if (message) {
            CtlEditSetText(message, u"/");
            FrameSetFocus(message);
            CtlEditSetSelection(message, 1, 1);
          }
          return 1;
        }
        const u32 tab = GmChatKeyToTab(key->key);
        if (tab != CHAT_TAB_NONE) {
          SelectTab(tab);
          return 1;
        }
        return FrameCallBaseProc(hdr, msg, param);
      }
      case FRAME_MSG_MEASURE:
        if (auto* measure = static_cast<FrameMeasureMsg*>(msg)) {
          measure->outDims[0] = measure->availWidth;
          measure->outDims[1] = measure->availHeight;
        }
        return 0;
      case FRAME_MSG_NOTIFY:
        return OnNotify(*static_cast<const FrameNotifyRecord*>(msg));
      case FRAME_MSG_DESTROY:
        return 0;
      case UI_MSG_CHAT_NAME_SET_CHANGED: {
        struct Words {
          const char16_t* words;
          u32 count;
        };
        const auto* w = static_cast<const Words*>(msg);
        if (w && Child(GM_CHAT_CHILD_NAME))
          CtlEditAcSetWords(Child(GM_CHAT_CHILD_NAME), w->words, w->count);
        return 0;
      }
      case UI_MSG_GUILD_OWN_GUILD:
      case UI_MSG_GUILD_LEFT:
        m_inGuild = hdr->msgId == UI_MSG_GUILD_OWN_GUILD;
        BuildTabs();
        return 0;
      case UI_MSG_PREF_FLAG_CHANGED: {
        const auto* p = static_cast<const UiMsgPref*>(msg);
        if (p && (p->pref == 4 || (p->pref >= 7 && p->pref <= 10)))
          BuildTabs();
        return 0;
      }
      case UI_MSG_CHAT_INSERT_TEXT:
        InsertText(static_cast<const char16_t*>(msg));
        return 0;
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

  // Saves the lines' unsent text for the next window.
  void SaveFragments() {
    const u32 message = Child(GM_CHAT_CHILD_MESSAGE);
    const u32 name = Child(GM_CHAT_CHILD_NAME);
    ChatEditSetMessageFragment(EditText(message).c_str(), message && FrameHasFocus(message));
    ChatEditSetWhisperFragment(EditText(name).c_str(), name && FrameHasFocus(name));
  }

  u32 m_state = CHAT_STATE_INITIAL;
  u32 m_tab = CHAT_TAB_NONE;

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }
  u32 Tabs() const { return Child(GM_CHAT_CHILD_TABS); }

  bool HintWanted() const { return InOutpost() && PrefGetFlag(PREF_FLAG_HINT); }

  void RestoreFragments() {
    std::u16string text;
    u32 hadFocus = 0;
    const u32 message = Child(GM_CHAT_CHILD_MESSAGE);
    ChatEditGetMessageFragment(&text, &hadFocus);
    if (message && !text.empty()) {
      CtlEditSetText(message, text.c_str());
      if (hadFocus) {
        FrameSetFocus(message);
        CtlEditSetSelection(message, u32(text.size()), u32(text.size()));
      }
    }
    const u32 name = Child(GM_CHAT_CHILD_NAME);
    ChatEditGetWhisperFragment(&text, &hadFocus);
    if (name && !text.empty()) {
      CtlEditSetText(name, text.c_str());
      if (hadFocus) {
        FrameSetFocus(name);
        CtlEditSetSelection(name, u32(text.size()), u32(text.size()));
      }
    } else if (name) {
      if (const char16_t* last = ChatEditGetLastWhisper())
        CtlEditSetText(name, last);
    }
  }

  bool TabUsable(u32 tab) const {
    const u32 tabs = Tabs();
    if (!tabs || tab >= CHAT_TABS)
      return false;
    u32 page = 0;
    FrameSendMessage(tabs, CTL_PAGE_MSG_GET_PAGE, reinterpret_cast<void*>(unsigned_ptr(tab)), &page);
    u32 enabled = 0;
    FrameSendMessage(tabs, CTL_PAGE_MSG_TAB_ENABLED, reinterpret_cast<void*>(unsigned_ptr(tab)),
                     &enabled);
    return page && enabled;
  }

  u32 ChooseTab(u32 wanted) const {
    if (TabUsable(wanted))
      return wanted;
    for (u32 tab = 0; tab < CHAT_TABS; ++tab)
      if (TabUsable(tab))
        return tab;
    return CHAT_TAB_WHISPER;
  }

  void BuildTabs() {
    const u32 old = Tabs();
    s32 selected = s32(CHAT_TAB_NONE);
    bool shown = false;
    if (old) {
      FrameSendMessage(old, CTL_PAGE_MSG_GET_CURRENT, nullptr, &selected);
      shown = FrameIsShown(old);
      FrameDestroy(old);
    }
    const u32 tabs = FrameCreate(m_frameId, 0, GM_CHAT_CHILD_TABS, &GmChatTabsProc, nullptr, u"Tabs");
    if (!tabs)
      return;
    FrameSetLayer(tabs, -1);
    FrameSetForm(m_frameId, u"GmChat");
    const bool observer = MissionCliIsObserver();
    for (u32 tab : TAB_ORDER)
      CtlPageAddPage(tabs, TextEncode(GmChatTabText(tab, observer)), 0, s32(tab), nullptr, nullptr);
    for (u32 tab : TAB_ORDER)
      if (!GmChatTabAvailable(tab, observer, m_inGuild))
        FrameSendMessage(tabs, CTL_PAGE_MSG_DISABLE_TAB, reinterpret_cast<void*>(unsigned_ptr(tab)),
                         nullptr);
    if (selected >= 0 && u32(selected) < CHAT_TABS && TabUsable(u32(selected)))
      FrameSendMessage(tabs, CTL_PAGE_MSG_SHOW_PAGE, reinterpret_cast<void*>(unsigned_ptr(selected)),
                       nullptr);
    FrameShow(tabs, shown);
    if (m_state != CHAT_STATE_INITIAL) {
      // The current tab is checked again: the strip is new.
      const u32 tab = ChooseTab(m_tab);
      const u32 previous = m_tab;
      m_tab = CHAT_TAB_NONE;
      const u32 state = m_state;
      m_state = CHAT_STATE_INITIAL;
      SetState(state, tab, previous);
    }
  }

  void SetState(u32 state, u32 tab) { SetState(state, tab, m_tab); }
  // `previous` is the tab the preference compares with.
  void SetState(u32 state, u32 tab, u32 previous) {
    if (state == m_state && tab == m_tab)
      return;
    const u32 f = m_frameId;
    const bool shown = state == CHAT_STATE_FULL || state == CHAT_STATE_TYPING;
    if (const u32 c = Child(GM_CHAT_CHILD_FILTERS))
      FrameShow(c, state == CHAT_STATE_FULL);
    if (const u32 c = Tabs())
      FrameShow(c, shown);
    if (const u32 c = Child(GM_CHAT_CHILD_MESSAGE))
      FrameShow(c, shown);
    if (const u32 c = Child(GM_CHAT_CHILD_NAME))
      FrameShow(c, shown && tab == CHAT_TAB_WHISPER);
    if (const u32 log = Child(GM_CHAT_CHILD_LOG)) {
      FrameShow(log, true);
      FrameSendMessage(log, GM_CHAT_LOG_MSG_FULL,
                       reinterpret_cast<void*>(unsigned_ptr(state == CHAT_STATE_FULL)), nullptr);
    }
    FrameSetForm(f, state == CHAT_STATE_COLLAPSED ? u""
                    : tab == CHAT_TAB_WHISPER     ? u"GmChat-NameAndMessage"
                                                  : u"GmChat-MessageOnly");
    FrameSetClass(f, m_classIndex,
                  state == CHAT_STATE_FULL ? &FullClassProc : &CompactClassProc, 0);
    // Only the full window is a surface the mouse stops on; otherwise the
    // world under it takes the clicks that no child of it takes.
    if (state == CHAT_STATE_FULL)
      FrameSetMouseFlags(f, MOUSE_FLAGS_PANEL, 0);
    else
      FrameSetMouseFlags(f, 0, MOUSE_FLAGS_PANEL);
    FrameClearContent(f);
    FrameInvalidateLayout(f);
    if (const u32 c = Child(GM_CHAT_CHILD_STATE))
      FrameSendMessage(c, GM_CHAT_STATE_BTN_MSG_STATE, reinterpret_cast<void*>(unsigned_ptr(state)),
                       nullptr);
    if (const u32 c = Tabs())
      FrameSendMessage(c, GM_CHAT_TABS_MSG_STATE, reinterpret_cast<void*>(unsigned_ptr(state)),
                       nullptr);
    if (const u32 message = Child(GM_CHAT_CHILD_MESSAGE)) {
      const u32 hint = tab == CHAT_TAB_WHISPER ? TEXT_HINT_WHISPER
                       : HintWanted()          ? TEXT_HINT_MESSAGE
                                               : 0;
      FrameSendMessage(message, CTL_EDIT_MSG_SET_HINT,
                       hint ? const_cast<char16_t*>(TextEncode(hint)) : nullptr, nullptr);
      // Drawn again in the colour of the new tab.
      FrameClearContent(message);
      SetMessageMax(tab);
    }
    if (tab != m_tab && Tabs() && tab < CHAT_TABS)
      FrameSendMessage(Tabs(), CTL_PAGE_MSG_SHOW_PAGE, reinterpret_cast<void*>(unsigned_ptr(tab)),
                       nullptr);
    if (state != CHAT_STATE_INITIAL && state != m_state)
      PrefSetValue(PREF_VALUE_STATE, state);
    if (previous != CHAT_TAB_NONE && tab != previous)
      PrefSetValue(PREF_VALUE_TAB, tab);
    m_state = state;
    m_tab = tab;
    CheckLine();
  }

  void SetMessageMax(u32 tab) {
    const u32 message = Child(GM_CHAT_CHILD_MESSAGE);
    if (!message)
      return;
    const u32 max = GmChatMessageMax(tab, u32(EditText(Child(GM_CHAT_CHILD_NAME)).size()));
    FrameSendMessage(message, CTL_EDIT_MSG_SET_MAX, reinterpret_cast<void*>(unsigned_ptr(max)),
                     nullptr);
  }

  void SelectTab(u32 tab) {
    if (!TabUsable(tab))
      return;
    if (tab == CHAT_TAB_WHISPER) {
      Whisper(nullptr);
      return;
    }
    SetState(m_state == CHAT_STATE_COLLAPSED ? CHAT_STATE_TYPING : m_state, tab);
    if (const u32 message = Child(GM_CHAT_CHILD_MESSAGE)) {
      CtlEditSetText(message, u"");
      FrameSetFocus(message);
    }
  }

  void Whisper(const char16_t* name) {
    if (!TabUsable(CHAT_TAB_WHISPER))
      return;
    SetState(m_state == CHAT_STATE_COLLAPSED ? CHAT_STATE_TYPING : m_state, CHAT_TAB_WHISPER);
    const u32 message = Child(GM_CHAT_CHILD_MESSAGE);
    const u32 nameLine = Child(GM_CHAT_CHILD_NAME);
    if (message)
      CtlEditSetText(message, u"");
    bool focusName = false;
    if (name && name[0]) {
      char16_t copy[CHAT_NAME_MAX] = {};
      ChatCopyText(copy, name, CHAT_NAME_MAX);
      if (nameLine)
        CtlEditSetText(nameLine, copy);
    } else if (nameLine && EditText(nameLine).empty()) {
      if (const char16_t* last = ChatEditGetLastWhisper())
        CtlEditSetText(nameLine, last);
      else
        focusName = true;
    }
    SetMessageMax(CHAT_TAB_WHISPER);
    CheckLine();
    FrameSetFocus(focusName ? nameLine : message);
  }

  void CheckLine() {
    if (m_tab >= CHAT_TABS)
      return;
    const u32 message = Child(GM_CHAT_CHILD_MESSAGE);
    const std::u16string line =
        GmChatBuildLine(m_tab, EditText(message), EditText(Child(GM_CHAT_CHILD_NAME)));
    const u32 channel = GmChatTabChannel(m_tab);
    int allowAll = 1;
    if ((channel == 3 || channel == 11 || channel == 12) && !MissionCliIsObserver())
      allowAll = MissionCliIsChatRestricted() ? 1 : 0;
    char16_t out[CHAT_LINE_CHARS] = {};
    u32 flags = 0;
    GmChatTextFormat(out, line.c_str(), CHAT_LINE_CHARS, s32(NetCliGetTerritory()), allowAll, &flags);
    std::vector<u32> marks(line.size(), 0);
    bool differs = false;
    for (size_t i = 0; i < line.size(); ++i)
      if (i >= CHAT_LINE_CHARS - 1 || out[i] != line[i]) {
        marks[i] = 1;
        differs = true;
      }
    if (message) {
      const u32 offset = u32(line.size() - EditText(message).size());
      std::vector<u32> own(marks.begin() + std::min<size_t>(offset, marks.size()), marks.end());
      CtlEditMarks m{differs ? u32(own.size()) : 0, differs ? own.data() : nullptr};
      FrameSendMessage(message, CTL_EDIT_MSG_SET_MARKS, &m, nullptr);
    }
    if (flags != m_checkFlags) {
      m_checkFlags = flags;
      if (message)
        FrameClearContent(message);  // a refused line is drawn plain
      const u32 warning = (flags & GM_CHAT_FAILURE_CONTROL) ? TEXT_WARN_CONTROL
                          : (flags & 4)                     ? TEXT_WARN_4
                          : (flags & GM_CHAT_FAILURE_SCRIPT) ? TEXT_WARN_SCRIPT
                                                             : TEXT_SAME;
      if (message)
        FrameSendMessage(message, 85, reinterpret_cast<void*>(unsigned_ptr(warning)), nullptr);
    }
  }

  // The message line's text colour: the tab's, but plain for a slash line
  // and for a line the check refuses.
  u32 MessageColor() const {
    const std::u16string text = EditText(Child(GM_CHAT_CHILD_MESSAGE));
    if (m_checkFlags || (!text.empty() && text[0] == u'/'))
      return COLOR_PLAIN;
    return GmChatTabColor(m_tab);
  }

  void Escape() {
    if (const u32 message = Child(GM_CHAT_CHILD_MESSAGE))
      CtlEditSetText(message, u"");
    ChatEditHistoryReset();
    FrameSetFocus(0);
    if (m_state == CHAT_STATE_TYPING)
      SetState(CHAT_STATE_COLLAPSED, m_tab);
  }

  void Send() {
    if (m_checkFlags)
      return;
    const u32 f = m_frameId;
    const std::u16string message = EditText(Child(GM_CHAT_CHILD_MESSAGE));
    const std::u16string name = EditText(Child(GM_CHAT_CHILD_NAME));
    const std::u16string line = GmChatBuildLine(m_tab, message, name);
    size_t rest = 1;
    while (rest < line.size() && IsBlank(line[rest]))
      ++rest;
    if (!message.empty() && rest < line.size()) {
      ChatEditHistoryAdd(message.c_str());
      const u32 tab = m_tab;
      bool taken = GmChatRunCommand(message, tab, name);
      if (!FrameIsValid(f) || Windows().find(f) == Windows().end())
        return;
      if (!taken) {
        const u32 target = message[0] == u'/' && AvSelectGetManual() ? AvSelectGetTarget() : 0;
        if (!m_tabSaved) {
          m_tabSaved = true;
          PrefSetValue(PREF_VALUE_TAB, m_tab);
        }
        CommCliSendChat(line.c_str(), target);
      }
      if (InOutpost() && PrefGetFlag(PREF_FLAG_HINT)) {
        PrefSetFlag(PREF_FLAG_HINT, 0);
        if (const u32 m = Child(GM_CHAT_CHILD_MESSAGE))
          FrameSendMessage(m, CTL_EDIT_MSG_SET_HINT, nullptr, nullptr);
      }
    }
    Escape();
  }

  void InsertText(const char16_t* text) {
    if (!text)
      return;
    if (m_state == CHAT_STATE_COLLAPSED)
      SetState(CHAT_STATE_FULL, m_tab);
    const u32 message = Child(GM_CHAT_CHILD_MESSAGE);
    if (!message)
      return;
    const std::u16string now = EditText(message);
    const std::u16string add = text;
    if (now.size() + add.size() < CHAT_MESSAGE_MAX) {
      CtlEditSetText(message, (now + add).c_str());
      SetMessageMax(m_tab);
      CheckLine();
    } else {
      CommCliPostText(COMM_TYPE_UNLOGGED, TextEncode(TEXT_INSERT_TOO_LONG));
    }
  }

  // A key of an edit line; true when the window took it.
  bool OnEditKey(u32 line, const FrameKeyMsg& key) {
    const bool message = line == GM_CHAT_CHILD_MESSAGE;
    const u32 edit = Child(line);
    if ((key.modifiers & MODIFIER_SHIFT) && EditText(edit).empty()) {
      const u32 tab = GmChatKeyToTab(key.key);
      if (tab != CHAT_TAB_NONE) {
        SelectTab(tab);
        if (FrameIsValid(m_frameId))
          FrameSetKeyCapture(m_frameId, 5);
        return true;
      }
    }
    switch (key.key) {
      case KEY_ESCAPE:
        if (message) {
          Escape();
        } else {
          FrameSetFocus(0);
          if (m_state == CHAT_STATE_TYPING)
            SetState(CHAT_STATE_COLLAPSED, m_tab);
        }
        return true;
      case KEY_ENTER:
      case KEY_PAD_ENTER:
        if (message) {
          Send();
        } else if (!EditText(edit).empty()) {
          FrameSetFocus(Child(GM_CHAT_CHILD_MESSAGE));
        } else {
          FrameSetFocus(0);
          if (m_state == CHAT_STATE_TYPING)
            SetState(CHAT_STATE_COLLAPSED, m_tab);
        }
        return true;
      case KEY_TAB:
        FrameSetFocus(Child(message ? GM_CHAT_CHILD_NAME : GM_CHAT_CHILD_MESSAGE));
        return true;
      case KEY_UP:
      case KEY_DOWN:
        if (message) {
          const char16_t* recalled =
              key.key == KEY_UP ? ChatEditHistoryOlder() : ChatEditHistoryNewer();
          if (recalled) {
            CtlEditSetText(edit, recalled);
            const u32 n = u32(std::u16string(recalled).size());
            CtlEditSetSelection(edit, n, n);
            CheckLine();
          }
          return true;
        }
        return false;
    }
    return false;
  }

  u32 OnNotify(const FrameNotifyRecord& n) {
    switch (n.childId) {
      case GM_CHAT_CHILD_STATE:
        if (n.notifyId == CTLBTN_NOTIFY_CLICK)
          SetState(m_state == CHAT_STATE_COLLAPSED ? CHAT_STATE_FULL : CHAT_STATE_COLLAPSED, m_tab);
        return 0;
      case GM_CHAT_CHILD_TABS:
        if (n.notifyId == CTL_PAGE_NOTIFY_CHOSEN && n.value < CHAT_TABS) {
          SetState(m_state, n.value);
          const u32 name = Child(GM_CHAT_CHILD_NAME);
          FrameSetFocus(n.value == CHAT_TAB_WHISPER && EditText(name).empty()
                            ? name
                            : Child(GM_CHAT_CHILD_MESSAGE));
        }
        return 0;
      case GM_CHAT_CHILD_LOG:
        if (n.notifyId == GM_CHAT_LOG_NOTIFY_WHISPER && n.param)
          Whisper(reinterpret_cast<const char16_t*>(n.param));
        return 0;
      case GM_CHAT_CHILD_MESSAGE:
      case GM_CHAT_CHILD_NAME:
        if (n.notifyId == NOTIFY_KEY && n.param)
          return OnEditKey(n.childId, *reinterpret_cast<const FrameKeyMsg*>(n.param)) ? 1 : 0;
        if (n.notifyId == NOTIFY_COLOR && n.childId == GM_CHAT_CHILD_MESSAGE && n.param) {
          *reinterpret_cast<u32*>(n.param) = MessageColor();
          return 0;
        }
        if (n.notifyId == CTL_EDIT_NOTIFY_CHANGED) {
          if (n.childId == GM_CHAT_CHILD_NAME)
            SetMessageMax(m_tab);
          CheckLine();
        }
        return 0;
    }
    return 0;
  }

  bool m_tabSaved = false;
  u32 m_classIndex = 0;
  u32 m_checkFlags = 0;
  bool m_inGuild = true;
};

CChatWindow* Window(u32 frame) {
  auto it = Windows().find(frame);
  return it == Windows().end() ? nullptr : it->second;
}

}  // namespace gmchat_impl

u32 GmChatProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_DESTROY) {
    if (CChatWindow* w = Window(hdr->frameId))
      w->SaveFragments();
    UiCharModelSetSharedValue(0);
  }
  return CtlInstanceProc<CChatWindow>(hdr, msg, param);
}

namespace gmchat_impl {

// Places an edit line's warning at the line's corner toward the middle of
// the screen: right of the line while the line's centre lies in the left
// half, else left of it; above it in the lower half, else below.
void PlaceEditHint(u32 edit) {
  const u32 hint = FrameGetChild(edit, EDIT_HINT);
  if (!hint)
    return;
  const float avail[2] = {EDIT_HINT_MAX_WIDTH, 0};
  float size[2] = {};
  FrameMeasure(size, hint, avail);
  size[0] = std::min(size[0], EDIT_HINT_MAX_WIDTH);
  // The line's outer rectangle in its client's coordinates, where the hint
  // is placed.
  float line[4], client[4], screen[2];
  FrameGetRect(line, edit);
  FrameGetClientRect(client, edit);
  FrameGetScreenDims(screen);
  const bool right = (line[0] + line[2]) / 2 < screen[0] / 2;
  const bool above = (line[1] + line[3]) / 2 < screen[1] / 2;
  const float pos[2] = {right ? line[2] - client[0] : line[0] - client[0] - size[0],
                        above ? line[3] - client[1] : line[1] - client[1] - size[1]};
  FrameSetRect(hint, pos, size);
}

}  // namespace gmchat_impl

u32 GmChatEditClassProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_LAYOUT: {
      const u32 frame = hdr->frameId;
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (FrameIsValid(frame))
        PlaceEditHint(frame);
      return result;
    }
    case FRAME_MSG_KEY_DOWN: {
      const u32 frame = hdr->frameId;
      if (msg && FrameNotify(frame, NOTIFY_KEY, 0, reinterpret_cast<unsigned_ptr>(msg)))
        return 1;
      if (!FrameIsValid(frame))
        return 1;
      break;
    }
    case CTL_EDIT_MSG_DRAW_TEXT: {
      // The text in the colour the window answers, when it answers one.
      const auto* r = static_cast<const FrameTextLayoutRecord*>(msg);
      u32 colour = 0;
      FrameNotify(hdr->frameId, NOTIFY_COLOR, 0, reinterpret_cast<unsigned_ptr>(&colour));
      if (!FrameIsValid(hdr->frameId))
        return 0;
      if (!colour || !r || !r->text)
        break;
      FrameAddTextContent(hdr->frameId, r->text, r->textStyle, r->rect, r->word1,
                          FRAME_TEXT_STYLE_DEFAULT, r->word2, colour,
                          reinterpret_cast<FrameTextParams*>(r->data),
                          static_cast<TArray<HGrModel>*>(r->outList), FRAME_LAYER_TEXT);
      return 0;
    }
    case 85: {
      // The warning hint: 100298 takes it away.
      const u32 text = u32(reinterpret_cast<unsigned_ptr>(msg));
      const u32 hint = FrameGetChild(hdr->frameId, EDIT_HINT);
      if (text == TEXT_SAME) {
        if (hint)
          FrameDestroy(hint);
        return 0;
      }
      u32 h = hint ? hint : FrameCreate(hdr->frameId, 288, EDIT_HINT, &CtlTextMlProc, nullptr, nullptr);
      if (h) {
        if (!hint)
          FrameAddClass(h, &UiCtlTipProc, 0);
        CtlTextMlSetCodedText(h, TextEncode(text));
        FrameInvalidateLayout(hdr->frameId);
      }
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmChatFiltersProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const bool observer = MissionCliIsObserver();
      for (u32 b = 0; b < CHAT_TABS; ++b) {
        const u32 button =
            FrameCreate(hdr->frameId, FILTER_STYLES, b, &UiCtlBtnProc,
                        const_cast<char16_t*>(TextEncode(GmChatFilterLabel(b, observer))), nullptr);
        if (button)
          FrameSendMessage(button, CTLBTN_MSG_SET_CHECKED,
                           reinterpret_cast<void*>(unsigned_ptr(!ChatChannelGetPref(FILTERS[b].channel))),
                           nullptr);
      }
      return 0;
    }
    case FRAME_MSG_LAYOUT: {
      const auto* l = static_cast<const FrameLayoutMsg*>(msg);
      if (!l)
        return 0;
      float pos[2] = {};
      const float size[2] = {l->width, l->height};
      const float w = size[0] / CHAT_TABS;
      for (u32 b = 0; b < CHAT_TABS; ++b)
        if (const u32 button = FrameGetChild(hdr->frameId, b)) {
          pos[0] = w * b;
          const float dims[2] = {w, size[1]};
          FrameSetRect(button, pos, dims);
        }
      return 0;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->childId < CHAT_TABS &&
          (n->notifyId == CTLBTN_NOTIFY_CHECKED || n->notifyId == CTLBTN_NOTIFY_UNCHECKED))
        PrefSetFlag(ChatChannelGetPrefId(FILTERS[n->childId].channel),
                    n->notifyId == CTLBTN_NOTIFY_UNCHECKED ? 1 : 0);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmChatGetState(u32 window) {
  const CChatWindow* w = Window(window);
  return w ? w->m_state : CHAT_STATE_INITIAL;
}

u32 GmChatGetTab(u32 window) {
  const CChatWindow* w = Window(window);
  return w ? w->m_tab : CHAT_TAB_NONE;
}
