// Material programs: interned constant-name lists, interned programs (id
// objects of types 8 and 9) and the two back-end callbacks.
#include "engine/gr/grmatprog.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/rtl/crc.h"
#include "base/rtl/propctx.h"
#include "base/rtl/str.h"
#include "engine/gr/grid.h"

namespace {

// The names a program reads, each an own copy; `pointers` is the array the
// back end gets.
struct ConstantList {
  std::atomic<s32> refCount{0};
  std::vector<std::string> names;
  std::vector<const char*> pointers;
  u32 hash = 0;
};

std::unordered_multimap<u32, ConstantList*> s_constantLists;

// Takes one record out of an intern table.
template <class T>
void Unintern(std::unordered_multimap<u32, T*>& table, u32 hash, T* record) {
  auto range = table.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second == record) {
      table.erase(it);
      return;
    }
  }
}

u32 HashNames(const std::vector<std::string>& names) {
  u32 hash = u32(names.size());
  for (const std::string& name : names) hash = hash * 31 ^ HashData32(name.data(), name.size());
  return hash;
}

bool SameNames(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (StrCmpAnsi(a[i].c_str(), b[i].c_str())) return false;
  }
  return true;
}

ConstantList* InternConstants(u32 count, const char* const* constants) {
  std::vector<std::string> names;
  names.reserve(count);
  for (u32 i = 0; i < count; ++i) names.emplace_back(constants[i] ? constants[i] : "");
  const u32 hash = HashNames(names);
  auto range = s_constantLists.equal_range(hash);
  for (auto it = range.first; it != range.second; ++it) {
    if (SameNames(it->second->names, names)) {
      it->second->refCount.fetch_add(1);
      return it->second;
    }
  }
  auto* list = new ConstantList;
  list->names = std::move(names);
  for (const std::string& name : list->names) list->pointers.push_back(name.c_str());
  list->hash = hash;
  list->refCount = 1;
  s_constantLists.emplace(hash, list);
  return list;
}

void ReleaseConstants(ConstantList* list) {
  if (!list || list->refCount.fetch_sub(1) != 1) return;
  Unintern(s_constantLists, list->hash, list);
  delete list;
}

}  // namespace

class CGrMaterialProgram : public CDdiIdObject {
 public:
  ~CGrMaterialProgram() override;

  std::vector<u8> m_code;
  u32 m_kind = GR_PROGRAM_PIXEL;
  ConstantList* m_constants = nullptr;
  u32 m_hash = 0;
  bool m_interned = false;
};

namespace {

std::unordered_multimap<u32, CGrMaterialProgram*> s_programs;

u32 ProgramHash(const CGrMaterialProgram& p) {
  return HashData32(p.m_code.data(), p.m_code.size()) ^ (p.m_kind ? 0x9E3779B9u : 0);
}

bool IsVertexKind(u32 kind) {
  return kind != GR_PROGRAM_PIXEL;
}

void GetInfo(u32 type, u32 programId, u32* bytes, const void** code, u32* constantCount,
             const char* const** constantNames) {
  auto* program = GrIdGet<CGrMaterialProgram>(type, programId);
  *bytes = u32(program->m_code.size());
  *code = program->m_code.data();
  if (program->m_constants) {
    *constantCount = u32(program->m_constants->pointers.size());
    *constantNames = program->m_constants->pointers.data();
  } else {
    *constantCount = 0;
    *constantNames = nullptr;
  }
}

}  // namespace

CGrMaterialProgram::~CGrMaterialProgram() {
  if (m_interned) Unintern(s_programs, m_hash, this);
  ReleaseConstants(m_constants);
}

HGrMaterialProgram GrMaterialProgramCreate(u32 kind, u32 size, const void* data,
                                           u32 constantCount, const char* const* constants) {
  ASSERTMSG(size, "size");
  ASSERTMSG(data, "data");
  ASSERTMSG(!constantCount || constants, "!constantCount || constants");
  if (!size || !data || (constantCount && !constants)) return nullptr;
  auto* candidate = new CGrMaterialProgram;
  const u8* bytes = static_cast<const u8*>(data);
  candidate->m_code.assign(bytes, bytes + size);
  candidate->m_kind = IsVertexKind(kind) ? GR_PROGRAM_VERTEX : GR_PROGRAM_PIXEL;
  if (constantCount) candidate->m_constants = InternConstants(constantCount, constants);
  candidate->m_hash = ProgramHash(*candidate);
  CGrMaterialProgram* program = nullptr;
  auto range = s_programs.equal_range(candidate->m_hash);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second->m_kind == candidate->m_kind && it->second->m_code == candidate->m_code) {
      program = it->second;
      break;
    }
  }
  if (program) {
    delete candidate;  // the first program keeps its constants
  } else {
    program = candidate;
    program->IdAcquire(IsVertexKind(kind) ? DDI_ID_VERTEX_PROGRAM : DDI_ID_PIXEL_PROGRAM);
    s_programs.emplace(program->m_hash, program);
    program->m_interned = true;
  }
  ASSERT(PropIsInteractive());
  return HandleCreate(program, "HGrMaterialProgram", GR_MATERIAL_PROGRAM_ACCESS_KEY);
}

CGrMaterialProgram* IGrMaterialProgramFromHandle(HGrMaterialProgram program) {
  return HandleGet<CGrMaterialProgram>(program, GR_MATERIAL_PROGRAM_ACCESS_KEY);
}

void IGrMaterialProgramAddRef(CGrMaterialProgram* program) {
  program->m_refCount.fetch_add(1);
}

void IGrMaterialProgramRelease(CGrMaterialProgram* program) {
  if (program->m_refCount.fetch_sub(1) == 1) delete program;
}

u32 IGrMaterialProgramGetId(const CGrMaterialProgram* program) {
  return program->m_id;
}

bool IGrMaterialProgramIsVertex(const CGrMaterialProgram* program) {
  return program->m_kind != GR_PROGRAM_PIXEL;
}

void DdiMaterialAuxAGetInfo(u32 programId, u32* bytes, const void** code, u32* constantCount,
                            const char* const** constantNames) {
  GetInfo(DDI_ID_PIXEL_PROGRAM, programId, bytes, code, constantCount, constantNames);
}

void DdiMaterialAuxBGetInfo(u32 programId, u32* bytes, const void** code, u32* constantCount,
                            const char* const** constantNames) {
  GetInfo(DDI_ID_VERTEX_PROGRAM, programId, bytes, code, constantCount, constantNames);
}
