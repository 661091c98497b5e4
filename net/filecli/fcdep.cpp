#include "net/filecli/fcdep.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/os/critsect.h"
#include "base/rtl/bytes.h"
#include "base/rtl/log.h"

namespace {

struct DepEntry {
  u32 fileId;
  u32 first;  // index of the first dependency in the flat array
  u32 count;
};

// One loaded table: entries by base id, their load order, and every entry's
// dependencies back to back.
struct DepTable {
  std::unordered_map<u32, DepEntry> entries;
  std::vector<u32> order;
  std::vector<u32> flat;
};

CritSect s_depLock;
DepTable s_table;

// Reads the framing of a table; each entry's base id, file id and
// dependencies go to *table when it is given.
u32 Parse(u32 bytes, const u8* data, std::vector<FcDepPair>* list, DepTable* table) {
  if (bytes < 4)
    return FCDEP_ERROR_SHORT;
  if (ByteGet32(data))
    return FCDEP_ERROR_HEADER;
  u32 at = 4;
  while (at < bytes) {
    if (bytes - at < 8)
      return FCDEP_ERROR_SHORT;
    const u32 fileId = ByteGet32(data + at);
    const u32 baseId = ByteGet32(data + at + 4);
    if (!fileId)
      return FCDEP_ERROR_FILE_ID;
    if (!baseId)
      return FCDEP_ERROR_BASE_ID;
    at += 8;
    const u32 first = table ? static_cast<u32>(table->flat.size()) : 0;
    for (;; at += 4) {
      if (bytes - at < 4)
        return FCDEP_ERROR_UNTERMINATED;
      const u32 dependency = ByteGet32(data + at);
      if (!dependency)
        break;
      if (table)
        table->flat.push_back(dependency);
    }
    at += 4;
    if (list)
      list->push_back({fileId, baseId});
    if (table) {
      const u32 count = static_cast<u32>(table->flat.size()) - first;
      if (!table->entries.emplace(baseId, DepEntry{fileId, first, count}).second)
        return FCDEP_ERROR_DUPLICATE;
      table->order.push_back(baseId);
    }
  }
  return FCDEP_OK;
}

// Every dependency is an entry and no file depends on itself through others.
u32 CheckGraph(const DepTable& table) {
  for (const u32 dependency : table.flat)
    if (!table.entries.count(dependency))
      return FCDEP_ERROR_UNKNOWN_DEPENDENCY;
  // Depth-first walk: 1 on the current path, 2 finished.
  std::unordered_map<u32, u8> state;
  std::vector<std::pair<u32, u32>> path;  // base id, next dependency to visit
  for (const u32 root : table.order) {
    if (state[root])
      continue;
    state[root] = 1;
    path.push_back({root, 0});
    while (!path.empty()) {
      auto& [baseId, next] = path.back();
      const DepEntry& entry = table.entries.at(baseId);
      if (next == entry.count) {
        state[baseId] = 2;
        path.pop_back();
        continue;
      }
      const u32 dependency = table.flat[entry.first + next++];
      u8& seen = state[dependency];
      if (seen == 1)
        return FCDEP_ERROR_CYCLE;
      if (!seen) {
        seen = 1;
        path.push_back({dependency, 0});
      }
    }
  }
  return FCDEP_OK;
}

}  // namespace

struct FcDepSortContext {
  // Records to visit; the flag marks one whose dependencies are done.
  std::vector<std::pair<u32, bool>> stack;
  std::unordered_set<u32> visited;
  std::unordered_set<u32> expanding;
  std::vector<FcDepPair> result;
};

u32 FcDepParseList(u32 bytes, const void* data, std::vector<FcDepPair>* list) {
  return Parse(bytes, static_cast<const u8*>(data), list, nullptr);
}

u32 FcDepLoad(u32 bytes, const void* data) {
  DepTable table;
  u32 error = Parse(bytes, static_cast<const u8*>(data), nullptr, &table);
  if (!error)
    error = CheckGraph(table);
  if (error) {
    LogPrintfAnsi(1, "dependency table refused (error %u)", error);
    return error;
  }
  CritSectScope lock(&s_depLock);
  s_table = std::move(table);
  return FCDEP_OK;
}

void FcDepClear() {
  CritSectScope lock(&s_depLock);
  s_table = DepTable();
}

void FcDepListAll(std::vector<FcDepPair>* list) {
  CritSectScope lock(&s_depLock);
  for (const u32 baseId : s_table.order)
    list->push_back({s_table.entries.at(baseId).fileId, baseId});
}

u32 FcDepFileId(u32 baseId) {
  CritSectScope lock(&s_depLock);
  const auto found = s_table.entries.find(baseId);
  return found == s_table.entries.end() ? 0 : found->second.fileId;
}

void FcDepExpand(std::vector<FcDepPair>* list, FcDepSortContext** context, bool noDependencies) {
  if (!*context)
    *context = new FcDepSortContext;
  FcDepSortContext& sort = **context;
  {
    CritSectScope lock(&s_depLock);
    for (auto in = list->rbegin(); in != list->rend(); ++in)
      if (s_table.entries.count(in->baseId))
        sort.stack.push_back({in->baseId, noDependencies});
    while (!sort.stack.empty()) {
      const auto [baseId, done] = sort.stack.back();
      sort.stack.pop_back();
      // A record already placed has its dependencies placed before it: walking
      // them again would cost time exponential in a table of shared dependencies.
      if (sort.visited.count(baseId))
        continue;
      const DepEntry& entry = s_table.entries.at(baseId);
      if (!done && entry.count) {
        if (!sort.expanding.insert(baseId).second) {
          LogPrintfAnsi(1, "dependency cycle through %#x skipped", baseId);
          continue;
        }
        sort.stack.push_back({baseId, true});
        for (u32 i = 0; i < entry.count; ++i) {
          const u32 dependency = s_table.flat[entry.first + i];
          if (s_table.entries.count(dependency))
            sort.stack.push_back({dependency, false});
          else
            LogPrintfAnsi(1, "dependency %#x of %#x:%#x is not listed", dependency,
                          entry.fileId, baseId);
        }
        continue;
      }
      sort.expanding.erase(baseId);
      if (sort.visited.insert(baseId).second)
        sort.result.push_back({entry.fileId, baseId});
    }
  }
  list->swap(sort.result);
  sort.result.clear();
  sort.visited.clear();
  sort.expanding.clear();
}

void FcDepFreeSortContext(FcDepSortContext* context) {
  delete context;
}
