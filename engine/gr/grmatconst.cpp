#include "engine/gr/grmatconst.h"

#include <deque>
#include <string>
#include <unordered_map>

#include "base/rtl/log.h"

namespace {

struct Record {
  std::string name;
  u32 registerCount;
};

struct Registry {
  std::deque<Record> byId;  // index = id; never shrinks, so names stay put
  std::unordered_map<std::string, u32> byName;
};

Registry& R() {
  static Registry r;
  return r;
}

}  // namespace

u32 GrMaterialConstRegister(const char* name, u32 registerCount) {
  Registry& r = R();
  auto found = r.byName.find(name);
  if (found != r.byName.end()) {
    Record& record = r.byId[found->second];
    if (record.registerCount != registerCount) {
      LogPrintfAnsi(2, "Constant %s already specified as %u registers not %u.", name,
                    record.registerCount, registerCount);
      if (registerCount < record.registerCount) {
        record.registerCount = registerCount;
      }
    }
    return found->second;
  }
  u32 id = u32(r.byId.size());
  r.byId.push_back(Record{name, registerCount});
  r.byName.emplace(name, id);
  return id;
}

u32 GrMaterialConstRegister1(const char* name) {
  return GrMaterialConstRegister(name, 1);
}

const char* GrMaterialConstGetName(u32 id) {
  Registry& r = R();
  return id < r.byId.size() ? r.byId[id].name.c_str() : "";
}

u32 GrMaterialConstGetRegisterCount(u32 id) {
  Registry& r = R();
  return id < r.byId.size() ? r.byId[id].registerCount : 0;
}
