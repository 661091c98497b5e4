#include "platform/window/imm.h"

#include <map>
#include <mutex>

#include "platform/window/window.h"
#include "platform/window/window_internal.h"

namespace {

struct ImeState {
  bool available = true;
  bool enabled = false;
  bool open = false;
  std::uint32_t conversion = 0;
  bool composing = false;
  HWin composingWindow = 0;
  std::uint32_t nextSerial = 1;
  std::map<std::uint32_t, WinImeComposition> pending;
  WinImeComposition current;
  bool candidatesOpen = false;
  WinImeCandidateList candidates;
  std::vector<WinImeNotification> notifications;
};

ImeState& Ime() {
  static ImeState s_state;
  return s_state;
}

void PostComposition(HWin window, WinImeComposition composition, std::uint32_t flags) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  ImeState& s = Ime();
  std::uint32_t serial = s.nextSerial++;
  s.pending[serial] = std::move(composition);
  IWinQueue(window, WINMSG_IME_COMPOSITION, serial, flags);
}

}  // namespace

void IImeActivate(const WinMsg& msg) {
  if (msg.message != WINMSG_IME_COMPOSITION)
    return;
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  ImeState& s = Ime();
  auto it = s.pending.find(msg.wParam);
  if (it == s.pending.end())
    return;
  s.current = std::move(it->second);
  s.pending.erase(it);
}

bool WinImeIsAvailable() {
  return Ime().available;
}

void WinImeSetEnabled(bool enabled) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  Ime().enabled = enabled;
  if (!IWinIsDesktop())
    return;
  // The desktop's input method composes only while its text input is on;
  // a composition in progress ends with it.
  if (!enabled)
    WinImeEndComposition(Ime().composingWindow);
  IDesktopSetTextInput(enabled);
}

bool WinImeIsEnabled() {
  return Ime().enabled;
}

bool WinImeGetOpenStatus() {
  return Ime().open;
}

std::uint32_t WinImeGetConversionMode() {
  return Ime().conversion;
}

const WinImeComposition& WinImeGetComposition() {
  return Ime().current;
}

bool WinImeGetCandidateList(WinImeCandidateList* list) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  if (!Ime().candidatesOpen)
    return false;
  *list = Ime().candidates;
  return true;
}

void WinImeNotify(std::uint32_t action, std::uint32_t index, std::uint32_t value) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  Ime().notifications.push_back({action, index, value});
}

void WinImeSetAvailable(bool available) {
  Ime().available = available;
}

void WinImeSetOpen(HWin window, bool open, std::uint32_t conversionMode) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  ImeState& s = Ime();
  s.open = open;
  s.conversion = conversionMode;
  IWinQueue(window, WINMSG_IME_NOTIFY, WIN_IMN_SETCONVERSIONMODE, 0);
  IWinQueue(window, WINMSG_IME_NOTIFY, WIN_IMN_SETOPENSTATUS, 0);
}

void WinImeCompose(HWin window, const std::u16string& text, std::int32_t cursor,
                   const std::vector<std::uint8_t>& attributes,
                   const std::vector<std::uint32_t>& clauses) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  ImeState& s = Ime();
  if (!s.composing) {
    s.composing = true;
    s.composingWindow = window;
    IWinQueue(window, WINMSG_IME_STARTCOMPOSITION, 0, 0);
  }
  WinImeComposition composition;
  composition.text = text;
  composition.cursor = cursor;
  composition.attributes = attributes;
  composition.clauses = clauses;
  std::uint32_t flags = WIN_GCS_COMPSTR | WIN_GCS_CURSORPOS;
  if (!attributes.empty())
    flags |= WIN_GCS_COMPATTR;
  if (!clauses.empty())
    flags |= WIN_GCS_COMPCLAUSE;
  PostComposition(window, std::move(composition), flags);
}

void WinImeCommit(HWin window, const std::u16string& result) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  WinImeComposition composition;
  composition.result = result;
  PostComposition(window, std::move(composition), WIN_GCS_RESULTSTR);
  WinImeEndComposition(window);
}

void WinImeEndComposition(HWin window) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  if (!Ime().composing)
    return;
  Ime().composing = false;
  IWinQueue(window, WINMSG_IME_ENDCOMPOSITION, 0, 0);
}

bool WinImeIsComposing() {
  return Ime().composing;
}

void WinImeOpenCandidates(HWin window, const WinImeCandidateList& list) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  Ime().candidatesOpen = true;
  Ime().candidates = list;
  IWinQueue(window, WINMSG_IME_NOTIFY, WIN_IMN_OPENCANDIDATE, 1);
}

void WinImeChangeCandidates(HWin window, const WinImeCandidateList& list) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  Ime().candidates = list;
  IWinQueue(window, WINMSG_IME_NOTIFY, WIN_IMN_CHANGECANDIDATE, 1);
}

void WinImeCloseCandidates(HWin window) {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  Ime().candidatesOpen = false;
  IWinQueue(window, WINMSG_IME_NOTIFY, WIN_IMN_CLOSECANDIDATE, 1);
}

std::vector<WinImeNotification> WinImeTakeNotifications() {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  std::vector<WinImeNotification> taken;
  taken.swap(Ime().notifications);
  return taken;
}

void WinImeReset() {
  std::lock_guard<std::recursive_mutex> lock(IWinLock());
  Ime() = ImeState();
}
