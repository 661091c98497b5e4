#include "base/rtl/bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(Bytes, RelativeOffsetsStayInsideTheBlock) {
  struct Case {
    const char* what;
    u32 field;
    s32 offset;  // stored at the field
    u64 need;
    bool ok;
    u32 target;
  };
  // A 32-byte block; the offset is counted from its own field.
  const Case cases[] = {
      {"forward", 4, 12, 8, true, 16},
      {"backward", 20, -16, 4, true, 4},
      {"onto itself", 8, 0, 4, true, 8},
      {"the last bytes", 0, 24, 8, true, 24},
      {"nothing needed at the end", 0, 32, 0, true, 32},
      {"one byte too many", 0, 25, 8, false, 0},
      {"past the end", 0, 33, 0, false, 0},
      {"before the start", 4, -8, 0, false, 0},
      {"need larger than any block", 0, 0, u64(1) << 40, false, 0},
      {"field cut by the end", 29, 0, 0, false, 0},
      {"field past the end", 40, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<u8> block(48, 0);  // room for a field written past the 32 bytes
    BytePut32(block.data() + std::min<u32>(c.field, 44), u32(c.offset));
    u32 target = 0xDEAD;
    EXPECT_EQ(ByteRelTarget(block.data(), 32, c.field, c.need, &target), c.ok);
    EXPECT_EQ(target, c.ok ? c.target : 0xDEADu);
  }
}

}  // namespace
