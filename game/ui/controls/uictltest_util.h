// Fixtures of the skin tests: small generated pictures written under their
// archive file ids into an archive of the in-memory disk, so the skins draw
// art of their own; and the golden fixture that draws the skinned controls
// through the software device with the text engine's string files and that
// art in the same disk.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctltest_util.h"
#include "engine/gr/grimage.h"
#include "engine/text/text_testutil.h"

namespace uictltest {

// A picture of w x h pixels cut into cells of cellW pixels across: each
// cell an edge of 2 pixels in its edge colour around its fill colour.
struct ArtPicture {
  u32 fileId;
  u32 w;
  u32 h;
  std::vector<u32> edges;  // one per cell
  std::vector<u32> fills;
  u32 cellW = 0;           // 0: one cell
  // Per cell, an arrow in the edge colour: 'u' pointing up, 'd' down.
  std::string arrows;
};

inline std::vector<u8> ArtBytes(const ArtPicture& a) {
  u8** bits = GrImageAlloc(GR_FORMAT_ARGB_8888, Coord2u{a.w, a.h}, 1, nullptr);
  u32* p = reinterpret_cast<u32*>(bits[0]);
  const u32 cellW = a.cellW ? a.cellW : a.w;
  for (u32 y = 0; y < a.h; ++y) {
    for (u32 x = 0; x < a.w; ++x) {
      const u32 cell = std::min<u32>(x / cellW, u32(a.edges.size()) - 1);
      const u32 cx = x % cellW;
      const bool edge = cx < 2 || cx + 2 >= cellW || y < 2 || y + 2 >= a.h;
      // An arrow: a triangle whose rows narrow towards its tip.
      bool arrow = false;
      if (cell < a.arrows.size() && (a.arrows[cell] == 'u' || a.arrows[cell] == 'd')) {
        const u32 rows = a.h / 2, top = (a.h - rows) / 2;
        if (y >= top && y < top + rows) {
          const u32 fromTip = a.arrows[cell] == 'u' ? y - top : top + rows - 1 - y;
          const s32 half = s32(fromTip), mid = s32(cellW / 2);
          arrow = std::abs(s32(cx) - mid) <= half;
        }
      }
      p[y * a.w + x] = edge || arrow ? a.edges[cell] : a.fills[cell];
    }
  }
  TArray<u8> data;
  GrImageWrite(data, u"art.tga", bits, nullptr, GR_FORMAT_ARGB_8888, Coord2u{a.w, a.h}, 1);
  GrImageFree(bits);
  return std::vector<u8>(data.Ptr(), data.Ptr() + data.Count());
}

// The art of the boxes, lists, fields and the slider in colours that tell
// the parts apart.
inline std::vector<ArtPicture> SkinArt() {
  return {
      {134716, 32, 16, {0xFF8090A0}, {0xFF202830}},   // edit field
      {134717, 32, 16, {0xFFE0C060}, {0xFF303820}},   // empty focused edit field
      {134713, 128, 32, {0xFF6080C0}, {0xFF182030}},  // drop list
      {134715, 128, 32, {0xFFC0A040}, {0xFF302810}},  // open drop list
      {300838, 128, 32, {0xFF505050}, {0xFF202020}},  // disabled drop list
      {134714, 32, 32, {0xFF6080C0}, {0xFF101820}},   // drop list pop-up
      {122681, 16, 16, {0xFFFFD040}, {0x40FFD040}},   // selected row highlight
      {134723, 64, 16, {0xFF40A040, 0xFF80E080, 0xFF40A0A0, 0xFF80E0E0},
       {0xFF204020, 0xFF206020, 0xFF204040, 0xFF206060}, 16, "dudu"},  // scroll arrows
      {134725, 16, 16, {0xFF303040}, {0xFF303040}},   // scroll track
      {134727, 16, 16, {0xFFA0A0C0}, {0xFF606080}},   // scroll thumb
      {205451, 32, 16, {0xFF907050}, {0xFF403020}},   // slider track
      {205452, 32, 32, {0xFFF0E0B0}, {0xFFB09060}},   // slider thumb
      {142998, 32, 32, {0xFF70A0C0}, {0xFF283848}},   // auto-complete pop-up
      {143005, 32, 32, {0xFF80A080}, {0xFF204020}},   // tip box
      {284000, 32, 32, {0xFFA08080}, {0xFF402020}},   // tip box with a colour
      {205419, 256, 16, {0xFF3060C0}, {0xFF4080F0}},  // action fills 0 to 3
      {205420, 256, 16, {0xFF30A030}, {0xFF40D040}},
      {205421, 256, 16, {0xFFC03030}, {0xFFF04040}},
      {205422, 256, 16, {0xFFC0A030}, {0xFFF0D040}},
      {205423, 256, 16, {0xFFFFFFFF}, {0xFFFFFFFF}},  // pulses 0 and 1
      {205425, 256, 16, {0xFFFFFF00}, {0xFFFFFF00}},
      {205424, 32, 32, {0xFF909090}, {0x00000000}},   // bar frame
      {198581, 16, 16, {0xFFFFFFFF}, {0xFFFFFFFF}},   // colour bar fill (white, tinted)
      {198582, 16, 16, {0xFF000000}, {0xFF000000}},   // colour bar marker
      {205431, 256, 16, {0xFF308080}, {0xFF40C0C0}},  // statistic fill 5
  };
}

// An archive in the in-memory disk, default while it lives, holding the
// pictures under their file ids.
class ArtArchive {
 public:
  ArtArchive(ExeIoTest::CTestIo& io, const std::vector<ArtPicture>& art) : m_io(io) {
    m_archive = FileOpenArchive(u"/game/Skin.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr,
                                nullptr);
    if (!m_archive)
      return;
    FileSetDefaultArchive(m_archive);
    for (const ArtPicture& a : art) {
      char16_t name[3];
      FileIdToName(a.fileId, name);
      HFile file = FileOpen(name, FILE_OPEN_WRITE, nullptr);
      if (!file)
        continue;
      const std::vector<u8> bytes = ArtBytes(a);
      FileWrite(file, bytes.data(), u32(bytes.size()));
      HandleClose(file);
    }
    m_io.RunAll();
  }
  ~ArtArchive() {
    if (!m_archive)
      return;
    HandleClose(m_archive);
    m_io.RunAll();
  }
  bool Open() const { return m_archive != nullptr; }

 private:
  ExeIoTest::CTestIo& m_io;
  HArchive m_archive = nullptr;
};

// The golden fixture with string files and the skin art in one in-memory
// disk. Texts 1 to 3 read "Low", "Medium" and "High".
class SkinGoldenTest : public ctltest::CtlGoldenTest {
 protected:
  static constexpr u32 PER_FILE = 16;
  void SetUp() override {
    m_previous = PropContextGet();
    m_context = PropContextCreate(0);
    PropContextSet(m_context);
    m_context->notInteractive = 0;
    TextSetDownloadFunc(nullptr, PER_FILE);
    const TextStrFileStrings strings = {{1, {u"Low"}}, {2, {u"Medium"}}, {3, {u"High"}}};
    m_name = u"/str/a/0";
    m_namePtr = m_name.c_str();
    m_io.m_disk[m_name] = TextStrFileBuild(strings, 0, PER_FILE);
    TextSetLanguageFiles(0, 1, &m_namePtr);
    m_art = std::make_unique<ArtArchive>(m_io, SkinArt());
    ASSERT_TRUE(m_art->Open());
    ctltest::CtlGoldenTest::SetUp();
  }
  void TearDown() override {
    ctltest::CtlGoldenTest::TearDown();
    m_art.reset();
    PropContextSet(m_previous);
    PropContextDestroy(m_context);
    m_io.RunAll();
  }
  // Lets the string files and the art load, the decodes arrive and the
  // frames rebuild with them.
  void Settle() {
    for (int i = 0; i < 4; ++i) {
      m_io.RunAll();
      TextUpdate(200);
      m_io.RunAll();
      TextUpdate(0);
      FrameLayoutPass();
      IFrame::SysDrawFrame(0.016f);
    }
    m_pixels.assign(size_t(WIDTH) * HEIGHT, 0);
    GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {WIDTH, HEIGHT}, m_pixels.data());
  }
  // The pixel of the last Settle under the point (x, y) of the screen in
  // frame units (a unit is 1 / FrameGetUnitScale() pixels).
  u32 PixelAt(float x, float y) const {
    const float scale = FrameGetUnitScale();
    const u32 px = u32(x / scale), py = u32(y / scale);
    if (m_pixels.empty() || px >= WIDTH || py >= HEIGHT)
      return 0;
    return m_pixels[size_t(HEIGHT - 1 - py) * WIDTH + px];
  }
  // The brightest colour channel of the pixels inside the rectangle
  // {left, bottom, right, top} (frame units): how light a text drawn
  // there is, since glyph edges blend into what is below.
  u32 Brightest(const float rect[4]) const {
    const float scale = FrameGetUnitScale();
    u32 brightest = 0;
    for (u32 y = u32(rect[1] / scale); y < u32(rect[3] / scale) && y < HEIGHT; ++y)
      for (u32 x = u32(rect[0] / scale); x < u32(rect[2] / scale) && x < WIDTH; ++x) {
        const u32 c = m_pixels.empty() ? 0 : m_pixels[size_t(HEIGHT - 1 - y) * WIDTH + x];
        brightest = std::max({brightest, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF});
      }
    return brightest;
  }
  ExeIoTest::CTestIo m_io;
  std::unique_ptr<ArtArchive> m_art;
  std::vector<u32> m_pixels;
  PropContext* m_previous = nullptr;
  PropContext* m_context = nullptr;
  std::u16string m_name;
  const char16_t* m_namePtr = nullptr;
};

}  // namespace uictltest
