// Test support of the game view's pictures: the software device, a fixed
// clock, the local preferences reset and the test's archive holding the
// built content's files. A picture test tears down what it set up on top
// (frames, map, agents) and then calls this fixture's TearDown.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "engine/frame/framepriv.h"
#include "engine/gr/dx9/dxtest_util.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grtexdata.h"
#include "engine/gr/grtrans.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "tools/content/contenttest_util.h"

namespace gmpicturetest {

class CContentPictureTest : public DxArchiveTest {
 protected:
  using FileSeen = std::function<void(const ContentListedFile&, const std::vector<u8>&)>;

  void SetUp() override {
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
  }
  void TearDown() override {
    DxArchiveTest::TearDown();
    IPref::ResetForTests();
    ParamReset();
  }

  // The device of width x height, a property context, the clock fixed
  // (the picture does not depend on when it is drawn), identity transforms
  // and the test's archive as the default one, holding every file of the
  // built content (each also shown to `seen`). False on a failure.
  bool OpenContent(u32 width, u32 height, ContentManifest* manifest, const FileSeen& seen = {}) {
    if (!SetUpDevice(width, height))
      return false;
    m_width = width;
    m_height = height;
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
    TimeUseSimulated();
    TimeSetSimulated(TIME_FILETIME_2001, 1000);
    m_timeSimulated = true;
    for (u32 slot = 0; slot < GR_TRANSFORMS; ++slot)
      GrTransformLoadIdentity(slot);
    m_archive = FileOpenArchive(u"/game/Qv.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr,
                                nullptr);
    EXPECT_NE(m_archive, nullptr);
    if (!m_archive)
      return false;
    FileSetDefaultArchive(m_archive);
    *manifest = ContentReadBuilt([&](const ContentListedFile& f, std::vector<u8> data) {
      if (seen)
        seen(f, data);
      Store(f.baseId, data);
    });
    return !HasFatalFailure();
  }
  void Store(u32 fileId, const std::vector<u8>& bytes) {
    HFile file = FileOpenArchiveId(m_archive, fileId, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_NE(file, nullptr) << fileId;
    FileWrite(file, bytes.data(), u32(bytes.size()));
    HandleClose(file);
    m_io->RunAll();
  }

  // Frames of 50 ms until no texture file waits, then `extra` more; the
  // back buffer's pixels.
  std::vector<u32> Settle(u32 extra = 4) {
    std::vector<u32> pixels(size_t(m_width) * m_height);
    u32 settled = 0;
    for (u32 f = 0; f < 200; ++f) {
      TimeAdvance(50);
      FrameLayoutPass();
      IFrame::SysDrawFrame(0.05f);
      m_io->RunAll();
      EXPECT_TRUE(GrDeviceReadBackBuffer(device, GR_FORMAT_ARGB_8888, {m_width, m_height},
                                         pixels.data()));
      GrDeviceEndFrame(device);
      if (IGrTextureFileGetPendingCount(GR_TEXTURE_FILE_2D) == 0 && settled++ == extra)
        return pixels;
    }
    ADD_FAILURE() << "texture files still wait after 200 frames";
    return pixels;
  }

  u32 m_width = 0, m_height = 0;
};

}  // namespace gmpicturetest
