// The QCS1 cut-scene script: a camera path of keys and a list of timed
// events, read from a file of the data archive. Little-endian:
//
//   header, 20 bytes: u32 'QCS1', u16 version 1, u16 flags, u32 duration ms,
//                     u32 K keys, u32 E events
//   K keys, 36 bytes: u32 time ms, f32 eye[3], f32 look[3], f32 fov (radians),
//                     u32 flags (bit 1: move smoothly from the key before)
//   E events, 24 bytes: u32 time ms, u16 type, u16 0, u32 p[4]
//
// Event types: 1 subtitle {text, ms}; 2 title {text, text, ms}; 3 bars {on};
// 4 fade in {ms}; 5 fade out {ms, ARGB, op}; 6 agent sequence {agent,
// sequence}. A file comes from outside: CineScriptRead checks everything
// (sizes, at least one key, key times strictly ascending, event times never
// descending, every time within the duration, a finite field of view that is
// not 0, known event types) and refuses the file with a reason otherwise.
#pragma once

#include <vector>

#include "base/rtl/types.h"

constexpr u32 CINE_SCRIPT_MAGIC = 0x31534351;  // "QCS1"
constexpr u16 CINE_SCRIPT_VERSION = 1;
constexpr u32 CINE_SCRIPT_HEADER_BYTES = 20;
constexpr u32 CINE_SCRIPT_KEY_BYTES = 36;
constexpr u32 CINE_SCRIPT_EVENT_BYTES = 24;
constexpr u32 CINE_KEY_SMOOTH = 0x2;

enum ECineEvent : u32 {
  CINE_EVENT_SUBTITLE = 1,
  CINE_EVENT_TITLE = 2,
  CINE_EVENT_BARS = 3,
  CINE_EVENT_FADE_IN = 4,
  CINE_EVENT_FADE_OUT = 5,
  CINE_EVENT_SEQUENCE = 6,
};

struct CineKey {
  u32 time;
  float eye[3];
  float look[3];
  float fov;
  u32 flags;
};

struct CineEvent {
  u32 time;
  u32 type;
  u32 p[4];
};

struct CineScript {
  u32 flags = 0;
  u32 duration = 0;
  std::vector<CineKey> keys;
  std::vector<CineEvent> events;
};

// Reads a script; false with a short reason (static text) when the bytes
// are not a sound QCS1 script.
bool CineScriptRead(const void* data, u32 bytes, CineScript* out, const char** reason);
