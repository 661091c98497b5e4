// Zone definitions: creation with derived levels and fade starts, reference
// counts and id reuse; the cluster model and model information tables.
#include "engine/map/zones/zonedefs.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "base/rtl/bytes.h"
#include "engine/model/mdlcache.h"
#include "engine/model/mdlload.h"

namespace IZones {

namespace {

bool SameName(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && StrCmpI(a.c_str(), b.c_str()) == 0;
}

}  // namespace

u32 ZoneLevelOfSpacing(float spacing) {
  for (u32 level = 0; level < ZONE_LEVEL_COUNT - 1; ++level) {
    float reach = static_cast<float>(1u << level) * 96.0f;
    if (reach * 0.1f > spacing)
      return level;
  }
  return ZONE_LEVEL_COUNT - 1;
}

float ZoneFadeStart(u32 level, u32 fadeClass, u32 rangeFactor) {
  u32 range = rangeFactor * ZONE_LEVEL_RANGES[level];
  if (level == 0 && rangeFactor >= 2)
    range = rangeFactor * ZONE_LEVEL0_HIGH_RANGE;
  u32 deduction = ZONE_FADE_DEDUCTIONS[fadeClass < 3 ? fadeClass : 1];
  s64 fadeStart = std::max<s64>(range / 2, static_cast<s64>(range) - deduction);
  return static_cast<float>(fadeStart);
}

CZoneDefs::CZoneDefs() { m_defArray.resize(1); }

CZoneDefs::~CZoneDefs() {
  ReleaseUnused();
  for (size_t id = 1; id < m_defArray.size(); ++id)
    ASSERT(!m_defArray[id]);
}

ZoneDef* CZoneDefs::Create(u32 id, const ZoneDefColumns& c) {
  u64 modelSum = 0;
  for (u32 i = 0; i < c.layerCount; ++i)
    modelSum += c.layerModels[i];
  if (modelSum != c.modelCount) {
    LogPrintf(1, u"Zones: Zone id #%d names %u models, its layers %llu", static_cast<int>(id),
              c.modelCount, static_cast<unsigned long long>(modelSum));
    return nullptr;
  }
  if (modelSum == 0)
    LogPrintf(1, u"Zones: Zone id #%d has zero models", static_cast<int>(id));
  for (u32 i = 0; i < c.layerCount; ++i) {
    if (!(c.scale[i] >= 0 && c.scale[i] <= 0.5f)) {
      LogPrintf(1, u"Zones: Zone id #%d has a layer scale outside 0 to 0.5", static_cast<int>(id));
      return nullptr;
    }
  }
  if (id > ZONE_MAX_DEF_ID) {
    LogPrintf(1, u"Zones: Zone id #%u is out of range", id);
    return nullptr;
  }
  if (id == 0) {
    if (!m_freeIds.empty()) {
      id = m_freeIds.back();
      m_freeIds.pop_back();
    } else {
      id = static_cast<u32>(m_defArray.size());
    }
  } else if (id < m_defArray.size() && m_defArray[id]) {
    LogPrintf(1, u"Zones: Zone id #%d is defined twice", static_cast<int>(id));
    return nullptr;
  } else {
    // An explicit id taken from the free list must leave it.
    std::erase(m_freeIds, id);
  }
  if (m_defArray.size() <= id)
    m_defArray.resize(static_cast<size_t>(id) + 1);

  auto def = std::make_unique<ZoneDef>();
  def->id = id;
  def->probabilities.assign(c.probability, c.probability + c.modelCount);
  def->modelFlags.assign(c.modelFlags, c.modelFlags + c.modelCount);
  def->modelNames.assign(c.names, c.names + c.modelCount);
  def->modelInfos.assign(c.modelCount, nullptr);
  def->clusterModels.assign(c.modelCount, nullptr);
  def->fadeDistances.assign(c.modelCount, 0.0f);
  def->layers.resize(c.layerCount);
  u32 nextModel = 0;
  for (u32 i = 0; i < c.layerCount; ++i) {
    ZoneLayer& layer = def->layers[i];
    layer.level = ZoneLevelOfSpacing(c.spacing[i]);
    layer.fadeClass = c.fadeClass[i];
    layer.fadeStart = ZoneFadeStart(layer.level, layer.fadeClass, m_rangeFactor);
    layer.spacing = c.spacing[i];
    layer.keepOut = c.keepOut[i];
    layer.density = c.density[i];
    layer.scale = c.scale[i];
    layer.pattern = c.pattern[i];
    layer.modelCount = c.layerModels[i];
    layer.firstModel = nextModel;
    nextModel += layer.modelCount;
  }
  m_defArray[id] = std::move(def);
  return m_defArray[id].get();
}

void CZoneDefs::Release(ZoneDef* def) {
  ASSERT(def->refCount);
  --def->refCount;
}

void CZoneDefs::ReleaseUnused() {
  ASSERT(!m_defArray.empty());
  for (u32 id = 1; id < m_defArray.size(); ++id) {
    if (m_defArray[id] && m_defArray[id]->refCount == 0) {
      m_defArray[id].reset();
      m_freeIds.push_back(id);
    }
  }
}

std::vector<std::u16string> CZoneDefs::CollectClusterModels(bool referencedOnly) const {
  std::vector<std::u16string> names;
  for (const auto& def : m_defArray) {
    if (!def || (referencedOnly && def->refCount == 0))
      continue;
    for (const ZoneLayer& layer : def->layers) {
      if (layer.level != 0)
        continue;
      for (u32 m = 0; m < layer.modelCount; ++m) {
        const std::u16string& name = def->modelNames[layer.firstModel + m];
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::u16string& n) { return SameName(n, name); }))
          names.push_back(name);
      }
    }
  }
  return names;
}

void ZoneModelInfoApply(ModelInfo* info, u32 headerFlags, const ZoneCollisionShape* shapes,
                        u32 shapeCount) {
  for (u32 i = 0; i < shapeCount; ++i) {
    const ZoneCollisionShape& s = shapes[i];
    if (s.kind == 0) {
      if (info->radius == 0)
        info->radius = s.b;
      float fade = static_cast<float>(std::max(s.b, 2 * s.a) * 5.208333492279053 /
                                      0.7673270106315613);
      info->fadeDistance = std::min(std::max(fade, ZONE_DEFAULT_FADE), ZONE_MAX_FADE);
    } else if (s.kind == 1) {
      info->collisionRadius = s.a;
      info->radius = s.b;
    }
  }
  info->noSeeThrough = (headerFlags >> 6) & 1;
}

void ZoneModelInfoLoad(ModelInfo* info) {
  HFile file = ModelLoadCollision(info->fileName.c_str(), nullptr);
  if (!file)
    return;
  u32 bytes = 0;
  const void* image = FileLockData(file, &bytes);
  MdlCollisionInfo collision;
  if (image && MdlParseCollisionInfo(info->fileName.c_str(), static_cast<const u8*>(image), bytes,
                                     &collision)) {
    std::vector<ZoneCollisionShape> shapes;
    for (const std::array<u8, 16>& record : collision.cylinders)
      shapes.push_back({ByteGet32(record.data()), ByteGetFloat(record.data() + 4),
                        ByteGetFloat(record.data() + 8)});
    ZoneModelInfoApply(info, collision.geometryClassFlags, shapes.data(), u32(shapes.size()));
  }
  if (image)
    FileUnlockData(file, image);
  HandleClose(file);
}

void CZoneModels::SetClusterModels(u32 count, const std::u16string* names,
                                   const u32 (*sizes)[2]) {
  m_clusterModels.clear();
  for (u32 i = 0; i < count; ++i) {
    if (FindClusterModel(names[i]))
      continue;
    m_clusterModels.push_back({names[i], static_cast<u32>(m_clusterModels.size()) + 1,
                               sizes[i][0], sizes[i][1]});
  }
}

const ClusterModel* CZoneModels::FindClusterModel(const std::u16string& fileName) const {
  for (const ClusterModel& model : m_clusterModels)
    if (SameName(model.fileName, fileName))
      return &model;
  return nullptr;
}

bool CZoneModels::GetTextureSizes(u32 count, const std::u16string* names, u32 (*sizes)[2]) const {
  bool all = true;
  for (u32 i = 0; i < count; ++i) {
    const ClusterModel* model = FindClusterModel(names[i]);
    sizes[i][0] = model ? model->textureWidth : 0;
    sizes[i][1] = model ? model->textureHeight : 0;
    all = all && model;
  }
  return all;
}

ModelInfo* CZoneModels::GetModelInfo(const std::u16string& fileName) {
  for (const auto& info : m_modelInfos)
    if (SameName(info->fileName, fileName))
      return info.get();
  auto info = std::make_unique<ModelInfo>();
  info->fileName = fileName;
  ZoneModelInfoLoad(info.get());
  m_modelInfos.push_back(std::move(info));
  return m_modelInfos.back().get();
}

}  // namespace IZones
