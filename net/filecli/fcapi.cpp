#include "net/filecli/fcapi.h"

#include <algorithm>
#include <list>
#include <unordered_map>

#include "base/os/critsect.h"
#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "engine/event/event.h"
#include "net/filecli/fcdep.h"

namespace {

// One file version currently wanted, shared by the tasks that list it and
// the in-flight list.
struct FileCliFile {
  u32 fileId = 0;  // 0 only for the cancel placeholder
  u32 baseId = 0;
  u32 deltaBase = 0;  // the older version named in the last request
  u32 refCount = 0;
  bool counted = false;    // counted in downloadIndex
  bool wholeFile = false;  // request the whole file, no delta
};

// The per-caller state kept in the caller's property context.
struct FileCliCaller {
  u32 lastSequence = 0;
};

struct FileCliTask {
  u32 priority = 0;
  u32 sequence = 0;
  u32 scanIndex = 0;  // records the scheduler has passed
  EventContext* eventContext = nullptr;
  FileCliCaller* caller = nullptr;
  bool noDependencies = false;
  bool postEvent = false;
  bool allFiles = false;
  std::vector<u32> baseIds;  // not resolved yet
  std::vector<FileCliFile*> files;
};

constexpr u32 FILECLI_BATCH_MIN_FREE = FC_REQUEST_MAX;

CritSect s_lock;
IFileCliServers* s_servers = nullptr;
IFileCliWriter* s_writer = nullptr;
std::list<FileCliTask*> s_tasks;  // highest priority first, then by arrival
std::unordered_map<u32, FileCliFile*> s_files;
std::vector<FileCliFile*> s_inFlight;  // in request order
u32 s_inFlightCount = 0;               // in flight with a nonzero id
FcDepSortContext* s_sort = nullptr;
u32 s_programFileId = 0;
u32 s_dependencyFileId = 0;
u32 s_infoValue = 0;
bool s_connected = false;
bool s_infoReceived = false;
bool s_requestMade = false;
bool s_loadingStarted = false;
bool s_dependenciesLoaded = false;
bool s_updating = false;
bool s_writeFailed = false;  // the archive refused a write: nothing more is fetched
u32 s_indexTotal = 0;
u32 s_downloadIndex = 0;
u32 s_skipped = 0;
u32 s_bloatIndex = 0;
FileCliCaller s_defaultCaller;  // callers on a thread without a property context

void Release(FileCliFile* file) {
  ASSERT(file->refCount);
  if (--file->refCount)
    return;
  if (file->fileId) {
    s_files.erase(file->fileId);
    if (file->counted)
      ++s_bloatIndex;
  }
  delete file;
}

FileCliFile* FindFile(u32 fileId) {
  const auto found = s_files.find(fileId);
  return found == s_files.end() ? nullptr : found->second;
}

bool IsInFlight(const FileCliFile* file) {
  return std::find(s_inFlight.begin(), s_inFlight.end(), file) != s_inFlight.end();
}

void LinkInFlight(FileCliFile* file) {
  ++file->refCount;
  s_inFlight.push_back(file);
  if (file->fileId && ++s_inFlightCount == 1)
    s_servers->SetBusy(true);
}

void UnlinkInFlightAt(size_t index) {
  FileCliFile* file = s_inFlight[index];
  s_inFlight.erase(s_inFlight.begin() + static_cast<ptrdiff_t>(index));
  if (file->fileId && --s_inFlightCount == 0 && s_servers)
    s_servers->SetBusy(false);
  Release(file);
}

void UnlinkInFlight(FileCliFile* file) {
  const auto at = std::find(s_inFlight.begin(), s_inFlight.end(), file);
  if (at != s_inFlight.end())
    UnlinkInFlightAt(static_cast<size_t>(at - s_inFlight.begin()));
}

void OnContextDestroy(void* state);

FileCliCaller* CallerState() {
  PropContext* context = PropContextGet();
  if (!context || context == PROP_CONTEXT_NONE || context == PropDefaultContext())
    return &s_defaultCaller;
  auto* caller = static_cast<FileCliCaller*>(PropGetSlot(PROP_SLOT_FILE_DOWNLOAD));
  if (!caller) {
    // A context may ask for files before the client starts, or end after
    // it stopped: its state and tasks go with the context all the same.
    PropRegisterDestroyProc(PROP_SLOT_FILE_DOWNLOAD, OnContextDestroy);
    caller = new FileCliCaller;
    PropContextSetSlot(PROP_SLOT_FILE_DOWNLOAD, caller);
  }
  return caller;
}

FileCliTask* TaskFind(FileCliCaller* caller, u32 sequence) {
  for (FileCliTask* task : s_tasks)
    if (task->caller == caller && task->sequence == sequence)
      return task;
  return nullptr;
}

void DestroyTask(FileCliTask* task) {
  s_tasks.remove(task);
  for (FileCliFile* file : task->files)
    Release(file);
  delete task;
}

FileCliTask* NewTask(u32 priority) {
  ASSERT(priority < FILECLI_NUM_PRIORITY);
  auto* task = new FileCliTask;
  task->priority = priority;
  task->caller = CallerState();
  u32 sequence = task->caller->lastSequence + 1;
  if (!sequence)
    sequence = 1;
  task->caller->lastSequence = sequence;
  ASSERT(!TaskFind(task->caller, sequence));
  task->sequence = sequence;
  // A thread without a property context has no event context either.
  task->eventContext = PropContextGet() ? EventContextGetActive() : nullptr;
  return task;
}

void InsertByPriority(FileCliTask* task) {
  auto at = std::find_if(s_tasks.begin(), s_tasks.end(),
                         [&](const FileCliTask* t) { return t->priority < task->priority; });
  s_tasks.insert(at, task);
}

void TaskAddFiles(FileCliTask* task, const std::vector<FcDepPair>& pairs) {
  for (const FcDepPair& pair : pairs) {
    if (!pair.fileId)
      continue;
    u32 deltaBase = 0;
    bool pending = false;
    if (s_writer->Query(task->priority, pair.fileId, pair.baseId, &deltaBase, &pending))
      continue;
    FileCliFile* file = FindFile(pair.fileId);
    if (!file) {
      file = new FileCliFile;
      file->fileId = pair.fileId;
      file->baseId = pair.baseId;
      s_files.emplace(pair.fileId, file);
      ++s_indexTotal;
      if (pending) {
        file->counted = true;
        ++s_downloadIndex;
        ++s_skipped;
      }
    }
    ++file->refCount;
    task->files.push_back(file);
  }
}

// A priority-2 task at the head of the list for one file version.
u32 RequestInternal(u32 fileId, u32 baseId) {
  FileCliTask* task = NewTask(2);
  s_tasks.push_front(task);
  TaskAddFiles(task, {{fileId, baseId}});
  return task->sequence;
}

// False while the dependency table is not loaded yet.
bool TaskExpand(FileCliTask* task) {
  if (task->baseIds.empty() && !task->allFiles)
    return true;
  if (!s_dependenciesLoaded)
    return false;
  std::vector<FcDepPair> list;
  if (task->allFiles) {
    FcDepListAll(&list);
  } else {
    for (const u32 baseId : task->baseIds)
      list.push_back({0, baseId});
  }
  FcDepExpand(&list, &s_sort, task->noDependencies);
  TaskAddFiles(task, list);
  task->baseIds.clear();
  task->allFiles = false;
  return true;
}

void Schedule() {
  if (!s_connected || s_writeFailed)
    return;
  FcRequestEntry batch[FC_REQUEST_MAX];
  u32 batchCount = 0;
  for (FileCliTask* task : s_tasks) {
    if (!TaskExpand(task))
      break;
    while (task->scanIndex < task->files.size()) {
      FileCliFile* file = task->files[task->scanIndex];
      u32 deltaBase = 0;
      bool pending = false;
      if (s_writer->Query(task->priority, file->fileId, file->baseId, &deltaBase, &pending) ||
          pending || IsInFlight(file)) {
        ++task->scanIndex;
        continue;
      }
      if (s_inFlightCount == FILECLI_MAX_IN_FLIGHT ||
          (!batchCount && FILECLI_MAX_IN_FLIGHT - s_inFlightCount < FILECLI_BATCH_MIN_FREE))
        break;
      file->deltaBase = file->wholeFile ? 0 : deltaBase;
      LinkInFlight(file);
      batch[batchCount++] = {file->fileId, file->deltaBase};
      if (batchCount == FC_REQUEST_MAX) {
        s_servers->RequestFiles(batch, batchCount);
        batchCount = 0;
      }
      ++task->scanIndex;
    }
  }
  if (batchCount)
    s_servers->RequestFiles(batch, batchCount);
}

void NotifyComplete(FileCliTask* task) {
  if (!task->eventContext)
    return;
  EventContextMarkIds(task->eventContext, task->sequence);
  if (task->postEvent)
    EventPost(task->eventContext, 0, 0, &task->sequence, sizeof(task->sequence));
}

void Prune(u32 minimum) {
  for (auto it = s_tasks.begin(); it != s_tasks.end();) {
    FileCliTask* task = *it++;
    if (!task->baseIds.empty() || task->allFiles)
      continue;
    const u32 limit = std::min<u32>(std::max(task->scanIndex, minimum),
                                    static_cast<u32>(task->files.size()));
    // Files present are dropped in one pass, the rest closing up behind them:
    // a task of every file, nearly all present, stays linear.
    u32 kept = 0;
    u32 scanIndex = task->scanIndex;
    for (u32 i = 0; i < task->files.size(); ++i) {
      FileCliFile* file = task->files[i];
      u32 deltaBase = 0;
      bool pending = false;
      if (i < limit &&
          s_writer->Query(task->priority, file->fileId, file->baseId, &deltaBase, &pending) &&
          !pending) {
        Release(file);
        if (i < task->scanIndex)
          --scanIndex;
        continue;
      }
      task->files[kept++] = file;
    }
    task->files.resize(kept);
    task->scanIndex = scanIndex;
    if (task->files.empty()) {
      NotifyComplete(task);
      DestroyTask(task);
    }
  }
}

void ScheduleAndPrune() {
  Schedule();
  Prune(0);
}

// Loads the dependency table once it is in the archive, or asks for it.
void LoadDependencies() {
  if (!s_dependencyFileId)
    return;
  std::vector<u8> data;
  if (!s_writer->ReadFile(s_dependencyFileId, &data)) {
    RequestInternal(s_dependencyFileId, FILECLI_BASE_ID_DEPENDENCIES);
    return;
  }
  const u32 error = FcDepLoad(static_cast<u32>(data.size()), data.data());
  if (error) {
    FileCliCheckCorrupt(s_dependencyFileId, FILECLI_BASE_ID_DEPENDENCIES, error);
    return;
  }
  s_writer->Reconcile();
  s_dependenciesLoaded = true;
}

void StartDependencyLoading() {
  if (!s_infoReceived || !s_requestMade || s_loadingStarted)
    return;
  s_loadingStarted = true;
  LoadDependencies();
}

void OnContextDestroy(void* state) {
  auto* caller = static_cast<FileCliCaller*>(state);
  {
    CritSectScope lock(&s_lock);
    for (auto it = s_tasks.begin(); it != s_tasks.end();) {
      FileCliTask* task = *it++;
      if (task->caller == caller)
        DestroyTask(task);
    }
  }
  delete caller;
}

}  // namespace

void FileCliInitialize(IFileCliServers* servers, IFileCliWriter* writer) {
  CritSectScope lock(&s_lock);
  ASSERT(!s_writer);
  s_servers = servers;
  s_writer = writer;
}

void FileCliShutdown() {
  CritSectScope lock(&s_lock);
  // The server table may be gone already (the download layer ends its
  // connections first): files still in flight are dropped without it.
  s_servers = nullptr;
  while (!s_inFlight.empty())
    UnlinkInFlightAt(s_inFlight.size() - 1);
  while (!s_tasks.empty())
    DestroyTask(s_tasks.front());
  ASSERT(s_files.empty());
  FcDepFreeSortContext(s_sort);
  s_sort = nullptr;
  s_writer = nullptr;
  s_programFileId = s_dependencyFileId = s_infoValue = 0;
  s_connected = s_infoReceived = s_requestMade = s_loadingStarted = s_dependenciesLoaded = false;
  s_writeFailed = false;
  s_indexTotal = s_downloadIndex = s_skipped = s_bloatIndex = 0;
  s_defaultCaller = FileCliCaller();
  FcDepClear();
}

u32 FileCliRequestFiles(const u32* baseIds, u32 count, u32 flags) {
  CritSectScope lock(&s_lock);
  s_requestMade = true;
  StartDependencyLoading();
  FileCliTask* task = NewTask(std::min(flags & FILECLI_REQUEST_PRIORITY_MASK, 2u));
  task->postEvent = flags & FILECLI_REQUEST_POST_EVENT;
  task->noDependencies = flags & FILECLI_REQUEST_NO_DEPENDENCIES;
  task->allFiles = flags & FILECLI_REQUEST_ALL_FILES;
  if (!task->allFiles)
    task->baseIds.assign(baseIds, baseIds + count);
  InsertByPriority(task);
  // A task whose files are all present is finished and freed by the prune.
  const u32 sequence = task->sequence;
  ScheduleAndPrune();
  return sequence;
}

void FileCliCancel(u32 sequence) {
  CritSectScope lock(&s_lock);
  FileCliTask* task = TaskFind(CallerState(), sequence);
  if (!task)
    return;
  DestroyTask(task);
  if (s_tasks.empty() && s_servers) {
    // The placeholder marks where the cancel was sent; the in-flight list
    // holds its only reference. Without servers nothing is in flight and
    // no reply would ever take it out.
    LinkInFlight(new FileCliFile);
    s_servers->SendCancel();
  }
  if (s_writer)
    s_writer->ResetPriorities();
  Prune(~0u);
}

// The state of the connection to the file servers under the client's lock:
// a failed write overrides it, and before the servers are started (or after
// they stopped) a request is still waiting for a connection.
static EFileCliState ServersState() {
  if (s_writeFailed)
    return FILECLI_STATE_WRITE_FAILURE;
  return s_servers ? s_servers->GetState() : FILECLI_STATE_CONNECTING;
}

EFileCliState FileCliGetState(u32 sequence) {
  CritSectScope lock(&s_lock);
  const bool none = sequence ? !TaskFind(CallerState(), sequence) : s_tasks.empty();
  if (none)
    return FILECLI_STATE_DONE;
  return ServersState();
}

EFileCliState FileCliGetProgress(FileCliProgress* progress) {
  CritSectScope lock(&s_lock);
  u64 bytes = 0;
  progress->fileReceived = progress->fileBytes = 0;
  if (s_servers)
    s_servers->GetProgress(&progress->fileReceived, &progress->fileBytes, &bytes);
  progress->bytesReceived = static_cast<u32>(bytes);
  progress->downloadIndex = s_downloadIndex;
  progress->skipped = s_skipped;
  progress->bloatIndex = s_bloatIndex;
  progress->indexTotal = s_indexTotal;
  bool unresolved = !s_infoReceived;
  for (const FileCliTask* task : s_tasks)
    unresolved |= !task->baseIds.empty() || task->allFiles;
  progress->notFinal = unresolved;
  if (s_programFileId && s_tasks.empty() && s_files.empty())
    return FILECLI_STATE_DONE;
  return ServersState();
}

bool FileCliUpdate() {
  {
    CritSectScope lock(&s_lock);
    if (!s_writer || s_updating)
      return false;
    s_updating = true;
  }
  const bool finished = s_writer->RunClientList();
  CritSectScope lock(&s_lock);
  s_updating = false;
  Schedule();
  if (finished)
    Prune(0);
  return finished;
}

void FileCliSetMode(u32 mode) {
  CritSectScope lock(&s_lock);
  // A program or test whose file client never started has no mode to set.
  if (!s_writer || !s_servers)
    return;
  s_writer->SetMode(mode & 3, mode & (1u << 30));
  s_servers->SetMode(mode & (1u << 31));
}

EFileCliState FileCliGetProgramFileId(u32* fileId) {
  CritSectScope lock(&s_lock);
  *fileId = s_programFileId;
  return s_programFileId ? FILECLI_STATE_DONE : ServersState();
}

u32 FileCliRequestProgramFile() {
  CritSectScope lock(&s_lock);
  ASSERT(s_programFileId);
  s_requestMade = true;
  const u32 sequence = RequestInternal(s_programFileId, FILECLI_BASE_ID_PROGRAM);
  ScheduleAndPrune();
  return sequence;
}

u32 FileCliGetPort() {
  CritSectScope lock(&s_lock);
  return s_servers ? s_servers->GetPort() : 0;
}

void FileCliOnServer(u32 programFileId, u32 dependencyFileId, u32 infoValue) {
  CritSectScope lock(&s_lock);
  if (!programFileId) {
    s_connected = false;
    for (FileCliTask* task : s_tasks)
      task->scanIndex = 0;
    while (!s_inFlight.empty())
      UnlinkInFlightAt(s_inFlight.size() - 1);
    return;
  }
  if (!s_programFileId) {
    s_programFileId = programFileId;
    s_dependencyFileId = dependencyFileId;
    s_infoValue = infoValue;
  }
  s_connected = true;
  s_infoReceived = true;
  StartDependencyLoading();
  ScheduleAndPrune();
}

bool FileCliOnFileReceived(u32 fileId, u32 crc, u32 uncompressedSize,
                           std::vector<u8>&& compressed) {
  CritSectScope lock(&s_lock);
  FileCliFile* file = fileId ? FindFile(fileId) : nullptr;
  if (!file)
    return false;
  s_writer->OnFileReceived(fileId, file->deltaBase, crc, uncompressedSize, std::move(compressed));
  if (!file->counted) {
    file->counted = true;
    ++s_downloadIndex;
  }
  UnlinkInFlight(file);
  ScheduleAndPrune();
  return true;
}

void FileCliOnCancelReply(u32 fileId) {
  CritSectScope lock(&s_lock);
  const auto placeholder = std::find_if(s_inFlight.begin(), s_inFlight.end(),
                                        [](const FileCliFile* f) { return !f->fileId; });
  const size_t end = static_cast<size_t>(
      placeholder == s_inFlight.end() ? s_inFlight.size() : placeholder - s_inFlight.begin() + 1);
  size_t from = 0;
  for (size_t i = 0; i < end; ++i) {
    if (s_inFlight[i]->fileId && s_inFlight[i]->fileId == fileId) {
      from = i + 1;
      break;
    }
  }
  for (size_t i = end; i > from; --i)
    UnlinkInFlightAt(i - 1);
  for (FileCliTask* task : s_tasks)
    task->scanIndex = 0;
  ScheduleAndPrune();
}

void FileCliOnFileCorrupt(u32 fileId, u32 baseId) {
  CritSectScope lock(&s_lock);
  FileCliFile* file = FindFile(fileId);
  if (file && file->wholeFile) {
    LogPrintfAnsi(1, "file server sent file %#x whole and bad: dropped", fileId);
    s_servers->DisconnectCurrent();
  } else if (file) {
    file->wholeFile = true;
  }
  RequestInternal(fileId, baseId);
  ScheduleAndPrune();
}

void FileCliOnWriteFailed(u32 fileId) {
  CritSectScope lock(&s_lock);
  if (s_writeFailed)
    return;
  s_writeFailed = true;
  LogPrintfAnsi(2,
                "file %#x could not be stored in the data archive: the disk is full or failing; "
                "the download stops",
                fileId);
}

u32 FileCliOnSpecialFile(u32 baseId, u32 bytes, const void* data) {
  CritSectScope lock(&s_lock);
  if (baseId != FILECLI_BASE_ID_DEPENDENCIES)
    return 0;
  const u32 error = FcDepLoad(bytes, data);
  if (error)
    return error;
  s_writer->Reconcile();
  s_dependenciesLoaded = true;
  return 0;
}

void FileCliCheckCorrupt(u32 fileId, u32 baseId, u32 error) {
  if (!error)
    return;
  CritSectScope lock(&s_lock);
  // The file is deleted so that it is fetched again, from another server:
  // a bad file from outside never ends the program.
  LogPrintfAnsi(1, "File %#x:%#x corrupt (%u)", fileId, baseId, error);
  s_writer->DeleteFile(fileId, baseId);
  s_servers->DisconnectCurrent();
  if (baseId == FILECLI_BASE_ID_DEPENDENCIES && !s_dependenciesLoaded)
    s_loadingStarted = false;
}

void FileCliScheduleAndPrune(bool prune) {
  CritSectScope lock(&s_lock);
  Schedule();
  if (prune)
    Prune(0);
}
