#include "engine/model/amet/amet.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "tools/model/mdlwrite.h"
#include "tools/testing/qvtest.h"

namespace {

MdlAmetTable SampleTable() {
  MdlAmetTable t;
  t.byId = true;
  t.textureIds = {1001, 1002};
  t.colors = {0xFF00FF00, 0x80402010};
  MdlAmetEffect e5{5, 1, {{3, AMET_TEX_TEXTURE, 1, 0x10, -2}, {1, AMET_TEX_COLOR, 0, 0, 0}}};
  MdlAmetEffect e9{9, 2, {{0, AMET_TEX_NONE, 0, 0, 1}}};
  t.effects = {e5, e9};
  return t;
}

TEST(Amet, HeaderChecks) {
  std::vector<u8> file = MdlWriteAmet(SampleTable());
  EXPECT_TRUE(AmetIsValid(file.data(), u32(file.size())));
  struct Case {
    const char* what;
    u32 offset;
    u32 value;
    bool valid;
  };
  const u32 size = u32(file.size());
  const Case cases[] = {
      {"magic", 0, 0x54454D42, false}, {"version 2", 4, 2, false},
      {"third word = size", 8, size, false}, {"third word = size - 1", 8, size - 1, true},
  };
  for (const Case& c : cases) {
    std::vector<u8> damaged = file;
    BytePut32(&damaged[c.offset], c.value);
    EXPECT_EQ(AmetIsValid(damaged.data(), size), c.valid) << c.what;
  }
  // Twelve bytes with a good magic and version are too short.
  std::vector<u8> twelve(file.begin(), file.begin() + 12);
  BytePut32(&twelve[8], 0);
  EXPECT_FALSE(AmetIsValid(twelve.data(), 12));
}

TEST(Amet, EffectLookup) {
  std::vector<u8> file = MdlWriteAmet(SampleTable());
  const u32 size = u32(file.size());
  struct Case {
    u32 id;
    bool found;
    u32 flags, layers;
  };
  const Case cases[] = {{5, true, 1, 2}, {9, true, 2, 1}, {0, false, 0, 0},
                        {7, false, 0, 0}, {10, false, 0, 0}};
  for (const Case& c : cases) {
    AmetLayer layers[16];
    u32 flags = 0, count = 0;
    EXPECT_EQ(AmetFindEffect(file.data(), size, c.id, &flags, layers, 16, &count), c.found)
        << c.id;
    if (c.found) {
      EXPECT_EQ(flags, c.flags);
      EXPECT_EQ(count, c.layers);
    }
  }
  AmetLayer layers[16];
  u32 flags, count;
  ASSERT_TRUE(AmetFindEffect(file.data(), size, 5, &flags, layers, 16, &count));
  EXPECT_EQ(layers[0].blend, 3u);
  EXPECT_EQ(layers[0].texKind, AMET_TEX_TEXTURE);
  EXPECT_EQ(layers[0].texIndex, 1u);
  EXPECT_EQ(layers[0].stageFlags, 0x10u);
  EXPECT_EQ(layers[0].texCoordSource, -2);
  EXPECT_EQ(layers[1].texKind, AMET_TEX_COLOR);
  // A caller with room for one more layer gets one.
  ASSERT_TRUE(AmetFindEffect(file.data(), size, 5, &flags, layers, 1, &count));
  EXPECT_EQ(count, 1u);
}

TEST(Amet, DamagedTablesAreRefusedNotOverread) {
  const std::vector<u8> file = MdlWriteAmet(SampleTable());
  struct Case {
    const char* what;
    u32 offset;
    u32 value;
  };
  const Case cases[] = {
      {"effect count past the end", 16, 100000},
      {"id array offset past the end", 20, 0x7FFFFFF0},
      {"offset array before the start", 28, 0x80000000},
      {"texture count too small for a kind-1 layer", 52, 1},
      {"colour count too small for a kind-0 layer", 60, 0},
  };
  for (const Case& c : cases) {
    std::vector<u8> damaged = file;
    BytePut32(&damaged[c.offset], c.value);
    AmetLayer layers[16];
    u32 flags, count;
    EXPECT_FALSE(AmetFindEffect(damaged.data(), u32(damaged.size()), 5, &flags, layers, 16,
                                &count))
        << c.what;
  }
}

// Binary material keys, override entries and the constant arrays, for
// tables naming files by id and by path.
MdlAmetTable OverrideTable(bool byId) {
  MdlAmetTable t;
  t.byId = byId;
  t.binaryIds = {0x100, 0x200, 0x300};
  t.binaryPaths = {u"a/one.amat", u"b/two.amat", u"c/three.amat"};
  t.constantNames = {"first", "second"};
  t.constantValues = {{1, 2, 3, 4}, {0x3F800000, 0, 0, 0x3F000000}};
  MdlAmetOverride o;
  o.fileId = 0x999;
  o.path = u"x/new.amat";
  o.texKinds = {1, 2};
  o.texIndices = {4, 5};
  o.paramNames = {1};
  o.paramKinds = {3};
  o.paramIndices = {1};
  MdlAmetEffect e{7, 0, {}, {MdlAmetOverride{}, o}};
  t.effects = {e};
  return t;
}

TEST(Amet, BinaryKeysAndOverrideEntries) {
  for (bool byId : {true, false}) {
    SCOPED_TRACE(byId ? "by id" : "by path");
    const std::vector<u8> file = MdlWriteAmet(OverrideTable(byId));
    const u8* d = file.data();
    const u32 n = u32(file.size());
    EXPECT_EQ(AmetIsById(d), byId);
    // By path the search ignores case, then wants the exact text.
    struct Key {
      u32 id;
      std::u16string path;
      s32 byIdIndex, byPathIndex;  // -1: not found
    };
    for (const Key& k : {Key{0x100, u"a/one.amat", 0, 0}, Key{0x200, u"b/two.amat", 1, 1},
                         Key{0x300, u"C/Three.AMAT", 2, -1}, Key{0x250, u"b/twp.amat", -1, -1},
                         Key{0x400, u"d.amat", -1, -1}}) {
      const s32 want = byId ? k.byIdIndex : k.byPathIndex;
      u32 index = 99;
      EXPECT_EQ(AmetFindBinaryKey(d, n, k.id, k.path, &index), want >= 0) << k.id;
      if (want >= 0) { EXPECT_EQ(index, u32(want)); }
    }
    AmetOverride o;
    ASSERT_TRUE(AmetReadOverride(d, n, 7, 1, &o));
    EXPECT_EQ(byId ? o.fileId : 0u, byId ? 0x999u : 0u);
    EXPECT_EQ(byId ? u"" : o.path, byId ? u"" : u"x/new.amat");
    EXPECT_EQ(o.texKinds, (std::vector<u32>{1, 2}));
    EXPECT_EQ(o.texIndices, (std::vector<u32>{4, 5}));
    ASSERT_EQ(o.params.size(), 1u);
    EXPECT_EQ(o.params[0].kind, 3u);
    ASSERT_TRUE(AmetReadOverride(d, n, 7, 0, &o));
    EXPECT_TRUE(o.fileId == 0 && o.path.empty()) << "an empty entry";
    EXPECT_FALSE(AmetReadOverride(d, n, 8, 0, &o)) << "no such effect";
    EXPECT_FALSE(AmetReadOverride(d, n, 7, 3, &o)) << "no such key";
    std::string name;
    ASSERT_TRUE(AmetConstantName(d, n, 1, &name));
    EXPECT_EQ(name, "second");
    float value[4];
    ASSERT_TRUE(AmetConstantValue(d, n, 1, value));
    EXPECT_EQ(value[3], 0.5f);
  }
}

TEST(Amet, DamagedOverridesAndConstantsAreRefusedNotOverread) {
  const std::vector<u8> file = MdlWriteAmet(OverrideTable(false));
  const u32 n = u32(file.size());
  struct Case {
    const char* what;
    u32 field;  // header field whose target is damaged
    u32 slot;   // word at the target to overwrite (0: the field itself)
    u32 value;
  };
  const Case cases[] = {
      {"key array past the end", 36, 0, 0x7FFFFFF0},
      {"key count past the end", 32, 0, 1000000},
      {"override array past the end", 40, 0, 0x7FFFFFF0},
      {"override entries past the end", 40, 1, 0x7FFFFF00},
      {"constant names past the end", 48, 0, 0x7FFFFFF0},
      {"constant values past the end", 72, 0, 0x7FFFFFF0},
  };
  for (const Case& c : cases) {
    std::vector<u8> damaged = file;
    u32 at = c.field;
    if (c.slot) at = c.field + ByteGet32(&damaged[c.field]);
    BytePut32(&damaged[at], c.value);
    const u8* d = damaged.data();
    u32 index = 0;
    AmetOverride o;
    std::string name;
    float value[4];
    const bool key = AmetFindBinaryKey(d, n, 0, u"b/two.amat", &index);
    const bool entry = AmetReadOverride(d, n, 7, 1, &o);
    const bool constant = AmetConstantName(d, n, 1, &name) && AmetConstantValue(d, n, 1, value);
    EXPECT_FALSE(key && entry && constant) << c.what;
  }
  u32 index = 0;
  float value[4];
  EXPECT_FALSE(AmetConstantValue(file.data(), n, 0x10000000, value)) << "an index past the end";
  EXPECT_FALSE(AmetFindBinaryKey(file.data(), 40, 0, u"a", &index)) << "a short block";
}

TEST(Amet, LoadReadsADiskFile) {
  const std::string path = std::filesystem::temp_directory_path().string() + "/qv_amet_" +
                           std::to_string(getpid());
  const std::vector<u8> file = MdlWriteAmet(SampleTable());
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  const std::u16string wide(path.begin(), path.end());
  TArray<u8> buffer;
  const u8* data = nullptr;
  ASSERT_TRUE(AmetLoad(wide.c_str(), &buffer, &data));
  EXPECT_EQ(data, buffer.Ptr());
  EXPECT_EQ(buffer.Count(), file.size());
  std::filesystem::remove(path);

  TArray<u8> missing;
  EXPECT_FALSE(AmetLoad(wide.c_str(), &missing, &data));
  EXPECT_EQ(data, nullptr);
}

}  // namespace
