// Shared by the props and sight tests: a test archive holding the collision
// data of a few model files, and file-name lists as chunk hooks get them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/map/maptest_util.h"
#include "tools/model/mdlwrite.h"

namespace MapTest {

constexpr u32 MAP_FILE_ID = 0x10;
constexpr u32 BOX_MODEL = 0x500;   // outline, collision radius 50, one 20-unit sight cube
constexpr u32 DOOR_MODEL = 0x501;  // a 20-unit sight cube that counts in state 1
constexpr u32 BARE_MODEL = 0x502;  // collision data without outline or solids

inline std::u16string Name(u32 fileId) {
  return IdName(fileId);
}

// The file-name list as chunk hooks get it.
inline std::u16string NameList(const std::vector<std::u16string>& names) {
  std::u16string list;
  for (const std::u16string& name : names) {
    list += name;
    list += u'\0';
  }
  list += u'\0';
  return list;
}

// A model outline record: group, flags, portal, portal group; x, y, z.
inline std::array<u32, 4> Outline(u8 group, u8 flags, u8 portal, u8 portalGroup, float x,
                                  float y, float z) {
  std::array<u32, 4> r;
  r[0] = u32(group) | u32(flags) << 8 | u32(portal) << 16 | u32(portalGroup) << 24;
  std::memcpy(&r[1], &x, 4);
  std::memcpy(&r[2], &y, 4);
  std::memcpy(&r[3], &z, 4);
  return r;
}

// Planes of a cube of side 20 around the model origin.
inline std::vector<std::array<float, 4>> CubePlanes() {
  return {{1, 0, 0, -10}, {-1, 0, 0, -10}, {0, 1, 0, -10},
          {0, -1, 0, -10}, {0, 0, 1, -10}, {0, 0, -1, -10}};
}

class PropArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_archive = FileOpenArchive(u"/game/Qv.dat", FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr,
                                nullptr);
    ASSERT_NE(m_archive, nullptr);
    FileSetDefaultArchive(m_archive);
    // A 20 x 20 box outline (group 1) with a collinear point to drop, and an
    // ungrouped portal edge below it; collision radius 50 (the first layer
    // value of id 0).
    StoreModel(BOX_MODEL,
               {{MDL_CHUNK_COLLISION_FLAGS, MdlWriteCollisionFlags(0, 0)},
                {MDL_CHUNK_COLLISION_RECORDS,
                 MdlWriteCollisionRecords({Outline(1, 0, 0, 0, -10, -10, 0),
                                           Outline(1, 0, 0, 0, 0, -10, 0),
                                           Outline(1, 0, 0, 0, 10, -10, 0),
                                           Outline(1, 0, 0, 0, 10, 10, 0),
                                           Outline(1, 2, 0, 0, -10, 10, 0),
                                           Outline(0, 0, 1, 1, -10, -12, 0),
                                           Outline(0, 2, 0, 0, 10, -12, -5)})},
                {MDL_CHUNK_COLLISION_EXTENTS,
                 MdlWriteCollisionCylinders({{3, 7, 0, 0}, {0, 50, 0, 0}})},
                {MDL_CHUNK_COLLISION_PLANES, MdlWriteCollisionPlanes({{0, CubePlanes()}})}});
    StoreModel(DOOR_MODEL,
               {{MDL_CHUNK_COLLISION_FLAGS, MdlWriteCollisionFlags(0, 0)},
                {MDL_CHUNK_COLLISION_PLANES, MdlWriteCollisionPlanes({{1, CubePlanes()}})}});
    StoreModel(BARE_MODEL, {{MDL_CHUNK_COLLISION_FLAGS, MdlWriteCollisionFlags(0, 0)}});
  }
  void TearDown() override {
    HandleCloseSafe(m_archive);
    m_io->RunAll();
  }
  void Store(u32 fileId, u8 stream, const std::vector<u8>& data) {
    HFile file = FileOpenArchiveId(m_archive, fileId, stream, FILE_OPEN_WRITE, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(FileWrite(file, data.data(), u32(data.size())));
    HandleClose(file);
    m_io->RunAll();
  }
  // A model file: any bytes in stream 0, its collision container in 11.
  void StoreModel(u32 fileId, const std::vector<MdlChunk>& chunks) {
    Store(fileId, 0, {1, 2, 3});
    Store(fileId, 11, MdlWriteContainer(2, chunks));
  }

  HArchive m_archive = nullptr;
  std::unique_ptr<ExeIoTest::CTestIo> m_io = std::make_unique<ExeIoTest::CTestIo>();
};

}  // namespace MapTest
