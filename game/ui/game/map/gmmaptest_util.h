// Shared by the map UI's tests: a property context of the test's own with
// the constant tables at their defaults, and the client states the map
// helpers read, set the way the clients' own rows leave them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/propctx.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "engine/gr/grtest_util.h"
#include "game/char/charint.h"
#include "game/const/consttest_util.h"
#include "game/guild/cli/guildint.h"
#include "game/mission/missionint.h"

class GmMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_context = PropContextCreate(PROP_FLAG_INTERACTIVE);
    PropContextSet(m_context);
    ConstTablesReset();
  }
  void TearDown() override {
    ConstTablesReset();
    PropContextSet(nullptr);
    PropContextDestroy(m_context);
  }
  // The current map: its mission and kind (MISSION_MAP_OUTPOST or
  // MISSION_MAP_GAME) and the local player's flags.
  static void EnterMap(u32 mission, u32 kind, u32 playerFlags = 0) {
    MissionState* state = IMissionGetState();
    state->mission = mission;
    state->mapKind = kind;
    state->playerFlags = playerFlags;
  }
  static void Unlock(u32 mission) {
    ICharGetState()->progress.bits[6][mission >> 5] |= 1u << (mission & 31);
  }
  static void ActiveQuest(u32 quest, u32 markerMission) {
    CharQuest q;
    q.id = quest;
    q.markerMission = markerMission;
    ICharGetState()->quests.log.push_back(q);
    ICharGetState()->quests.active = quest;
  }

  PropContext* m_context = nullptr;
};

// The same with a graphics device on the recording back end.
class GmMapDeviceTest : public GmMapTest {
 protected:
  void SetUp() override {
    GmMapTest::SetUp();
    device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
  }
  void TearDown() override {
    if (device)
      HandleClose(device);
    GmMapTest::TearDown();
  }
  CGrRecorder recorder;
  HGrDevice device = nullptr;
};

// The same with an archive of the test's own (/game/Map.dat) as the default
// one, to hold the map's images.
class GmMapArchiveTest : public GmMapDeviceTest {
 protected:
  void SetUp() override {
    GmMapDeviceTest::SetUp();
    archive =
        FileOpenArchive(u"/game/Map.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    ASSERT_NE(archive, nullptr);
    FileSetDefaultArchive(archive);
  }
  void TearDown() override {
    io.RunAll();
    HandleClose(archive);
    io.RunAll();
    GmMapDeviceTest::TearDown();
  }
  void Store(u32 fileId, const std::vector<u8>& bytes) {
    char16_t name[FILE_ID_MAX_PATH];
    FileIdToName(fileId, name);
    HFile file = FileOpen(name, FILE_OPEN_WRITE, nullptr);
    ASSERT_NE(file, nullptr);
    if (!bytes.empty())
      FileWrite(file, bytes.data(), u32(bytes.size()));
    HandleClose(file);
    io.RunAll();
  }

  ExeIoTest::CTestIo io;
  HArchive archive = nullptr;
};
