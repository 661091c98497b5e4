// Test support for the tables of requests of the character client's tests:
// a request with the struct images it must put on the game connection, the
// fixture that runs a table of them, and the struct image of a message of
// words.
#pragma once

#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "game/char/chartest_net.h"

namespace CharTest {

struct SendCase {
  const char* name;
  u32 mapKind;
  std::function<void()> request;
  std::vector<std::vector<u8>> expected;  // struct images in order; empty: nothing sent
};

// The struct image of a message of an id and words.
inline std::vector<u8> Words(u32 id, std::initializer_list<u32> words) {
  std::vector<u8> image(4 * (words.size() + 1));
  std::memcpy(image.data(), &id, 4);
  size_t at = 4;
  for (u32 w : words) {
    std::memcpy(image.data() + at, &w, 4);
    at += 4;
  }
  return image;
}

class CharSendTableTest : public CharNetTest {
 protected:
  // Each request on a map of its kind, and what it sent compared.
  void Run(const std::vector<SendCase>& cases) {
    for (const SendCase& c : cases) {
      CharCliMapLoaded(c.mapKind);
      c.request();
      const std::vector<GameSentMsg> sent = Sent();
      ASSERT_EQ(sent.size(), c.expected.size()) << c.name;
      for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i].bytes, c.expected[i]) << c.name << ", message " << i;
    }
  }
};

}  // namespace CharTest
