// The cursor calls of frames: a frame's own art (a texture, an art file with
// or without a hot spot, a copy of a shared cursor), the shared cursors and
// the system cursor index, as the graphics device is told to show them (the
// device-cursor path, forced on the recording back end). The hot spot's
// placement of the software cursor is checked in pixels in
// framegolden_test.cpp.
#include <functional>
#include <map>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameinputtest.h"
#include "engine/frame/framepriv.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexture.h"
#include "tools/testing/qvtest.h"

namespace {

using namespace frameinput;

const char16_t* const ARROW = u"/art/arrow.tga";
const char16_t* const HAND = u"/art/hand.tga";

// A 32 x 32 cursor image of one colour.
std::vector<u8> CursorImage(const char16_t* name, u32 colour) {
  u8** bits = GrImageAlloc(GR_FORMAT_ARGB_8888, Coord2u{32, 32}, 1, nullptr);
  u32* p = reinterpret_cast<u32*>(bits[0]);
  for (u32 i = 0; i < 32 * 32; ++i)
    p[i] = colour;
  TArray<u8> data;
  GrImageWrite(data, name, bits, nullptr, GR_FORMAT_ARGB_8888, Coord2u{32, 32}, 1);
  GrImageFree(bits);
  return std::vector<u8>(data.Ptr(), data.Ptr() + data.Count());
}

// What the device was last told to show.
struct Shown {
  u32 textureId;
  s32 hotX;
  s32 hotY;
  bool operator==(const Shown& o) const {
    return textureId == o.textureId && hotX == o.hotX && hotY == o.hotY;
  }
};
inline void PrintTo(const Shown& s, std::ostream* out) {
  *out << "{texture " << s.textureId << ", hot spot " << s.hotX << ", " << s.hotY << "}";
}

class FrameCursorTest : public FrameInputTest {
 protected:
  void SetUp() override {
    io.m_disk[ARROW] = CursorImage(ARROW, 0xFFFF0000);
    io.m_disk[HAND] = CursorImage(HAND, 0xFF00FF00);
    FrameInputTest::SetUp();
    IFrame::CursorSetSoftware(false);
    a = Make(0, 100, 100, 100, 100);
    b = Make(0, 300, 100, 100, 100);
    const u32 white = 0xFFFFFFFF;
    own = GrTextureCreateColorEx(&white, 0);
    // Shared cursor 0 is the built-in arrow, hot spot (0, 0).
    MoveTo(600, 500);
    arrow = Current().textureId;
  }
  void TearDown() override {
    HandleCloseSafe(own);
    FrameInputTest::TearDown();
    io.RunAll();
  }
  // The cursor the device shows once the frame under the mouse is drawn.
  Shown Current() {
    io.RunAll();
    NextFrame();
    const auto sent = m_recorder->OfType(DDI_CMD_SET_CURSOR);
    if (sent.empty())
      return {0, -1, -1};
    const auto& cmd = sent.back()->As<DdiCmdSetCursor>();
    return {cmd.textureId, cmd.hotX, cmd.hotY};
  }
  static u32 IdOf(HGrTexture texture) { return IGrTextureGetId(IGrTextureFromHandle(texture)); }

  ExeIoTest::CTestIo io;
  u32 a = 0, b = 0;
  HGrTexture own = nullptr;
  u32 arrow = 0;
};

// A frame without art of its own shows shared cursor 0, whatever the system
// cursor index; with no frame under the mouse (over the frame's resize edge,
// which the non-client area answers with system cursor 2) the system cursor
// index applies.
TEST_F(FrameCursorTest, AFrameWithoutArtShowsSharedCursorZero) {
  Handlers()[FRAME_MSG_HIT_TEST] = [this](const FrameMsgHeader* hdr, void* msg, void*) {
    auto* m = static_cast<FrameHitTestMsg*>(msg);
    if (hdr->frameId == a && *m->element == FRAME_NC_CLIENT && m->point[0] < 5)
      *m->element = FRAME_NC_SIZE_LEFT;
    return std::optional<u32>(0);
  };
  const u32 hot2[2] = {1, 2};
  FrameLoadCursor(2, HAND, hot2);
  MoveTo(102, 150);
  EXPECT_EQ(FrameGetMouseFrame(), 0u);
  const Shown edge = Current();
  EXPECT_NE(edge.textureId, arrow) << "over the resize edge: shared cursor 2";
  EXPECT_EQ(edge.hotX, 1);
  EXPECT_EQ(edge.hotY, 2);
  MoveTo(150, 150);
  EXPECT_EQ(FrameGetMouseFrame(), a);
  EXPECT_EQ(Current(), (Shown{arrow, 0, 0})) << "over a frame without art: shared cursor 0";
  MoveTo(102, 150);
  EXPECT_EQ(Current(), edge);
}

// Each call in turn on the frame under the mouse, and what it shows. File
// textures are named by their file: the same file is one texture.
TEST_F(FrameCursorTest, AFramesOwnArtFollowsEachCall) {
  const u32 hot2[2] = {3, 4};
  FrameLoadCursor(2, HAND, hot2);
  MoveTo(150, 150);
  const u32 hotEx[2] = {7, 8};
  enum Texture { OWN, BUILT_IN, HAND_FILE, ARROW_FILE };
  struct Step {
    const char* what;
    std::function<void()> call;
    Texture texture;
    s32 hotX, hotY;
  };
  const Step steps[] = {
      {"a texture: the hot spot copied from shared cursor 0",
       [&] { FrameSetCursorTexture(a, own); }, OWN, 0, 0},
      {"an art file with a hot spot", [&] { FrameSetCursorFileEx(a, HAND, hotEx); }, HAND_FILE,
       7, 8},
      {"an art file keeps the hot spot", [&] { FrameSetCursorFile(a, ARROW); }, ARROW_FILE, 7, 8},
      {"a copy of shared cursor 2", [&] { FrameSetCursorId(a, 2); }, HAND_FILE, 3, 4},
      {"cleared: shared cursor 0 again", [&] { FrameClearCursor(a); }, BUILT_IN, 0, 0},
      {"another frame's art file", [&] { FrameSetCursorFile(b, ARROW); MoveTo(350, 150); },
       ARROW_FILE, 0, 0},
      {"and cleared", [&] { FrameClearCursor(b); }, BUILT_IN, 0, 0},
  };
  std::map<Texture, u32> ids = {{OWN, IdOf(own)}, {BUILT_IN, arrow}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.call();
    const Shown now = Current();
    if (!ids.count(s.texture)) {
      for (const auto& [texture, id] : ids)
        EXPECT_NE(now.textureId, id) << "a new file is a texture of its own";
      ids[s.texture] = now.textureId;
    }
    EXPECT_EQ(now, (Shown{ids[s.texture], s.hotX, s.hotY}));
  }
}

TEST_F(FrameCursorTest, MissingArgumentsAndBadIndicesAssertAndDoNothing) {
  const u32 hot[2] = {0, 0};
  struct Case {
    const char* expected;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"frameId", [&] { FrameSetCursorTexture(0, own); }},
      {"texture", [&] { FrameSetCursorTexture(a, nullptr); }},
      {"filename", [&] { FrameSetCursorFile(a, nullptr); }},
      {"frameId", [&] { FrameSetCursorFile(0, ARROW); }},
      {"filename", [&] { FrameSetCursorFileEx(a, nullptr, hot); }},
      {"cursor < arrsize(s_sysArt)", [&] { FrameSetCursorId(a, FRAME_CURSORS); }},
      {"frameId", [&] { FrameClearCursor(0); }},
      {"cursor < FRAME_CURSORS", [&] { FrameLoadCursor(FRAME_CURSORS, ARROW, hot); }},
      {"filename", [&] { FrameLoadCursor(0, nullptr, hot); }},
  };
  MoveTo(150, 150);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_ASSERT(c.call(), c.expected);
    EXPECT_EQ(Current(), (Shown{arrow, 0, 0})) << "the call did nothing";
  }
}

}  // namespace
