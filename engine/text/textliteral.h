// Posting coded text: a line that goes into the chat log is decoded later,
// away from the module that built it, so numbers that only a lookup can
// name (the player ids of parameter kinds 13 to 15) are rewritten into
// text first. TextEncodeLiteral asks its gate once per rewrite: while the
// gate answers true the names are withheld and each such number becomes an
// empty literal; otherwise each becomes what the lookup gives, as
// TextResolveParams does. Same thread and scratch rules as text.h.
#pragma once

#include "engine/text/text.h"

struct TextLiteralRequest {
  const char16_t* coded;  // a valid coded text
  u32 kindFirst, kindLast;
  bool (*withhold)();   // null: never withheld
  TextLookupFunc lookup;  // null: every name unknown
};

// The rewritten text in the thread's scratch buffers ([0x0100, 0] when the
// input does not validate).
const char16_t* TextEncodeLiteral(const TextLiteralRequest& request);
