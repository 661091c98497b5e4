// Interface images of items and composite items, and the item models of
// composite items shown alone.
#include "game/composite/composite.h"

#include "game/composite/compositetest_util.h"
#include "tools/testing/qvtest.h"

using namespace CompositeTestData;

namespace {

bool Logged(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& l : lines)
    if (l == text)
      return true;
  return false;
}

TEST_F(CompositeTest, CompositeGeometryByRecordAndSex) {
  EXPECT_EQ(CompositeGetGeometry(ARMOUR), GEOMETRY + ARMOUR) << "no controlled composite: sex 0";
  EXPECT_EQ(CompositeGetGeometry(FACE), 0u);
  EXPECT_TRUE(Logged(log.Take(),
                     "CICompositePlayer::GetCompositeGeometry(): Composite id 2 is not an item."));
  EXPECT_EQ(CompositeGetGeometry(5000), 0u) << "beyond the records: logged, not asserted";
}

TEST_F(CompositeTest, UiTextureFallbacks) {
  HGrTexture white = LoadUiTexture(0, ITEM_FLAG_CUSTOM_COLOR, 0, 0);
  EXPECT_NE(white, nullptr);
  EXPECT_TRUE(Logged(log.Take(), "LoadUiTexture(): Composite 0 does not have geometry."));
  HGrTexture missing = LoadUiTexture(GEOMETRY + FACE, ITEM_FLAG_CUSTOM_COLOR, 0, 0);
  EXPECT_NE(missing, nullptr) << "the fixed fallback image";
  EXPECT_TRUE(Logged(log.Take(), "LoadUiTexture(): Model (fileId = 0x13ee) missing ui texture."));
  HandleClose(white);
  HandleClose(missing);
  EXPECT_ASSERT(CompositeLoadUiTextureDefault(0), "fileId");
}

// A disk model file whose chunk 4003 carries the interface image: the
// chunk's four header words are checked before the image is read.
TEST_F(CompositeTest, UiImageChunkIsCheckedBeforeReading) {
  const std::vector<u8> image = Image(16, 0xFF00FF00);
  auto file = [&](u32 w0, u32 w2, u32 offset) {
    std::vector<u8> chunk(16);
    const u32 words[4] = {w0, 0, w2, offset};
    std::memcpy(chunk.data(), words, 16);
    chunk.insert(chunk.end(), image.begin(), image.end());
    const u8 magic[5] = {'f', 'f', 'v', 'k', 2};
    const u32 header[2] = {4003, u32(chunk.size())};
    std::vector<u8> bytes(sizeof(magic) + sizeof(header) + chunk.size());
    std::memcpy(bytes.data(), magic, sizeof(magic));
    std::memcpy(bytes.data() + sizeof(magic), header, sizeof(header));
    std::memcpy(bytes.data() + sizeof(magic) + sizeof(header), chunk.data(), chunk.size());
    return bytes;
  };
  struct Case {
    const char* what;
    u32 w0, w2, offset;
    bool texture;
  };
  const Case cases[] = {
      {"a good chunk", 1, 1, 16, true},
      {"another first word", 2, 1, 16, false},
      {"another third word", 1, 0, 16, false},
      {"an offset inside the header", 1, 1, 8, false},
      {"an offset beyond the chunk", 1, 1, 5000, false},
  };
  u32 n = 0;
  for (const Case& c : cases) {
    const std::u16string path = u"/game/ui" + std::u16string(1, char16_t(u'a' + n++)) + u".mdl";
    Put(path, file(c.w0, c.w2, c.offset));
    HGrTexture texture = nullptr, mask = nullptr;
    LoadUiTextureFile(path.c_str(), &texture, 0x70, &mask, 2);
    EXPECT_EQ(texture != nullptr, c.texture) << c.what;
    EXPECT_EQ(mask, nullptr) << c.what;
    if (texture)
      HandleClose(texture);
  }
}

TEST_F(CompositeTest, ItemModelsOfCompositeItems) {
  AddItem(800, ARMOUR, 4, ITEM_FLAG_COMPOSITE);
  HModel model = CompositeCreateItemModel(800, {0, 0, 0});
  ASSERT_NE(model, nullptr);
  HandleClose(model);
  AddItem(801, FACE, 4, ITEM_FLAG_COMPOSITE);
  HModel fallback = CompositeCreateItemModel(801, {0, 0, 0});
  EXPECT_NE(fallback, nullptr);
  EXPECT_TRUE(Logged(log.Take(), "CICompositePlayer::CreateItemModel(): Composite id 2 is not an item."));
  HandleClose(fallback);
  AddItem(802, LINKED_MODEL, 1, 0);
  EXPECT_ASSERT(CompositeCreateItemModel(802, {0, 0, 0}),
                "data.flags & ITEM_FLAG_COMPOSITE");
}

}  // namespace
