#include "engine/model/mdlpreload.h"

#include <algorithm>
#include <list>
#include <unordered_map>

#include "base/rtl/file.h"
#include "engine/model/mdlapi.h"
#include "engine/model/mdlcache.h"

namespace {

struct Entry {
  u32 fileId;
  HFile file;      // stream 2 while loading
  HModel model;    // the hidden instance once finished
};

struct PreloadState {
  std::unordered_map<u32, std::list<Entry>::iterator> table;
  std::list<Entry> age;  // oldest request first
};

PreloadState& State() {
  static PreloadState state;
  return state;
}

// Creates the instance once the data are in.
void TryFinish(Entry* e) {
  if (!e->file || !FileIsReady(e->file))
    return;
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(e->fileId, name);
  e->model = ModelCreate(name, {0, 0, 0});
  HandleClose(e->file);
  e->file = nullptr;
}

void Drop(std::list<Entry>::iterator it) {
  HandleCloseSafe(it->file);
  HandleCloseSafe(it->model);
  State().table.erase(it->fileId);
  State().age.erase(it);
}

}  // namespace

bool ModelPreload(const char16_t* fileName) {
  const u32 fileId = ExtractArchiveFileId(fileName);
  if (!fileId)
    return true;
  PreloadState& s = State();
  auto found = s.table.find(fileId);
  if (found != s.table.end()) {
    Entry* e = &*found->second;
    TryFinish(e);
    s.age.splice(s.age.end(), s.age, found->second);
    return e->model != nullptr;
  }
  if (ModelFileIsCached(MODEL_RECORD_GEOMETRY, fileName))
    return true;
  char16_t streamName[FILE_ID_MAX_PATH];
  FileIdStreamToName(fileId, 2, streamName);
  HFile file = FileOpen(streamName, FILE_OPEN_READ, nullptr);
  if (!file)
    return true;  // not bloated yet: the loader bloats on demand
  auto it = s.age.insert(s.age.end(), Entry{fileId, file, nullptr});
  s.table.emplace(fileId, it);
  TryFinish(&*it);
  return it->model != nullptr;
}

void ModelPreloadStep() {
  PreloadState& s = State();
  for (Entry& e : s.age) TryFinish(&e);
  for (auto it = s.age.begin(); it != s.age.end() && s.age.size() > MODEL_PRELOAD_LIMIT;) {
    auto next = std::next(it);
    if (!it->file)
      Drop(it);
    it = next;
  }
}

void ModelPreloadDestroyAll() {
  PreloadState& s = State();
  while (!s.age.empty()) Drop(s.age.begin());
}

u32 ModelPreloadCount() { return u32(State().age.size()); }
