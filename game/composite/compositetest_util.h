// Test support for composites: the model fixture (graphics core on the
// recording back end, archive in memory) with a small composite world made
// by the writers: a combinable skeleton for both sexes of professions 1 and
// 2, a face, hair, four body parts and an emblem, armour items, a costume
// body (2801), linked item models, their textures, the constant tables that
// place them, and an item data source of the tests' own.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/gr/grimage.h"
#include "engine/gr/grtexdata.h"
#include "engine/gr/grtexmod.h"
#include "engine/model/mdlinfo.h"
#include "engine/model/mdltest_fixture.h"
#include "game/char/charcli.h"
#include "game/composite/composite.h"
#include "game/composite/compositeint.h"
#include "game/composite/data/compositedata.h"
#include "game/const/consttest_util.h"
#include "tools/compositewrite/compositewrite.h"

namespace CompositeTestData {

// Files.
constexpr u32 SKELETON = 5001;
constexpr u32 GEOMETRY = 5100;  // + record id: each record's geometry
constexpr u32 TEXTURE = 6000;   // + 10 x record id + 2 x texture index; half size at + 1
constexpr u32 LINKED_MODEL = 7001;

// Records.
constexpr u32 SKELETON_ID = 1, FACE = 2, HAIR = 3, BODY = 4;  // body parts 4..7
constexpr u32 EMBLEM = 8, ARMOUR = 9, HAT = 10, COIF = 11, OVERLAY_ITEM = 12;
constexpr u32 OTHER_PROFESSION_ITEM = 13, RECORDS = 14;
constexpr u32 COSTUME = COMPOSITE_COSTUME_BODY;

// Item classes and their components.
constexpr u32 CLASS_CHEST = 18;  // component 4
constexpr u32 CLASS_HAT = 16;    // component 2
constexpr u32 CLASS_COIF = 17;   // component 1
constexpr u32 CLASS_COSTUME = 19;

// Items of the tests' source.
inline std::map<u32, CompositeItemData> s_items;
inline bool ItemSource(u32 itemId, CompositeItemData* out) {
  auto it = s_items.find(itemId);
  if (it == s_items.end())
    return false;
  *out = it->second;
  return true;
}

inline u32 Look(u32 profession, u32 sex, s32 height = 0, u32 face = 0, u32 hairColor = 0,
                u32 skin = 0, u32 hairStyle = 0, u32 race = 0) {
  return CharCliAppearancePack(CHAR_LOOK_PROFESSION, s32(profession)) |
         CharCliAppearancePack(CHAR_LOOK_SEX, s32(sex)) |
         CharCliAppearancePack(CHAR_LOOK_HEIGHT, height) |
         CharCliAppearancePack(CHAR_LOOK_FACE, s32(face)) |
         CharCliAppearancePack(CHAR_LOOK_HAIR_COLOR, s32(hairColor)) |
         CharCliAppearancePack(CHAR_LOOK_SKIN, s32(skin)) |
         CharCliAppearancePack(CHAR_LOOK_HAIR_STYLE, s32(hairStyle)) |
         CharCliAppearancePack(CHAR_LOOK_RACE, s32(race));
}

// The rectangles of component c in blit b (full size): blit 1 is 256 x 256,
// blit 0 512 x 512; component c paints a band of its own.
inline ConstBlitRect Rect(u32 blit, u32 c) {
  const u32 size = blit == 0 ? 64 : 32;
  return {c * size, 0, c * size + size, size};
}

}  // namespace CompositeTestData

class CompositeTest : public ModelFixture {
 protected:
  void SetUp() override {
    ModelFixture::SetUp();
    using namespace CompositeTestData;
    ConstTablesReset();
    s_items.clear();
    CompositeSetItemDataSource(&ItemSource);
    LoadTables();
    WriteFiles();
  }
  void TearDown() override {
    for (HHandle h : m_handles)
      HandleClose(h);
    CompositeShutdown();
    CompositeUpdatePending();
    CompositeSetItemDataSource(nullptr);
    CompositeDataClear();
    CompositeTestData::s_items.clear();
    ConstTablesReset();
    ModelFixture::TearDown();
  }

  static std::string Join(const std::vector<u32>& v) {
    std::string s;
    for (u32 x : v)
      s += (s.empty() ? "" : ";") + std::to_string(x);
    return s.empty() ? "-" : s;
  }

  void LoadTables() {
    using namespace CompositeTestData;
    // Components of the item classes; rectangles of every component of
    // professions 1 and 2, both sexes, blits 0 and 1.
    std::string comp = "row\tcomponent\trectangles\n";
    const std::map<u32, u32> components = {{CLASS_HAT, 2}, {CLASS_COIF, 1}, {CLASS_CHEST, 4},
                                           {CLASS_COSTUME, 5}};
    std::map<u32, std::pair<u32, std::string>> rows;
    for (auto [cls, c] : components)
      rows[cls].first = c;
    for (u32 p : {1u, 2u})
      for (u32 sex : {0u, 1u})
        for (u32 blit : {0u, 1u})
          for (u32 c = 0; c < 8; ++c) {
            const ConstBlitRect r = Rect(blit, c);
            const u32 row = ((p * 2 + sex) * 6 + blit) * 8 + c;
            rows[row].second = Join({r.x0, r.y0, r.x1, r.y1});
          }
    for (auto& [row, v] : rows) {
      const u32 component = components.count(row) ? v.first : 8;
      comp += std::to_string(row) + "\t" + std::to_string(component) + "\t" +
              (v.second.empty() ? "-" : v.second) + "\n";
    }
    ConstTestLoad("composite", comp);
    // Two faces, hair styles and colours for race 0 of professions 1 and 2.
    std::string look = "row\tfaces\thairColors\thairStyles\tskinColors\thairColorRecords\tskinColorRecords\n";
    for (u32 p : {1u, 2u})
      for (u32 sex : {0u, 1u})
        look += std::to_string(p * 2 + sex) +
                "\t2\t2\t2\t2\t0x00000000;0x0;0x3C000000;0x0\t0x00000000;0x0;0x00100000;0x0\n";
    ConstTestLoad("appearance", look);
  }

  std::vector<u8> Image(u32 size, u32 argb) {
    const Coord2u dims{size, size};
    u8** bits = GrImageAlloc(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    for (u32 i = 0; i < size * size; ++i)
      std::memcpy(bits[0] + 4 * i, &argb, 4);
    TArray<u8> data;
    GrImageWrite(data, u"a.dds", bits, nullptr, GR_FORMAT_ARGB_8888, dims, 1);
    GrImageFree(bits);
    return std::vector<u8>(data.begin(), data.end());
  }
  // Left half opaque white, right half clear: a dye mask.
  std::vector<u8> MaskImage(u32 size) {
    const Coord2u dims{size, size};
    u8** bits = GrImageAlloc(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    for (u32 y = 0; y < size; ++y)
      for (u32 x = 0; x < size; ++x) {
        const u32 v = x < size / 2 ? 0xFFFFFFFF : 0x00000000;
        std::memcpy(bits[0] + 4 * (y * size + x), &v, 4);
      }
    TArray<u8> data;
    GrImageWrite(data, u"a.dds", bits, nullptr, GR_FORMAT_ARGB_8888, dims, 1);
    GrImageFree(bits);
    return std::vector<u8>(data.begin(), data.end());
  }

  static MdlSkeletonOut Skeleton() {
    MdlSkeletonOut s = MdlTestSkeleton();
    s.flags = 0x1;  // made for combining
    s.modelSignature = 1;
    s.visSignature = 2;
    s.bones.resize(2);
    s.bones[1].flags = 0;
    s.stackDepth = 2;
    s.keyPointCount = 2;
    s.keyPointKeys = {0x0932B878, 0x5F19EA9B};
    s.keyPointBones = {{1, 0}, {1, 0}};
    return s;
  }
  static MdlGeometryOut Piece(float z, u32 classFlags) {
    MdlGeometryOut g =
        MdlTestGeometry({MdlTestTriangles({{0, 0, z}, {1, 0, z}, {0, 1, z}}, true)});
    g.modelSignature = 1;
    g.visSignature = 2;
    g.classFlags = classFlags;
    return g;
  }

  void WriteFiles() {
    using namespace CompositeTestData;
    StoreBloated(SKELETON, MdlTestFile(MdlTestGeometry({}), Skeleton()));
    MdlSkeletonOut item = Skeleton();
    item.flags = 0;
    StoreBloated(LINKED_MODEL, MdlTestFile(Piece(0, 0x10), item));
    Store(LINKED_MODEL, {1});  // the file is in the archive

    CompositeWriteData d;
    d.races = 1;
    d.records.resize(COSTUME + 1);
    auto record = [&](u32 id, u32 profession, u32 cls, std::vector<u32> textures, u32 flags = 0) {
      CompositeWriteRecord& r = d.records[id];
      r.header = CompositeHeader(profession, cls, flags);
      for (u32 sexOffset : {0u, 5u}) {
        r.file[sexOffset] = GEOMETRY + id;
        for (u32 t : textures)
          r.file[sexOffset + 1 + t] = TEXTURE + 10 * id + 2 * t;
      }
    };
    record(SKELETON_ID, 0, 0, {});
    d.records[SKELETON_ID].file[0] = d.records[SKELETON_ID].file[5] = SKELETON;
    record(FACE, 1, 1, {0, 2});
    record(HAIR, 1, 2, {0});
    for (u32 i = 0; i < 4; ++i)
      record(BODY + i, 1, 3, {2});
    record(EMBLEM, 1, 4, {0});
    record(ARMOUR, 1, CLASS_CHEST, {0, 1});  // texture 0 with its dye mask
    record(HAT, 1, CLASS_HAT, {0});
    record(COIF, 1, CLASS_COIF, {0});
    record(OVERLAY_ITEM, 1, CLASS_CHEST, {0}, COMPOSITE_HEADER_OVERLAY);
    record(OTHER_PROFESSION_ITEM, 2, CLASS_CHEST, {0});
    record(COSTUME, 1, CLASS_COSTUME, {0});
    for (u32 p : {1u, 2u}) {
      d.lists[{0, p, COMPOSITE_TYPE_SKELETON}] = {SKELETON_ID};
      d.lists[{0, p, COMPOSITE_TYPE_FACE_SEX0}] = {FACE};
      d.lists[{0, p, COMPOSITE_TYPE_FACE_SEX1}] = {FACE};
      d.lists[{0, p, COMPOSITE_TYPE_HAIR_SEX0}] = {HAIR};
      d.lists[{0, p, COMPOSITE_TYPE_HAIR_SEX1}] = {HAIR};
      d.lists[{0, p, 3}] = {BODY};
      d.lists[{0, p, 5}] = {BODY + 1};
      d.lists[{0, p, 6}] = {BODY + 2};
      d.lists[{0, p, 4}] = {BODY + 3};
      d.lists[{0, p, COMPOSITE_TYPE_EMBLEM}] = {EMBLEM};
    }
    const std::vector<u8> bytes = CompositeWriteFile(d);
    ASSERT_TRUE(CompositeDataParse(bytes.data(), u32(bytes.size())));
    // Geometry pieces and textures of every record.
    for (u32 id = FACE; id < RECORDS; ++id)
      StoreBloated(GEOMETRY + id, MdlTestFile(Piece(float(id), 0x100 * id), Skeleton()));
    StoreBloated(GEOMETRY + COSTUME, MdlTestFile(Piece(0, 0x1), Skeleton()));
    const u32 colours[] = {0xFF806040, 0xFF4060A0, 0xFFC0C0C0};
    for (u32 id = FACE; id <= COSTUME; id = id + 1 == RECORDS ? COSTUME : id + 1) {
      for (u32 t : {0u, 2u}) {
        Store(TEXTURE + 10 * id + 2 * t, Image(64, colours[(id + t) % 3]));
        Store(TEXTURE + 10 * id + 2 * t + 1, Image(32, colours[(id + t) % 3]));
      }
      Store(TEXTURE + 10 * id + 2, MaskImage(64));
      Store(TEXTURE + 10 * id + 3, MaskImage(32));
    }
  }

  HComposite Keep(HComposite c) {
    m_handles.push_back(c);
    return c;
  }
  HComposite Player(u32 appearance, float* scale = nullptr, u32 resolution = 0) {
    HModel model = nullptr;
    float s = 0;
    HComposite c = Keep(
        CompositeCreatePlayer(0, resolution, appearance, {0, 0, 0}, &model, scale ? scale : &s));
    if (model)
      HandleClose(model);
    return c;
  }
  static CICompositePlayer* Object(HComposite c) {
    return static_cast<CICompositePlayer*>(ICompositeFromHandle(c));
  }
  static u32 AddItem(u32 itemId, u32 fileId, u8 type, u32 flags, u16 color = 0, u8 variant = 0) {
    CompositeTestData::s_items[itemId] = {fileId, type, variant, color, 0, flags};
    return itemId;
  }

  std::vector<HHandle> m_handles;
};
