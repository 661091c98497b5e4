#include <cmath>
#include <cstring>
#include <limits>

#include "base/os/errdump/ederror.h"
#include "base/os/exe/memory.h"
#include "base/os/input/osinput.h"
#include "engine/event/event_internal.h"

namespace {

struct AsyncState {
  bool keys[KEYS] = {};
  u32 modifiers = 0;
  u32 buttonState = 0;
  u32 relativeMask = 0;
  float lastX = 0, lastY = 0;
  u32 width = 0, height = 0;
};
AsyncState s_asyncState;

struct DeliveredState {
  bool keys[KEYS] = {};
  u32 modifiers = 0;
  float x = 0, y = 0;
  u32 buttons = 0;
  u32 width = 0, height = 0;
};
DeliveredState s_delivered;

u32 s_imeIndicator = 0;
u32 s_imeLanguage = 0;

u32 FloatBits(float value) {
  u32 bits;
  std::memcpy(&bits, &value, 4);
  return bits;
}

float BitsFloat(u32 bits) {
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

void Fractions(s32 x, s32 y, float* fx, float* fy) {
  const AsyncState& s = s_asyncState;
  *fx = s.width ? static_cast<float>(x) / static_cast<float>(s.width) : 0.0f;
  *fy = s.height ? 1.0f - static_cast<float>(y + 1) / static_cast<float>(s.height) : 0.0f;
}

void AppendMouse(CEventQueue* queue, u32 id, u32 first, u32 second, float x, float y) {
  u32 record[6] = {
      first, second, FloatBits(x), FloatBits(y), s_asyncState.buttonState, s_asyncState.modifiers};
  queue->Append(id, sizeof(record), record);
}

void AppendBlock(CEventQueue* queue, u32 id, void* block, u32 words, bool sumWords) {
  const u32* header = static_cast<const u32*>(block);
  if (!header) {
    return;
  }
  u32 trailing = sumWords ? header[6] + header[7] : header[words - 1];
  if (sumWords) {
    u32 record[9];
    std::memcpy(record, header, 32);
    record[8] = trailing;
    queue->Append(id, sizeof(record), record, trailing,
                  trailing ? static_cast<const u8*>(block) + 32 : nullptr);
  } else {
    queue->Append(id, words * 4, header, trailing,
                  trailing ? static_cast<const u8*>(block) + words * 4 : nullptr);
  }
  FREE(block);
}

void RestoreRelative(CEventQueue* queue) {
  OsInputRestoreCursor();
  s_asyncState.relativeMask = 0;
  u32 shown = 1;
  queue->Append(EVENT_CURSOR_SHOWN, 4, &shown);
}

void Convert(const OsMsg& msg, CEventQueue* queue) {
  AsyncState& s = s_asyncState;
  switch (msg.type) {
    case OS_MSG_CHAR:
    case OS_MSG_IME_CHAR: {
      u32 record[3] = {msg.value & 0xFFFF, msg.flag, s.modifiers};
      queue->Append(msg.type == OS_MSG_CHAR ? EVENT_CHAR : EVENT_IME_CHAR, 12, record);
      return;
    }
    case OS_MSG_APP_DRIVER_ERROR:
      queue->Append(EVENT_APP_DRIVER_ERROR, 0, nullptr);
      return;
    case OS_MSG_APP_DEVICE_RESET:
      queue->Append(EVENT_APP_DEVICE_RESET, 0, nullptr);
      return;
    case OS_MSG_IME_CAND_OPEN:
    case OS_MSG_IME_CAND_CHANGE:
      AppendBlock(queue,
                  msg.type == OS_MSG_IME_CAND_OPEN ? EVENT_IME_CAND_OPEN : EVENT_IME_CAND_CHANGE,
                  msg.extra, 8, false);
      return;
    case OS_MSG_IME_CAND_CLOSE:
      queue->Append(EVENT_IME_CAND_CLOSE, 0, nullptr);
      return;
    case OS_MSG_IME_STATE: {
      u32 record[3] = {static_cast<u32>(msg.x), msg.value, msg.flag};
      s_imeIndicator = msg.value;
      s_imeLanguage = msg.flag;
      queue->Append(EVENT_IME_STATE, 12, record);
      return;
    }
    case OS_MSG_IME_READING:
      AppendBlock(queue, EVENT_IME_READING, msg.extra, 4, false);
      return;
    case OS_MSG_IME_READING_CLOSE:
      queue->Append(EVENT_IME_READING_CLOSE, 0, nullptr);
      return;
    case OS_MSG_IME_SELECTION: {
      u32 record[3] = {static_cast<u32>(msg.x), msg.value, msg.flag};
      queue->Append(EVENT_IME_SELECTION, 12, record);
      return;
    }
    case OS_MSG_IME_COMPOSITION:
      AppendBlock(queue, EVENT_IME_COMPOSITION, msg.extra, 8, true);
      return;
    case OS_MSG_KEY_DOWN: {
      u32 key = msg.value;
      if (key >= KEYS)
        return;
      s.keys[key] = true;
      if (key <= KEY_SHIFT)
        s.modifiers |= 1u << key;
      u32 record[3] = {key, msg.flag, s.modifiers};
      queue->Append(EVENT_KEY_DOWN, 12, record);
      return;
    }
    case OS_MSG_KEY_UP: {
      u32 key = msg.value;
      if (key >= KEYS)
        return;
      if (!s.keys[key]) {
        if (key != KEY_PRINT_SCREEN)
          return;
        u32 down[3] = {key, 0, s.modifiers};
        queue->Append(EVENT_KEY_DOWN, 12, down);
      }
      s.keys[key] = false;
      if (key <= KEY_SHIFT)
        s.modifiers &= ~(1u << key);
      u32 record[3] = {key, msg.flag, s.modifiers};
      queue->Append(EVENT_KEY_UP, 12, record);
      return;
    }
    case OS_MSG_KILL_FOCUS:
      queue->Append(EVENT_FOCUS_LOST, 0, nullptr);
      return;
    case OS_MSG_BUTTON_DOWN: {
      u32 button = msg.value;
      if (button >= BUTTONS || (s.buttonState & (1u << button)))
        return;
      float x, y;
      if (s.relativeMask) {
        x = s.lastX = std::numeric_limits<float>::infinity();
        y = s.lastY;
      } else {
        Fractions(msg.x, msg.y, &x, &y);
        s.lastX = x;
        s.lastY = y;
      }
      s.buttonState |= 1u << button;
      AppendMouse(queue, EVENT_BUTTON_DOWN, button, msg.flag, x, y);
      return;
    }
    case OS_MSG_MOUSE_LEAVE:
      queue->Append(EVENT_MOUSE_LEAVE, 0, nullptr);
      return;
    case OS_MSG_MOUSE_MOVE: {
      if (s.relativeMask) {
        float dx = s.width ? static_cast<float>(msg.x) / static_cast<float>(s.width) : 0.0f;
        float dy = s.height ? -static_cast<float>(msg.y) / static_cast<float>(s.height) : 0.0f;
        AppendMouse(queue, EVENT_MOUSE_RELATIVE, BUTTON_NONE, 0, dx, dy);
        return;
      }
      float x, y;
      Fractions(msg.x, msg.y, &x, &y);
      if (x == s.lastX && y == s.lastY)
        return;
      s.lastX = x;
      s.lastY = y;
      AppendMouse(queue, EVENT_MOUSE_MOVE, BUTTON_NONE, 0, x, y);
      return;
    }
    case OS_MSG_BUTTON_UP: {
      u32 button = msg.value;
      if (button >= BUTTONS || !(s.buttonState & (1u << button)))
        return;
      float x = s.lastX, y = s.lastY;
      if (s.relativeMask & (1u << button)) {
        s.relativeMask &= ~(1u << button);
        if (!s.relativeMask)
          RestoreRelative(queue);
      } else {
        Fractions(msg.x, msg.y, &x, &y);
        s.lastX = x;
        s.lastY = y;
      }
      s.buttonState &= ~(1u << button);
      AppendMouse(queue, EVENT_BUTTON_UP, button, 0, x, y);
      return;
    }
    case OS_MSG_CAPTURE_LOST: {
      if (s.relativeMask)
        RestoreRelative(queue);
      u32 held = s.buttonState;
      s.buttonState = 0;
      for (u32 button = 0; button < BUTTONS; ++button) {
        if (held & (1u << button))
          AppendMouse(queue, EVENT_BUTTON_UP, button, 0, s.lastX, s.lastY);
      }
      return;
    }
    case OS_MSG_WHEEL: {
      if (s.relativeMask)
        return;
      float x, y;
      Fractions(msg.x, msg.y, &x, &y);
      s.lastX = x;
      s.lastY = y;
      AppendMouse(queue, EVENT_WHEEL, msg.value, 0, x, y);
      return;
    }
    case OS_MSG_MOVE: {
      u32 record[2] = {static_cast<u32>(msg.x), static_cast<u32>(msg.y)};
      queue->Append(EVENT_WINDOW_MOVE, 8, record);
      return;
    }
    case OS_MSG_ACTIVATE_APP: {
      u32 active = msg.value ? 1 : 0;
      queue->Append(EVENT_ACTIVATE, 4, &active);
      return;
    }
    case OS_MSG_ACTIVATE:
      if (msg.value)
        return;
      for (u32 key = 0; key < KEYS; ++key) {
        if (s.keys[key]) {
          u32 record[3] = {key, 0, 0};
          queue->Append(EVENT_KEY_UP, 12, record);
          s.keys[key] = false;
        }
      }
      s.modifiers = 0;
      return;
    case OS_MSG_SET_FOCUS:
      queue->Append(EVENT_FOCUS_GAINED, 0, nullptr);
      return;
    case OS_MSG_SIZE: {
      s.width = static_cast<u32>(msg.x);
      s.height = static_cast<u32>(msg.y);
      u32 record[2] = {s.width, s.height};
      queue->Append(EVENT_WINDOW_SIZE, 8, record);
      return;
    }
    default:
      FREE(msg.extra);
      return;
  }
}

}  // namespace

void EventOsInputSync(CEventQueue* queue) {
  bool quit = false;
  while (!quit && OsInputPumpMessages(&quit)) {
  }
  OsMsg msg;
  while (OsInputGetRecord(&msg))
    Convert(msg, queue);
  if (quit)
    queue->Append(EVENT_QUIT, 0, nullptr);
}

void EventTrackInput(u32 id, const void* record) {
  const auto* words = static_cast<const u32*>(record);
  DeliveredState& d = s_delivered;
  switch (id) {
    case EVENT_KEY_DOWN:
    case EVENT_KEY_UP:
      if (words[0] < KEYS)
        d.keys[words[0]] = id == EVENT_KEY_DOWN;
      d.modifiers = words[2];
      return;
    case EVENT_BUTTON_DOWN:
    case EVENT_MOUSE_MOVE:
    case EVENT_BUTTON_UP:
    case EVENT_WHEEL:
      d.x = BitsFloat(words[2]);
      d.y = BitsFloat(words[3]);
      d.buttons = words[4];
      return;
    case EVENT_WINDOW_SIZE:
      d.width = words[0];
      d.height = words[1];
      return;
    default:
      return;
  }
}

void IEventInputReset() {
  s_asyncState = AsyncState();
  s_delivered = DeliveredState();
  s_imeIndicator = s_imeLanguage = 0;
}

bool EventIsKeyDown(u32 key) {
  ASSERTMSG(key < KEYS, "key < KEYS");
  return key < KEYS && s_delivered.keys[key];
}

bool EventIsButtonDown(u32 button) {
  ASSERTMSG(button < BUTTONS, "button < BUTTONS");
  return button < BUTTONS && (s_delivered.buttons & (1u << button));
}

bool EventIsKeyToggled(u32 key) {
  ASSERTMSG(key < KEYS, "key < KEYS");
  return key == KEY_CAPS_LOCK && OsInputIsCapsLockOn(key);
}

void EventGetWindowSize(u32 size[2]) {
  size[0] = s_delivered.width;
  size[1] = s_delivered.height;
}

void EventSetImeStatus(const u32 record[3]) {
  s_imeIndicator = record[1];
  s_imeLanguage = record[2];
}

u32 EventGetImeIndicator() {
  return s_imeIndicator;
}

u32 EventGetImeLanguage() {
  return s_imeLanguage;
}

void EventPostButtonState(u32 button) {
  EventContext* context = IEventActive();
  ASSERTMSG(context, "context");
  if (!context || (context->flags & EVENT_CONTEXT_CAPTURE))
    return;
  ASSERTMSG(s_asyncState.buttonState, "s_asyncState.buttonState");
  if (button >= BUTTONS || !(s_asyncState.buttonState & (1u << button)))
    return;
  if (!OsInputHideCursor())
    return;
  s_asyncState.relativeMask |= 1u << button;
  u32 hidden = 0;
  context->queue.Append(EVENT_CURSOR_SHOWN, 4, &hidden);
}
