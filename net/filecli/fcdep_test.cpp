#include "net/filecli/fcdep.h"

#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "tools/testing/qvtest.h"

namespace fcdep_test {

namespace {

using Words = std::vector<u32>;

std::vector<u8> TableBytes(const Words& words, u32 extraBytes = 0) {
  std::vector<u8> out(4 * words.size() + extraBytes);
  for (size_t i = 0; i < words.size(); ++i)
    BytePut32(out.data() + 4 * i, words[i]);
  return out;
}

u32 Load(const Words& words, u32 extraBytes = 0) {
  const std::vector<u8> bytes = TableBytes(words, extraBytes);
  return FcDepLoad(static_cast<u32>(bytes.size()), bytes.data());
}

class FcDepTest : public ::testing::Test {
 protected:
  void TearDown() override {
    FcDepFreeSortContext(m_sort);
    FcDepClear();
  }

  // Base ids after expansion.
  Words Expand(const Words& baseIds, bool noDependencies = false) {
    std::vector<FcDepPair> list;
    for (u32 baseId : baseIds)
      list.push_back({0, baseId});
    FcDepExpand(&list, &m_sort, noDependencies);
    Words out;
    for (const FcDepPair& pair : list) {
      EXPECT_EQ(FcDepFileId(pair.baseId), pair.fileId);
      out.push_back(pair.baseId);
    }
    return out;
  }

  FcDepSortContext* m_sort = nullptr;
};

TEST_F(FcDepTest, LoadChecksFramingAndGraph) {
  struct Case {
    const char* what;
    Words words;
    u32 extraBytes;
    u32 error;
  };
  const Case cases[] = {
      {"exactly the leading zero", {0}, 0, FCDEP_OK},
      {"3 bytes", {}, 3, FCDEP_ERROR_SHORT},
      {"entry cut before its base id", {0, 7}, 0, FCDEP_ERROR_SHORT},
      {"stray bytes after the last entry", {0, 7, 100, 0}, 2, FCDEP_ERROR_SHORT},
      {"leading word not zero", {1, 7, 100, 0}, 0, FCDEP_ERROR_HEADER},
      {"file id 0", {0, 0, 100, 0}, 0, FCDEP_ERROR_FILE_ID},
      {"base id 0", {0, 7, 0, 0}, 0, FCDEP_ERROR_BASE_ID},
      {"ends right after the base id", {0, 7, 100}, 0, FCDEP_ERROR_UNTERMINATED},
      {"ends inside the dependencies", {0, 7, 100, 0, 8, 101, 100}, 0,
       FCDEP_ERROR_UNTERMINATED},
      {"entry without dependencies", {0, 7, 100, 0}, 0, FCDEP_OK},
      {"base id listed twice", {0, 7, 100, 0, 8, 100, 0}, 0, FCDEP_ERROR_DUPLICATE},
      {"dependency not listed", {0, 7, 100, 555, 0}, 0, FCDEP_ERROR_UNKNOWN_DEPENDENCY},
      {"file depending on itself", {0, 7, 100, 100, 0}, 0, FCDEP_ERROR_CYCLE},
      {"three files in a ring", {0, 7, 100, 101, 0, 8, 101, 102, 0, 9, 102, 100, 0}, 0,
       FCDEP_ERROR_CYCLE},
      {"shared dependency is no cycle", {0, 7, 100, 101, 102, 0, 8, 101, 102, 0, 9, 102, 0}, 0,
       FCDEP_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FcDepClear();
    EXPECT_EQ(Load(c.words, c.extraBytes), c.error);
    std::vector<FcDepPair> parsed;
    const std::vector<u8> bytes = TableBytes(c.words, c.extraBytes);
    const u32 framing = FcDepParseList(static_cast<u32>(bytes.size()), bytes.data(), &parsed);
    EXPECT_EQ(framing, c.error <= FCDEP_ERROR_UNTERMINATED ? c.error : FCDEP_OK);
  }
}

TEST_F(FcDepTest, RefusedTableKeepsThePreviousOne) {
  ASSERT_EQ(Load({0, 7, 100, 0, 8, 101, 100, 0}), FCDEP_OK);
  EXPECT_EQ(Load({0, 9, 100, 0, 10, 101, 555, 0}), FCDEP_ERROR_UNKNOWN_DEPENDENCY);
  std::vector<FcDepPair> all;
  FcDepListAll(&all);
  EXPECT_EQ(all, (std::vector<FcDepPair>{{7, 100}, {8, 101}}));
  // A good table replaces the lookup.
  ASSERT_EQ(Load({0, 9, 100, 0}), FCDEP_OK);
  EXPECT_EQ(FcDepFileId(100), 9u);
  EXPECT_EQ(FcDepFileId(101), 0u);
}

TEST_F(FcDepTest, ExpansionPutsDependenciesFirst) {
  // A (100) needs B (101) and C (102); B needs D (103); E (104) stands alone.
  ASSERT_EQ(Load({0, 1, 100, 101, 102, 0, 2, 101, 103, 0, 3, 102, 0, 4, 103, 0, 5, 104, 0}),
            FCDEP_OK);
  struct Case {
    const char* what;
    Words request;
    bool noDependencies;
    Words expected;
  };
  const Case cases[] = {
      {"later dependencies first", {100}, false, {102, 103, 101, 100}},
      {"a dependency also requested comes once, first", {100, 101}, false,
       {102, 103, 101, 100}},
      {"requested order kept", {104, 101}, false, {104, 103, 101}},
      {"unknown base ids dropped", {999, 104, 998}, false, {104}},
      {"without dependencies", {100, 104}, true, {100, 104}},
      {"nothing requested", {}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Expand(c.request, c.noDependencies), c.expected);
  }
}

TEST_F(FcDepTest, SharedDependenciesAreWalkedOnce) {
  // A ladder of diamonds: record k needs k+1 and k+2, so the paths from the
  // top down number in the billions while the records number 64.
  constexpr u32 kRecords = 64;
  Words words{0};
  for (u32 k = 0; k < kRecords; ++k) {
    words.push_back(1000 + k);
    words.push_back(100 + k);
    for (u32 d = k + 1; d <= k + 2 && d < kRecords; ++d)
      words.push_back(100 + d);
    words.push_back(0);
  }
  ASSERT_EQ(Load(words), FCDEP_OK);
  Words expected;
  for (u32 k = kRecords; k-- > 0;)
    expected.push_back(100 + k);
  EXPECT_EQ(Expand({100}), expected);
}

TEST_F(FcDepTest, ListAllKeepsTableOrder) {
  ASSERT_EQ(Load({0, 30, 300, 0, 10, 100, 300, 0, 20, 200, 0}), FCDEP_OK);
  std::vector<FcDepPair> all{{1, 1}};
  FcDepListAll(&all);
  EXPECT_EQ(all, (std::vector<FcDepPair>{{1, 1}, {30, 300}, {10, 100}, {20, 200}}));
}

}  // namespace

}  // namespace fcdep_test
