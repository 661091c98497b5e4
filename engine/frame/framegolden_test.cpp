// A small form drawn by the software graphics device through the Direct3D
// 9-class back end and compared with its golden picture: a caption, a text,
// a nine-part border, an image-list cell and the cursor, at 800 x 600.
#include <algorithm>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/framepriv.h"
#include "engine/frame/frametest.h"
#include "engine/frame/frametext.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexmod.h"

namespace IFrame {
HGrTexture ArtTexture(const char16_t* name);
}

namespace {

using namespace frametest;

constexpr u32 WIDTH = 800;
constexpr u32 HEIGHT = 600;
const char16_t* const BORDER_ART = u"/art/border.tga";

// A 32 x 32 border art: a blue frame two pixels wide, yellow corners of
// 8 x 8, a dark teal inside.
std::vector<u8> BorderArt() {
  u8** bits = GrImageAlloc(GR_FORMAT_ARGB_8888, Coord2u{32, 32}, 1, nullptr);
  u32* p = reinterpret_cast<u32*>(bits[0]);
  for (u32 y = 0; y < 32; ++y) {
    for (u32 x = 0; x < 32; ++x) {
      bool corner = (x < 8 || x >= 24) && (y < 8 || y >= 24);
      bool edge = x < 2 || x >= 30 || y < 2 || y >= 30;
      p[y * 32 + x] = corner ? 0xFFF0D020 : edge ? 0xFF2040F0 : 0xFF103838;
    }
  }
  TArray<u8> data;
  GrImageWrite(data, BORDER_ART, bits, nullptr, GR_FORMAT_ARGB_8888, Coord2u{32, 32}, 1);
  GrImageFree(bits);
  return std::vector<u8>(data.Ptr(), data.Ptr() + data.Count());
}

class FrameGoldenTest : public DxCoreTest {
 protected:
  void SetUp() override {
    DxCoreTest::SetUp();
    CreateDevice(WIDTH, HEIGHT);
    io.m_disk[BORDER_ART] = BorderArt();
    Handlers().clear();
    LogStore().clear();
    LogReader() = LogQueueCreate(0);
    FrameInitialize(WIDTH, HEIGHT);
    IFrame::CursorSetSoftware(true);
  }
  void TearDown() override {
    Handlers().clear();
    FrameShutdown();
    LogQueueDestroy(LogReader());
    LogReader() = nullptr;
    DxCoreTest::TearDown();
    io.RunAll();
  }
  static u32 Make(u32 parentId, float x, float y, float w, float h) {
    u32 id = FrameCreate(parentId, 0, 0, &PaintedProc, nullptr, nullptr);
    const float pos[2] = {x, y};
    const float size[2] = {w, h};
    FrameSetRect(id, pos, size);
    return id;
  }
  // Ends frames until the art texture has its pixels.
  void LoadArt() {
    HGrTexture art = IFrame::ArtTexture(BORDER_ART);
    for (int i = 0; i < 64 && !IGrTextureIsReady(IGrTextureFromHandle(art)); ++i) {
      io.RunAll();
      GrDeviceEndFrame(device);
    }
    EXPECT_TRUE(IGrTextureIsReady(IGrTextureFromHandle(art)));
    HandleClose(art);
  }
  ExeIoTest::CTestIo io;
};

TEST_F(FrameGoldenTest, ASmallFormMatchesItsPicture) {
  float screen[2];
  FrameGetScreenDims(screen);
  u32 desk = Make(0, 0, 0, screen[0], screen[1]);
  u32 window = Make(desk, screen[0] * 0.2f, screen[1] * 0.25f, screen[0] * 0.6f, screen[1] * 0.5f);
  u32 icon = Make(window, 24, 24, 48, 48);
  HFrameImageList list = FrameImageListCreateBlank(GR_FORMAT_ARGB_8888, 0, 0, Coord2u{32, 32});
  u32 cell = FrameImageListAllocIndex(list);
  const u32 red = 0xFFE02020, green = 0xFF20C040;
  HGrTexture redTexture = GrTextureCreateColorEx(&red, 0);
  HGrTexture greenTexture = GrTextureCreateColorEx(&green, 0);
  for (u32 y = 0; y < 32; y += 4) {
    for (u32 x = 0; x < 32; x += 4) {
      // A red and green checkerboard of 8 x 8 squares.
      bool isRed = ((x / 8) + (y / 8)) % 2 == 0;
      FrameImageListBlit(list, cell, Coord2u{x, y}, isRed ? redTexture : greenTexture,
                         Rect2u{0, 0, 4, 4}, 0, 0);
    }
  }
  HandleClose(redTexture);
  HandleClose(greenTexture);
  Handlers()[FRAME_MSG_PAINT_DONE] = [&](const FrameMsgHeader* hdr, void* msg,
                                         void*) -> std::optional<u32> {
    const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
    if (hdr->frameId == window) {
      if (done->invalidLayers & 2)
        FrameAddArtBorder(window, done->frameRect, BORDER_ART, Coord2u{32, 32}, 0, 0, 1,
                          nullptr);
      if (done->invalidLayers & (1u << FRAME_LAYER_TEXT)) {
        const float caption[4] = {16, done->height - 40, done->width - 16, done->height - 12};
        FrameAddTextContent(window, u"Vardenholm", 10, caption, FRAME_TEXT_CENTRE_X, 0, 0,
                            0xFFFFE080, nullptr, nullptr, FRAME_LAYER_TEXT);
        const float body[4] = {96, 16, done->width - 16, done->height - 56};
        const char16_t text[] = u"The gates open at dawn. Bring your own lantern.";
        FrameAddTextContent(window, text, u32(std::size(text) - 1), body, 0, 0, 0, 0xFFFFFFFF,
                            nullptr, nullptr, FRAME_LAYER_TEXT);
      }
    } else if (hdr->frameId == icon && (done->invalidLayers & 16)) {
      FrameAddImageListContent(icon, done->clientRect, list, cell, 4, nullptr);
    }
    return std::optional<u32>(0);
  };
  // The window and icon keep only the content above; the desk its black
  // background.
  Handlers()[FRAME_MSG_PAINT] = [&](const FrameMsgHeader* hdr, void*,
                                    void*) -> std::optional<u32> {
    if (hdr->frameId == desk)
      return std::nullopt;
    return 0u;
  };
  LoadArt();
  const float mouse[2] = {0.5f, 0.5f};
  IFrame::CursorMouseMove(mouse);
  for (int i = 0; i < 2; ++i) {
    FrameLayoutPass();
    IFrame::SysDrawFrame(0.016f);
  }
  std::vector<u32> pixels(WIDTH * HEIGHT);
  ASSERT_TRUE(GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {WIDTH, HEIGHT}, pixels.data()));
  DxExpectGolden(pixels, WIDTH, HEIGHT, "frame_form");
  Handlers().clear();
  FrameDestroy(desk);
  HandleClose(list);
}

// A hot spot of (0, 0) puts the centre of the cursor image's first pixel
// (first row, first column) on the mouse: with the mouse on a window
// pixel's centre, that pixel shows the image's only opaque pixel, the first
// one, whole, and none of its neighbours shows it. (One opaque pixel in a transparent
// image stays exact through the cursor's block compression.)
TEST_F(FrameGoldenTest, HotSpotZeroPutsTheFirstPixelsCentreOnTheMouse) {
  const char16_t* const CURSOR = u"/art/corner.tga";
  const u32 white = 0xFFFFFFFF;
  {
    u8** bits = GrImageAlloc(GR_FORMAT_ARGB_8888, Coord2u{32, 32}, 1, nullptr);
    u32* p = reinterpret_cast<u32*>(bits[0]);
    std::fill(p, p + 32 * 32, 0u);
    p[0] = white;  // first row, first column
    TArray<u8> data;
    GrImageWrite(data, CURSOR, bits, nullptr, GR_FORMAT_ARGB_8888, Coord2u{32, 32}, 1);
    GrImageFree(bits);
    io.m_disk[CURSOR] = std::vector<u8>(data.Ptr(), data.Ptr() + data.Count());
  }
  float screen[2];
  FrameGetScreenDims(screen);
  ASSERT_FLOAT_EQ(FrameGetUnitScale() * WIDTH / screen[0], 1.0f)
      << "one cursor pixel is one window pixel";
  const u32 hot[2] = {0, 0};
  FrameLoadCursor(0, CURSOR, hot);
  // The mouse on the centre of window pixel (column 400, row 300 from the
  // top): the device puts pixel centres on whole coordinates, as the
  // platform it imitates does.
  const float mouse[2] = {400.0f / WIDTH, (HEIGHT - 300.0f) / HEIGHT};
  IFrame::CursorMouseMove(mouse);
  std::vector<u32> pixels(WIDTH * HEIGHT);
  auto at = [&](u32 column, u32 row) { return pixels[row * WIDTH + column] & 0xFFFFFF; };
  for (int i = 0; i < 64; ++i) {
    io.RunAll();
    FrameLayoutPass();
    IFrame::SysDrawFrame(0.016f);
    ASSERT_TRUE(
        GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {WIDTH, HEIGHT}, pixels.data()));
    if (at(400, 300) == 0xFFFFFF)
      break;
  }
  EXPECT_EQ(at(400, 300), 0xFFFFFFu) << "the first pixel is on the mouse";
  const u32 neighbours[][2] = {{399, 300}, {401, 300}, {400, 299}, {400, 301}};
  for (const auto& n : neighbours)
    EXPECT_NE(at(n[0], n[1]), 0xFFFFFFu) << "window pixel " << n[0] << ", " << n[1];
}

}  // namespace
