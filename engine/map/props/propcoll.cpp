// The props' collision build: footprints and model collision outlines turned
// into world-space outline points with numbered groups and portals, for the
// path build. Run once per bloat.
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mathutil.h"
#include "base/rtl/str.h"
#include "engine/map/props/props.h"
#include "engine/model/mdlcache.h"
#include "engine/model/mdlload.h"

namespace {

constexpr float SIMPLIFY_DISTANCE = 2.0f;
constexpr u32 POINT_KEEP = 0x1;  // a model point that simplification keeps

// A model outline point in model space.
struct ModelPoint {
  u8 group, flags, portal, portalGroup;
  float x, y, z;
};

// Each model's outline, loaded once per build.
class CCollisionCache {
 public:
  struct Entry {
    u32 count = 0;
    u32 first = 0;
    float radius = 0.0f;
  };
  const Entry& Get(const char16_t* name);
  const ModelPoint* Points() const { return m_points.data(); }

 private:
  std::unordered_map<std::u16string, Entry> m_entries;  // by upper-cased name
  std::vector<ModelPoint> m_points;
};

const CCollisionCache::Entry& CCollisionCache::Get(const char16_t* name) {
  const std::u16string key = PropNameKey(name);
  const auto found = m_entries.find(key);
  if (found != m_entries.end())
    return found->second;
  Entry& entry = m_entries[key];
  entry.first = u32(m_points.size());
  // A model named by archive id that the archive lacks has no outline; the
  // map's data name it, so this is logged rather than asserted.
  const u32 fileId = ExtractArchiveFileId(name);
  if (fileId && !FileIdExists(nullptr, fileId, 0)) {
    LogPrintf(2, u"Prop FileExists: %08x", fileId);
    return entry;
  }
  HFile file = ModelLoadCollision(name, nullptr);
  if (!file)
    return entry;
  u32 bytes = 0;
  const void* image = FileLockData(file, &bytes);
  MdlCollisionInfo info;
  if (image && MdlParseCollisionInfo(name, static_cast<const u8*>(image), bytes, &info)) {
    for (const std::array<u8, 16>& record : info.records) {
      ModelPoint p;
      p.group = record[0];
      p.flags = record[1];
      p.portal = record[2];
      p.portalGroup = record[3];
      std::memcpy(&p.x, record.data() + 4, 4);
      std::memcpy(&p.y, record.data() + 8, 4);
      std::memcpy(&p.z, record.data() + 12, 4);
      m_points.push_back(p);
    }
    entry.count = u32(info.records.size());
    // The radius is the first layer value of id 0, else the last one.
    for (const std::array<u8, 16>& layer : info.cylinders) {
      std::memcpy(&entry.radius, layer.data() + 4, 4);
      if (ByteGet32(layer.data()) == 0)
        break;
    }
  }
  if (image)
    FileUnlockData(file, image);
  HandleClose(file);
  return entry;
}

struct Build {
  u32 groupBase = 0;
  std::vector<u16> groupTable;
  std::vector<PropCollisionPoint> grouped;
  std::vector<PropCollisionPoint> ungrouped;
  u16 portalBase = 0;
  std::vector<ModelPoint> outline;
};

// Whether q lies within the simplification distance of the line a-b.
bool INearLine(const ModelPoint& a, const ModelPoint& q, const ModelPoint& b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  float lengthSq = dx * dx + dy * dy;
  if (!(lengthSq > 0.0f))
    return false;
  MathFastRsqrt(&lengthSq);
  const float distance = std::fabs(dx * (q.y - a.y) - dy * (q.x - a.x)) * lengthSq;
  return distance < SIMPLIFY_DISTANCE;
}

// Copies the model's points into the outline, dropping points that lie on
// the line between their neighbours.
void ISimplify(Build* build, const ModelPoint* points, u32 count) {
  u32 i = 0;
  while (i < count) {
    const ModelPoint& a = points[i];
    build->outline.push_back(a);
    if (a.flags & (POINT_KEEP | PROP_POINT_CLOSES)) {
      ++i;  // the point after it is copied as it is
      if (i < count) {
        build->outline.push_back(points[i]);
        ++i;
      }
      continue;
    }
    u32 j = i + 1;
    while (j + 1 < count) {
      const ModelPoint& q = points[j];
      if ((q.flags & PROP_POINT_CLOSES) || q.flags != a.flags || q.group != a.group ||
          q.portal != a.portal)
        break;
      if (!INearLine(a, q, points[j + 1]))
        break;
      ++j;
    }
    i = j;
  }
}

void IAddModel(Build* build, const ModelPoint* points, u32 count, const PropVec3& position,
               float fx, float fy, float scale, u32 propIndex) {
  ASSERTMSG(build->outline.empty(), "!m_tmpPointArray.Count()");
  ISimplify(build, points, count);
  u32 highestGroup = 0, highestPortal = 0;
  PropCollisionPoint previous{};
  bool hasPrevious = false;
  for (const ModelPoint& g : build->outline) {
    PropCollisionPoint p;
    p.x = std::nearbyint(position.x + scale * (fy * g.x + fx * g.y));
    p.y = std::nearbyint(position.y + scale * (fy * g.y - fx * g.x));
    p.z = position.z + scale * g.z;
    p.group = g.group ? g.group + build->groupBase : 0;
    if (hasPrevious && previous.x == p.x && previous.y == p.y && previous.z == p.z &&
        previous.group == p.group && !(previous.flags & PROP_POINT_CLOSES))
      continue;
    p.flags = g.flags;
    if (g.portal) {
      p.portal = u16(g.portal + build->portalBase);
      p.portalGroup = u16(g.portalGroup ? g.portalGroup + build->groupBase : 0);
      p.flags |= PROP_POINT_PORTAL;
    } else {
      p.portal = 0;
      p.portalGroup = 0;
    }
    std::vector<PropCollisionPoint>& into = g.group ? build->grouped : build->ungrouped;
    into.push_back(p);
    previous = p;
    hasPrevious = true;
    highestGroup = std::max<u32>(highestGroup, g.group);
    highestPortal = std::max<u32>(highestPortal, g.portal);
  }
  build->outline.clear();
  build->portalBase = u16(build->portalBase + highestPortal);
  if (highestGroup) {
    build->groupTable.resize(build->groupBase + highestGroup + 1, 0);
    for (u32 k = 1; k <= highestGroup; ++k)
      build->groupTable[build->groupBase + k] = u16(propIndex);
    build->groupBase += highestGroup;
  }
}

PropVec3 IVec3(const u8* at) {
  PropVec3 v;
  std::memcpy(&v, at, 12);
  return v;
}

}  // namespace

bool PropCollisionBuild(u32 count, u32 bytes, u8* records, const char16_t* names,
                        MsProgress* progress, std::vector<PropCollisionPoint>* points,
                        std::vector<u16>* groupTable, std::vector<PropVec3>* portalEdges) {
  if (count && !names)
    return false;
  const std::vector<const char16_t*> list = PropIndexNames(names);
  CCollisionCache cache;
  Build build;
  u8* cursor = records;
  u8* const end = records + bytes;
  for (u32 i = 0; i < count; ++i) {
    if (u32(end - cursor) < PROP_BLOATED_RECORD_BYTES)
      return false;
    u8* record = cursor;
    const u32 footprint = record[47];
    if (size_t(end - cursor) < PROP_BLOATED_RECORD_BYTES + size_t(footprint) * 8)
      return false;
    const u16 nameIndex = ByteGet16(record);
    if (nameIndex >= list.size())
      return false;
    cursor += PROP_BLOATED_RECORD_BYTES + size_t(footprint) * 8;
    const CCollisionCache::Entry entry = cache.Get(list[nameIndex]);
    for (u32 k = 0; k < footprint; ++k) {
      PropCollisionPoint p{};
      std::memcpy(&p.x, record + PROP_BLOATED_RECORD_BYTES + 8 * k, 4);
      std::memcpy(&p.y, record + PROP_BLOATED_RECORD_BYTES + 8 * k + 4, 4);
      p.flags = k + 1 == footprint ? PROP_POINT_CLOSES : 0;
      build.ungrouped.push_back(p);
    }
    float scale;
    std::memcpy(&scale, record + 38, 4);
    const float radius = scale * entry.radius;
    std::memcpy(record + 42, &radius, 4);
    if (entry.count && !(record[46] & PROP_FLAG_NO_OUTLINE)) {
      const PropVec3 forward = IVec3(record + 26);
      IAddModel(&build, cache.Points() + entry.first, entry.count, IVec3(record + 2), forward.x,
                forward.y, scale, i);
    }
    if (progress)
      progress->SetFraction(float(i + 1) / float(count));
  }
  points->assign(build.ungrouped.begin(), build.ungrouped.end());
  points->insert(points->end(), build.grouped.begin(), build.grouped.end());
  *groupTable = std::move(build.groupTable);
  // A portal flag on the last ungrouped point has no far end: no edge.
  for (size_t k = 0; k + 1 < build.ungrouped.size(); ++k) {
    if (!(build.ungrouped[k].flags & PROP_POINT_PORTAL))
      continue;
    const PropCollisionPoint& a = build.ungrouped[k];
    const PropCollisionPoint& b = build.ungrouped[k + 1];
    portalEdges->push_back({a.x, a.y, a.z});
    portalEdges->push_back({b.x, b.y, b.z});
  }
  return true;
}
