#include "net/filecli/fcbloat.h"

#include <string>
#include <vector>

#include "tools/testing/qvtest.h"

namespace {

std::vector<u8> Container(u8 type) {
  return {'f', 'f', 'v', 'k', type, 1, 2, 3};
}

std::vector<u8> Text(const std::string& text) {
  return std::vector<u8>(text.begin(), text.end());
}

// Files the client cannot expand yet are refused rather than stored
// unexpanded; every other file is stored as it came.
TEST(FcBloat, TypeDecidesExpansion) {
  struct Case {
    const char* what;
    std::vector<u8> data;
    EDownloadBloatType type;
    bool failed;
  };
  const Case cases[] = {
      {"plain data", Text("hello world"), DOWNLOAD_BLOAT_NONE, false},
      {"texture", Text("ATEX...."), DOWNLOAD_BLOAT_TEXTURE, true},
      {"terrain texture", Text("ATTX...."), DOWNLOAD_BLOAT_TERRAIN_TEXTURE, true},
      {"three bytes of a signature", Text("ATE"), DOWNLOAD_BLOAT_NONE, false},
      {"server map", Container(1), DOWNLOAD_BLOAT_SERVER_MAP, false},
      {"damaged model", Container(2), DOWNLOAD_BLOAT_MODEL, true},
      {"damaged map", Container(3), DOWNLOAD_BLOAT_MAP, true},
      {"container type 4", Container(4), DOWNLOAD_BLOAT_NONE, false},
      {"damaged model of the second kind", Container(5), DOWNLOAD_BLOAT_MODEL_2, true},
      {"stored container", Container(8), DOWNLOAD_BLOAT_STORED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const u32 size = static_cast<u32>(c.data.size());
    EXPECT_EQ(DownloadBloatGetType(size, c.data.data()), c.type);
    EXPECT_EQ(DownloadBloatMapType(size, c.data.data()), c.type == DOWNLOAD_BLOAT_MAP ? 3u : 0u);
    bool failed = !c.failed;
    std::vector<u8> expanded{1};
    DownloadBloatFile(0x1234, size, c.data.data(), &failed, &expanded, nullptr);
    EXPECT_EQ(failed, c.failed);
    EXPECT_TRUE(expanded.empty());
  }
}

}  // namespace
