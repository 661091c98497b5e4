#include "base/os/ime/ctf.h"

#include <algorithm>
#include <cstring>

#include "base/os/exe/memory.h"
#include "base/os/ime/imeinput.h"
#include "base/os/input/osinput.h"

namespace {

struct CtfState {
  bool available = false;
  bool active = false;
  bool enabledFocused = false;
  bool gameDraws = true;
  bool shuttingDown = false;
  u32 secondList = 1;
  HWin window = 0;
  CCtfTextStore* store = nullptr;
  // The UI element sink.
  u32 candidateElement = 0;
  u32 openCandidates = 0;
  bool listShown = false;
  bool readingShown = false;
  u32 orientation = 0;
  u32 updates = 0;
  // The last values of the two watched compartments.
  u32 openClose = 0;
  u32 koreanOpen = 0;
};
CtfState s_ctf;

bool MayReport() {
  return s_ctf.enabledFocused && !s_ctf.shuttingDown;
}

void Queue(u32 kind, void* block) {
  OsInputAppendRecord({s_ctf.window, kind, 0, 0, block});
}

void QueuePrepared(u32 type, s32 x, u32 value, u32 flag) {
  auto* msg = static_cast<OsMsg*>(ALLOC(sizeof(OsMsg), MEM_FLAG_ZERO));
  msg->type = type;
  msg->x = x;
  msg->value = value;
  msg->flag = flag;
  Queue(OS_MSG_APP_IME_PREPARED, msg);
}

u32 Clamp(u32 value, u32 limit) {
  return value < limit ? value : limit;
}

}  // namespace

// ---- The text store ----

CCtfTextStore::CCtfTextStore(HWin window, u32 modeBiasAtom)
    : m_window(window),
      m_attributes{{CTF_ATTR_MODE_BIAS, false, CTF_VT_I4, static_cast<s32>(modeBiasAtom)},
                   {CTF_ATTR_TEXT_ORIENTATION, false, CTF_VT_I4, 0},
                   {CTF_ATTR_VERTICAL_WRITING, false, CTF_VT_BOOL, 0}} {}

u32 CCtfTextStore::AdviseSink(ICtfStoreSink* sink, u32 mask) {
  if (!sink)
    return CTF_E_INVALIDARG;
  if (m_sink == sink) {
    m_sinkMask = mask;
    return CTF_S_OK;
  }
  if (m_sink)
    return CTF_E_ADVISELIMIT;
  m_sink = sink;
  m_sinkMask = mask;
  return CTF_S_OK;
}

u32 CCtfTextStore::UnadviseSink(ICtfStoreSink* sink) {
  if (!sink || sink != m_sink)
    return CTF_E_NOCONNECTION;
  m_sink = nullptr;
  m_sinkMask = 0;
  return CTF_S_OK;
}

u32 CCtfTextStore::RequestLock(u32 flags, u32* lockResult) {
  if (!m_sink)
    return CTF_E_UNEXPECTED;
  if (!m_lock) {
    m_lock = flags & CTF_LOCK_READWRITE;
    *lockResult = m_sink->OnLockGranted(flags);
    ReleaseLock();
    return CTF_S_OK;
  }
  if (flags & CTF_LOCK_SYNC) {
    *lockResult = CTF_E_SYNCHRONOUS;
    return CTF_S_OK;
  }
  if ((flags & CTF_LOCK_READWRITE) == CTF_LOCK_READWRITE && m_lock == CTF_LOCK_READ) {
    m_queuedWrite = true;
    *lockResult = CTF_S_ASYNC;
    return CTF_S_OK;
  }
  return CTF_E_FAIL;
}

void CCtfTextStore::ReleaseLock() {
  m_lock = 0;
  m_inUpdate = false;  // the service's edit session is over
  if (m_queuedWrite) {
    m_queuedWrite = false;
    u32 result;
    RequestLock(CTF_LOCK_READWRITE, &result);
  }
  if (m_layoutChanged) {
    m_layoutChanged = false;
    if (m_sink)
      m_sink->OnLayoutChange(1, 0);
  }
}

void CCtfTextStore::GetStatus(u32* dynamicFlags, u32* staticFlags) const {
  *dynamicFlags = 0;
  *staticFlags = 2;
}

u32 CCtfTextStore::QueryInsert(u32 start, u32 end, u32* resultStart, u32* resultEnd) const {
  if (start > end || end > m_text.size())
    return CTF_E_INVALIDARG;
  *resultStart = start;
  *resultEnd = end;
  return CTF_S_OK;
}

u32 CCtfTextStore::GetSelection(u32 index, u32 count, CtfSelection* selection, u32* fetched) const {
  *fetched = 0;
  if (!(m_lock & CTF_LOCK_READ))
    return CTF_E_NOLOCK;
  if (!count)
    return CTF_S_OK;
  if (index != 0xFFFFFFFF && index > 1)
    return CTF_E_INVALIDARG;
  u32 activeEnd = m_interim ? CTF_AE_NONE : (m_caret == m_selStart ? CTF_AE_START : CTF_AE_END);
  *selection = {m_selStart, m_selEnd, activeEnd, m_interim};
  *fetched = 1;
  return CTF_S_OK;
}

u32 CCtfTextStore::SetSelection(u32 count, const CtfSelection* selections) {
  if (count > 1)
    return CTF_E_INVALIDARG;
  if (!m_lock)
    return CTF_E_NOLOCK;
  if (!count)
    return CTF_S_OK;
  u32 size = static_cast<u32>(m_text.size());
  m_selStart = Clamp(selections[0].start, size);
  m_selEnd = Clamp(selections[0].end, size);
  m_interim = selections[0].interim;
  m_caret = selections[0].activeEnd == CTF_AE_START && !m_interim ? m_selStart : m_selEnd;
  if (!m_inUpdate && MayReport())
    QueuePrepared(OS_MSG_IME_SELECTION, static_cast<s32>(m_caret), m_selStart, m_selEnd);
  return CTF_S_OK;
}

u32 CCtfTextStore::GetText(s32 start, s32 end, u32 maxChars, std::u16string* text,
                           u32* next) const {
  text->clear();
  if (!(m_lock & CTF_LOCK_READ))
    return CTF_E_NOLOCK;
  s32 size = static_cast<s32>(m_text.size());
  if (start < 0 || start > size)
    return CTF_E_INVALIDPOS;
  if (end < start || end > size)
    end = size;
  u32 chars = std::min(static_cast<u32>(end - start), maxChars);
  text->assign(m_text, static_cast<size_t>(start), chars);
  *next = static_cast<u32>(start) + chars;
  return CTF_S_OK;
}

u32 CCtfTextStore::SetText(u32 flags, s32 start, s32 end, const std::u16string& text) {
  u32 size = static_cast<u32>(m_text.size());
  CtfSelection selection = {Clamp(static_cast<u32>(std::max(start, 0)), size),
                            Clamp(static_cast<u32>(std::max(end, 0)), size), CTF_AE_END, false};
  u32 result = SetSelection(1, &selection);
  if (result != CTF_S_OK)
    return result;
  u32 newStart, newEnd;
  return InsertTextAtSelection(flags & ~CTF_INSERT_QUERYONLY, text.data(),
                               static_cast<u32>(text.size()), &newStart, &newEnd);
}

u32 CCtfTextStore::InsertTextAtSelection(u32 flags, const char16_t* text, u32 chars, u32* start,
                                         u32* end) {
  if ((flags & CTF_INSERT_NOQUERY) && (flags & CTF_INSERT_QUERYONLY))
    return CTF_E_INVALIDARG;
  if ((flags & CTF_INSERT_NOQUERY) && !text)
    return CTF_E_INVALIDARG;
  if (flags & CTF_INSERT_QUERYONLY) {
    *start = m_selStart;
    *end = m_selEnd;
    return CTF_S_OK;
  }
  ReplaceSelection(text, text ? chars : 0);
  *start = m_selStart;
  *end = m_selEnd;
  m_layoutChanged = true;
  return CTF_S_OK;
}

void CCtfTextStore::ReplaceSelection(const char16_t* text, u32 chars) {
  u32 size = static_cast<u32>(m_text.size());
  u32 start = Clamp(m_selStart, size);
  u32 end = std::max(start, Clamp(m_selEnd, size));
  m_text.replace(start, end - start, text ? text : u"", chars);
  m_selStart = start;
  m_selEnd = m_caret = start + chars;
}

u32 CCtfTextStore::GetFormattedText(s32 start, s32 end, std::u16string* text) const {
  u32 next;
  return GetText(start, end, 0xFFFFFFFF, text, &next);
}

u32 CCtfTextStore::RequestSupportedAttrs(u32, u32 count, const CtfGuid* ids) {
  for (Attribute& attribute : m_attributes) {
    attribute.requested = std::find(ids, ids + count, attribute.id) != ids + count;
  }
  return CTF_S_OK;
}

u32 CCtfTextStore::RequestAttrsAtPosition(s32 position, u32 count, const CtfGuid* ids, u32 flags) {
  if (position < 0 || position > static_cast<s32>(m_text.size()))
    return CTF_E_INVALIDPOS;
  return RequestSupportedAttrs(flags, count, ids);
}

u32 CCtfTextStore::RetrieveRequestedAttrs(u32 count, CtfAttrValue* values, u32* fetched) {
  *fetched = 0;
  for (Attribute& attribute : m_attributes) {
    if (!attribute.requested || *fetched >= count)
      continue;
    values[(*fetched)++] = {attribute.id, attribute.kind, attribute.value};
    attribute.requested = false;
  }
  return CTF_S_OK;
}

u32 CCtfTextStore::GetEndACP(u32* end) const {
  if (!m_lock)
    return CTF_E_NOLOCK;
  *end = m_selEnd;
  return CTF_S_OK;
}

u32 CCtfTextStore::GetActiveView(u32* view) const {
  *view = 0;
  return CTF_S_OK;
}

u32 CCtfTextStore::GetTextExt(u32 view, WinRect* rect, bool* clipped) const {
  if (view != 0)
    return CTF_E_INVALIDARG;
  WinRect client;
  if (!WinGetClientRect(m_window, &client))
    return CTF_E_NOLAYOUT;
  WinRect r = m_rect;
  *clipped = r.left < client.left || r.top < client.top || r.right > client.right ||
             r.bottom > client.bottom;
  r.left = std::clamp(r.left, client.left, client.right);
  r.right = std::clamp(r.right, client.left, client.right);
  r.top = std::clamp(r.top, client.top, client.bottom);
  r.bottom = std::clamp(r.bottom, client.top, client.bottom);
  WinPoint topLeft = {r.left, r.top}, bottomRight = {r.right, r.bottom};
  WinClientToScreen(m_window, &topLeft);
  WinClientToScreen(m_window, &bottomRight);
  *rect = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  return CTF_S_OK;
}

u32 CCtfTextStore::GetScreenExt(u32 view, WinRect* rect) const {
  if (view != 0)
    return CTF_E_INVALIDARG;
  WinRect client;
  if (!m_window || !WinGetClientRect(m_window, &client))
    return CTF_E_NOLAYOUT;
  WinPoint topLeft = {0, 0};
  WinClientToScreen(m_window, &topLeft);
  *rect = {topLeft.x, topLeft.y, topLeft.x + client.right, topLeft.y + client.bottom};
  return CTF_S_OK;
}

u32 CCtfTextStore::GetWnd(u32 view, HWin* window) const {
  if (view != 0)
    return CTF_E_INVALIDARG;
  *window = m_window;
  return CTF_S_OK;
}

bool CCtfTextStore::Editable() {
  // The edit control's changes take a read-write lock for themselves and
  // are dropped while the service holds one.
  if (m_lock)
    return false;
  return true;
}

void CCtfTextStore::SetEditText(const char16_t* text, u32 chars) {
  if (!Editable())
    return;
  m_text.assign(text ? text : u"", text ? chars : 0);
}

void CCtfTextStore::SetEditSelection(u32 caret, u32 start, u32 end) {
  if (!Editable())
    return;
  u32 size = static_cast<u32>(m_text.size());
  m_selStart = Clamp(std::min(start, end), size);
  m_selEnd = Clamp(std::max(start, end), size);
  m_caret = Clamp(caret, size);
}

void CCtfTextStore::SetEditRect(s32 left, s32 top, s32 right, s32 bottom) {
  m_rect = {left, top, right, bottom};
}

bool CCtfTextStore::OnStartComposition() {
  if (!m_composing) {
    m_composing = true;
    m_compText.clear();
    m_compAttributes.clear();
  }
  return true;
}

void CCtfTextStore::OnUpdateComposition(u32 start, u32 length) {
  u32 size = static_cast<u32>(m_text.size());
  start = Clamp(start, size);
  length = Clamp(length, size - start);
  std::u16string text = m_text.substr(start, std::min<u32>(length, IME_MAX_STRING));
  if (text != m_compText) {
    m_compText = text;
    m_compAttributes.assign(text.size(), 0);
  }
  m_compStart = start;
  m_compEnd = start + length;
  // Up to the end of the edit, the composition record carries the
  // selection the service sets.
  m_inUpdate = true;
}

void CCtfTextStore::OnEndEdit(const std::vector<CtfRun>& attributes) {
  m_inUpdate = false;
  m_compAttributes.assign(m_compText.size(), 0);
  for (const CtfRun& run : attributes) {
    u32 attribute = run.attribute > 5 ? 6 : run.attribute;
    for (u32 i = run.start;
         i < run.end && i >= m_compStart && i - m_compStart < m_compAttributes.size(); ++i)
      m_compAttributes[i - m_compStart] = static_cast<u8>(attribute);
  }
  std::vector<CtfRun> runs;
  for (u32 i = 0; i < m_compAttributes.size(); ++i) {
    if (runs.empty() || runs.back().attribute != m_compAttributes[i])
      runs.push_back({m_compStart + i, m_compStart + i + 1, m_compAttributes[i]});
    else
      runs.back().end = m_compStart + i + 1;
  }
  u32 textBytes = static_cast<u32>(m_text.size() * 2);
  u32 clauseBytes = static_cast<u32>(runs.size() * 12);
  u32 header[8] = {m_selStart,
                   m_selEnd,
                   m_caret,
                   m_composing ? 1u : 0u,
                   m_interim ? 1u : 0u,
                   static_cast<u32>(runs.size()),
                   textBytes,
                   clauseBytes};
  auto* block = static_cast<u8*>(ALLOC(sizeof(header) + textBytes + clauseBytes, 0));
  std::memcpy(block, header, sizeof(header));
  if (textBytes)
    std::memcpy(block + sizeof(header), m_text.data(), textBytes);
  for (size_t i = 0; i < runs.size(); ++i) {
    u32 words[3] = {runs[i].start, runs[i].end, runs[i].attribute};
    std::memcpy(block + sizeof(header) + textBytes + i * 12, words, 12);
  }
  if (s_ctf.shuttingDown) {
    FREE(block);
    return;
  }
  Queue(0x8005, block);
}

void CCtfTextStore::OnEndComposition(u32 start, u32 length) {
  m_composing = false;
  m_compStart = m_compEnd = start + length;
  if (length)
    m_selEnd = m_selStart;
}

void CCtfTextStore::TerminateComposition() {
  m_composing = false;
}

// ---- The module ----

bool CtfStart(bool available) {
  s_ctf = CtfState();
  s_ctf.available = available;
  s_ctf.active = available;
  return available;
}

bool CtfIsAvailable() {
  return s_ctf.available;
}

bool CtfIsActive() {
  return s_ctf.available && s_ctf.active;
}

void CtfSetWindow(HWin window) {
  if (!s_ctf.available)
    return;
  s_ctf.window = window;
  delete s_ctf.store;
  s_ctf.store = new CCtfTextStore(window);
}

CCtfTextStore* CtfGetStore() {
  return s_ctf.store;
}

void CtfShutdown() {
  s_ctf.shuttingDown = true;
  delete s_ctf.store;
  s_ctf = CtfState();
}

void CtfEnable(bool enabled) {
  s_ctf.enabledFocused = enabled;
}

void CtfSetCandidateUiHidden(bool gameDraws) {
  s_ctf.gameDraws = gameDraws;
}

void CtfInputLanguageChanged(u32 layout) {
  if (s_ctf.available)
    s_ctf.active = layout < 0xE0000000;
}

void CtfBeginCandidates(u32 elementId, u32 languageId, const CtfGuid& element) {
  if (!s_ctf.gameDraws)
    return;
  s_ctf.candidateElement = elementId;
  ++s_ctf.openCandidates;
  s_ctf.updates = 0;
  u32 primary = languageId & 0x3FF;
  if (primary == 0x11)
    s_ctf.orientation = 1;
  else if (primary == 4)
    s_ctf.orientation =
        languageId >= 0x800 && languageId <= 0xBFF && element == CTF_CANDIDATE_HORIZONTAL_CHS ? 0
                                                                                              : 1;
  else
    s_ctf.orientation = 0;
}

void CtfUpdateCandidates(u32 elementId, CtfCandidateList* list, bool pageChanged) {
  if (!s_ctf.gameDraws || elementId != s_ctf.candidateElement)
    return;
  u32 count = static_cast<u32>(list->strings.size());
  if (pageChanged) {
    // Pages of 10 when a page of the service holds 10 or more, else of 9.
    u32 largest = 0;
    for (size_t i = 0; i < list->pageIndex.size(); ++i) {
      u32 next = i + 1 < list->pageIndex.size() ? list->pageIndex[i + 1] : count;
      largest = std::max(largest, next - list->pageIndex[i]);
    }
    u32 size = largest >= 10 ? 10 : 9;
    list->pageIndex.clear();
    for (u32 start = 0; start < count; start += size)
      list->pageIndex.push_back(start);
    if (list->pageIndex.empty())
      list->pageIndex.push_back(0);
    if (list->selection >= 0)
      list->currentPage = static_cast<u32>(list->selection) / size;
  }
  u32 page = std::min<u32>(list->currentPage, static_cast<u32>(list->pageIndex.size()) - 1);
  u32 pageStart = list->pageIndex.empty() ? 0 : list->pageIndex[page];
  u32 pageEnd = page + 1 < list->pageIndex.size() ? list->pageIndex[page + 1] : count;
  pageEnd = std::min(pageEnd, pageStart + IME_MAX_CANDIDATES);
  std::vector<char16_t> strings;
  u32 shown = 0;
  for (u32 i = pageStart; i < pageEnd; ++i, ++shown) {
    const std::u16string& candidate = list->strings[i];
    for (size_t c = 0; c < candidate.size() && c < IME_MAX_STRING && candidate[c] > 32; ++c)
      strings.push_back(candidate[c]);
    strings.push_back(0);
  }
  u32 stringBytes = static_cast<u32>(strings.size() * 2);
  u32 header[8] = {s_ctf.orientation,
                   count,
                   s_ctf.secondList,
                   static_cast<u32>(list->selection),
                   pageStart,
                   std::max<u32>(shown, 9),
                   shown,
                   stringBytes};
  auto* block =
      static_cast<u8*>(ALLOC(sizeof(header) + IME_MAX_CANDIDATES * 256 * 2, MEM_FLAG_ZERO));
  std::memcpy(block, header, sizeof(header));
  if (stringBytes)
    std::memcpy(block + sizeof(header), strings.data(), stringBytes);
  s_ctf.listShown = true;
  Queue(s_ctf.updates++ == 0 ? 0x8007 : 0x8006, block);
}

void CtfEndCandidates(u32 elementId) {
  if (!s_ctf.gameDraws || !s_ctf.openCandidates)
    return;
  if (--s_ctf.openCandidates == 0) {
    s_ctf.listShown = false;
    Queue(0x8008, nullptr);
  }
}

void CtfUpdateReading(const std::u16string& reading, bool vertical, s32 errorIndex) {
  if (!s_ctf.gameDraws)
    return;
  u32 chars = static_cast<u32>(std::min<size_t>(reading.size(), IME_MAX_STRING));
  u32 header[4] = {vertical ? 0u : 1u, chars, static_cast<u32>(errorIndex), chars * 4};
  auto* block = static_cast<u8*>(ALLOC(sizeof(header) + chars * 4, MEM_FLAG_ZERO));
  std::memcpy(block, header, sizeof(header));
  for (u32 i = 0; i < chars; ++i)
    std::memcpy(block + sizeof(header) + i * 4, &reading[i], 2);
  s_ctf.readingShown = true;
  Queue(0x8009, block);
}

void CtfEndReading() {
  if (!s_ctf.gameDraws)
    return;
  s_ctf.readingShown = false;
  Queue(0x800A, nullptr);
}

// The open flag of a language: Korean reads its own compartment.
static u32 OpenFlag(u32 languageId) {
  if ((languageId & 0x3FF) == 0x12)
    return s_ctf.koreanOpen == 1 ? 1 : 0;
  return s_ctf.openClose ? 1 : 0;
}

void CtfProfileActivated(bool keyboardLayout, u32 languageId, const CtfGuid& profile) {
  if (keyboardLayout) {
    if (MayReport())
      QueuePrepared(OS_MSG_IME_STATE, 1, 0, IME_LANG_NONE);
    return;
  }
  s_ctf.secondList = profile == CTF_PROFILE_SINGLE_LIST ? 0 : 1;
  if (MayReport())
    QueuePrepared(OS_MSG_IME_STATE, 1, OpenFlag(languageId), ImeLanguageOfLayout(languageId));
}

void CtfOpenStateChanged(u32 languageId, bool koreanCompartment, u32 value) {
  (koreanCompartment ? s_ctf.koreanOpen : s_ctf.openClose) = value;
  bool korean = (languageId & 0x3FF) == 0x12;
  if (korean != koreanCompartment)
    return;
  if (MayReport())
    QueuePrepared(OS_MSG_IME_STATE, 1, OpenFlag(languageId), ImeLanguageOfLayout(languageId));
}
