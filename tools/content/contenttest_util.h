// Shared by the tests that read the built content archive
// (build/content/Qv.dat) and its manifest: the manifest's lines, every
// listed file's bytes as the archive holds them under its base id, and the
// tables among them loaded into the client's constant tables.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/rtl/exe/archsync.h"
#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/file.h"
#include "game/const/constqct.h"
#include "game/const/schema/consttables.h"

struct ContentListedFile {
  u32 baseId = 0, fileId = 0;
  std::string kind, source;
};

struct ContentManifest {
  u32 stringsPerFile = 0;
  std::map<u32, std::map<u32, u32>> strings;  // language to slot to base id
  struct Font {
    u32 first, term, height, baseId;
  };
  std::vector<Font> fonts;
  std::vector<ContentListedFile> files;
  u32 sets[3] = {};
  u32 map = 0;  // the map's base id

  const ContentListedFile* Find(const std::string& source) const {
    for (const ContentListedFile& f : files)
      if (f.source == source)
        return &f;
    return nullptr;
  }
};

inline ContentManifest ContentReadManifest(const char* path) {
  ContentManifest m;
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string word, eq;
    s >> word;
    if (word == "file") {
      ContentListedFile f;
      s >> f.baseId >> f.fileId >> f.kind >> f.source;
      m.files.push_back(f);
    } else if (word == "strings-per-file") {
      s >> eq >> m.stringsPerFile;
    } else if (word == "strings") {
      u32 language = 0, slot = 0, id = 0;
      s >> language >> slot >> eq >> id;
      m.strings[language][slot] = id;
    } else if (word == "font") {
      ContentManifest::Font f{};
      s >> f.first >> f.term >> f.height >> eq >> f.baseId;
      m.fonts.push_back(f);
    } else if (word == "map") {
      s >> eq >> m.map;
    } else if (word == "manifest") {
      u32 n = 0, id = 0;
      s >> n >> eq;
      while (n < 3 && s >> id)
        ++m.sets[n];
    }
  }
  return m;
}

// The file-id name a loader opens a file by.
inline std::u16string ContentNameOf(u32 fileId) {
  char16_t name[FILE_ID_MAX_PATH];
  FileIdToName(fileId, name);
  return name;
}

// What the archive readers hand each listed file to, with its bytes.
using ContentTake = std::function<void(const ContentListedFile&, std::vector<u8>)>;

// Reads every file the manifest lists from the archive at `path` (each must
// be linked from its base id to its version id) and hands its bytes to
// `take`. Fails the test when the archive or a file cannot be read.
inline void ContentReadArchive(const char* path, const ContentManifest& manifest,
                               const ContentTake& take) {
  CArchiveFileDevice device;
  ASSERT_EQ(device.Open(path, false, SYS_OPEN_EXISTING), 0) << path;
  CArchiveSync sync;
  ArchiveOpenStatus status;
  ASSERT_TRUE(sync.Open(&device, false, nullptr, &status));
  ASSERT_EQ(status, ARCHIVE_OPEN_LOADED);
  for (const ContentListedFile& f : manifest.files) {
    TArray<u8> data;
    ASSERT_TRUE(sync.ReadData(f.baseId, 0, &data)) << f.source;
    u32 lowest = 0, highest = 0;
    ASSERT_TRUE(ArchiveGetLinkRange(sync.Archive(), f.baseId, &lowest, &highest));
    EXPECT_TRUE(lowest == f.fileId || highest == f.fileId) << f.source << " is not its version";
    take(f, std::vector<u8>(data.Ptr(), data.Ptr() + data.Count()));
  }
  sync.Close();
}

// Writes a listed file's bytes into the default archive under the name its
// base id opens by, and lets `io` run the write.
inline void ContentStoreByName(const ContentListedFile& f, const std::vector<u8>& data,
                               ExeIoTest::CTestIo& io) {
  HFile file = FileOpen(ContentNameOf(f.baseId).c_str(), FILE_OPEN_WRITE, nullptr);
  ASSERT_NE(file, nullptr) << f.source;
  FileWrite(file, data.data(), u32(data.size()));
  HandleClose(file);
  io.RunAll();
}

#if defined(QV_CONTENT_MANIFEST) && defined(QV_CONTENT_ARCHIVE)
// The built content's manifest, every file it lists read from the built
// archive and handed to `take` (ContentReadArchive).
inline ContentManifest ContentReadBuilt(const ContentTake& take) {
  ContentManifest manifest = ContentReadManifest(QV_CONTENT_MANIFEST);
  ContentReadArchive(QV_CONTENT_ARCHIVE, manifest, take);
  return manifest;
}

// ContentReadBuilt that loads each table file into the constant tables
// before handing it on.
inline ContentManifest ContentLoadBuilt(const ContentTake& take) {
  return ContentReadBuilt([&](const ContentListedFile& f, std::vector<u8> data) {
    if (f.kind == "table")
      ConstTableLoad(f.baseId - CONST_TABLE_FILE_BASE, data.data(), u32(data.size()));
    take(f, std::move(data));
  });
}
#endif
