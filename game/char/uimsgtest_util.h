// Test support shared by the client tests' recording frames: handing over
// the UI messages recorded since the last look, and the coded and fixed-size
// texts their rows carry.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/text/text.h"
#include "game/const/const.h"

namespace UiMsgTest {

// The messages of `record` since the last look; `record` starts over.
template <typename Msg>
std::vector<Msg> TakeUiMsgs(std::vector<Msg>& record) {
  std::vector<Msg> msgs;
  msgs.swap(record);
  return msgs;
}

// The ids of the messages of `record` since the last look; `record` starts over.
template <typename Msg>
std::vector<u32> TakeUiIds(std::vector<Msg>& record) {
  std::vector<u32> ids;
  for (const Msg& m : TakeUiMsgs(record))
    ids.push_back(m.id);
  return ids;
}

// A coded text that shows a literal text, as names travel in coded text.
inline std::u16string Literal(const std::u16string& text) {
  TextBuffer buffer;
  TextEncodeToBufferParams(&buffer, CONST_TEXT_TIME_LITERAL, TEXT_PARAM_STR1, text.c_str());
  return std::u16string(buffer.Ptr(), buffer.words.size() - 1);
}

// Fills a fixed-size text of a row, cut to fit and padded with zeros.
template <size_t N>
void Put(char16_t (&dest)[N], const std::u16string& text) {
  std::memset(dest, 0, sizeof(dest));
  std::memcpy(dest, text.data(), std::min(N, text.size()) * sizeof(char16_t));
}

}  // namespace UiMsgTest
