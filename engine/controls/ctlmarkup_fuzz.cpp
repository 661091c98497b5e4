// Fuzz target of the markup reader: the input, two bytes a character, is a
// text from a player. The reader must stay inside it, move forward on every
// token and end; the value readers get the same text on their own.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/controls/ctlmarkup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t count = size / 2;
  if (count > 0x10000)
    return 0;
  // Exactly the text's characters, so a read past its end is caught.
  std::vector<char16_t> text(count);
  if (count)
    std::memcpy(text.data(), data, count * 2);
  CtlMarkupReader reader(text.data(), u32(count));
  const CtlMarkupStyle base = {0, 0xFF64BEEB, 256, 0xFF78D2FF, 0, 0, -1, 0, 0, {}};
  size_t tokens = 0;
  for (CtlMarkupToken t; (t = reader.Next()) != CtlMarkupToken::END;) {
    if (++tokens > count + 1)
      abort();  // a token that consumed nothing
    if (t == CtlMarkupToken::TEXT) {
      if (reader.Text() < text.data() || reader.Text() + reader.Count() > text.data() + count)
        abort();
      CtlMarkupStyle style;
      reader.Style(&style, base);
    }
  }
  const char16_t* end = text.data() + count;
  const char16_t* p = text.data();
  u32 value;
  CtlMarkupReadUnsigned(&p, end, true, &value);
  p = text.data();
  float coordinate[2];
  CtlMarkupReadCoordinate(&p, end, coordinate);
  p = text.data();
  CtlMarkupParams params = {};
  CtlMarkupReadParams(&p, end, &params);
  return 0;
}
