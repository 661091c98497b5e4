#include "engine/map/props/props.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/gr/grpostproc.h"
#include "engine/gr/grtexmod.h"
#include "engine/map/visibility/mapvis.h"
#include "engine/model/mdlinfo.h"
#include "engine/model/mdlseq.h"

namespace {

float s_distanceScale = 1.0f;

float ILength(const PropVec3& v) {
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

PropModelData* IModelData(Props* props, const char16_t* name) {
  for (const std::unique_ptr<PropModelData>& data : props->modelData)
    if (StrCmpI(data->name.c_str(), name) == 0)
      return data.get();
  props->modelData.push_back(std::make_unique<PropModelData>());
  props->modelData.back()->name = name;
  return props->modelData.back().get();
}

}  // namespace

u32 CPropPointStore::Add(u32 count, const PropPoint2* points) {
  ASSERTMSG(!(points >= m_points.data() && points <= m_points.data() + m_points.size()) ||
                m_points.empty(),
            "!(vertex >= m_vertexArray.Ptr() && vertex <= m_vertexArray.Term())");
  // First fit among the free ranges, from where the last search stopped.
  for (size_t n = 0; n < m_free.size(); ++n) {
    const size_t at = (m_searchFrom + n) % m_free.size();
    Range& range = m_free[at];
    if (range.count < count)
      continue;
    const u32 first = range.first;
    range.first += count;
    range.count -= count;
    if (!range.count)
      m_free.erase(m_free.begin() + ptrdiff_t(at));
    m_searchFrom = u32(at);
    std::copy(points, points + count, m_points.begin() + first);
    return first;
  }
  const u32 first = u32(m_points.size());
  m_points.insert(m_points.end(), points, points + count);
  return first;
}

void PropSetDistanceScale(float scale) {
  s_distanceScale = scale == 0.0f ? 1.0f : scale;
}

Props* PropCreate(const float mapRect[4]) {
  Props* props = new Props;
  props->visibilityDistance = std::min(s_distanceScale * PROP_VIS_DISTANCE, PROP_VIS_DISTANCE_MAX);
  props->partition.m_entryOffset = s32(offsetof(IProps::Prop, entry));
  // The rectangle comes from the map file: without a grid the props are
  // kept but never found around the camera.
  if (PartitionBoundsFit(mapRect, PROP_PARTITION_TILES)) {
    props->partition.Create(mapRect, PROP_PARTITION_TILES);
  } else {
    LogPrintfAnsi(2, "Props map rectangle (%g, %g, %g, %g) gives no partition", double(mapRect[0]),
                  double(mapRect[1]), double(mapRect[2]), double(mapRect[3]));
  }
  props->partition.m_queryRadius = u32(std::ceil(props->visibilityDistance / PROP_PARTITION_CELL));
  props->partition.m_level = PROP_VIS_LEVEL;
  props->reflectionTexture = PostProcGetRenderTarget(3);
  return props;
}

void PropDestroy(Props* props) {
  if (!props)
    return;
  for (IProps::Prop* prop : props->propArray)
    HandleCloseSafe(prop->model);
  props->partition.Destroy();
  delete props;
}

void PropSetUpdatesEnabled(Props* props, bool enabled) {
  ASSERTMSG(props, "props");
  props->occlusionOff = !enabled;
}

IProps::Prop* PropAdd(Props* props, const char16_t* modelName, const PropVec3& position,
                      const PropVec3& forward, const PropVec3& up, float scale, float radius,
                      u32 flags) {
  ASSERTMSG(props, "props");
  props->pool.push_back(std::make_unique<IProps::Prop>());
  IProps::Prop* prop = props->pool.back().get();
  prop->index = props->propArray.Count();
  prop->position = position;
  prop->forward = forward;
  prop->up = up;
  prop->scale = scale;
  prop->modelData = IModelData(props, modelName);
  prop->flags = flags;
  props->propArray.Push(prop);
  if (radius == 0.0f) {
    radius = prop->modelData->radius * scale;
    if (radius == 0.0f)
      radius = PROP_DEFAULT_RADIUS;
  }
  if (flags & PROP_FLAG_ALWAYS)
    props->alwaysList.Push(prop);
  else if (props->partition.IsCreated() && std::isfinite(position.x) &&
           std::isfinite(position.y) && std::isfinite(radius))
    props->partition.InsertCircle(prop, position.x, position.y, radius);
  return prop;
}

void PropUpdate(Props* props, const PropVec3& cameraPosition, const PropVec3& lookAt,
                float drawDistance) {
  ASSERTMSG(props, "props");
  props->cameraPosition = cameraPosition;
  props->look = {lookAt.x - cameraPosition.x, lookAt.y - cameraPosition.y,
                 lookAt.z - cameraPosition.z};
  props->cameraDistance = ILength(props->look);
  if (props->cameraDistance > 0.0f) {
    const float inv = 1.0f / props->cameraDistance;
    props->unitLook = {props->look.x * inv, props->look.y * inv, props->look.z * inv};
  }
  CPartition& partition = props->partition;
  partition.m_queryRadius =
      u32(std::ceil(std::min(props->visibilityDistance, drawDistance) / PROP_PARTITION_CELL));
  props->mainList.SetCount(0);
  props->reflectionList.SetCount(0);
  const float point[3] = {cameraPosition.x, cameraPosition.y, cameraPosition.z};
  if (partition.IsCreated())
    PartitionQueryPoint(&partition, point, MapGetVisLevel(VIS_TYPE_VIEW, PROP_VIS_LEVEL, nullptr),
                        MapGetVisLevel(VIS_TYPE_REFLECT, PROP_VIS_LEVEL, nullptr));
  const u32 stamp = ++partition.m_queryStamp;
  for (PartitionCell* cell : partition.m_results) {
    for (IPartition::Tag* tag = cell->tags.Head(); tag; tag = cell->tags.Next(tag)) {
      IProps::Prop* prop = static_cast<IProps::Prop*>(tag->owner);
      if ((cell->visibility & PARTITION_VIS_FIRST) && prop->mainStamp != stamp) {
        prop->mainStamp = stamp;
        props->mainList.Push(prop);
      }
      if ((cell->visibility & PARTITION_VIS_SECOND) && prop->reflectionStamp != stamp) {
        prop->reflectionStamp = stamp;
        props->reflectionList.Push(prop);
      }
    }
  }
  for (IProps::Prop* prop : props->alwaysList)
    props->mainList.Push(prop);
  for (IProps::Prop* prop : props->alwaysList)
    props->reflectionList.Push(prop);
}

s32 PropFindById(const Props* props, u32 id) {
  ASSERTMSG(props, "props");
  const auto found = props->idTable.find(id);
  return found == props->idTable.end() ? -1 : s32(found->second);
}

u32 PropGetCount(const Props* props) {
  ASSERTMSG(props, "props");
  return props->propArray.Count();
}

namespace {

// The prop of an index; asserts (and gives null) past the last.
IProps::Prop* IPropAt(const Props* props, u32 index) {
  ASSERTMSG(index < props->propArray.Count(), "propIndex < props->propArray.Count()");
  return index < props->propArray.Count() ? props->propArray[index] : nullptr;
}

}  // namespace

const char16_t* PropGetName(const Props* props, u32 index) {
  const IProps::Prop* prop = IPropAt(props, index);
  return prop && prop->model && prop->modelData ? prop->modelData->name.c_str() : nullptr;
}

HModel PropGetModel(const Props* props, u32 index) {
  const IProps::Prop* prop = IPropAt(props, index);
  return prop && prop->model ? HandleDuplicate(prop->model) : nullptr;
}

void PropPlayAnimation(Props* props, u32 index, u32 sequence, u32 flags) {
  IProps::Prop* prop = IPropAt(props, index);
  if (!prop)
    return;
  prop->animationSequence = sequence;
  prop->animationFlags = flags;
  if (prop->model)
    ModelPlayAnimation(prop->model, sequence, flags);
}

void PropResetTexture(Props* props, u32 index, u32 blitId) {
  const IProps::Prop* prop = IPropAt(props, index);
  if (prop && prop->model)
    ModelResetTexture(prop->model, blitId);
}

void PropApplyTexture(const Props* props, const IProps::Prop* prop, bool callback) {
  ASSERTMSG(prop && prop->model, "prop->model");
  u32 blitId = 2;
  HGrTexture texture = nullptr;
  ModelGetTexture(prop->model, blitId, &texture, nullptr);
  if (!texture) {
    blitId = 1;
    ModelGetTexture(prop->model, blitId, &texture, nullptr);
  }
  if (!texture)
    return;
  ModelResetTexture(prop->model, blitId);
  if (callback) {
    const PropCallbackEntry& entry = props->callbacks[prop->callbackIndex];
    if (prop->callbackIndex != 0 && entry.function)
      entry.function(texture, entry.userValue, blitId == 2);
  } else if (prop->colorIndex != 0) {
    const PropColor& c = props->colors[prop->colorIndex];
    GrTextureAdjustColor(texture, c.brightness, c.contrast, c.hue, c.saturation, c.value);
  }
  HandleClose(texture);
}

void PropSetColor(Props* props, u32 index, const float colour[5]) {
  IProps::Prop* prop = IPropAt(props, index);
  if (!prop)
    return;
  PropColor entry;
  entry.brightness = colour[0];
  entry.contrast = colour[1];
  entry.hue = colour[2];
  entry.saturation = colour[3];
  entry.value = colour[4];
  for (u32 i = 0; i < 5; ++i) {
    u32 bits;
    std::memcpy(&bits, &colour[i], 4);
    entry.hash ^= bits;
  }
  // Equal means equal bit patterns, so a NaN value still finds its entry.
  auto it = std::find_if(props->colors.begin(), props->colors.end(), [&](const PropColor& c) {
    return std::memcmp(&c, &entry, sizeof(PropColor)) == 0;
  });
  if (it == props->colors.end()) {
    if (props->colors.size() >= PROP_TABLE_LIMIT) {
      LogPrintfAnsi(2, "Props colour table full: colour of prop %u ignored", index);
      return;
    }
    props->colors.push_back(entry);
    it = props->colors.end() - 1;
  }
  const u16 colorIndex = u16(it - props->colors.begin());
  if (colorIndex == prop->colorIndex)
    return;
  prop->colorIndex = colorIndex;
  if (prop->model)
    PropApplyTexture(props, prop, false);
}

void PropSetTextureCallback(Props* props, u32 index, u32 userValue, PropTextureCallback function) {
  IProps::Prop* prop = IPropAt(props, index);
  if (!prop)
    return;
  u32 callbackIndex = 0;
  if (userValue != 0) {
    auto it = std::find_if(props->callbacks.begin() + 1, props->callbacks.end(),
                           [&](const PropCallbackEntry& e) { return e.userValue == userValue; });
    if (it == props->callbacks.end()) {
      if (props->callbacks.size() >= PROP_TABLE_LIMIT) {
        LogPrintfAnsi(2, "Props callback table full: callback of prop %u ignored", index);
        return;
      }
      props->callbacks.push_back({userValue, function});
      it = props->callbacks.end() - 1;
    }
    callbackIndex = u32(it - props->callbacks.begin());
  }
  prop->callbackIndex = u16(callbackIndex);
  if (prop->model)
    PropApplyTexture(props, prop, true);
}

void PropCycleVisMode(Props* props) {
  ASSERTMSG(props, "props");
  const u32 previous = props->visMode;
  switch (props->visMode) {
    case 6:
      props->visMode = 0;
      break;
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
      props->visMode += 1;
      break;
    default:
      ASSERTMSG(false, "No valid case for switch variable 'props->visMode'");
      return;
  }
  for (IProps::Prop* prop : props->propArray)
    if (prop->model)
      PropApplyVisMode(prop, previous, props->visMode);
}

const u16* PropGetGroupTable(const Props* props, u32* count) {
  ASSERTMSG(props, "props");
  ASSERTMSG(count, "count");
  *count = u32(props->groupTable.size());
  return props->groupTable.data();
}

void PropGetPathPoints(const Props* props, std::vector<PropCollisionPoint>* collisionPoints,
                       std::vector<PropPoint2>* portalPoints) {
  ASSERTMSG(props, "props");
  ASSERTMSG(collisionPoints, "collisionPoints");
  ASSERTMSG(portalPoints, "portalPoints");
  collisionPoints->insert(collisionPoints->end(), props->collisionPoints.begin(),
                          props->collisionPoints.end());
  portalPoints->insert(portalPoints->end(), props->portalPoints.begin(),
                       props->portalPoints.end());
}

void PropGetPlacements(const Props* props, std::vector<PropPlacement>* placements) {
  ASSERTMSG(props, "props");
  for (const IProps::Prop* prop : props->propArray) {
    placements->push_back({prop->modelData->name.c_str(), prop->position, prop->forward, prop->up,
                           prop->scale, prop->idRecord ? prop->idRecord->id : 0xFFFFFFFFu,
                           prop->flags, prop->index});
  }
}

std::vector<const char16_t*> PropIndexNames(const char16_t* names) {
  std::vector<const char16_t*> out;
  for (const char16_t* name = names; name && *name; name += StrLen(name) + 1)
    out.push_back(name);
  return out;
}

std::u16string PropNameKey(const char16_t* name) {
  std::u16string key(name);
  for (char16_t& c : key)
    if (c >= u'a' && c <= u'z')
      c = char16_t(c - u'a' + u'A');
  return key;
}
