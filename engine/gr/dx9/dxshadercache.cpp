#include "engine/gr/dx9/dxshadercache.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <unordered_map>

#include "base/os/errdump/ederror.h"
#include "base/rtl/bytes.h"
#include "base/rtl/crc.h"
#include "base/rtl/log.h"
#include "engine/gr/dx9/dxvsgen.h"
#include "platform/gpu/gpu_device.h"

namespace {

constexpr u32 kMaxTexGen = 8;
constexpr u32 kShadHeaderBytes = 28;

// A checked view of a SHAD record.
struct ShadView {
  std::vector<u32> tokens;
  std::vector<u32> registers;
  std::vector<std::string> names;
};

bool ParseShad(const void* record, u32 bytes, ShadView* view) {
  const auto* base = static_cast<const u8*>(record);
  if (!record || bytes < kShadHeaderBytes || std::memcmp(base, "SHAD", 4) != 0)
    return false;
  const u32 size = ByteGet32(base + 4);
  if (size > bytes - 8 || size + 8 < kShadHeaderBytes)
    return false;
  const u32 total = size + 8;
  const u32 tokenCount = ByteGet32(base + 8);
  const u32 constCount = ByteGet32(base + 16);
  if (!tokenCount || tokenCount > total / 4 || constCount > total / 4)
    return false;
  u32 tokens = 0, regs = 0, names = 0;
  if (!ByteRelTarget(base, total, 12, tokenCount * 4, &tokens))
    return false;
  if (!ByteRelTarget(base, total, 20, constCount * 4, &regs))
    return false;
  if (!ByteRelTarget(base, total, 24, constCount * 4, &names))
    return false;
  view->tokens.resize(tokenCount);
  std::memcpy(view->tokens.data(), base + tokens, tokenCount * 4);
  for (u32 i = 0; i < constCount; ++i) {
    const u32 reg = ByteGet32(base + regs + i * 4);
    if (!(reg >> 16))
      return false;  // at least one register
    view->registers.push_back(reg);
    u32 name = 0;
    if (!ByteRelTarget(base, total, names + i * 4, 1, &name))
      return false;
    const void* end = std::memchr(base + name, 0, total - name);
    if (!end)
      return false;
    view->names.emplace_back(reinterpret_cast<const char*>(base + name));
  }
  return true;
}

u32 ContentHash(const ShadView& view) {
  THash32 hash;
  HashData32(&hash, view.tokens.data(), view.tokens.size() * 4);
  HashMix32(&hash, view.registers.data(), view.registers.size() * 4);
  for (const std::string& name : view.names)
    HashMix32(&hash, name.data(), name.size());
  return hash.value;
}

bool SameContent(const ShadView& a, const ShadView& b) {
  return a.tokens == b.tokens && a.registers == b.registers && a.names == b.names;
}

struct VertexShaderKey {
  u32 keyFlags = 0;
  u32 vertexFormat = 0;
  u32 vertexShaderId = DX_SHADER_ID_NONE;
  u32 texGenCount = 0;
  u32 texGen[kMaxTexGen] = {};
  bool operator==(const VertexShaderKey& o) const {
    return keyFlags == o.keyFlags && vertexFormat == o.vertexFormat &&
           vertexShaderId == o.vertexShaderId && texGenCount == o.texGenCount &&
           std::equal(texGen, texGen + texGenCount, o.texGen);
  }
};

struct KeyHash {
  size_t operator()(const VertexShaderKey& k) const {
    u32 h = k.vertexShaderId ^ k.vertexFormat ^ k.keyFlags;
    for (u32 i = 0; i < k.texGenCount; ++i)
      h ^= k.texGen[i];
    return h;
  }
};

struct VertexShaderEntry {
  std::vector<u32> constantMap;
  CGpuVertexShader* shader = nullptr;
  ~VertexShaderEntry() {
    if (shader)
      shader->Release();
  }
};

struct ShaderData {
  std::atomic<u32> refs{0};
  u32 id = 0;
  u32 hash = 0;
  bool isPixelShader = false;
  ShadView view;
  std::vector<u32> constantMap;
  bool mapBuilt = false;
  CGpuPixelShader* pixelShader = nullptr;
  bool pixelTried = false;
  std::vector<VertexShaderKey> vertexKeys;  // entries made from this record
  ~ShaderData() {
    if (pixelShader)
      pixelShader->Release();
  }
};

}  // namespace

class CDxShaderCache {
 public:
  CDxShaderCache(CGpuDevice* device, DxConstRegisterProc registerConst)
      : m_device(device), m_registerConst(registerConst) {}
  ~CDxShaderCache() {
    m_keys.clear();
    for (ShaderData* data : m_all)
      delete data;
  }

  u32 Add(const void* record, u32 bytes);
  void Release(u32 id);
  CGpuPixelShader* GetPixelShader(const std::vector<u32>** map, u32 id);
  CGpuVertexShader* GetVertexShader(const std::vector<u32>** map, u32 vertexShaderId, u32 keyFlags,
                                    u32 format, u32 texGenCount, const u32* texGen,
                                    u32 boneCapacity);
  u32 RecordCount() const { return u32(m_all.size()); }
  bool IsPixelShader(u32 id) const {
    return id < m_shaderData.size() && m_shaderData[id] && m_shaderData[id]->isPixelShader;
  }

 private:
  void BuildMap(ShaderData* data);

  CGpuDevice* m_device;
  DxConstRegisterProc m_registerConst;
  std::vector<u32> m_tokens;
  std::vector<ShaderData*> m_shaderData;  // by id, null when free
  std::vector<u32> m_freeIds;
  std::vector<ShaderData*> m_all;                         // every live record
  std::unordered_multimap<u32, ShaderData*> m_tables[2];  // vertex, pixel
  std::unordered_map<VertexShaderKey, std::unique_ptr<VertexShaderEntry>, KeyHash> m_keys;
};

u32 CDxShaderCache::Add(const void* record, u32 bytes) {
  ShadView view;
  if (!ParseShad(record, bytes, &view)) {
    LogPrintfAnsi(2, "Refused a malformed shader record of %u bytes", bytes);
    return DX_SHADER_ID_NONE;
  }
  const bool isPixel = (view.tokens[0] >> 16) == 0xFFFF;
  const u32 hash = ContentHash(view);
  auto& table = m_tables[isPixel ? 1 : 0];
  ShaderData* found = nullptr;
  for (auto [it, end] = table.equal_range(hash); it != end; ++it) {
    if (SameContent(it->second->view, view)) {
      found = it->second;
      break;
    }
  }
  if (!found) {
    found = new ShaderData;
    found->hash = hash;
    found->isPixelShader = isPixel;
    found->view = std::move(view);
    if (!m_freeIds.empty()) {
      found->id = m_freeIds.back();
      m_freeIds.pop_back();
    } else {
      found->id = u32(m_shaderData.size());
      m_shaderData.push_back(nullptr);
    }
    m_shaderData[found->id] = found;
    m_all.push_back(found);
    table.emplace(hash, found);
  }
  ++found->refs;
  return found->id;
}

void CDxShaderCache::Release(u32 id) {
  ASSERT(id < m_shaderData.size() && m_shaderData[id]);
  if (id >= m_shaderData.size() || !m_shaderData[id])
    return;
  ShaderData* data = m_shaderData[id];
  const u32 previous = data->refs.fetch_sub(1);
  ASSERTMSG(previous, "prevCount");
  if (previous != 1)
    return;
  m_shaderData[id] = nullptr;
  m_freeIds.push_back(id);
  for (const VertexShaderKey& key : data->vertexKeys)
    m_keys.erase(key);
  auto& table = m_tables[data->isPixelShader ? 1 : 0];
  for (auto [it, end] = table.equal_range(data->hash); it != end; ++it) {
    if (it->second == data) {
      table.erase(it);
      break;
    }
  }
  m_all.erase(std::remove(m_all.begin(), m_all.end(), data), m_all.end());
  delete data;
}

void CDxShaderCache::BuildMap(ShaderData* data) {
  if (data->mapBuilt)
    return;
  data->mapBuilt = true;
  std::vector<std::pair<u32, u32>> pairs;
  for (size_t i = 0; i < data->view.names.size(); ++i) {
    const char* name = data->view.names[i].c_str();
    u32 id = IDxShaderFindBuiltinConst(name);
    if (id == DX_CONST_BUILTINS) {
      if (!m_registerConst)
        continue;
      id = DX_CONST_BUILTINS + m_registerConst(name, data->view.registers[i] >> 16);
    }
    pairs.emplace_back(id, data->view.registers[i]);
  }
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [id, reg] : pairs) {
    data->constantMap.push_back(id);
    data->constantMap.push_back(reg);
  }
}

CGpuPixelShader* CDxShaderCache::GetPixelShader(const std::vector<u32>** map, u32 id) {
  ASSERTMSG(id < m_shaderData.size(), "pixelShaderId < m_shaderData.Count()");
  ShaderData* data = m_shaderData[id];
  ASSERTMSG(data && data->id == id, "ptr->id == pixelShaderId");
  ASSERTMSG(data->isPixelShader, "ptr->isPixelShader");
  if (!data->pixelTried) {
    data->pixelTried = true;
    BuildMap(data);
    m_device->CreatePixelShader(data->view.tokens.data(), data->view.tokens.size(),
                                &data->pixelShader);
  }
  *map = &data->constantMap;
  return data->pixelShader;
}

CGpuVertexShader* CDxShaderCache::GetVertexShader(const std::vector<u32>** map, u32 vertexShaderId,
                                                  u32 keyFlags, u32 format, u32 texGenCount,
                                                  const u32* texGen, u32 boneCapacity) {
  VertexShaderKey key;
  key.vertexShaderId = vertexShaderId;
  if (vertexShaderId == DX_SHADER_ID_NONE) {
    ASSERTMSG(texGenCount < kMaxTexGen, "texGenCount < arrsize(key.texGen)");
    texGenCount = std::min(texGenCount, kMaxTexGen - 1);
    key.keyFlags = keyFlags;
    key.vertexFormat = format;
    key.texGenCount = texGenCount;
    std::copy(texGen, texGen + texGenCount, key.texGen);
  }
  auto found = m_keys.find(key);
  if (found != m_keys.end()) {
    *map = &found->second->constantMap;
    return found->second->shader;
  }
  auto entry = std::make_unique<VertexShaderEntry>();
  if (vertexShaderId != DX_SHADER_ID_NONE) {
    ASSERTMSG(vertexShaderId < m_shaderData.size() && m_shaderData[vertexShaderId], "data");
    ShaderData* data = m_shaderData[vertexShaderId];
    ASSERTMSG(data->id == vertexShaderId, "data->id == vertexShaderId");
    ASSERTMSG(!data->isPixelShader, "!vsData->isPixelShader");
    data->vertexKeys.push_back(key);
    BuildMap(data);
    entry->constantMap = data->constantMap;
    m_device->CreateVertexShader(data->view.tokens.data(), data->view.tokens.size(),
                                 &entry->shader);
  } else {
    u32 flags = keyFlags;
    for (;;) {
      IDxShaderGenerate(&m_tokens, &entry->constantMap, flags, format, texGenCount, texGen,
                        boneCapacity);
      if (m_device->CreateVertexShader(m_tokens.data(), m_tokens.size(), &entry->shader) == GPU_OK)
        break;
      entry->shader = nullptr;
      LogPrintfAnsi(2, "Failed to create vertex shader, reducing complexity.\n");
      const u32 point = (flags >> DX_VSKEY_POINT_LIGHTS_SHIFT) & 7;
      const u32 directional = flags & DX_VSKEY_DIR_LIGHTS;
      const u32 haze = (flags >> DX_VSKEY_HAZE_SHIFT) & 3;
      if (point) {
        flags -= 1u << DX_VSKEY_POINT_LIGHTS_SHIFT;
      } else if (directional) {
        flags -= 1;
      } else if (haze != 2) {
        flags = (flags & ~0x7Fu) | 0x80;
      } else {
        entry->constantMap.clear();
        break;
      }
    }
  }
  *map = &entry->constantMap;
  CGpuVertexShader* shader = entry->shader;
  m_keys.emplace(key, std::move(entry));
  return shader;
}

CDxShaderCache* IDxShaderCacheCreate(CGpuDevice* device, DxConstRegisterProc registerConst) {
  return new CDxShaderCache(device, registerConst);
}

void IDxShaderCacheDestroy(CDxShaderCache* cache) {
  delete cache;
}

u32 IDxShaderCacheAdd(CDxShaderCache* cache, const void* record, u32 bytes) {
  return cache->Add(record, bytes);
}

void IDxShaderCacheRelease(CDxShaderCache* cache, u32 id) {
  cache->Release(id);
}

CGpuPixelShader* IDxShaderCacheGetPixelShader(CDxShaderCache* cache,
                                              const std::vector<u32>** constantMap, u32 id) {
  return cache->GetPixelShader(constantMap, id);
}

CGpuVertexShader* IDxShaderCacheGetVertexShader(CDxShaderCache* cache,
                                                const std::vector<u32>** constantMap,
                                                u32 vertexShaderId, u32 keyFlags, u32 vertexFormat,
                                                u32 texGenCount, const u32* texGen,
                                                u32 boneCapacity) {
  return cache->GetVertexShader(constantMap, vertexShaderId, keyFlags, vertexFormat, texGenCount,
                                texGen, boneCapacity);
}

bool IDxShaderCacheIsPixelShader(const CDxShaderCache* cache, u32 id) {
  return cache->IsPixelShader(id);
}

u32 IDxShaderCacheRecordCount(const CDxShaderCache* cache) {
  return cache->RecordCount();
}
