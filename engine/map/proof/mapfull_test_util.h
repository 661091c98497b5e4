// The full generated map (mapfull_build.h) as a test fixture: a software
// graphics device through the Direct3D 9-class back end, a data archive and
// disk in memory holding the map's Stripped image and every file it names,
// the map bloated into stream 1 by MapBloat and created by MapCreate, as a
// download and the game would do it. Frame runs one frame of the map and
// says what the passes collected; Draw draws the collected models.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grrender.h"
#include "engine/gr/grtexdata.h"
#include "engine/gr/grtrans.h"
#include "engine/map/map.h"
#include "engine/map/proof/mapfull_build.h"
#include "engine/map/water/mapwater.h"
#include "engine/model/mdlcache.h"
#include "engine/model/mdlview.h"
#include "tools/testing/qvlog.h"

namespace MapFull {

// What one frame's passes collected.
struct FrameCounts {
  bool reflection = false;  // the main pass asked for the water's reflection
  u32 models = 0;           // models of the main pass
  u32 byGroup[16] = {};     // of them, per render group
};

class CFullMapTest : public DxArchiveTest {
 protected:
  // The device (width x height), the files, the bloat and the map; false
  // when the test is skipped or a step failed. Log lines of the load are
  // kept in loadLog.
  bool SetUpFullMap(u32 width, u32 height) {
    if (!SetUpDevice(width, height))
      return false;
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
    const u64 fileTime = TimeGetFileTime();
    const u32 ms = TimeGetMs();
    TimeUseSimulated();
    TimeSetSimulated(fileTime, ms);
    m_timeSimulated = true;
    MapWaterResetAnimation();
    for (u32 slot = 0; slot < GR_TRANSFORMS; ++slot)
      GrTransformLoadIdentity(slot);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.2f, 40000.0f, GR_PERSPECTIVE_HORIZONTAL);
    m_archive = FileOpenArchive(u"/game/Qv.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr,
                                nullptr);
    EXPECT_NE(m_archive, nullptr);
    if (!m_archive)
      return false;
    FileSetDefaultArchive(m_archive);
    for (const auto& [path, bytes] : Files())
      m_io->m_disk[path] = bytes;
    stripped = StrippedImage();
    HFile file = FileOpenArchiveId(m_archive, FILE_ID, 0, FILE_OPEN_WRITE, nullptr);
    EXPECT_NE(file, nullptr);
    if (!file)
      return false;
    EXPECT_TRUE(FileWrite(file, stripped.data(), u32(stripped.size())));
    HandleClose(file);
    m_io->RunAll();
    QvLogCapture log;
    TArray<u8> out;
    const bool bloated = MapBloat(FILE_ID, u32(stripped.size()), stripped.data(), &out, nullptr, 0);
    EXPECT_TRUE(bloated);
    m_io->RunAll();
    bloatedImage.assign(out.Ptr(), out.Ptr() + out.Count());
    char16_t name[3];
    FileIdToName(FILE_ID, name);
    const bool created = MapCreate(std::u16string(name, 2).c_str(), 0, nullptr, 0);
    EXPECT_TRUE(created);
    m_io->RunAll();
    loadLog = log.Take();
    return bloated && created && !HasFatalFailure();
  }
  void TearDown() override {
    if (MapIsCreated())
      MapDestroy();
    ModelDestroyAll();
    DxArchiveTest::TearDown();
  }

  // One frame from eye towards target: the view, the update, the
  // reflection pass and the main pass. The main pass's models are left in
  // `drawn`.
  FrameCounts Frame(const float eye[3], const float target[3], float seconds) {
    const Coord3f e{eye[0], eye[1], eye[2]}, t{target[0], target[1], target[2]}, up{0, 0, -1};
    GrTransformLoadIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, e, t, up);
    ModelSetView(e.x, e.y, e.z, t.x - e.x, t.y - e.y, t.z - e.z);
    Coord3f dir;
    MapUpdate(seconds, e, t, up, &dir);
    m_io->RunAll();
    MapRenderReflection(seconds, 0, nullptr);
    drawn.SetCount(0);
    FrameCounts counts;
    counts.reflection = MapRender(seconds, &drawn, nullptr, &m_clear, &m_clearColor);
    counts.models = drawn.Count();
    for (u32 i = 0; i < drawn.Count(); ++i)
      ++counts.byGroup[IGrModelGetLayer(IGrModelFromHandle(drawn[i])) & 15];
    return counts;
  }
  // Frames from one camera until the texture files they asked for have
  // loaded, then `after` more (a model whose textures are ready takes its
  // ready state and joins the props in the following frames). The device's
  // end of frame decodes a waiting file at most once every
  // GR_TEXTURE_RETRY_FRAMES frames and a model waits, undrawn, for its
  // textures. The last frame's pixels; fails when files still wait after
  // 200 frames.
  std::vector<u32> Settle(const float eye[3], const float target[3], u32 width, u32 height,
                          FrameCounts* counts, u32 after = 4) {
    std::vector<u32> pixels;
    u32 settled = 0;
    for (u32 f = 0; f < 200; ++f) {
      *counts = Frame(eye, target, 0.05f);
      pixels = Draw(width, height);
      if (IGrTextureFileGetPendingCount(GR_TEXTURE_FILE_2D) == 0 && settled++ == after)
        return pixels;
    }
    ADD_FAILURE() << IGrTextureFileGetPendingCount(GR_TEXTURE_FILE_2D)
                  << " texture files still wait after 200 frames";
    return pixels;
  }
  // Draws the last frame's models and ends the device's frame (which runs
  // its texture loading); the back buffer's pixels.
  std::vector<u32> Draw(u32 width, u32 height) {
    std::vector<u32> pixels(size_t(width) * height);
    if (drawn.Count())
      GrModelSetTransforms(drawn.Count(), drawn.Ptr());
    GrDeviceClear(device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, m_clear ? m_clearColor : 0xFF000000u);
    GrDeviceRenderModels(device, drawn.Count(), drawn.Ptr(), 0);
    EXPECT_TRUE(GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {width, height}, pixels.data()));
    GrDeviceEndFrame(device);
    return pixels;
  }

  MapBytes stripped;
  MapBytes bloatedImage;
  std::vector<std::string> loadLog;
  TArray<HHandle> drawn{256};

 private:
  bool m_clear = false;
  u32 m_clearColor = 0;
};

}  // namespace MapFull
