// Capture mode: a recording played back writes every rendered frame as a
// numbered 640 x 480 bitmap into a "Capture" folder of the current folder,
// and nothing without that folder.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>
#include <memory>
#include <string>

#include "engine/event/eventtest_util.h"
#include "engine/frame/frame.h"
#include "engine/frame/frametest.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"

namespace {

namespace fs = std::filesystem;

HHandle s_device = nullptr;

void StartFrames(const EventHeader&, const void*) {
  FrameInitialize(s_device);
}

void Quit(const EventHeader&, const void*) {
  FrameShutdown();
}

class FrameCaptureTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    m_dir = fs::temp_directory_path() / ("qv_frame_capture_" + std::to_string(getpid()));
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    m_previous = fs::current_path();
    fs::current_path(m_dir);
    m_recorder = std::make_unique<CGrRecorder>();
    s_device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(s_device, nullptr);
  }
  void TearDown() override {
    FrameShutdown();
    EventTest::TearDown();
    HandleCloseSafe(s_device);
    s_device = nullptr;
    m_recorder.reset();
    fs::current_path(m_previous);
    fs::remove_all(m_dir);
  }
  // Records a few rendered frames of a running frame system.
  std::u16string Record() {
    std::string path = (m_dir / "session.rec").string();
    EventContext* context = EventContextCreate(&StartFrames, 0, nullptr,
                                               std::u16string(path.begin(), path.end()).c_str());
    EXPECT_NE(context, nullptr);
    WinSetClientSize(m_window, 800, 600);
    for (int i = 0; i < 4; ++i) {
      FakeClock::Advance(16);
      EXPECT_TRUE(Step(context));
    }
    PropContextSet(context->prop);
    EventRegisterHandler(EVENT_QUIT, &Quit);
    EventContextQuit();
    PropContextSet(nullptr);
    FakeClock::Advance(16);
    EXPECT_FALSE(Step(context));
    EventPumpResetForTests();
    return std::u16string(path.begin(), path.end());
  }
  void Replay(const std::u16string& path) {
    EventContext* playback = EventContextCreatePlayback(&StartFrames, path.c_str());
    ASSERT_NE(playback, nullptr);
    Pump(60000);
  }
  fs::path m_dir;
  fs::path m_previous;
  std::unique_ptr<CGrRecorder> m_recorder;
};

TEST_F(FrameCaptureTest, APlaybackWritesNumberedBitmapsIntoTheCaptureFolder) {
  std::u16string path = Record();
  fs::create_directory(m_dir / "Capture");
  Replay(path);
  ASSERT_TRUE(fs::exists(m_dir / "Capture" / "00000000.bmp"));
  EXPECT_TRUE(fs::exists(m_dir / "Capture" / "00000001.bmp"));
  // A 640 x 480 bitmap of three bytes a pixel.
  std::ifstream in(m_dir / "Capture" / "00000000.bmp", std::ios::binary);
  std::vector<u8> header(30);
  in.read(reinterpret_cast<char*>(header.data()), 30);
  auto le = [&](size_t at, size_t bytes) {
    u32 v = 0;
    for (size_t i = 0; i < bytes; ++i)
      v |= u32(header[at + i]) << (8 * i);
    return v;
  };
  EXPECT_EQ(le(0, 2), 0x4D42u);  // "BM"
  EXPECT_EQ(le(18, 4), 640u);
  EXPECT_EQ(le(22, 4), 480u);
  EXPECT_EQ(le(28, 2), 24u);
  EXPECT_GE(fs::file_size(m_dir / "Capture" / "00000000.bmp"), 640u * 480u * 3u);
}

TEST_F(FrameCaptureTest, APlaybackWithoutTheFolderWritesNothing) {
  std::u16string path = Record();
  Replay(path);
  u32 entries = 0;
  for (const auto& entry : fs::directory_iterator(m_dir)) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);  // the recording alone
}

}  // namespace
