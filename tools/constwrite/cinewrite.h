// The cut-scene script writer: a scene's readable source (content/cine/
// <scene>.txt) to the QCS1 file the cut-scene client reads
// (game/cinematic/cinescript.h).
//
// A source is UTF-8 text: '#' lines and blank lines are skipped; every other
// line is one statement, its words separated by blanks:
//
//   duration <ms>                      the scene's length (required)
//   flags <n>                          the header's flags word (default 0)
//   key <ms> <eye x y z> <look x y z> <fov radians> [smooth]
//   event <ms> subtitle <text id> <ms>
//   event <ms> title <text id> <text id> <ms>
//   event <ms> bars <on>
//   event <ms> fadein <ms>
//   event <ms> fadeout <ms> <ARGB> <op>
//   event <ms> sequence <agent> <sequence>
//
// Keys and events are written in the order given; the writer checks what
// the reader would refuse (times ascending and within the duration, a field
// of view that is not 0, at least one key) and names the source and line
// of the first fault ("content/cine/opening.txt:4: ..."). It never asserts.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"

struct CineWriteKey {
  u32 time = 0;
  float eye[3] = {};
  float look[3] = {};
  float fov = 1.0f;
  u32 flags = 0;  // bit 1 smooth
};

struct CineWriteEvent {
  u32 time = 0;
  u16 type = 0;
  u16 zero = 0;
  u32 p[4] = {};
};

// A script as the file holds it. Header fields are plain values so tests
// can write damaged files.
struct CineWriteScript {
  u32 magic = 0x31534351;  // "QCS1"
  u16 version = 1;
  u16 flags = 0;
  u32 duration = 0;
  std::vector<CineWriteKey> keys;
  std::vector<CineWriteEvent> events;
};

// Reads a source; false with "name:line: what" on the first bad line.
bool CineWriteParse(const std::string& text, const std::string& name, CineWriteScript* script,
                    std::string* error);
// The file's bytes, exactly as the script says (no checks).
std::vector<u8> CineWriteBytes(const CineWriteScript& script);
