// Keys and key actions as coded text: the frame system's key codes 0 to
// 116 by name (texts CONST_TEXT_KEY_FIRST + code; a code without a name
// shows as "Key n"), and the actions 128 to 297 by number.
#include <algorithm>
#include <iterator>

#include "base/os/errdump/ederror.h"
#include "engine/text/text.h"
#include "game/const/const.h"

namespace {

constexpr u32 PARAM_NUMBER = 1;

// The key codes that have a name of their own.
constexpr u32 NAMED_KEYS[] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,   9,   10,  11,  12,  13,  14,  15,  17,  18,  19, 20,
    21, 22, 23, 24, 25, 26, 27, 28, 29,  30,  31,  32,  33,  34,  35,  36,  37,  38,  39, 40,
    41, 42, 43, 48, 49, 50, 51, 52, 53,  54,  55,  56,  57,  65,  66,  67,  68,  69,  70, 71,
    72, 73, 74, 75, 76, 77, 78, 79, 80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  90, 91,
    92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 112, 113, 114, 115};

}  // namespace

const char16_t* ConstKeyGetText(u32 key) {
  if (key < CONST_KEYS && std::binary_search(std::begin(NAMED_KEYS), std::end(NAMED_KEYS), key))
    return TextEncode(CONST_TEXT_KEY_FIRST + key);
  if (key >= CONST_KEY_FIRST && key < CONST_KEY_TERM)
    return TextEncodeParams(CONST_TEXT_ACTION_NAME, PARAM_NUMBER, key);
  return TextEncodeParams(CONST_TEXT_KEY_UNNAMED, PARAM_NUMBER, key);
}

const char16_t* ConstKeyGetInfo(u32 key) {
  ASSERTMSG(key >= CONST_KEY_FIRST, "key >= CONST_KEY_FIRST");
  ASSERTMSG(key < CONST_KEY_TERM, "key < CONST_KEY_TERM");
  return TextEncodeParams(CONST_TEXT_ACTION_INFO, PARAM_NUMBER, key);
}
