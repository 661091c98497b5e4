// Tests of the request layer and the layers above it: a scripted server
// table and archive writer, and dependency tables built from words.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "base/rtl/bytes.h"
#include "net/filecli/fcapi.h"

namespace fctest {

constexpr u32 PROGRAM_FILE = 0x9001;
constexpr u32 DEP_FILE = 0x9002;

struct FakeServers : IFileCliServers {
  std::vector<std::vector<FcRequestEntry>> batches;
  u32 cancels = 0;
  u32 disconnects = 0;
  bool busy = false;
  EFileCliState state = FILECLI_STATE_CONNECTING;

  void RequestFiles(const FcRequestEntry* entries, u32 count) override {
    batches.emplace_back(entries, entries + count);
  }
  void SendCancel() override { ++cancels; }
  void SetBusy(bool value) override { busy = value; }
  void SetMode(bool) override {}
  EFileCliState GetState() override { return state; }
  void GetProgress(u32* received, u32* bytes, u64* total) override {
    *received = *bytes = 0;
    *total = 0;
  }
  void DisconnectCurrent() override { ++disconnects; }
  u32 GetPort() override { return 6112; }

  // File ids requested so far, in order.
  std::vector<u32> Requested() const {
    std::vector<u32> ids;
    for (const auto& batch : batches)
      for (const FcRequestEntry& entry : batch)
        ids.push_back(entry.fileId);
    return ids;
  }
};

struct FakeWriter : IFileCliWriter {
  std::set<u32> present;  // file ids the archive holds
  std::set<u32> pending;  // file ids whose data the writer holds
  std::map<u32, u32> deltaBases;
  std::map<u32, std::vector<u8>> contents;
  std::vector<u32> received;
  std::vector<u32> deleted;

  bool Query(u32, u32 fileId, u32, u32* deltaBase, bool* isPending) override {
    if (present.count(fileId))
      return true;
    *deltaBase = deltaBases.count(fileId) ? deltaBases[fileId] : 0;
    *isPending = pending.count(fileId) != 0;
    return false;
  }
  void OnFileReceived(u32 fileId, u32, u32, u32, std::vector<u8>&&) override {
    received.push_back(fileId);
    pending.insert(fileId);
  }
  void ResetPriorities() override {}
  void SetMode(u32, bool) override {}
  void Reconcile() override {}
  bool ReadFile(u32 fileId, std::vector<u8>* data) override {
    if (!present.count(fileId))
      return false;
    *data = contents[fileId];
    return true;
  }
  void DeleteFile(u32 fileId, u32) override {
    present.erase(fileId);
    deleted.push_back(fileId);
  }
  bool RunClientList() override { return false; }
};

inline std::vector<u8> TableBytes(const std::vector<u32>& words) {
  std::vector<u8> out(4 * words.size());
  for (size_t i = 0; i < words.size(); ++i)
    BytePut32(out.data() + 4 * i, words[i]);
  return out;
}

// A table of `count` files without dependencies: base 0x3000 + k, file
// id 0x10000 + k.
inline std::vector<u32> FlatTable(u32 count) {
  std::vector<u32> words{0};
  for (u32 k = 0; k < count; ++k)
    words.insert(words.end(), {0x10000 + k, 0x3000 + k, 0});
  return words;
}

}  // namespace fctest
