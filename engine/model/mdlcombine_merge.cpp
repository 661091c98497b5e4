// MdlCombine: the pieces (geosets) of several geometry files gathered into
// combo sets by material and visibility, their vertex groups shared, seams
// welded, bones compacted, and the result written as one bloated geometry.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "engine/model/mdlbloat.h"
#include "engine/model/mdlbytes.h"
#include "engine/model/mdlcloth.h"
#include "engine/model/mdlcombine.h"
#include "engine/model/mdlconvert.h"
#include "engine/model/mdlfvf.h"
#include "engine/model/mdlload.h"

namespace {

using Bytes = std::vector<u8>;

constexpr u32 MAX_GROUP_BONES = 4;
constexpr u32 MAX_GROUPS = 256;
constexpr u32 MAX_STAGES = 15;
constexpr u32 MAX_ACTION_POINTS = 30;
constexpr u32 TEXFLAG_TRANSFORM = 0x800;
constexpr u32 PATH_LIST_TEXTURE = 6;
constexpr u32 BONE_UNUSED = 0, BONE_USED = 1, BONE_ANCESTOR = 2;
constexpr u32 BONE_STATE_SKINNED = 0, BONE_STATE_ANCESTOR = 0x10000000;
constexpr u32 NONE = 0xFFFFFFFF;


// Offsets of a combinable vertex (position, group word, normal, texture
// coordinates).
constexpr u32 VERTEX_GROUP = 12;
constexpr u32 VERTEX_NORMAL = 16;
constexpr u32 VERTEX_TEXCOORDS = 28;

struct Stage {
  u16 flags;
  u8 source;
  u32 transformHash;
  u8 blend;
  u8 pathByte;
  u8 texType;  // content value, 0 without texture type bytes
  u32 texPathIndex;
};

struct Group {
  u32 flags = 0;  // 1: vertices use it
  u32 number = NONE;
  std::vector<u32> bones;  // ascending
  std::vector<u32> copies;
};

struct CopyVertex {
  u32 count;
  u32 geoset;  // within its combo set
  u32 source;
  u32 seam = NONE;
};

// An animated constant of a binary material.
struct Constant {
  u32 flags, hash;
  std::string name;
  bool operator==(const Constant&) const = default;
};

// A cloud of an input file with its run of emitters and obstacles.
constexpr u32 CLOUD_BYTES = MDL_CLOUD_BYTES, EMITTER_BYTES = MDL_EMITTER_BYTES,
              OBSTACLE_PLANE_BYTES = MDL_OBSTACLE_PLANE_BYTES;
struct CloudPiece {
  Bytes record;                // 88 bytes: word 1 its bone (negative: none), word 2 its material
  Bytes emitters;              // 80 bytes each: word 0 the bone, words 1..3 the offset
  Bytes planes, drags, kinds;  // per obstacle 16, 4 and 4 bytes
};

struct ComboSet {
  bool binary = false;
  u8 record[9] = {};  // the file's material record (8 bytes layered, 9 binary)
  std::vector<Stage> stages;  // a binary material's textures: flags, path, type
  // Binary only: its file in the combined material file table, its animated
  // constants, and one texture transform reference {flags, hash} per
  // texture (none when the file gives none).
  u32 amatIndex = 0;
  std::vector<Constant> constants;
  std::vector<std::pair<u32, u32>> refs;
  u32 visibility;
  u32 outIndex = NONE;
  u32 modelFvf = 0, stride = 0;
  u32 vertexTotal = 0, indexTotals[3] = {0, 0, 0};
  std::vector<const MdlGeosetHdr*> geosets;
  std::vector<CloudPiece> clouds;
  std::vector<std::pair<Bytes, MdlClothLayout>> cloths;  // each record copied
  std::vector<std::vector<u32>> groupMaps;  // per geoset: its group number to a group
  std::vector<Group> groups;
  std::map<std::vector<u32>, u32> groupIndex;
  std::vector<CopyVertex> copies;
  std::vector<std::vector<u32>> vertexMaps;  // per geoset: source vertex to output vertex
  Bytes vertices;
};

struct SeamCommand {
  u32 combo;
  u32 owner;  // copy in the combo set
  std::vector<u32> merged;
  u32 group;
};

struct SeamVertex {
  float position[3], normal[3];
  std::vector<SeamCommand> commands;
  std::vector<std::pair<u32, u32>> groups;  // {combo, group} of each vertex met
};

struct BoneRemap {
  u32 boneFlags = BONE_UNUSED;
  u32 newIndex = NONE;
  u32 transform = NONE;
  u32 actionPoints = 0;
  u32 newFlags = 0;
};


// ASCII-folded key of the combined name tables.
std::u16string Folded(const std::u16string& s) {
  std::u16string out = s;
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z')
      c = char16_t(c - 32);
  return out;
}

bool IsRelative(const std::u16string& name) {
  return !(name.size() && (name[0] == u'/' || name[0] == u'\\')) &&
         !(name.size() > 1 && name[1] == u':');
}

class CCombine {
 public:
  CCombine(MdlSkeleton* skeleton, std::vector<MdlSkeleton*> lineage, const bool* blitSet,
           u32 mergedFlags)
      : m_flags(mergedFlags), m_skel(skeleton), m_lineage(std::move(lineage)), m_blitSet(blitSet) {
    m_bones.resize(skeleton->bones.Count());
  }

  // A group table (per group its bone count, then all the bones): one to
  // four bones a group, counts adding up to the total, bones of the
  // skeleton. The reason it cannot be combined, or null.
  static const char* CheckGroups(const u8* counts, u32 groups, const u8* bones, u32 total,
                                 u32 boneCount) {
    u64 sum = 0;
    for (u32 k = 0; k < groups; ++k) {
      const u32 n = ByteGet32(counts + 4 * k);
      if (!n || n > MAX_GROUP_BONES)
        return "group table";
      sum += n;
    }
    if (sum != total)
      return "group table";
    for (u32 k = 0; k < total; ++k)
      if (ByteGet32(bones + 4 * k) >= boneCount)
        return "bone index";
    return nullptr;
  }

  // The reason a file cannot be combined, or null.
  const char* Check(const MdlGeometry& g) const {
    if (g.lightCount || g.lightAnimCount)
      return "lights";
    if (g.lightningCount || g.streakCount)
      return "lightnings or streaks";
    const u32 boneCount = m_skel->bones.Count();
    const u32 materialCount = g.layeredMtlCount + g.binaryMtlCount;
    // Cloths: records within the section, groups of one to four bones of
    // this skeleton, colliders on its bones.
    u64 clothAt = 0;
    for (u32 c = 0; c < g.clothCount; ++c) {
      const u8* r = g.cloths + clothAt;
      MdlClothLayout l;
      if (!MdlClothRecordLayout(r, g.clothBytes - clothAt, &l))
        return "cloth record";
      if (ByteGet32(r + 8) >= materialCount)
        return "material index";
      if (const char* why = CheckGroups(r + l.groupCounts, l.groupCount, r + l.transforms,
                                        l.transformTotal, boneCount))
        return why;
      for (u32 k = 0; k < l.colliderCount; ++k)
        if (ByteGet32(r + l.colliders + 36 * k) >= boneCount)
          return "bone index";
      clothAt += l.bytes;
    }
    // Clouds: each takes the next run of emitters and obstacles.
    u64 emitters = 0, obstacles = 0;
    for (u32 c = 0; c < g.cloudCount; ++c) {
      const u8* r = g.clouds + CLOUD_BYTES * c;
      emitters += ByteGet32(r + 80);
      obstacles += ByteGet32(r + 84);
      if (emitters > g.emitterCount || obstacles > g.obstacleCount)
        return "cloud emitters or obstacles";
      if (!(ByteGetFloat(r + 16) >= 0))
        return "cloud scale";
      if (ByteGet32(r + 8) >= materialCount)
        return "material index";
      if (s32(ByteGet32(r + 4)) >= 0 && ByteGet32(r + 4) >= boneCount)
        return "bone index";
    }
    const u8* emitterRecords = MdlCloudSection(g).emitters;
    for (u32 e = 0; e < g.emitterCount; ++e)
      if (ByteGet32(emitterRecords + EMITTER_BYTES * e) >= boneCount)
        return "bone index";
    // Binary materials: files and textures within the file's names, one
    // texture transform reference per texture when there are any.
    for (u32 m = 0; m < g.binaryMtlCount; ++m)
      if (g.binaryMtls[9 * m + 1] >= g.binaryPaths.size())
        return "material file index";
    for (u32 t = 0; t < g.binaryTexCount; ++t)
      if ((g.binaryTexPaths[t] & 0x7F) >= g.texturePaths.size())
        return "texture index";
    if (g.binaryRefCount && g.binaryRefCount != g.binaryTexCount)
      return "texture transform references";
    for (u32 i = 0; i < g.geosets.Count(); ++i) {
      const MdlGeosetHdr& h = g.geosets[i];
      if (h.materialIndex >= g.layeredMtlCount + g.binaryMtlCount)
        return "material index";
      if (!(h.modelFvf & MDL_FVF_POSITION) || !(h.modelFvf & MDL_FVF_GROUP) ||
          !(h.modelFvf & MDL_FVF_NORMAL) || (h.modelFvf & (MDL_FVF_DIFFUSE | MDL_FVF_TANGENT | MDL_FVF_BITANGENT)))
        return "vertex format";
      if (const char* why = CheckGroups(h.groupMatrixCounts, h.groupCount, h.matrixIndices,
                                        h.matrixCount, boneCount))
        return why;
      for (u32 v = 0; v < h.vertexCount; ++v)
        if (ByteGet32(h.vertices + u64(h.stride) * v + VERTEX_GROUP) >= h.groupCount)
          return "vertex group";
      for (u32 k = 0; k < h.seamCount; ++k) {
        const u32 v = ByteGet32(h.seams + 12 * k);
        if (v >= h.vertexCount || (k && v <= ByteGet32(h.seams + 12 * (k - 1))))
          return "seam records";
      }
    }
    // Stages: texture indices within the file's names, transform hashes only
    // on stages that take a transform.
    for (u32 i = 0; i < g.layeredStageCount; ++i) {
      const u32 flags = ByteGet16(g.stageFlags + 2 * i);
      const u32 hash = ByteGet32(g.stageTexAnims + 4 * i);
      const u32 path = g.stagePaths[i];
      if (hash && !(MdlConvertStageFlags(flags) & TEXFLAG_TRANSFORM))
        return "texture transform";
      if ((path & 0x7F) >= g.texturePaths.size())
        return "texture index";
    }
    for (u32 m = 0; m < g.layeredMtlCount; ++m)
      if (g.layeredMtls[8 * m + 7] > MAX_STAGES)
        return "stage count";
    return nullptr;
  }

  // Step 2 for one file that passed the checks.
  void Gather(const char16_t* name, const MdlGeometry& g) {
    std::vector<u32> visibility(g.geosets.Count(), 0), cloudVisibility(g.cloudCount, 0),
        clothVisibility(g.clothCount, 0);
    const u8* p = g.visGroups;
    for (u32 group = 0; p && group < g.visGroupCount; ++group) {
      const u32 n = ByteGet32(p);
      for (u32 k = 0; k < n; ++k) {
        const u32 type = ByteGet32(p + 4 + 8 * k), index = ByteGet32(p + 8 + 8 * k);
        if (type == 0 && index < visibility.size())
          visibility[index] = u8(group + 1);
        else if (type == 2 && index < cloudVisibility.size())
          cloudVisibility[index] = u8(group + 1);
        else if (type == 4 && index < clothVisibility.size())
          clothVisibility[index] = u8(group + 1);
      }
      p += 4 + 8ull * n;
    }
    std::u16string directory;
    if (!ExtractArchiveFileId(name)) {
      char16_t dir[FILE_MAX_PATH];
      PathGetDirectory(dir, name, FILE_MAX_PATH);
      directory = dir;
    }
    // Clouds with their runs of emitters and obstacles (the cursors advance
    // past dropped clouds too).
    const auto [emitters, planes, drags, kinds] = MdlCloudSection(g);
    u32 emitter = 0, obstacle = 0;
    for (u32 i = 0; i < g.cloudCount; ++i) {
      const u8* r = g.clouds + CLOUD_BYTES * i;
      const u32 e = ByteGet32(r + 80), o = ByteGet32(r + 84);
      const u32 combo = FindComboSet(directory, g, ByteGet32(r + 8), cloudVisibility[i]);
      if (combo != NONE) {
        CloudPiece cloud;
        cloud.record.assign(r, r + CLOUD_BYTES);
        cloud.emitters.assign(emitters + EMITTER_BYTES * emitter,
                              emitters + EMITTER_BYTES * (emitter + e));
        cloud.planes.assign(planes + OBSTACLE_PLANE_BYTES * obstacle,
                            planes + OBSTACLE_PLANE_BYTES * (obstacle + o));
        cloud.drags.assign(drags + 4 * obstacle, drags + 4 * (obstacle + o));
        cloud.kinds.assign(kinds + 4 * obstacle, kinds + 4 * (obstacle + o));
        m_combos[combo].clouds.push_back(std::move(cloud));
      }
      emitter += e;
      obstacle += o;
    }
    u64 clothAt = 0;
    for (u32 i = 0; i < g.clothCount; ++i) {
      const u8* r = g.cloths + clothAt;
      MdlClothLayout l;
      MdlClothRecordLayout(r, g.clothBytes - clothAt, &l);  // checked before
      const u32 combo = FindComboSet(directory, g, ByteGet32(r + 8), clothVisibility[i]);
      if (combo != NONE)
        m_combos[combo].cloths.push_back({Bytes(r, r + l.bytes), l});
      clothAt += l.bytes;
    }
    for (u32 i = 0; i < g.geosets.Count(); ++i) {
      const MdlGeosetHdr& h = g.geosets[i];
      const u32 combo = FindComboSet(directory, g, h.materialIndex, visibility[i]);
      if (combo == NONE)
        continue;
      ComboSet& c = m_combos[combo];
      if (c.geosets.empty()) {
        c.modelFvf = h.modelFvf;
        c.stride = h.stride;
      } else if (c.modelFvf != h.modelFvf) {
        LogPrintf(2, u"Model: cannot combine '%s' (vertex format)", MdlPrintableName(name).c_str());
        continue;
      }
      c.geosets.push_back(&h);
      c.vertexTotal += h.vertexCount;
      for (u32 l = 0; l < 3; ++l)
        c.indexTotals[l] += h.indexCount[l];
    }
  }

  bool Finish(const char16_t* skeletonName, MdlGeometry* dest) {
    MapGroups();
    WalkVertices();
    SeamGroups();
    NumberGroups(skeletonName);
    const Bytes visLists = VisibilityLists();
    KeyPoints();
    if (!CompactBones())
      return false;
    Bytes chunk = WriteGeometry(visLists);
    const u32 geometryFlags = dest->geometryFlags;
    if (chunk.empty() || MdlParseGeometry(chunk.data(), u32(chunk.size()), dest))
      return false;
    dest->geometryFlags |= geometryFlags | 0x10;
    dest->texturePaths = m_names;
    dest->binaryPaths = m_amatNames;
    return true;
  }

 private:
  u32 FindTexturePath(const std::u16string& directory, const std::u16string& name, u32 type) {
    if (type < MDL_COMBINE_BLIT_SLOTS && m_blitPath[type] != NONE)
      return m_blitPath[type];
    const u32 index = FindName(directory, name, &m_names, &m_nameIndex);
    if (type < MDL_COMBINE_BLIT_SLOTS)
      m_blitPath[type] = index;
    return index;
  }

  // The file joined to the directory when it is relative (as names of a
  // disk file are), folded into `index` of the combined table `names`.
  static u32 FindName(const std::u16string& directory, const std::u16string& name,
                      std::vector<std::u16string>* names, std::map<std::u16string, u32>* index) {
    std::u16string path = name;
    if (!directory.empty() && IsRelative(name)) {
      char16_t joined[FILE_MAX_PATH];
      PathCombine(joined, directory.c_str(), name.c_str(), FILE_MAX_PATH);
      path = joined;
    }
    const auto [it, added] = index->emplace(Folded(path), u32(names->size()));
    if (added)
      names->push_back(path);
    return it->second;
  }

  // Under geometry flag 0x10, a stage whose blit slot the instance leaves
  // empty drops its piece.
  bool NeedsEmptyBlit(const Stage& s) const {
    const u32 slot = MdlConvertTexType(s.texType, s.pathByte) & 0x1F;
    return (m_flags & 0x10) && slot < MDL_COMBINE_BLIT_SLOTS && !m_blitSet[slot];
  }

  // Each stage's texture in the combined name table (blit slots share the
  // name met first for them).
  void ResolveTexturePaths(const std::u16string& directory, const MdlGeometry& g, ComboSet* c) {
    for (Stage& s : c->stages) {
      const u32 slot = MdlConvertTexType(s.texType, s.pathByte) & 0x1F;
      s.texPathIndex = FindTexturePath(directory, g.texturePaths[s.pathByte & 0x7F],
                                       slot < MDL_COMBINE_BLIT_SLOTS ? slot : PATH_LIST_TEXTURE);
    }
  }

  // Adds the combo set unless an equal one exists; answers its index.
  u32 AddComboSet(ComboSet&& c) {
    for (u32 k = 0; k < m_combos.size(); ++k)
      if (Equal(m_combos[k], c))
        return k;
    m_combos.push_back(std::move(c));
    return u32(m_combos.size() - 1);
  }

  u32 FindBinaryComboSet(const std::u16string& directory, const MdlGeometry& g, u32 b,
                         u32 visibility) {
    u32 firstTex = 0, firstConst = 0;
    for (u32 m = 0; m < b; ++m) {
      firstTex += g.binaryMtls[9 * m + 7];
      firstConst += g.binaryMtls[9 * m + 8];
    }
    const u8* record = g.binaryMtls + 9ull * b;
    ComboSet c;
    c.binary = true;
    std::memcpy(c.record, record, 9);
    c.visibility = visibility;
    const u8* texFlags = g.binaryTexPaths - 2ull * g.binaryTexCount;
    for (u32 t = firstTex; t < firstTex + record[7]; ++t) {
      Stage s{};
      s.flags = ByteGet16(texFlags + 2 * t);
      s.pathByte = g.binaryTexPaths[t];
      s.texType = g.binaryTexTypes ? g.binaryTexTypes[t] : 0;
      if (NeedsEmptyBlit(s))
        return NONE;
      c.stages.push_back(s);
      if (g.binaryRefCount)
        c.refs.push_back({ByteGet32(g.binaryRefHashes - 4ull * g.binaryRefCount + 4 * t),
                          ByteGet32(g.binaryRefHashes + 4 * t)});
    }
    ResolveTexturePaths(directory, g, &c);
    c.amatIndex = FindName(directory, g.binaryPaths[record[1]], &m_amatNames, &m_amatIndex);
    // The names follow one another, each ended by its NUL (checked by the parse).
    const char* name = reinterpret_cast<const char*>(g.binaryConstNames);
    for (u32 k = 0; k < firstConst; ++k) name += std::strlen(name) + 1;
    for (u32 k = firstConst; k < firstConst + record[8]; ++k) {
      c.constants.push_back(
          {ByteGet32(g.binaryConstFlags + 4 * k), ByteGet32(g.binaryConstHashes + 4 * k), name});
      name += std::strlen(name) + 1;
    }
    return AddComboSet(std::move(c));
  }

  u32 FindComboSet(const std::u16string& directory, const MdlGeometry& g, u32 material,
                   u32 visibility) {
    if (material >= g.layeredMtlCount)
      return FindBinaryComboSet(directory, g, material - g.layeredMtlCount, visibility);
    const u8* record = g.layeredMtls + 8ull * material;
    u32 first = 0;
    for (u32 m = 0; m < material; ++m)
      first += g.layeredMtls[8 * m + 7];
    const u32 count = record[7];
    ComboSet c;
    std::memcpy(c.record, record, 8);
    c.visibility = visibility;
    for (u32 i = first; i < first + count; ++i) {
      Stage s;
      s.flags = ByteGet16(g.stageFlags + 2 * i);
      s.source = g.stageSources[i];
      s.transformHash = ByteGet32(g.stageTexAnims + 4 * i);
      s.blend = g.stageBlends[i];
      s.pathByte = g.stagePaths[i];
      s.texType = g.stageTypes ? g.stageTypes[i] : 0;
      if (NeedsEmptyBlit(s))
        return NONE;
      c.stages.push_back(s);
    }
    ResolveTexturePaths(directory, g, &c);
    return AddComboSet(std::move(c));
  }

  // Binary records are compared but for their file index, which the
  // combined table replaces.
  static bool Equal(const ComboSet& a, const ComboSet& b) {
    if (a.binary != b.binary || a.visibility != b.visibility || a.stages.size() != b.stages.size())
      return false;
    if (a.binary ? a.amatIndex != b.amatIndex || a.record[0] != b.record[0] ||
                       std::memcmp(a.record + 2, b.record + 2, 7) || a.constants != b.constants ||
                       a.refs != b.refs
                 : std::memcmp(a.record, b.record, 8) != 0)
      return false;
    for (size_t i = 0; i < a.stages.size(); ++i) {
      const Stage &x = a.stages[i], &y = b.stages[i];
      if (x.texPathIndex != y.texPathIndex || x.pathByte != y.pathByte ||
          (x.texType & 0x1F) != (y.texType & 0x1F) || x.flags != y.flags || x.source != y.source ||
          x.transformHash != y.transformHash || x.blend != y.blend)
        return false;
    }
    return true;
  }

  u32 FindGroup(ComboSet* c, std::vector<u32> bones) {
    std::sort(bones.begin(), bones.end());
    auto it = c->groupIndex.find(bones);
    if (it != c->groupIndex.end())
      return it->second;
    Group g;
    g.bones = bones;
    c->groups.push_back(g);
    c->groupIndex[bones] = u32(c->groups.size() - 1);
    return u32(c->groups.size() - 1);
  }

  // Step 3: every geoset's groups mapped to the combo set's groups; the
  // bones the clouds hang on are used.
  void MapGroups() {
    for (ComboSet& c : m_combos) {
      for (const CloudPiece& cloud : c.clouds)
        if (s32(ByteGet32(cloud.record.data() + 4)) >= 0)
          m_bones[ByteGet32(cloud.record.data() + 4)].boneFlags = BONE_USED;
      // A cloth's groups and its colliders' bones are used; their groups
      // join the set's table (flag 2).
      for (const auto& [record, l] : c.cloths) {
        u32 at = 0;
        for (u32 k = 0; k < l.groupCount; ++k) {
          std::vector<u32> bones;
          for (u32 b = 0, n = ByteGet32(record.data() + l.groupCounts + 4 * k); b < n; ++b)
            bones.push_back(ByteGet32(record.data() + l.transforms + 4 * at++));
          for (u32 bone : bones) m_bones[bone].boneFlags = BONE_USED;
          c.groups[FindGroup(&c, bones)].flags |= 2;
        }
        for (u32 k = 0; k < l.colliderCount; ++k) {
          const u32 bone = ByteGet32(record.data() + l.colliders + 36 * k);
          m_bones[bone].boneFlags = BONE_USED;
          c.groups[FindGroup(&c, {bone})].flags |= 2;
        }
      }
    }
    for (ComboSet& c : m_combos)
      for (const MdlGeosetHdr* h : c.geosets) {
        std::vector<u32> map;
        u32 at = 0;
        for (u32 k = 0; k < h->groupCount; ++k) {
          std::vector<u32> bones;
          for (u32 b = 0, n = ByteGet32(h->groupMatrixCounts + 4 * k); b < n; ++b)
            bones.push_back(ByteGet32(h->matrixIndices + 4 * at++));
          map.push_back(FindGroup(&c, bones));
        }
        c.groupMaps.push_back(std::move(map));
      }
  }

  void UseGroup(ComboSet* c, u32 group, u32 copy) {
    Group& g = c->groups[group];
    for (u32 bone : g.bones)
      m_bones[bone].boneFlags = BONE_USED;
    g.copies.push_back(copy);
    g.flags |= 1;
  }

  // Step 4: runs of vertices of one group, and seam vertices one by one.
  void WalkVertices() {
    for (u32 ci = 0; ci < m_combos.size(); ++ci) {
      ComboSet& c = m_combos[ci];
      for (u32 gi = 0; gi < c.geosets.size(); ++gi) {
        const MdlGeosetHdr& h = *c.geosets[gi];
        auto groupOf = [&](u32 v) {
          return c.groupMaps[gi][ByteGet32(h.vertices + u64(h.stride) * v + VERTEX_GROUP)];
        };
        u32 seam = 0;
        for (u32 v = 0; v < h.vertexCount;) {
          const u32 nextSeam = seam < h.seamCount ? ByteGet32(h.seams + 12 * seam) : h.vertexCount;
          if (v == nextSeam) {
            SeamVertexAt(ci, gi, v, ByteGet32(h.seams + 12 * seam + 4),
                         ByteGet32(h.seams + 12 * seam + 8), groupOf(v));
            ++seam;
            ++v;
            continue;
          }
          const u32 group = groupOf(v);
          u32 end = v + 1;
          while (end < nextSeam && groupOf(end) == group)
            ++end;
          c.copies.push_back({end - v, gi, v});
          UseGroup(&c, group, u32(c.copies.size() - 1));
          v = end;
        }
      }
    }
  }

  void SeamVertexAt(u32 ci, u32 gi, u32 v, u32 key0, u32 key1, u32 group) {
    ComboSet& c = m_combos[ci];
    const u8* vertex = c.geosets[gi]->vertices + u64(c.stride) * v;
    const u64 key = (u64(key0) << 32) | key1;
    auto it = m_seamIndex.find(key);
    if (it == m_seamIndex.end()) {
      SeamVertex s;
      std::memcpy(s.position, vertex, 12);
      std::memcpy(s.normal, vertex + VERTEX_NORMAL, 12);
      m_seams.push_back(std::move(s));
      it = m_seamIndex.emplace(key, u32(m_seams.size() - 1)).first;
    }
    SeamVertex& s = m_seams[it->second];
    s.groups.push_back({ci, group});
    c.copies.push_back({1, gi, v});
    const u32 copy = u32(c.copies.size() - 1);
    const GR_FVF fvf = MdlFvfToGrFvf(c.modelFvf);
    for (SeamCommand& cmd : s.commands) {
      const CopyVertex& owner = m_combos[cmd.combo].copies[cmd.owner];
      if (cmd.combo != ci)
        continue;
      const u8* ownerVertex = c.geosets[owner.geoset]->vertices + u64(c.stride) * owner.source;
      if ((fvf & GR_FVF_TEXCOORDS(8)) ? MdlFvfTexCoordsEqual(fvf, c.stride, ownerVertex, vertex)
                                       : true) {
        cmd.merged.push_back(copy);
        return;
      }
    }
    c.copies[copy].seam = it->second;
    s.commands.push_back({ci, copy, {}, group});
    UseGroup(&c, group, copy);
  }

  // Step 5: the vertices of a seam share the used bones of all its groups.
  void SeamGroups() {
    for (SeamVertex& s : m_seams) {
      std::vector<u32> bones;
      for (const auto& [ci, gi] : s.groups)
        for (u32 bone : m_combos[ci].groups[gi].bones) {
          if (m_bones[bone].boneFlags == BONE_UNUSED ||
              std::find(bones.begin(), bones.end(), bone) != bones.end())
            continue;
          if (bones.size() == MAX_GROUP_BONES) {
            LogPrintfAnsi(2, "too many seam groups for combine");
            continue;
          }
          bones.push_back(bone);
        }
      if (bones.empty()) {
        for (const auto& [ci, gi] : s.groups)
          for (u32 bone : m_combos[ci].groups[gi].bones)
            m_bones[bone].boneFlags = BONE_USED;
        continue;
      }
      for (SeamCommand& cmd : s.commands) {
        ComboSet& c = m_combos[cmd.combo];
        const u32 g = FindGroup(&c, bones);
        if (g == cmd.group)
          continue;
        std::vector<u32>& old = c.groups[cmd.group].copies;
        old.erase(std::find(old.begin(), old.end(), cmd.owner));
        if (old.empty())
          c.groups[cmd.group].flags &= ~1u;
        c.groups[g].copies.push_back(cmd.owner);
        c.groups[g].flags |= 1;
        cmd.group = g;
      }
    }
  }

  // Step 6.
  void NumberGroups(const char16_t* skeletonName) {
    bool warned = false;
    for (ComboSet& c : m_combos) {
      u32 next = 0;
      for (Group& g : c.groups)
        if (g.flags)
          g.number = next++;
      if (next > MAX_GROUPS && !warned) {
        LogPrintf(2, u"Too many groups for '%s'", MdlPrintableName(skeletonName).c_str());
        warned = true;
      }
    }
  }

  bool HasVertices(const ComboSet& c) const { return c.vertexTotal != 0; }

  // Step 7: one list per visibility track of the skeleton.
  Bytes VisibilityLists() {
    const u32 tracks = ByteGet32(m_skel->data.Ptr() + 56);
    std::vector<std::vector<std::pair<u32, u32>>> lists(tracks);
    if (!(m_flags & 0x10))
      for (u32 k = 0; k < m_skel->keyPointCount; ++k) {
        const u8* kp = m_skel->keyPoints + 24 * k;
        const u32 track = ByteGet32(kp + 20);
        if (ByteGet32(kp) && track && track <= tracks)
          lists[track - 1].push_back({3, k});
      }
    u32 geoset = 0, cloth = 0, cloud = 0;
    for (const ComboSet& c : m_combos) {
      const bool listed = c.visibility && c.visibility <= tracks;
      if (listed && HasVertices(c))
        lists[c.visibility - 1].push_back({0, geoset});
      if (HasVertices(c))
        ++geoset;
      for (u32 k = 0; k < c.cloths.size(); ++k, ++cloth)
        if (listed)
          lists[c.visibility - 1].push_back({4, cloth});
      for (u32 k = 0; k < c.clouds.size(); ++k, ++cloud)
        if (listed)
          lists[c.visibility - 1].push_back({2, cloud});
    }
    Bytes out;
    for (const auto& list : lists) {
      MdlPut32(&out, u32(list.size()));
      for (const auto& [type, index] : list) {
        MdlPut32(&out, type);
        MdlPut32(&out, index);
      }
    }
    m_visTracks = tracks;
    return out;
  }

  // Step 8: the skeleton's key points and one action point per cloud
  // emitter, sorted by bone; each emitter learns its action point.
  void KeyPoints() {
    struct Entry {
      u8 words[24];
      u32 bone;
      u32 emitter = NONE;
    };
    std::vector<Entry> entries;
    if (!(m_flags & 0x10))
      for (u32 k = 0; k < m_skel->keyPointCount; ++k) {
        Entry e;
        std::memcpy(e.words, m_skel->keyPoints + 24 * k, 24);
        e.bone = ByteGet32(e.words + 16);
        if (e.bone >= m_bones.size())
          continue;  // a key point on no bone of this skeleton
        entries.push_back(e);
      }
    u32 emitters = 0;
    for (const ComboSet& c : m_combos)
      for (const CloudPiece& cloud : c.clouds)
        for (size_t at = 0; at < cloud.emitters.size(); at += EMITTER_BYTES, ++emitters) {
          // Key 0, the emitter's offset, its bone, no visibility track.
          Entry e{};
          std::memcpy(e.words + 4, cloud.emitters.data() + at + 4, 12);
          std::memcpy(e.words + 16, cloud.emitters.data() + at, 4);
          e.bone = ByteGet32(e.words + 16);
          e.emitter = emitters;
          entries.push_back(e);
        }
    for (const Entry& e : entries) {
      BoneRemap& b = m_bones[e.bone];
      if (b.boneFlags == BONE_UNUSED)
        b.boneFlags = BONE_ANCESTOR;
      ++b.actionPoints;
    }
    MdlBloatQuickSort(entries.data(), u32(entries.size()),
                      [](const Entry& a, const Entry& b) { return a.bone < b.bone; });
    m_keyPoints.clear();
    m_emitterPoints.assign(emitters, 0);
    for (u32 k = 0; k < entries.size(); ++k) {
      MdlAppend(&m_keyPoints, entries[k].words, 24);
      if (entries[k].emitter != NONE)
        m_emitterPoints[entries[k].emitter] = k;
    }
  }

  // Step 14: the cloth section ({u32 record bytes, u32 count}, then the
  // records), each record's group bones and collider bones on their skin
  // matrices and its material the set's.
  Bytes ClothSection() const {
    Bytes records;
    u32 count = 0;
    for (const ComboSet& c : m_combos)
      for (const auto& [record, l] : c.cloths) {
        Bytes copy = record;
        BytePut32(copy.data() + 8, c.outIndex);
        for (u32 k = 0; k < l.transformTotal; ++k) {
          u8* bone = copy.data() + l.transforms + 4 * k;
          BytePut32(bone, m_bones[ByteGet32(bone)].transform);
        }
        for (u32 k = 0; k < l.colliderCount; ++k) {
          u8* bone = copy.data() + l.colliders + 36 * k;
          BytePut32(bone, m_bones[ByteGet32(bone)].transform);
        }
        records.insert(records.end(), copy.begin(), copy.end());
        ++count;
      }
    if (!count)
      return {};
    Bytes section;
    MdlPut32(&section, u32(records.size()));
    MdlPut32(&section, count);
    section.insert(section.end(), records.begin(), records.end());
    return section;
  }

  // Step 14: the clouds' block (clouds, then their emitters cloud by cloud,
  // then obstacle planes, drags and kinds), each cloud on its bone's skin
  // matrix and its set's material, each emitter on its action point.
  // Header words 52..64 get the block's size and counts.
  Bytes CloudBlock(u8* header) const {
    Bytes clouds, emitters, planes, drags, kinds;
    u32 cloudCount = 0, emitter = 0;
    for (const ComboSet& c : m_combos)
      for (const CloudPiece& cloud : c.clouds) {
        Bytes record = cloud.record;
        const s32 bone = s32(ByteGet32(record.data() + 4));
        if (bone >= 0)
          BytePut32(record.data() + 4, m_bones[bone].transform);
        BytePut32(record.data() + 8, c.outIndex);
        clouds.insert(clouds.end(), record.begin(), record.end());
        for (size_t at = 0; at < cloud.emitters.size(); at += EMITTER_BYTES, ++emitter) {
          const size_t to = emitters.size();
          emitters.insert(emitters.end(), cloud.emitters.begin() + at,
                          cloud.emitters.begin() + at + EMITTER_BYTES);
          BytePut32(emitters.data() + to + 16, m_emitterPoints[emitter]);
        }
        planes.insert(planes.end(), cloud.planes.begin(), cloud.planes.end());
        drags.insert(drags.end(), cloud.drags.begin(), cloud.drags.end());
        kinds.insert(kinds.end(), cloud.kinds.begin(), cloud.kinds.end());
        ++cloudCount;
      }
    for (const Bytes* part : {&emitters, &planes, &drags, &kinds})
      clouds.insert(clouds.end(), part->begin(), part->end());
    BytePut32(header + 52, u32(clouds.size()));
    BytePut32(header + 56, cloudCount);
    BytePut32(header + 60, emitter);
    BytePut32(header + 64, u32(drags.size() / 4));
    return clouds;
  }

  // Step 9: unused bones dropped, ancestors kept without a skin matrix, pop
  // counts from the parents (derived from the stored pop counts).
  bool CompactBones() {
    const u32 n = m_bones.size();
    std::vector<u32> parents(n);
    std::vector<u32> stack;
    for (u32 i = 0; i < n; ++i) {
      const u32 pop = m_skel->bones[i].flags & 0xFF;
      if (pop > stack.size()) {
        LogPrintfAnsi(2, "Model: cannot combine: bone %u climbs past the root", i);
        return false;
      }
      stack.resize(stack.size() - pop);
      parents[i] = stack.empty() ? 0 : stack.back();
      stack.push_back(i + 1);
    }
    for (u32 i = n; i-- > 0;)
      if (m_bones[i].boneFlags != BONE_UNUSED && parents[i] &&
          m_bones[parents[i] - 1].boneFlags == BONE_UNUSED)
        m_bones[parents[i] - 1].boneFlags = BONE_ANCESTOR;
    std::vector<u32> keptParents;
    std::vector<u32> kept;
    u32 nextTransform = 0;
    for (u32 i = 0; i < n; ++i) {
      BoneRemap& b = m_bones[i];
      if (b.boneFlags == BONE_UNUSED)
        continue;
      if (b.actionPoints >= MAX_ACTION_POINTS) {
        LogPrintfAnsi(2, "Model: cannot combine: bone %u carries more than %u action points", i,
                      MAX_ACTION_POINTS - 1);
        return false;
      }
      b.transform = b.boneFlags == BONE_USED ? nextTransform++ : NONE;
      b.newIndex = u32(kept.size());
      kept.push_back(i);
      keptParents.push_back(parents[i] ? m_bones[parents[i] - 1].newIndex + 1 : 0);
    }
    std::vector<u8> pops(kept.size());
    u32 depth = 0;
    if (!MdlCombineBonePopCounts(keptParents.data(), u32(kept.size()), pops.data(), &depth)) {
      LogPrintfAnsi(2, "Model: cannot combine: the bone stack passes 255");
      return false;
    }
    for (u32 k = 0; k < kept.size(); ++k) {
      BoneRemap& b = m_bones[kept[k]];
      const u32 state = b.boneFlags == BONE_USED ? BONE_STATE_SKINNED : BONE_STATE_ANCESTOR;
      b.newFlags = (m_skel->bones[kept[k]].flags & 0xC0000000) | state | pops[k] |
                   (b.actionPoints << 8);
    }
    m_kept = kept;
    m_finalDepth = depth;
    m_skinned = nextTransform;
    // Nothing combined: the skeleton stays as it is. The lineage is
    // rewritten first: its bone tables copy the skeleton's old pivots.
    if (kept.empty())
      return true;
    for (MdlSkeleton* l : m_lineage)
      if (!RewriteSkeleton(l, false))
        return false;
    return RewriteSkeleton(m_skel, true);
  }

  // A skeleton chunk with the compacted bone table (pivots and flags of the
  // combined skeleton, key blocks of its own); deformer bone numbers follow
  // their bones. The combined skeleton itself also gets the sorted key
  // points and the filtered texture transform animations.
  bool RewriteSkeleton(MdlSkeleton* target, bool own) {
    const u8* h = target->data.Ptr();
    const u8* end = h + target->data.Count();
    const u32 extents = ByteGet32(h + 20);
    const u8* afterBones = target->bones[target->bones.Count() - 1].keys;
    afterBones += 6 + 16ull * (ByteGet16(afterBones) + ByteGet16(afterBones + 4)) +
                  20ull * ByteGet16(afterBones + 2);
    Bytes out(h, h + 88);
    BytePut32(out.data() + 44, u32(m_kept.size()));
    out[48] = u8(m_finalDepth);
    MdlAppend(&out, h + 88, 16ull * extents);
    if (own) {
      BytePut32(out.data() + 52, u32(m_keyPoints.size() / 24));
      out.insert(out.end(), m_keyPoints.begin(), m_keyPoints.end());
    } else {
      MdlAppend(&out, target->keyPoints, 24ull * target->keyPointCount);
    }
    for (u32 i : m_kept) {
      const MdlBone& b = m_skel->bones[i];
      MdlAppend(&out, reinterpret_cast<const u8*>(&b.pivot), 12);
      MdlPut32(&out, m_bones[i].newFlags);
    }
    for (u32 i : m_kept) {
      const u8* keys = target->bones[i].keys;
      MdlAppend(&out, keys, 6 + 16ull * (ByteGet16(keys) + ByteGet16(keys + 4)) + 20ull * ByteGet16(keys + 2));
    }
    const size_t rest = out.size();
    MdlAppend(&out, afterBones, end - afterBones);
    // Deformers follow the visibility tracks, events and sequences.
    u8* p = out.data() + rest;
    for (u32 t = 0, n = ByteGet32(h + 56); t < n; ++t)
      p += 12 + 4ull * ByteGet32(p + 4);
    p += 5ull * ByteGet16(h + 60) + 23ull * ByteGet32(h + 24);
    for (u32 d = 0, n = ByteGet16(h + 82); d < n; ++d) {
      const u32 count = ByteGet32(p + 12);
      for (u32 k = 0; k < count; ++k) {
        const u32 bone = ByteGet32(p + 16 + 4 * k);
        BytePut32(p + 16 + 4 * k,
                  bone && bone <= m_bones.size() && m_bones[bone - 1].newIndex != NONE
                      ? m_bones[bone - 1].newIndex + 1
                      : 0);
      }
      p += 16 + 4ull * count;
    }
    if (own)
      FilterTextureAnimations(&out, rest, afterBones);
    MdlStringTable sounds = target->soundPaths, lineage = target->lineageNames,
                   spawns = target->spawnNames;
    if (MdlParseSkeleton(out.data(), u32(out.size()), target))
      return false;
    target->soundPaths = std::move(sounds);
    target->lineageNames = std::move(lineage);
    target->spawnNames = std::move(spawns);
    return true;
  }

  // The skeleton's texture transform animations reduced to those a combined
  // stage or binary texture names by hash (the first of each hash), in their
  // order. `out` holds the chunk being written, whose bytes from `rest` on
  // are the old chunk's from `afterBones` on.
  void FilterTextureAnimations(Bytes* out, size_t rest, const u8* afterBones) const {
    const u32 count = m_skel->texAnims.Count();
    if (!count)
      return;
    std::vector<u32> named;
    for (const ComboSet& c : m_combos) {
      for (const Stage& s : c.stages)
        if (!c.binary && s.transformHash)
          named.push_back(s.transformHash);
      for (const auto& ref : c.refs)
        if (ref.second)
          named.push_back(ref.second);
    }
    auto blockBytes = [](const u8* keys) {
      return 4 + 16ull * (ByteGet16(keys) + ByteGet16(keys + 2));
    };
    const u8* table = m_skel->texAnims[0].keys - 20ull * count;
    const MdlTexAnim& last = m_skel->texAnims[count - 1];
    const u8* end = last.keys + blockBytes(last.keys);
    Bytes heads, blocks;
    std::vector<u32> keptHashes;
    for (u32 i = 0; i < count; ++i) {
      const u32 hash = m_skel->texAnims[i].hash;
      if (std::find(named.begin(), named.end(), hash) == named.end() ||
          std::find(keptHashes.begin(), keptHashes.end(), hash) != keptHashes.end())
        continue;
      keptHashes.push_back(hash);
      MdlAppend(&heads, table + 20ull * i, 20);
      MdlAppend(&blocks, m_skel->texAnims[i].keys, blockBytes(m_skel->texAnims[i].keys));
    }
    heads.insert(heads.end(), blocks.begin(), blocks.end());
    const size_t from = rest + (table - afterBones), to = rest + (end - afterBones);
    out->erase(out->begin() + from, out->begin() + to);
    out->insert(out->begin() + from, heads.begin(), heads.end());
    BytePut32(out->data() + 72, u32(keptHashes.size()));
  }

  // Step 13: the combined vertices of a combo set and each geoset's map.
  void WriteVertices(ComboSet* c) {
    c->vertices.clear();
    c->vertexMaps.assign(c->geosets.size(), {});
    for (u32 g = 0; g < c->geosets.size(); ++g)
      c->vertexMaps[g].assign(c->geosets[g]->vertexCount, 0);
    const u32 copyBytes = VERTEX_TEXCOORDS + 8 * ((c->stride - VERTEX_TEXCOORDS) / 8);
    u32 next = 0;
    for (const Group& group : c->groups) {
      if (!group.flags)
        continue;
      for (u32 ci : group.copies) {
        const CopyVertex& copy = c->copies[ci];
        const MdlGeosetHdr& h = *c->geosets[copy.geoset];
        for (u32 k = 0; k < copy.count; ++k) {
          const size_t at = c->vertices.size();
          c->vertices.resize(at + c->stride, 0);
          u8* dst = c->vertices.data() + at;
          std::memcpy(dst, h.vertices + u64(h.stride) * (copy.source + k), copyBytes);
          BytePut32(dst + VERTEX_GROUP, group.number);
          c->vertexMaps[copy.geoset][copy.source + k] = next + k;
        }
        if (copy.seam != NONE) {
          const SeamVertex& s = m_seams[copy.seam];
          u8* dst = c->vertices.data() + c->vertices.size() - c->stride;
          std::memcpy(dst, s.position, 12);
          std::memcpy(dst + VERTEX_NORMAL, s.normal, 12);
          for (const SeamCommand& cmd : s.commands)
            if (&m_combos[cmd.combo] == c && cmd.owner == ci)
              for (u32 m : cmd.merged)
                c->vertexMaps[c->copies[m].geoset][c->copies[m].source] = next;
        }
        next += copy.count;
      }
    }
  }

  Bytes WriteGeometry(const Bytes& visLists) {
    // Layered materials are numbered first, then binary ones.
    u32 stageCount = 0, layered = 0, binary = 0, binaryTextures = 0, constants = 0;
    bool texTypes = false, refs = false;
    for (ComboSet& c : m_combos)
      if (!c.binary) {
        c.outIndex = layered++;
        stageCount += u32(c.stages.size());
      }
    for (ComboSet& c : m_combos)
      if (c.binary) {
        c.outIndex = layered + binary++;
        binaryTextures += u32(c.stages.size());
        constants += u32(c.constants.size());
        refs |= !c.refs.empty();
      }
    for (const ComboSet& c : m_combos)
      for (const Stage& s : c.stages) texTypes |= s.texType != 0;
    // The counts the layout keeps in bytes and 16 bits, and texture indices
    // in 7 bits.
    if (layered > 0xFF || stageCount > 0x7F || binary > 0xFF || binaryTextures > 0xFF ||
        constants > 0xFFFF || m_names.size() > 0x80 || m_amatNames.size() > 0x100) {
      LogPrintfAnsi(2, "Model: combined materials pass the file layout's counts");
      return {};
    }
    Bytes body;
    for (const ComboSet& c : m_combos)
      if (!c.binary)
        MdlAppend(&body, c.record, 8);
    auto stages = [&](bool ofBinary, auto put) {
      for (const ComboSet& c : m_combos)
        if (c.binary == ofBinary)
          for (const Stage& s : c.stages) put(s);
    };
    auto path = [](const Stage& s) { return u8((s.pathByte & 0x80) | (s.texPathIndex & 0x7F)); };
    stages(false, [&](const Stage& s) { MdlPut16(&body, s.flags); });
    stages(false, [&](const Stage& s) { body.push_back(s.source); });
    stages(false, [&](const Stage& s) { MdlPut32(&body, s.transformHash); });
    stages(false, [&](const Stage& s) { body.push_back(s.blend); });
    stages(false, [&](const Stage& s) { body.push_back(path(s)); });
    if (texTypes)
      stages(false, [&](const Stage& s) { body.push_back(s.texType); });
    // Binary materials: records, texture flags, paths and types, constants,
    // texture transform references (a set without any gets {0, 0} each
    // when another set has them).
    for (const ComboSet& c : m_combos)
      if (c.binary) {
        u8 record[9];
        std::memcpy(record, c.record, 9);
        record[1] = u8(c.amatIndex);
        MdlAppend(&body, record, 9);
      }
    stages(true, [&](const Stage& s) { MdlPut16(&body, s.flags); });
    stages(true, [&](const Stage& s) { body.push_back(path(s)); });
    if (texTypes)
      stages(true, [&](const Stage& s) { body.push_back(s.texType); });
    auto binaries = [&](auto put) {
      for (const ComboSet& c : m_combos)
        if (c.binary)
          put(c);
    };
    binaries([&](const ComboSet& c) { for (const Constant& k : c.constants) MdlPut32(&body, k.flags); });
    binaries([&](const ComboSet& c) { for (const Constant& k : c.constants) MdlPut32(&body, k.hash); });
    binaries([&](const ComboSet& c) {
      for (const Constant& k : c.constants) MdlAppend(&body, reinterpret_cast<const u8*>(k.name.c_str()), k.name.size() + 1);
    });
    if (refs) {
      for (u32 word = 0; word < 2; ++word)
        binaries([&](const ComboSet& c) {
          for (u32 t = 0; t < c.stages.size(); ++t)
            MdlPut32(&body, t < c.refs.size() ? (word ? c.refs[t].second : c.refs[t].first) : 0);
        });
    }
    const Bytes cloths = ClothSection();
    body.insert(body.end(), cloths.begin(), cloths.end());
    u32 geosets = 0;
    for (ComboSet& c : m_combos) {
      if (!HasVertices(c))
        continue;
      WriteVertices(&c);
      const u32 vertexCount = u32(c.vertices.size() / c.stride);
      if (vertexCount > 0x10000) {
        LogPrintfAnsi(2, "Model: combined geoset of %u vertices left out", vertexCount);
        continue;
      }
      std::vector<u32> groupCounts, transforms;
      for (const Group& g : c.groups)
        if (g.flags) {
          groupCounts.push_back(u32(g.bones.size()));
          for (u32 bone : g.bones) transforms.push_back(m_bones[bone].transform);
        }
      // Index lists of the three levels; a level whose total equals the
      // level before reuses its list.
      std::vector<u16> lists[3];
      for (u32 level = 0; level < 3; ++level) {
        if (level && c.indexTotals[level] == c.indexTotals[level - 1]) {
          lists[level] = lists[level - 1];
          continue;
        }
        for (u32 g = 0; g < c.geosets.size(); ++g) {
          const MdlGeosetHdr& h = *c.geosets[g];
          for (u32 k = 0; k < h.indexCount[level]; ++k)
            lists[level].push_back(u16(c.vertexMaps[g][ByteGet16(h.indices[level] + 2 * k)]));
        }
      }
      MdlPut16(&body, c.outIndex);
      MdlPut16(&body, 0);
      for (u32 level = 0; level < 3; ++level) MdlPut32(&body, c.indexTotals[level]);
      MdlPut32(&body, vertexCount);
      MdlPut32(&body, c.modelFvf);
      MdlPut32(&body, u32(groupCounts.size()));
      MdlPut32(&body, u32(transforms.size()));
      MdlPut32(&body, 0);
      for (u32 level = 0; level < 3; ++level)
        if (!level || c.indexTotals[level] != c.indexTotals[level - 1])
          for (u16 i : lists[level]) MdlPut16(&body, i);
      body.insert(body.end(), c.vertices.begin(), c.vertices.end());
      for (u32 v : groupCounts) MdlPut32(&body, v);
      for (u32 v : transforms) MdlPut32(&body, v);
      ++geosets;
    }
    body.insert(body.end(), visLists.begin(), visLists.end());
    Bytes out(84, 0);
    BytePut32(out.data(), MDL_FILE_VERSION);
    if (!cloths.empty())
      out[8] |= 0x20;  // the cloth section
    BytePut32(out.data() + 12, m_skel->modelSignature);
    BytePut32(out.data() + 16, m_skel->visSignature);
    out[24] = u8(layered);
    out[25] = u8(binary);
    BytePut16(out.data() + 26, u16(constants));
    out[28] = u8(stageCount);
    out[29] = u8(binaryTextures);
    BytePut16(out.data() + 30, u16(refs ? binaryTextures : 0));
    BytePut32(out.data() + 32, texTypes ? 1 : 0);
    BytePut32(out.data() + 36, m_classFlags);
    BytePut32(out.data() + 68, geosets);
    BytePut32(out.data() + 72, m_visTracks);
    out.insert(out.end(), body.begin(), body.end());
    const Bytes clouds = CloudBlock(out.data());
    out.insert(out.end(), clouds.begin(), clouds.end());
    return out;
  }

 public:
  u32 m_classFlags = 0;
  u32 m_flags;  // the merged geometry flags
  std::vector<ComboSet> m_combos;

 private:
  MdlSkeleton* m_skel;
  std::vector<MdlSkeleton*> m_lineage;
  const bool* m_blitSet;
  std::vector<BoneRemap> m_bones;
  std::vector<std::u16string> m_names, m_amatNames;
  std::map<std::u16string, u32> m_nameIndex, m_amatIndex;
  u32 m_blitPath[MDL_COMBINE_BLIT_SLOTS] = {NONE, NONE, NONE, NONE, NONE, NONE};
  std::vector<SeamVertex> m_seams;
  std::map<u64, u32> m_seamIndex;
  Bytes m_keyPoints;
  std::vector<u32> m_emitterPoints;  // per cloud emitter, its action point
  u32 m_visTracks = 0;
  std::vector<u32> m_kept;
  u32 m_finalDepth = 0;
  u32 m_skinned = 0;
};

}  // namespace

void MdlCombine(MdlGeometry* dest, u32 count, const MdlCombineFile* files,
                const char16_t* skeletonName, MdlSkeleton* skeleton,
                const bool blitSet[MDL_COMBINE_BLIT_SLOTS], u32* results, u32 lineageCount,
                MdlSkeleton* const* lineage) {
  // Every lineage record is compacted with the skeleton: its bones must
  // match one for one.
  for (u32 i = 0; i < lineageCount; ++i)
    if (lineage[i]->bones.Count() != skeleton->bones.Count()) {
      LogPrintfAnsi(2, "Model: cannot combine: lineage record %u has %u bones, the skeleton %u", i,
                    lineage[i]->bones.Count(), skeleton->bones.Count());
      std::fill(results, results + count, 0u);
      MdlGeometryClear(dest);
      return;
    }
  CCombine combine(skeleton, std::vector<MdlSkeleton*>(lineage, lineage + lineageCount), blitSet,
                   dest->geometryFlags);
  for (u32 i = 0; i < count; ++i) {
    const MdlGeometry& g = *files[i].geometry;
    results[i] = 0;
    if (g.modelSignature != skeleton->modelSignature || g.visSignature != skeleton->visSignature)
      continue;
    // The merged flags decide the blit test as the files come in.
    combine.m_flags |= g.geometryFlags;
    if (const char* reason = combine.Check(g)) {
      const std::u16string why(reason, reason + std::strlen(reason));
      LogPrintf(2, u"Model: cannot combine '%s' (%s)", MdlPrintableName(files[i].name).c_str(), why.c_str());
      results[i] = 0;
      continue;
    }
    results[i] = g.classFlags;
    combine.m_classFlags |= g.classFlags;
    combine.Gather(files[i].name, g);
  }
  const u32 geometryFlags = combine.m_flags;
  MdlGeometryClear(dest);
  dest->geometryFlags = geometryFlags;
  if (!combine.Finish(skeletonName, dest)) {
    MdlGeometryClear(dest);
    LogPrintfAnsi(2, "Model: combine failed");
  }
}
