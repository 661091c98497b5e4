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
