// Streamed music and the music plug-in.

#include "engine/sound/sndmusic.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "engine/sound/musicgen/musicgen.h"
#include "engine/sound/sndcache.h"
#include "engine/sound/sound_testutil.h"

namespace {

class SndMusicTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    for (const char16_t* name : {u"/music/a.mp3", u"/music/b.mp3", u"/music/c.mp3"})
      AddFile(name, SoundFixture("tone1k_m44.mp3"));
  }
  HMusic Create(const char16_t* name, u32 flags = SND_FLAG_LOOPING) {
    SndInfo info;
    info.flags = flags | SND_TYPE_MUSIC;
    return SndMusicCreate(name, info);
  }
  std::vector<AudioEvent> Events() { return AudioDsGlobal().mixer->TakeEvents(); }
};

TEST_F(SndMusicTest, OnlyTheLastQueuedPieceFollowsTheFadingHead) {
  Start(SND_DEVICE_DSOUND);
  AudioDsGlobal().mixer->RecordEvents(true);
  HMusic a = Create(u"/music/a.mp3");
  ASSERT_TRUE(RunUntil([] { return SndMusicHeadState() == 2; }));
  Run(500);
  std::vector<AudioEvent> events = Events();
  ASSERT_EQ(events.size(), 1u);
  const u32 voiceA = events[0].voiceId;
  const u64 stopFrame = AudioDsGlobal().mixer->FramesRendered();
  HMusic b = Create(u"/music/b.mp3");
  HMusic c = Create(u"/music/c.mp3");
  EXPECT_EQ(SndMusicQueueLength(), 3u);
  ASSERT_TRUE(RunUntil([] { return SndMusicQueueLength() == 1 && SndMusicHeadState() == 2; }));
  EXPECT_FALSE(SndMusicIsAlive(a));
  EXPECT_FALSE(SndMusicIsAlive(b)) << "deleted unplayed";
  EXPECT_TRUE(SndMusicIsAlive(c));
  Run(1500);
  u32 plays = 0;
  u64 aSilent = 0;
  for (const AudioEvent& e : Events()) {
    plays += e.kind == AUDIO_EVENT_PLAY;
    if (e.voiceId == voiceA && e.kind == AUDIO_EVENT_STOP)
      aSilent = e.frame;
  }
  EXPECT_EQ(plays, 1u) << "only C started";
  ASSERT_NE(aSilent, 0u);
  // A fades for 1000 ms; its fade task notices the end within its 50 ms
  // period and the release comes with the next reaping.
  EXPECT_GE(aSilent - stopFrame, 44100u);
  EXPECT_LE(aSilent - stopFrame, 44100u * 1250 / 1000);
  for (HMusic h : {a, b, c})
    HandleClose(h);
}

TEST_F(SndMusicTest, KeptPieceFinishesBeforeTheNext) {
  Start(SND_DEVICE_DSOUND);
  HMusic a = Create(u"/music/a.mp3", SND_FLAG_MUSIC_KEEP);  // 1 s, not looping
  ASSERT_TRUE(RunUntil([] { return SndMusicHeadState() == 2; }));
  HMusic b = Create(u"/music/b.mp3");
  Run(300);
  EXPECT_TRUE(SndMusicIsAlive(a)) << "a kept piece is not stopped by the next";
  ASSERT_TRUE(RunUntil([&] { return !SndMusicIsAlive(a); }, 10000));
  ASSERT_TRUE(RunUntil([] { return SndMusicHeadState() == 2; }));
  EXPECT_TRUE(SndMusicIsAlive(b));
  HandleClose(a);
  HandleClose(b);
}

TEST_F(SndMusicTest, StopAllFadesForAtMost3500Ms) {
  Start(SND_DEVICE_DSOUND);
  AudioDsGlobal().mixer->RecordEvents(true);
  HMusic a = Create(u"/music/a.mp3");
  ASSERT_TRUE(RunUntil([] { return SndMusicHeadState() == 2; }));
  const u64 stopFrame = AudioDsGlobal().mixer->FramesRendered();
  Events();
  SndMusicStopAll(5000);
  Run(4000);
  u64 silent = 0;
  for (const AudioEvent& e : Events())
    if (e.kind == AUDIO_EVENT_STOP)
      silent = e.frame;
  EXPECT_GE(silent - stopFrame, 44100u * 3500 / 1000);
  EXPECT_LE(silent - stopFrame, 44100u * 3750 / 1000);
  EXPECT_FALSE(SndMusicIsAlive(a));
  HandleClose(a);
}

TEST_F(SndMusicTest, NullDeviceAndMissingFiles) {
  HMusic none = Create(u"/music/a.mp3");
  EXPECT_FALSE(SndMusicIsAlive(none)) << "null device: a handle without a record";
  HandleClose(none);
  Start(SND_DEVICE_MUTE);
  char16_t id[3];
  FileIdToName(0x4D, id);
  HMusic missing = Create(id);
  Run(20);
  EXPECT_FALSE(SndMusicIsAlive(missing));
  EXPECT_TRUE(Contains(Log(), u"Music '0x00004d' failed to open"));
  HandleClose(missing);
}

// --- the plug-in -------------------------------------------------------------------

std::u16string s_pluginFolder;

bool PluginFolder(char16_t* folder, u32 chars) {
  std::u16string f = s_pluginFolder.substr(0, chars - 1);
  std::copy(f.begin(), f.end(), folder);
  folder[f.size()] = 0;
  return !f.empty();
}

std::u16string Wide(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

class SndPluginTest : public SndMusicTest {
 protected:
  void UseFolder(const std::string& folder) {
    s_pluginFolder = Wide(folder);
    SndPluginSetFolderProc(&PluginFolder);
  }
};

TEST_F(SndPluginTest, StatesOfLoading) {
  struct Case {
    std::string folder;
    u32 state;
  } cases[] = {{"", SND_PLUGIN_NONE},
               {"/nonexistent/folder", SND_PLUGIN_FAILED},
               {QV_TEST_PLUGIN_PARTIAL_DIR, SND_PLUGIN_FAILED},  // an export is missing
               {QV_MUSIC_PLUGIN_DIR, SND_PLUGIN_IDLE}};
  for (const Case& c : cases) {
    UseFolder(c.folder);
    EXPECT_EQ(SndPluginLoad(), c.state == SND_PLUGIN_IDLE) << c.folder;
    EXPECT_EQ(SndPluginGetState(), c.state) << c.folder;
    SndPluginUnload();
  }
}

TEST_F(SndPluginTest, LibraryOthersMayChangeIsRefused) {
  const std::string dir = testing::TempDir() + "/plugin_unsafe";
  std::filesystem::create_directories(dir);
  const std::string copy = dir + "/" + SND_PLUGIN_FILE;
  std::filesystem::copy_file(std::string(QV_MUSIC_PLUGIN_DIR) + "/" + SND_PLUGIN_FILE, copy,
                             std::filesystem::copy_options::overwrite_existing);
  chmod(copy.c_str(), 0666);
  UseFolder(dir);
  EXPECT_FALSE(SndPluginLoad());
  EXPECT_EQ(SndPluginGetState(), SND_PLUGIN_FAILED);
  EXPECT_TRUE(Contains(Log(), u"may be changed by other users"));
  SndPluginUnload();
  chmod(copy.c_str(), 0644);
  EXPECT_TRUE(SndPluginLoad());
  SndPluginUnload();
  std::filesystem::remove_all(dir);
}

TEST_F(SndPluginTest, InstancesAndData) {
  UseFolder(QV_MUSIC_PLUGIN_DIR);
  ASSERT_TRUE(SndPluginLoad());
  SndPluginStartRecord record = {{1, 2, 0, 0, 0, 0}};
  const u32 first = SndPluginStart(&record);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(SndPluginGetState(), SND_PLUGIN_PLAYING);
  SndWaveFormat format{};
  EXPECT_TRUE(SndPluginGetFormat(first, &format));
  EXPECT_EQ(format.bitsPerSample, 16);
  std::vector<u8> data(4096);
  EXPECT_EQ(SndPluginGetData(first, data.data(), 4096), 4096u);
  EXPECT_EQ(SndPluginGetVolume(first), -300);
  SndPluginStop(first);
  EXPECT_EQ(SndPluginGetState(), SND_PLUGIN_IDLE);
  EXPECT_EQ(SndPluginGetData(first, data.data(), 4096), 0u) << "a stopped instance gives nothing";
  EXPECT_FALSE(SndPluginGetFormat(first, &format));
  EXPECT_EQ(SndPluginStart(&record), 2u) << "instance numbers keep counting";
  SndPluginUnload();
  EXPECT_EQ(SndPluginGetState(), SND_PLUGIN_NONE);
}

TEST_F(SndPluginTest, DataIsAskedForUntilTheRoomIsFull) {
  UseFolder(QV_TEST_PLUGIN_CHUNKY_DIR);
  ASSERT_TRUE(SndPluginLoad());
  SndPluginStartRecord record = {};
  const u32 instance = SndPluginStart(&record);
  std::vector<u8> data(4096, 1);
  EXPECT_EQ(SndPluginGetData(instance, data.data(), 4096), 4096u);
  void* lib = dlopen((std::string(QV_TEST_PLUGIN_CHUNKY_DIR) + "/" + SND_PLUGIN_FILE).c_str(),
                     RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  auto requests = reinterpret_cast<u32 (*)(u32*, u32)>(dlsym(lib, "TestPluginRequests"));
  ASSERT_NE(requests, nullptr);
  u32 sizes[8];
  ASSERT_EQ(requests(sizes, 8), 5u);
  const u32 expected[] = {4096, 3096, 2096, 1096, 96};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(sizes[i], expected[i]);
  dlclose(lib);
  SndPluginStop(instance);
  SndPluginUnload();
}

TEST_F(SndPluginTest, MusicPlaysFromThePluginWhenItAccepts) {
  UseFolder(QV_MUSIC_PLUGIN_DIR);
  Start(SND_DEVICE_DSOUND);
  ASSERT_EQ(SndPluginGetState(), SND_PLUGIN_IDLE);
  HMusic m = Create(u"/music/missing.mp3");
  ASSERT_TRUE(RunUntil([] { return SndMusicHeadState() == 2; }));
  EXPECT_EQ(SndPluginGetState(), SND_PLUGIN_PLAYING);
  m_capture.Clear();
  Run(500);
  const std::vector<s16> s = m_capture.Samples();
  s16 peak = 0;
  for (s16 v : s)
    peak = std::max<s16>(peak, static_cast<s16>(std::abs(v)));
  EXPECT_GT(peak, 1000) << "the plug-in's music is heard";
  EXPECT_FALSE(Contains(Log(), u"failed to open")) << "the file was never asked for";
  HandleClose(m);
  Run(400);
  EXPECT_EQ(SndPluginGetState(), SND_PLUGIN_IDLE) << "its stream ended with the piece";
  // A script's own music file (SND_FLAG_MUSIC) never comes from the plug-in.
  HMusic own = Create(u"/music/a.mp3", SND_FLAG_MUSIC);
  ASSERT_TRUE(RunUntil([] { return SndMusicHeadState() == 2; }));
  EXPECT_EQ(SndPluginGetState(), SND_PLUGIN_IDLE);
  HandleClose(own);
}

}  // namespace
