// Keyboard routing: the focus, the stack of modal frames, key bindings,
// character captures, the keys held down per frame and the key remap table
// that turns physical keys into the codes bindings listen for.
#include <cstring>
#include <memory>
#include <unordered_map>

#include "base/os/input/osinput.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/frame/framepriv.h"

namespace IFrame {

namespace {

constexpr u32 KEY_CODE_ESCAPE = 9;
constexpr u32 KEY_CODE_F1 = 32;
constexpr u32 KEY_CODE_F12 = 43;
constexpr u32 CAPTURE_KEY = 0xFFFFFFFF;

struct KeyEntry {
  TList<KeyNode> nodes{LINK_OFFSET(KeyNode, tableLink)};
};

using KeyTable = std::unordered_map<u32, std::unique_ptr<KeyEntry>>;

struct KeyState {
  FrameRecord* focus = nullptr;
  // Modal frames, top last, each with the focus current when it was pushed.
  std::vector<FrameRecord*> modal;
  std::vector<FrameRecord*> modalFocus;
  KeyTable bindings;
  KeyTable held;
  TList<KeyNode> captures{LINK_OFFSET(KeyNode, tableLink)};
  u32 imeState = 0;
};
KeyState s_key;

// Physical key -> the code bindings receive; identity until remapped.
u32 s_remapTable[KEYS] = {};
struct RemapInit {
  RemapInit() {
    for (u32 i = 0; i < KEYS; ++i)
      s_remapTable[i] = i;
  }
} s_remapInit;

KeyEntry* Entry(KeyTable& table, u32 key, bool create) {
  auto it = table.find(key);
  if (it != table.end())
    return it->second.get();
  if (!create)
    return nullptr;
  return table.emplace(key, std::make_unique<KeyEntry>()).first->second.get();
}

void FreeNode(KeyNode* node) {
  node->tableLink.Unlink();
  node->frameLink.Unlink();
  delete node;
}

bool Eligible(FrameRecord* frame) {
  if (!frame || NotVisible(frame) || !EnabledTree(frame))
    return false;
  if (frame == s_key.focus || s_key.modal.empty())
    return true;
  FrameRecord* top = s_key.modal.back();
  for (FrameRecord* walk = frame; walk; walk = walk->rel.parent) {
    if (walk == top)
      return true;
  }
  return false;
}

// Whether the candidate (cand, nf) beats the current best (cur, cf) for key k.
bool Beats(FrameRecord* cur, u32 cf, FrameRecord* cand, u32 nf, u32 k) {
  if (!Eligible(cand))
    return false;
  if (!Eligible(cur))
    return true;
  if (k >= KEY_CODE_F1 && k <= KEY_CODE_F12 &&
      ((cf ^ nf) & FRAME_KEY_BINDING))
    return (nf & FRAME_KEY_BINDING) != 0;
  if ((cf ^ nf) & FRAME_KEY_PRIORITY)
    return (nf & FRAME_KEY_PRIORITY) != 0;
  if (cur == s_key.focus)
    return false;
  if (cand == s_key.focus)
    return true;
  if ((cf ^ nf) & FRAME_KEY_IGNORE_MODIFIERS)
    return (cf & FRAME_KEY_IGNORE_MODIFIERS) != 0;
  return DrawingNumber(cur) < DrawingNumber(cand);
}

u32 RequiredMask(u32 code, u32 flags) {
  u32 mask = 0;
  if ((flags & FRAME_KEY_ALT) || code == KEY_ALT)
    mask |= 1u << KEY_ALT;
  if ((flags & FRAME_KEY_CTRL) || code == KEY_CTRL)
    mask |= 1u << KEY_CTRL;
  if ((flags & FRAME_KEY_SHIFT) || code == KEY_SHIFT)
    mask |= 1u << KEY_SHIFT;
  return mask;
}

// Replaces (*target, *flags) with the best binding of `code` that beats it.
bool BestBinding(u32 code, u32 modifiers, u32 compareKey, FrameRecord** target, u32* flags) {
  KeyEntry* entry = Entry(s_key.bindings, code, false);
  if (!entry)
    return false;
  FrameRecord* best = nullptr;
  u32 bestFlags = 0;
  for (KeyNode* node = entry->nodes.Head(); node; node = entry->nodes.Next(node)) {
    if (!(node->flags & FRAME_KEY_IGNORE_MODIFIERS) &&
        RequiredMask(code, node->flags) != modifiers)
      continue;
    if (Beats(best, bestFlags, node->frame, node->flags, compareKey)) {
      best = node->frame;
      bestFlags = node->flags;
    }
  }
  if (!best || !Beats(*target, *flags, best, bestFlags, compareKey))
    return false;
  *target = best;
  *flags = bestFlags;
  return true;
}

FrameKeyMsg KeyRecord(u32 code, u32 repeat, u32 modifiers) {
  return FrameKeyMsg{code, repeat, modifiers};
}

// Moves the focus; the result of the new focus's FRAME_MSG_FOCUS.
u32 SetFocus(FrameRecord* frame) {
  if (frame == s_key.focus)
    return 0;
  if (frame && NotVisible(frame))
    return 0;
  u32 frameId = frame ? frame->id : 0;
  FrameRecord* old = s_key.focus;
  s_key.focus = nullptr;
  if (old) {
    SetState(old, 0, FRAME_STATE_FOCUS, 0);
    Send(old, FRAME_MSG_FOCUS, FrameMsgValue(0), nullptr);
    if (frame) {
      if (s_key.focus)
        return s_key.focus->id;
      if (!IsLive(frameId))
        return 0;
    }
  }
  s_key.focus = frame;
  if (!frame)
    return 0;
  SetState(frame, FRAME_STATE_FOCUS, 0, 0);
  return Send(frame, FRAME_MSG_FOCUS, FrameMsgValue(1), nullptr);
}

// Sends a key-up for every key the frame holds; stops when a handler
// destroys the frame.
void ReleaseHeldKeys(FrameRecord* frame) {
  u32 id = frame->id;
  while (KeyNode* node = frame->keyDispatch.Head()) {
    FrameKeyMsg msg = KeyRecord(node->key, 0, 0);
    FreeNode(node);
    Send(frame, FRAME_MSG_KEY_UP, &msg, nullptr);
    if (!IsLive(id))
      return;
  }
}

void RemoveCapture(FrameRecord* frame) {
  for (KeyNode* node = frame->keyRegister.Head(); node;) {
    KeyNode* next = frame->keyRegister.Next(node);
    if (node->key == CAPTURE_KEY)
      FreeNode(node);
    node = next;
  }
}

void RemoveRegistered(FrameRecord* frame) {
  while (KeyNode* node = frame->keyRegister.Head())
    FreeNode(node);
}

// Sends msgId with msg to the focus when it may take keyboard input.
void ToFocus(u32 msgId, void* msg) {
  if (Eligible(s_key.focus))
    Send(s_key.focus, msgId, msg, nullptr);
}

}  // namespace

bool KeyEligible(FrameRecord* frame) {
  return Eligible(frame);
}

void KeyCreateHook(FrameRecord* frame) {
  if (!(frame->styles & FRAME_STYLE_MODAL))
    return;
  s_key.modal.push_back(frame);
  s_key.modalFocus.push_back(s_key.focus);
  SetFocus(nullptr);
}

void KeyStateHook(FrameRecord* frame, u32 newState, u32 changed) {
  if ((changed & FRAME_STATE_HIDDEN) && s_key.focus && NotVisible(s_key.focus))
    SetFocus(nullptr);
  if ((changed & FRAME_STATE_DISABLED) && (newState & FRAME_STATE_DISABLED) &&
      IsLive(frame->id))
    ReleaseHeldKeys(frame);
}

void KeyDestroyHook(FrameRecord* frame) {
  u32 id = frame->id;
  for (FrameRecord*& saved : s_key.modalFocus) {
    if (saved == frame)
      saved = nullptr;
  }
  if (frame->styles & FRAME_STYLE_MODAL) {
    ASSERTMSG(!s_key.modal.empty(), "s_modalStack.Count()");
    size_t index = s_key.modal.size();
    while (index-- > 0 && s_key.modal[index] != frame) {
    }
    ASSERTMSG(index != size_t(-1), "index != (unsigned)-1");
    if (index != size_t(-1)) {
      FrameRecord* saved = s_key.modalFocus[index];
      s_key.modal.erase(s_key.modal.begin() + index);
      s_key.modalFocus.erase(s_key.modalFocus.begin() + index);
      SetFocus(saved);
      // A saved focus that can no longer take it leaves none.
      if (s_key.focus == frame)
        SetFocus(nullptr);
    }
  } else if (s_key.focus == frame) {
    SetFocus(nullptr);
  }
  if (!IsLive(id))
    return;
  RemoveRegistered(frame);
  ReleaseHeldKeys(frame);
}

void KeyTeardown(FrameRecord* frame) {
  ASSERTMSG(frame != s_key.focus, "Frame::FromKey(this)!= s_focus");
  ASSERTMSG(frame->keyDispatch.Empty() && frame->keyRegister.Empty(),
            "m_dispatchList.Empty() && m_registerList.Empty()");
  // Nothing may keep pointing at a dead record.
  while (KeyNode* node = frame->keyDispatch.Head())
    FreeNode(node);
  RemoveRegistered(frame);
}

void KeyDown(const u32 record[3]) {
  u32 physical = record[0], repeat = record[1], modifiers = record[2];
  if (physical == KEY_CODE_ESCAPE && MouseEscape())
    return;
  KeyEntry* held = repeat ? nullptr : Entry(s_key.held, physical, true);
  FrameRecord* target = s_key.focus;
  u32 delivered = physical;
  u32 flags = 0;
  BestBinding(physical, modifiers, physical, &target, &flags);
  if (physical < KEYS && s_remapTable[physical] != physical &&
      BestBinding(s_remapTable[physical], modifiers, physical, &target, &flags))
    delivered = s_remapTable[physical];
  if (!Eligible(target))
    return;
  if (repeat && target != s_key.focus && !(flags & FRAME_KEY_REPEAT))
    return;
  if (held) {
    KeyNode* node = new KeyNode{delivered, flags, target, physical, TLink(), TLink()};
    held->nodes.LinkTail(node);
    target->keyDispatch.LinkTail(node);
  }
  FrameKeyMsg msg = KeyRecord(delivered, repeat, modifiers);
  Send(target, FRAME_MSG_KEY_DOWN, &msg, nullptr);
}

void KeyUp(const u32 record[3]) {
  auto it = s_key.held.find(record[0]);
  if (it == s_key.held.end())
    return;
  // Handlers may press and release keys meanwhile: take the entry out first.
  std::unique_ptr<KeyEntry> entry = std::move(it->second);
  s_key.held.erase(it);
  while (KeyNode* node = entry->nodes.Head()) {
    FrameRecord* frame = node->frame;
    FrameKeyMsg msg = KeyRecord(node->key, record[1], record[2]);
    FreeNode(node);
    Send(frame, FRAME_MSG_KEY_UP, &msg, nullptr);
  }
}

void KeyReset() {
  s_key.focus = nullptr;
  s_key.modal.clear();
  s_key.modalFocus.clear();
  s_key.bindings.clear();
  s_key.held.clear();
  s_key.imeState = 0;
}

void KeyChar(const u32 record[3]) {
  FrameRecord* best = nullptr;
  u32 bestFlags = 0;
  for (KeyNode* node = s_key.captures.Head(); node; node = s_key.captures.Next(node)) {
    if (Beats(best, bestFlags, node->frame, node->flags, CAPTURE_KEY)) {
      best = node->frame;
      bestFlags = node->flags;
    }
  }
  FrameKeyMsg msg = KeyRecord(record[0], record[1], record[2]);
  if (best) {
    if (!record[1] || (bestFlags & FRAME_KEY_REPEAT))
      Send(best, FRAME_MSG_CHAR, &msg, nullptr);
    return;
  }
  if (Eligible(s_key.focus) && !s_key.focus->keyDispatch.Empty())
    Send(s_key.focus, FRAME_MSG_CHAR, &msg, nullptr);
}

void KeyImeChar(const u32 record[3]) {
  FrameKeyMsg msg = KeyRecord(record[0], record[1], record[2]);
  ToFocus(FRAME_MSG_CHAR, &msg);
}

u32 KeyImeState(const u32 record[3]) {
  u32 old = s_key.imeState;
  s_key.imeState = record[2];
  FrameImeStateMsg msg = {record[1], record[2]};
  ToFocus(FRAME_MSG_IME_STATE_CHANGED, &msg);
  return old;
}

void KeyImeEvent(u32 eventId, const u8* record, u32 bytes) {
  auto word = [record, bytes](u32 index) {
    u32 value = 0;
    if ((index + 1) * 4 <= bytes)
      std::memcpy(&value, record + index * 4, 4);
    return value;
  };
  switch (eventId) {
    case EVENT_IME_CAND_OPEN:
    case EVENT_IME_CAND_CHANGE: {
      FrameImeCandidateMsg msg = {};
      for (u32 i = 0; i < 8; ++i)
        msg.words[i] = word(i);
      msg.data = bytes > 36 ? record + 36 : nullptr;
      ToFocus(eventId == EVENT_IME_CAND_OPEN ? FRAME_MSG_IME_CAND_OPEN : FRAME_MSG_IME_CAND_CHANGE,
              &msg);
      return;
    }
    case EVENT_IME_CAND_CLOSE:
      ToFocus(FRAME_MSG_IME_CAND_CLOSE, nullptr);
      return;
    case EVENT_IME_READING:
      if (!word(1)) {
        ToFocus(FRAME_MSG_IME_READING_CLOSE, nullptr);
      } else {
        FrameImeReadingMsg msg = {{word(0), word(1), word(2), word(3)},
                                  bytes > 16 ? record + 16 : nullptr};
        ToFocus(FRAME_MSG_IME_READING, &msg);
      }
      return;
    case EVENT_IME_READING_CLOSE:
      ToFocus(FRAME_MSG_IME_READING_CLOSE, nullptr);
      return;
    case EVENT_IME_SELECTION: {
      FrameImeSelectionMsg msg = {{word(0), word(1), word(2)}};
      ToFocus(FRAME_MSG_IME_SELECTION, &msg);
      return;
    }
    case EVENT_IME_COMPOSITION: {
      FrameImeCompositionMsg msg = {};
      for (u32 i = 0; i < 5; ++i)
        msg.words[i] = word(i);
      u32 textBytes = word(6);
      // The event layer built the record; a short one still must not be
      // read past its end.
      if (36 + static_cast<u64>(textBytes) > bytes)
        textBytes = bytes > 36 ? bytes - 36 : 0;
      msg.text = reinterpret_cast<const char16_t*>(record + 36);
      msg.length = textBytes / 2;
      msg.clauseCount = word(5);
      msg.clauses = msg.clauseCount ? record + 36 + textBytes : nullptr;
      ToFocus(FRAME_MSG_IME_COMPOSITION, &msg);
      return;
    }
    default:
      return;
  }
}

}  // namespace IFrame

using namespace IFrame;

u32 FrameSetFocus(u32 frameId) {
  FrameRecord* frame = frameId ? FromId(frameId) : nullptr;
  if (frameId && !frame)
    return 0;
  return SetFocus(frame);
}

u32 FrameGetFocus() {
  return s_key.focus ? s_key.focus->id : 0;
}

void FrameAddKeyBinding(u32 frameId, u32 keyCode, u32 flags) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return;
  KeyEntry* entry = Entry(s_key.bindings, keyCode, true);
  for (KeyNode* node = entry->nodes.Head(); node;) {
    KeyNode* next = entry->nodes.Next(node);
    if (node->frame == frame) {
      if (node->flags == (flags | FRAME_KEY_BINDING) ||
          (node->flags & FRAME_KEY_IGNORE_MODIFIERS))
        return;
      if (flags & FRAME_KEY_IGNORE_MODIFIERS)
        FreeNode(node);
    }
    node = next;
  }
  KeyNode* node = new KeyNode{keyCode, flags | FRAME_KEY_BINDING, frame, 0, TLink(), TLink()};
  entry->nodes.LinkTail(node);
  frame->keyRegister.LinkTail(node);
}

void FrameRemoveKeyBinding(u32 frameId, u32 keyCode, u32 flags) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return;
  for (KeyNode* node = frame->keyRegister.Head(); node;) {
    KeyNode* next = frame->keyRegister.Next(node);
    if (node->key == keyCode && (node->flags & FRAME_KEY_BINDING) &&
        (node->flags & ~FRAME_KEY_BINDING) == flags)
      FreeNode(node);
    node = next;
  }
}

void FrameSetKeyCapture(u32 frameId, u32 flags) {
  FrameRecord* frame = Checked(frameId);
  if (!frame)
    return;
  RemoveCapture(frame);
  KeyNode* node = new KeyNode{CAPTURE_KEY, flags, frame, 0, TLink(), TLink()};
  s_key.captures.LinkTail(node);
  frame->keyRegister.LinkTail(node);
}

void FrameClearKeyCapture(u32 frameId) {
  if (FrameRecord* frame = Checked(frameId))
    RemoveCapture(frame);
}

void FrameClearKeyState(u32 frameId) {
  if (FrameRecord* frame = Checked(frameId))
    RemoveRegistered(frame);
}

void FrameGetKeyRemap(u32 count, u32* dest) {
  ASSERTMSG(count == KEYS, "count == arrsize(s_remapTable)");
  if (count != KEYS || !dest)
    return;
  std::memcpy(dest, s_remapTable, sizeof(s_remapTable));
}

void FrameSetKeyRemap(u32 count, const u32* src) {
  ASSERTMSG(count == KEYS, "count == arrsize(s_remapTable)");
  if (count != KEYS || !src)
    return;
  std::memcpy(s_remapTable, src, sizeof(s_remapTable));
  Broadcast(FRAME_MSG_KEY_REMAP, nullptr, nullptr);
}

u32 FrameFindKeyRemap(u32 keyCode, u32* enumIndex, u32* outOsKey) {
  ASSERTMSG(enumIndex, "enumIndex");
  ASSERTMSG(outOsKey, "osKey");
  if (!enumIndex || !outOsKey)
    return 0;
  for (u32 index = *enumIndex; index < KEYS; ++index) {
    if (s_remapTable[index] == keyCode) {
      *outOsKey = index;
      *enumIndex = index + 1;
      return 1;
    }
  }
  *enumIndex = KEYS;
  return 0;
}

u32 FrameGetImeState() {
  return s_key.imeState;
}

bool FrameIsKeyDown(u32 key) {
  return EventIsKeyDown(key);
}

bool FrameIsKeyToggled(u32 key) {
  return EventIsKeyToggled(key);
}
