// Golden pictures of composite painting: the skin and armour textures of a
// player composite wearing a dyed armour piece, and tabards with and
// without a detail style. The textures are read back as the software
// device reads them. QV_GPU_WRITE_GOLDEN=1 writes a missing or differing
// picture instead of failing: look at it before checking it in.
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gr/grtexture.h"
#include "game/composite/compositetest_util.h"
#include "platform/gpu/gpu_png.h"
#include "tools/testing/qvtest.h"

using namespace CompositeTestData;

namespace {

std::vector<u32> ReadBack(HGrTexture texture, u32* w, u32* h) {
  const u32 id = IGrTextureGetId(IGrTextureFromHandle(texture));
  Coord2u dims{};
  u32 levels = 0, flags = 0;
  DdiTextureGetLevelInfo(id, &dims, &levels, &flags);
  std::vector<u32> pixels(size_t(dims.x) * dims.y);
  DdiTextureBlt(id, pixels.data(), GR_FORMAT_ARGB_8888, dims.x * 4, 0);
  *w = dims.x;
  *h = dims.y;
  return pixels;
}

void ExpectGolden(const std::vector<u32>& pixels, u32 w, u32 h, const std::string& name) {
  const std::string path = std::string(QV_TESTDATA_DIR) + "/" + name + ".png";
  const char* write = std::getenv("QV_GPU_WRITE_GOLDEN");
  const bool rewrite = write && std::string(write) == "1";
  u32 gw = 0, gh = 0;
  std::vector<u32> golden;
  const bool have = GpuPngRead(path, &gw, &gh, &golden) && gw == w && gh == h;
  int differing = 0;
  if (have) {
    for (u32 i = 0; i < w * h; ++i) {
      for (u32 shift : {0u, 8u, 16u, 24u}) {
        const int d = int((pixels[i] >> shift) & 0xFF) - int((golden[i] >> shift) & 0xFF);
        if (std::abs(d) > 2) {
          if (++differing <= 5 && !rewrite)
            ADD_FAILURE() << name << " pixel (" << i % w << ", " << i / w << "): got " << std::hex
                          << pixels[i] << " want " << golden[i];
          break;
        }
      }
    }
    if (!differing)
      return;
  }
  if (rewrite) {
    ASSERT_TRUE(GpuPngWrite(path, w, h, pixels.data())) << path;
    GTEST_SKIP() << "wrote golden " << path;
  }
  if (!have)
    FAIL() << "missing golden " << path << " (set QV_GPU_WRITE_GOLDEN=1 to write it)";
  EXPECT_EQ(differing, 0) << name;
}

class CompositeGoldenTest : public CompositeTest {
 protected:
  // A gradient image with its mip chain, in DXT5.
  std::vector<u8> Gradient(u32 w, u32 h, u32 a, u32 b, bool alphaRamp = false) {
    const Coord2u dims{w, h};
    const u32 levels = GrImageCalcLevelCount(dims);
    u8** bits = GrImageAlloc(GR_FORMAT_ARGB_8888, dims, levels, nullptr);
    for (u32 y = 0; y < h; ++y)
      for (u32 x = 0; x < w; ++x) {
        u32 v = 0;
        for (u32 shift : {0u, 8u, 16u}) {
          const u32 ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
          v |= ((ca * (w - x) + cb * x) / w) << shift;
        }
        const u32 alpha = alphaRamp ? (y * 255 / (h - 1)) : 0xFF;
        v |= alpha << 24;
        std::memcpy(bits[0] + 4 * (y * w + x), &v, 4);
      }
    GrImageGenerateMips(bits, nullptr, GR_FORMAT_ARGB_8888, dims, 1, 0, 0.0f);
    // Block-compressed, as the content's textures are.
    u8** dxt = GrImageAlloc(GR_FORMAT_DXT5, dims, levels, nullptr);
    GrImageConvert(dxt, nullptr, GR_FORMAT_DXT5, bits, nullptr, GR_FORMAT_ARGB_8888, dims, levels, 0);
    TArray<u8> data;
    GrImageWrite(data, u"a.dds", dxt, nullptr, GR_FORMAT_DXT5, dims, 0);
    GrImageFree(dxt);
    GrImageFree(bits);
    return std::vector<u8>(data.begin(), data.end());
  }
  std::vector<u32> Blit(HComposite c, u32 blit, u32* w, u32* h) {
    HModel model = CompositeGetModel(c);
    HGrTexture texture = nullptr;
    ModelGetTexture(model, blit, &texture, nullptr);
    HandleClose(model);
    EXPECT_NE(texture, nullptr);
    std::vector<u32> pixels = ReadBack(texture, w, h);
    HandleClose(texture);
    return pixels;
  }
};

TEST_F(CompositeGoldenTest, PlayerWithDyedArmour) {
  HComposite c = Player(Look(1, 0), nullptr, 1);
  AddItem(900, ARMOUR, 4, ITEM_FLAG_COMPOSITE | ITEM_FLAG_CUSTOM_COLOR, 0x2345, 1);
  CompositeSetSlotItem(c, 3, 900, 0);
  CompositeUpdatePending();
  ASSERT_EQ(CompositeGetPendingCount(), 0u);
  u32 w = 0, h = 0;
  const std::vector<u32> skin = Blit(c, MODEL_TEX_BLITID_SKIN, &w, &h);
  ExpectGolden(skin, w, h, "composite_blit0");
  const std::vector<u32> armour = Blit(c, MODEL_TEX_BLITID_ARMOR, &w, &h);
  ExpectGolden(armour, w, h, "composite_blit1");
}

// The armour's interface picture, carried in its stored model file (a
// container with pictures whose streams were never unpacked): undyed as it
// is, and dyed where its mask (the left half) is opaque.
TEST_F(CompositeGoldenTest, ItemPicturesUndyedAndDyedThroughTheirMask) {
  auto dxt5 = [](const std::vector<u8>& dds) {
    // Block-compressed with their mip chains, as the content writes
    // pictures.
    u8** bits = nullptr;
    GrPixelFormat format{};
    Coord2u dims{};
    u32 levels = 0;
    EXPECT_TRUE(GrImageRead(u32(dds.size()), dds.data(), &bits, nullptr, &format, &dims, &levels));
    const u32 all = GrImageCalcLevelCount(dims);
    GrImageGenerateMips(bits, nullptr, format, dims, levels, 0, 0.0f);
    u8** dxt = GrImageAlloc(GR_FORMAT_DXT5, dims, all, nullptr);
    GrImageConvert(dxt, nullptr, GR_FORMAT_DXT5, bits, nullptr, format, dims, all, 0);
    TArray<u8> data;
    GrImageWrite(data, u"a.dds", dxt, nullptr, GR_FORMAT_DXT5, dims, 0);
    GrImageFree(dxt);
    GrImageFree(bits);
    return std::vector<u8>(data.begin(), data.end());
  };
  const std::vector<u8> picture = Gradient(64, 64, 0xC0C0C0, 0x404040);
  const std::vector<MdlChunk> pictures = {{4003, picture}, {4010, dxt5(MaskImage(64))}};
  Store(GEOMETRY + ARMOUR, MdlWriteContainer(5, pictures));
  struct Case {
    const char* name;
    u32 flags;
    u16 color;
  };
  const Case cases[] = {
      {"item_picture_plain", ITEM_FLAG_COMPOSITE | ITEM_FLAG_CUSTOM_COLOR, 0},
      {"item_picture_dyed", ITEM_FLAG_COMPOSITE | ITEM_FLAG_CUSTOM_COLOR, 0x2345},
  };
  u32 item = 900;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddItem(++item, ARMOUR, 4, c.flags, c.color, 1);
    HGrTexture texture = CompositeLoadItemUiTexture(item);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(FileIdExists(nullptr, GEOMETRY + ARMOUR, 1)) << "the picture, unpacked";
    EXPECT_TRUE(FileIdExists(nullptr, GEOMETRY + ARMOUR, 12)) << "its mask";
    u32 w = 0, h = 0;
    const std::vector<u32> pixels = ReadBack(texture, &w, &h);
    EXPECT_EQ(w, 64u);
    ExpectGolden(pixels, w, h, c.name);
    HandleClose(texture);
  }
}

TEST_F(CompositeGoldenTest, Tabards) {
  ConstTestLoad("guild",
                "row\temblemFile\tpatternBase\tpatternDetail\tshapeFile\n"
                "1\t8003\t8000\t8001\t8002\n");
  Store(8000, Gradient(256, 128, 0xFFFFFF, 0x404040));
  Store(8001, Gradient(256, 128, 0x202020, 0xE0E0E0, true));
  Store(8002, Gradient(256, 128, 0x000000, 0xFFFFFF, true));
  Store(8003, Gradient(64, 64, 0xFF0000, 0x0000FF, true));
  const u32 colour1 = ConstColorGuildPack({3, 9});
  struct Case {
    const char* name;
    u32 detail;
  };
  // A style past the table (the guild's record is the server's) is logged
  // and drawn without a detail.
  for (const Case& t :
       {Case{"tabard_plain", 0}, Case{"tabard_detail", 5}, Case{"tabard_plain", 14}}) {
    HGrTexture dest = CompositeCreateTeamTexture(0);
    const u32 tabard[7] = {colour1, ConstColorGuildPack({1, 12}), ConstColorGuildPack({5, 6}),
                           1, 1, 1, t.detail};
    CompositeApplyTabard(dest, 0, 0, tabard);
    u32 w = 0, h = 0;
    const std::vector<u32> pixels = ReadBack(dest, &w, &h);
    EXPECT_EQ(w, 256u);
    EXPECT_EQ(h, 128u);
    ExpectGolden(pixels, w, h, t.name);
    HandleClose(dest);
  }
}

}  // namespace
