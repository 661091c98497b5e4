// Text services: the game as a client of a text service that composes into
// a text store the game implements. The store mirrors the focused edit
// control; compositions, candidate lists, reading strings and the open
// state that the service reports become the same input records as those of
// the input-method window messages.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"
#include "platform/window/window.h"

// Result codes of the text-store methods.
constexpr u32 CTF_S_OK = 0;
constexpr u32 CTF_S_ASYNC = 0x00040300;
constexpr u32 CTF_E_NOTIMPL = 0x80004001;
constexpr u32 CTF_E_FAIL = 0x80004005;
constexpr u32 CTF_E_UNEXPECTED = 0x8000FFFF;
constexpr u32 CTF_E_INVALIDARG = 0x80070057;
constexpr u32 CTF_E_NOCONNECTION = 0x80040200;
constexpr u32 CTF_E_INVALIDPOS = 0x80040200;
constexpr u32 CTF_E_ADVISELIMIT = 0x80040201;
constexpr u32 CTF_E_NOLOCK = 0x80040201;
constexpr u32 CTF_E_NOLAYOUT = 0x80040206;
constexpr u32 CTF_E_SYNCHRONOUS = 0x80040208;

// Lock flags.
constexpr u32 CTF_LOCK_SYNC = 1;
constexpr u32 CTF_LOCK_READ = 2;
constexpr u32 CTF_LOCK_READWRITE = 6;

// Insert flags.
constexpr u32 CTF_INSERT_NOQUERY = 1;
constexpr u32 CTF_INSERT_QUERYONLY = 2;

// Active end of a selection.
enum : u32 { CTF_AE_NONE = 0, CTF_AE_START = 1, CTF_AE_END = 2 };

// Variant kinds of attribute values.
constexpr u32 CTF_VT_I4 = 3;
constexpr u32 CTF_VT_BOOL = 11;

struct CtfGuid {
  u32 d1;
  u16 d2, d3;
  u8 d4[8];
  bool operator==(const CtfGuid& other) const = default;
};

constexpr CtfGuid CTF_ATTR_MODE_BIAS = {
    0x372E0716, 0x974F, 0x40AC, {0xA0, 0x88, 0x08, 0xCD, 0xC9, 0x2E, 0xBF, 0xBC}};
constexpr CtfGuid CTF_ATTR_TEXT_ORIENTATION = {
    0x6BAB707F, 0x8785, 0x4C39, {0x8B, 0x52, 0x96, 0xF8, 0x78, 0x30, 0x3F, 0xFB}};
constexpr CtfGuid CTF_ATTR_VERTICAL_WRITING = {
    0x6BBA8195, 0x046F, 0x4EA9, {0xB3, 0x11, 0x97, 0xFD, 0x66, 0xC4, 0x27, 0x4B}};
// The candidate list of the Simplified Chinese service drawn horizontally.
constexpr CtfGuid CTF_CANDIDATE_HORIZONTAL_CHS = {
    0x414AC301, 0x8D95, 0x43C8, {0x99, 0xD0, 0x3F, 0x25, 0xE4, 0x07, 0x69, 0x45}};
// The profile whose candidate list has no second list.
constexpr CtfGuid CTF_PROFILE_SINGLE_LIST = {
    0x037B2C25, 0x480C, 0x4D7F, {0xB0, 0x27, 0xD6, 0xCA, 0x6B, 0x69, 0x78, 0x8A}};

struct CtfSelection {
  u32 start;
  u32 end;
  u32 activeEnd;
  bool interim;
};

struct CtfAttrValue {
  CtfGuid id;
  u32 kind;
  s32 value;
};

struct CtfRun {
  u32 start;
  u32 end;
  u32 attribute;
};

// What the text service gives the store: the lock grants and layout news.
class ICtfStoreSink {
 public:
  virtual ~ICtfStoreSink() = default;
  virtual u32 OnLockGranted(u32 flags) = 0;
  virtual void OnLayoutChange(u32 change, u32 view) = 0;
};

class CCtfTextStore {
 public:
  explicit CCtfTextStore(HWin window, u32 modeBiasAtom = 0);

  u32 AdviseSink(ICtfStoreSink* sink, u32 mask);
  u32 UnadviseSink(ICtfStoreSink* sink);
  u32 RequestLock(u32 flags, u32* lockResult);
  void GetStatus(u32* dynamicFlags, u32* staticFlags) const;
  u32 QueryInsert(u32 start, u32 end, u32* resultStart, u32* resultEnd) const;
  u32 GetSelection(u32 index, u32 count, CtfSelection* selection, u32* fetched) const;
  u32 SetSelection(u32 count, const CtfSelection* selections);
  u32 GetText(s32 start, s32 end, u32 maxChars, std::u16string* text, u32* next) const;
  u32 SetText(u32 flags, s32 start, s32 end, const std::u16string& text);
  u32 InsertTextAtSelection(u32 flags, const char16_t* text, u32 chars, u32* start, u32* end);
  u32 GetFormattedText(s32 start, s32 end, std::u16string* text) const;
  u32 RequestSupportedAttrs(u32 flags, u32 count, const CtfGuid* ids);
  u32 RequestAttrsAtPosition(s32 position, u32 count, const CtfGuid* ids, u32 flags);
  u32 RetrieveRequestedAttrs(u32 count, CtfAttrValue* values, u32* fetched);
  u32 GetEndACP(u32* end) const;
  u32 GetActiveView(u32* view) const;
  u32 GetTextExt(u32 view, WinRect* rect, bool* clipped) const;
  u32 GetScreenExt(u32 view, WinRect* rect) const;
  u32 GetWnd(u32 view, HWin* window) const;
  u32 NotImplemented() const { return CTF_E_NOTIMPL; }

  // The edit control's side.
  void SetEditText(const char16_t* text, u32 chars);
  void SetEditSelection(u32 caret, u32 start, u32 end);
  void SetEditRect(s32 left, s32 top, s32 right, s32 bottom);

  // The composition: the service starts, updates and ends it; after each
  // edit the display attributes over it are given.
  bool OnStartComposition();
  void OnUpdateComposition(u32 start, u32 length);
  void OnEndComposition(u32 start, u32 length);
  void OnEndEdit(const std::vector<CtfRun>& attributes);
  void TerminateComposition();

  const std::u16string& Text() const { return m_text; }
  u32 LockFlags() const { return m_lock; }
  bool Composing() const { return m_composing; }

 private:
  struct Attribute {
    CtfGuid id;
    bool requested;
    u32 kind;
    s32 value;
  };

  bool Editable();
  void ReleaseLock();
  void ReplaceSelection(const char16_t* text, u32 chars);

  HWin m_window;
  std::u16string m_text;
  u32 m_selStart = 0, m_selEnd = 0, m_caret = 0;
  bool m_interim = false;
  WinRect m_rect = {0, 0, 0, 0};
  u32 m_lock = 0;
  bool m_queuedWrite = false;
  bool m_layoutChanged = false;
  bool m_inUpdate = false;
  ICtfStoreSink* m_sink = nullptr;
  u32 m_sinkMask = 0;
  bool m_composing = false;
  u32 m_compStart = 0, m_compEnd = 0;
  std::u16string m_compText;
  std::vector<u8> m_compAttributes;
  Attribute m_attributes[3];
};

// A candidate list as the service shows it.
struct CtfCandidateList {
  std::vector<std::u16string> strings;
  s32 selection = -1;  // -1: not available
  std::vector<u32> pageIndex;
  u32 currentPage = 0;
};

// The module state: availability, the mode, focus and the sinks' records.
bool CtfStart(bool available);
bool CtfIsAvailable();
bool CtfIsActive();  // text services carry the input now
void CtfSetWindow(HWin window);
CCtfTextStore* CtfGetStore();
void CtfShutdown();
void CtfEnable(bool enabled);
void CtfSetCandidateUiHidden(bool gameDraws);
// The input language changed: layouts below 0xE0000000 are text services.
void CtfInputLanguageChanged(u32 layout);

// The UI element sink.
void CtfBeginCandidates(u32 elementId, u32 languageId, const CtfGuid& element);
void CtfUpdateCandidates(u32 elementId, CtfCandidateList* list, bool pageChanged);
void CtfEndCandidates(u32 elementId);
void CtfUpdateReading(const std::u16string& reading, bool vertical, s32 errorIndex);
void CtfEndReading();
// Profile activation and the open-state compartments.
void CtfProfileActivated(bool keyboardLayout, u32 languageId, const CtfGuid& profile);
void CtfOpenStateChanged(u32 languageId, bool koreanCompartment, u32 value);
