#include "tools/content/content.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

#include "base/rtl/crc.h"
#include "base/rtl/exe/archsync.h"
#include "base/rtl/str.h"
#include "engine/text/strfile.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "tools/constwrite/constwrite.h"
#include "tools/constwrite/cinewrite.h"
#include "tools/content/contentsrc.h"
#include "tools/font/fontbuild.h"
#include "tools/formwrite/formwrite.h"
#include "tools/grmat/grmatsource.h"
#include "tools/server/srvscene.h"

namespace {

constexpr const char* LISTING = "content.txt";
constexpr u32 MAX_BASE_ID = CONTENT_VERSION_BIT - 1;
constexpr u32 BASE_ID_RESERVED = 4096;  // a special file of the file client
constexpr u32 MAX_SOURCE_BYTES = 1u << 20;

bool ReadText(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return false;
  std::ostringstream s;
  s << in.rdbuf();
  if (!in.good() && !in.eof())
    return false;
  *text = s.str();
  return true;
}

enum class SourceRead { OK, UNREADABLE, TOO_LARGE };

// Reads a source: only a regular file (a pipe or a device could block the
// build or never end) of at most 1 MiB.
SourceRead ReadSource(const std::string& path, std::string* text) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return SourceRead::UNREADABLE;
  if (st.st_size > MAX_SOURCE_BYTES)
    return SourceRead::TOO_LARGE;
  if (!ReadText(path, text))
    return SourceRead::UNREADABLE;
  return text->size() > MAX_SOURCE_BYTES ? SourceRead::TOO_LARGE : SourceRead::OK;
}

// Turns "line N: what" of the string-file reader into "name:N: what".
std::string WithName(const std::string& name, const std::string& message) {
  if (message.rfind("line ", 0) == 0) {
    const size_t colon = message.find(':');
    if (colon != std::string::npos)
      return name + ":" + message.substr(5, colon - 5) + message.substr(colon);
  }
  return name + ": " + message;
}

// One file of the listing before it is built.
struct Entry {
  ContentFile file;
  u32 line = 0;
  u32 kbps = 0;
  TextStrFileStrings strings;  // a strings entry's texts, split into files later
};

const char* const KINDS[] = {"strings", "font",  "texture", "tile",  "material", "model",
                             "sound",   "music", "map",     "table", "composite", "scene", "cine",
                             "serverdata", "forms", "art", "mesh", "text"};

bool ParseListing(const std::string& text, ContentSet* set, std::vector<Entry>* entries,
                  std::string* error) {
  std::set<u32> languages;
  for (const ContentLine& line : ContentSplitLines(text)) {
    const std::vector<std::string>& w = line.words;
    auto fail = [&](const std::string& what) {
      *error = ContentErrorAt(std::string("content/") + LISTING, line.number, what);
      return false;
    };
    if (w[0] == "program") {
      if (w.size() != 2 || !ContentParseU32(w[1], 1, 0x7FFFFFFF, &set->programId))
        return fail("program needs the program's file id");
      continue;
    }
    if (w[0] == "strings-per-file") {
      if (w.size() != 2 || !ContentParseU32(w[1], 1, 65536, &set->stringsPerFile))
        return fail("strings-per-file needs a count from 1 to 65536");
      continue;
    }
    if (std::find(std::begin(KINDS), std::end(KINDS), w[0]) == std::end(KINDS))
      return fail("unknown kind \"" + w[0] + "\"");
    Entry e;
    e.line = line.number;
    e.file.kind = w[0];
    if (w.size() < 3 || !ContentParseU32(w[1], 1, MAX_BASE_ID, &e.file.baseId))
      return fail(w[0] + " needs a base id (1.." + std::to_string(MAX_BASE_ID) + ") and a source");
    if (e.file.baseId == CONTENT_BASE_ID_DEPENDENCIES || e.file.baseId == CONTENT_BASE_ID_PROGRAM ||
        e.file.baseId == BASE_ID_RESERVED)
      return fail("base id " + w[1] + " is reserved");
    for (const Entry& other : *entries) {
      if (other.file.baseId == e.file.baseId)
        return fail("base id " + w[1] + " is already used on line " + std::to_string(other.line));
      if (e.file.kind == "map" && other.file.kind == "map")
        return fail("the set has one map, on line " + std::to_string(other.line));
    }
    e.file.source = w[2];
    if (e.file.source.find("..") != std::string::npos || e.file.source[0] == '/')
      return fail("a source must be a path inside the content folder");
    std::map<std::string, std::string> options;
    for (size_t i = 3; i < w.size(); ++i) {
      const size_t eq = w[i].find('=');
      if (eq == std::string::npos || eq == 0)
        return fail("options are key=value, not \"" + w[i] + "\"");
      if (!options.emplace(w[i].substr(0, eq), w[i].substr(eq + 1)).second)
        return fail("option " + w[i].substr(0, eq) + " given twice");
    }
    auto take = [&](const char* key, std::string* value) {
      auto it = options.find(key);
      if (it == options.end())
        return false;
      *value = it->second;
      options.erase(it);
      return true;
    };
    std::string value;
    if (take("sets", &value) && value == "none") {
      e.file.sets = 0;  // a file of the servers' own: no client fetches it
    } else if (!value.empty()) {
      for (char c : value) {
        if (c < '0' || c > '2')
          return fail("sets are digits 0, 1 and 2");
        e.file.sets |= 1u << (c - '0');
      }
    }
    if (take("needs", &value)) {
      std::stringstream list(value);
      std::string id;
      while (std::getline(list, id, ',')) {
        u32 need;
        if (!ContentParseU32(id, 1, MAX_BASE_ID, &need))
          return fail("needs is a list of base ids separated by commas");
        e.file.needs.push_back(need);
      }
    }
    auto number = [&](const char* key, u32 min, u32 max, u32* out) {
      std::string v;
      return take(key, &v) && ContentParseU32(v, min, max, out);
    };
    if (e.file.kind == "strings") {
      if (!number("lang", 0, LANGUAGES - 1, &e.file.language))
        return fail("strings need lang=<0.." + std::to_string(LANGUAGES - 1) + ">");
      if (!languages.insert(e.file.language).second)
        return fail("language " + std::to_string(e.file.language) + " has a string file already");
    } else if (e.file.kind == "font") {
      if (!number("first", 1, 65535, &e.file.first) || !number("term", 2, 65536, &e.file.term) ||
          !number("height", 1, 128, &e.file.height) || e.file.term <= e.file.first)
        return fail("font needs first=, term= (above first) and height= (1..128)");
    } else if (e.file.kind == "sound" || e.file.kind == "music") {
      e.kbps = e.file.kind == "music" ? 96 : 64;
      if (options.count("kbps") && !number("kbps", 8, 320, &e.kbps))
        return fail("kbps is a bit rate from 8 to 320");
    }
    if (!options.empty())
      return fail("unknown option " + options.begin()->first + " for " + e.file.kind);
    const bool servers = e.file.kind == "scene" || e.file.kind == "serverdata";
    if (servers != (e.file.sets == 0))
      return fail(servers ? "a servers' file belongs to no manifest: add sets=none"
                          : "only the servers' files belong to no manifest");
    entries->push_back(std::move(e));
  }
  if (!set->programId) {
    *error = ContentErrorAt(std::string("content/") + LISTING, 0, "no program line");
    return false;
  }
  if (!set->stringsPerFile && !languages.empty()) {
    *error = ContentErrorAt(std::string("content/") + LISTING, 0,
                            "string files need a strings-per-file line");
    return false;
  }
  return true;
}

// UTF-8 text as UTF-16LE with a byte-order mark; the count of characters.
size_t WriteUtf16Text(const std::string& text, std::vector<u8>* out) {
  std::u16string wide(text.size() + 1, u'\0');
  wide.resize(StrFromUtf8(wide.data(), text.c_str(), static_cast<unsigned>(wide.size())));
  *out = {0xFF, 0xFE};
  for (char16_t c : wide) {
    out->push_back(static_cast<u8>(c));
    out->push_back(static_cast<u8>(c >> 8));
  }
  return wide.size();
}

// Builds one entry's bytes from its source.
bool BuildEntry(const ContentOptions& options, const ContentSet& set,
                const std::map<u32, std::string>& kinds, Entry* e, std::string* error) {
  ContentFile& f = e->file;
  const std::string name = "content/" + f.source;
  const std::string path = options.root + "/" + f.source;
  if (f.kind == "font") {
    // "default" and "hangul" name the build machine's faces; anything else
    // is a font file in the content folder.
    FontBuildOptions font;
    if (f.source == "default")
      font.fontPath = options.fontPath.empty() ? FontBuildDefaultFace() : options.fontPath;
    else if (f.source == "hangul")
      font.fontPath =
          options.hangulFontPath.empty() ? FontBuildHangulFace() : options.hangulFontPath;
    else
      font.fontPath = path;
    if (font.fontPath.empty()) {
      *error = ContentErrorAt("content/content.txt", e->line,
                              "no " + f.source + " font face is installed (" +
                                  (f.source == "hangul" ? "fonts-nanum" : "fonts-dejavu-core") +
                                  ")");
      return false;
    }
    font.cellHeight = f.height;
    font.first = f.first;
    font.term = f.term;
    FontBuildResult result;
    if (!FontBuildRange(font, &result)) {
      *error = ContentErrorAt("content/content.txt", e->line, font.fontPath + ": " + result.error);
      return false;
    }
    f.data = std::move(result.data);
    return true;
  }
  std::string text;
  switch (ReadSource(path, &text)) {
    case SourceRead::OK:
      break;
    case SourceRead::UNREADABLE:
      *error = ContentErrorAt("content/content.txt", e->line, "cannot read " + name);
      return false;
    case SourceRead::TOO_LARGE:
      *error = ContentErrorAt(name, 0, "larger than 1 MiB");
      return false;
  }
  if (f.kind == "strings") {
    // Every id the language's string files can hold; the files are made
    // once every language is read (SplitStringFiles).
    const u32 maxId =
        u32(std::min<u64>(u64(set.stringsPerFile) * CONST_TEXT_FILES - 1, TEXT_STRFILE_MAX_ID));
    std::string message;
    if (!TextStrFileParseSource(text, &e->strings, &message, maxId)) {
      *error = WithName(name, message);
      return false;
    }
    return true;
  }
  if (f.kind == "table") {
    // content/const/<table>.tsv: the table's name is the file's.
    const size_t slash = f.source.rfind('/');
    std::string table = f.source.substr(slash == std::string::npos ? 0 : slash + 1);
    const size_t dot = table.rfind(".tsv");
    if (dot == std::string::npos || dot + 4 != table.size()) {
      *error = ContentErrorAt("content/content.txt", e->line, "a table source is <table>.tsv");
      return false;
    }
    table.resize(dot);
    const ConstTableSchema* schema = ConstTableFindSchema(table.c_str());
    if (!schema) {
      *error =
          ContentErrorAt("content/content.txt", e->line, "no constant table \"" + table + "\"");
      return false;
    }
    if (f.baseId != ConstTableFileId(schema->id)) {
      *error = ContentErrorAt(
          "content/content.txt", e->line,
          "table " + table + " is base id " + std::to_string(ConstTableFileId(schema->id)));
      return false;
    }
    ConstWriteTable rows;
    if (!ConstWriteParse(*schema, text, name, &rows, error))
      return false;
    f.data = ConstWriteBytes(rows);
    return true;
  }
  if (f.kind == "scene") {
    // A mission's scene for the game service, checked by its own reader;
    // it lies at the scene base id + its mission.
    SrvScene scene;
    std::string message;
    if (!SrvSceneParse(text, &scene, &message)) {
      *error = WithName(name, message);
      return false;
    }
    if (f.baseId != SRV_SCENE_BASE_ID + scene.mission) {
      *error = ContentErrorAt("content/content.txt", e->line,
                              "the scene of mission " + std::to_string(scene.mission) +
                                  " is base id " + std::to_string(SRV_SCENE_BASE_ID + scene.mission));
      return false;
    }
    f.data.assign(text.begin(), text.end());
    return true;
  }
  if (f.kind == "serverdata") {
    // The login service's data file (the chat word list, a profile text):
    // sent whole to each client whose copy differs, so it stays small.
    if (f.baseId != CONTENT_SERVER_DATA_ID) {
      *error = ContentErrorAt("content/content.txt", e->line,
                              "the servers' data file is base id " +
                                  std::to_string(CONTENT_SERVER_DATA_ID));
      return false;
    }
    // The source is UTF-8; profiles are read as UTF-16 with a byte-order mark.
    const size_t chars = WriteUtf16Text(text, &f.data);
    if (!chars || f.data.size() > CONTENT_SERVER_DATA_MAX_BYTES) {
      *error = WithName(name, "the data file must hold 1 to " +
                                  std::to_string(CONTENT_SERVER_DATA_MAX_BYTES / 2 - 1) +
                                  " characters");
      return false;
    }
    return true;
  }
  if (f.kind == "text") {
    // A text the game shows whole (the user agreements): UTF-8 here, read
    // as UTF-16 with a byte-order mark.
    if (!WriteUtf16Text(text, &f.data)) {
      *error = WithName(name, "the text is empty");
      return false;
    }
    return true;
  }
  if (f.kind == "forms") {
    // The interface's form file (tools/formwrite/formwrite.h): window sizes
    // and the places of their named controls.
    std::vector<FormWriteForm> forms;
    return FormWriteParse(text, name, &forms, error) &&
           FormWriteBuild(forms, name, &f.data, error);
  }
  if (f.kind == "cine") {
    // content/cine/<scene>.txt: a cut-scene script (tools/constwrite/cinewrite.h).
    CineWriteScript script;
    if (!CineWriteParse(text, name, &script, error))
      return false;
    f.data = CineWriteBytes(script);
    return true;
  }
  if (f.kind == "texture")
    return ContentBuildTexture(text, name, &f.data, error);
  if (f.kind == "art")
    return ContentBuildArt(text, name, &f.data, error);
  if (f.kind == "mesh")
    return ContentBuildMesh(text, name, &f.data, error);
  if (f.kind == "tile")
    return ContentBuildTile(text, name, &f.data, error);
  if (f.kind == "map") {
    ContentMapSource map;
    if (!ContentParseMap(text, name, kinds, &map, error))
      return false;
    f.data = ContentWriteMap(map, f.baseId);
    for (u32 id : map.Needs())
      if (std::find(f.needs.begin(), f.needs.end(), id) == f.needs.end())
        f.needs.push_back(id);
    return true;
  }
  if (f.kind == "composite") {
    std::vector<u32> files;
    if (!ContentBuildComposite(text, name, &f.data, &files, error))
      return false;
    for (u32 id : files)
      if (std::find(f.needs.begin(), f.needs.end(), id) == f.needs.end())
        f.needs.push_back(id);
    return true;
  }
  if (f.kind == "model") {
    // A model's pictures are texture recipes beside it.
    const std::string folder = path.substr(0, path.rfind('/'));
    auto read = [&](const std::string& file, std::string* out) {
      return ReadSource(folder + "/" + file, out) == SourceRead::OK;
    };
    std::vector<u32> textures;
    if (!ContentBuildModel(text, name, &f.data, &textures, error, read))
      return false;
    for (u32 id : textures)
      if (std::find(f.needs.begin(), f.needs.end(), id) == f.needs.end())
        f.needs.push_back(id);
    return true;
  }
  if (f.kind == "material") {
    const std::string folder = path.substr(0, path.rfind('/'));
    GrmatSource material;
    std::string message;
    auto read = [&](const std::string& file, std::string* out) {
      return file.find("..") == std::string::npos && file[0] != '/' &&
             ReadSource(folder + "/" + file, out) == SourceRead::OK;
    };
    if (!GrmatBuildSource(text, read, &material, &message)) {
      *error = WithName(name, message);
      return false;
    }
    f.data = std::move(material.bytes);
    return true;
  }
  // sound, music
  ContentWave wave;
  if (!ContentSynthesize(text, name, &wave, error))
    return false;
  std::string message;
  if (!ContentEncodeMp3(wave, options.lame, e->kbps, &f.data, &message)) {
    *error = ContentErrorAt(name, 0, message);
    return false;
  }
  return true;
}

// Each language's texts become one string file per slot that any language
// uses (ids slot x strings-per-file and on), so a text has a file in every
// language; slot s of a language is its listing line's base id + s.
bool SplitStringFiles(const ContentSet& set, std::vector<Entry>* entries, std::string* error) {
  std::set<u32> slots;
  for (const Entry& e : *entries)
    for (const auto& [id, text] : e.strings)
      slots.insert(id / set.stringsPerFile);
  std::map<u32, u32> lineOf;  // base id to listing line
  for (const Entry& e : *entries)
    lineOf[e.file.baseId] = e.line;
  std::vector<Entry> split;
  for (Entry& e : *entries) {
    if (e.file.kind != "strings")
      continue;
    for (u32 slot : slots) {
      Entry file;
      file.file = e.file;
      file.line = e.line;
      file.file.baseId = e.file.baseId + slot;
      file.file.slot = slot;
      file.file.data = TextStrFileBuild(e.strings, slot * set.stringsPerFile, set.stringsPerFile);
      if (slot) {
        auto other = lineOf.find(file.file.baseId);
        if (other != lineOf.end() || file.file.baseId > MAX_BASE_ID) {
          *error = ContentErrorAt(
              "content/content.txt", e.line,
              "string file " + std::to_string(slot) + " would take base id " +
                  std::to_string(file.file.baseId) +
                  (other == lineOf.end() ? "" : ", used on line " + std::to_string(other->second)));
          return false;
        }
        lineOf[file.file.baseId] = e.line;
      }
      split.push_back(std::move(file));
    }
  }
  std::erase_if(*entries, [](const Entry& e) { return e.file.kind == "strings"; });
  for (Entry& e : split)
    entries->push_back(std::move(e));
  return true;
}

u32 VersionId(u32 baseId, const std::vector<u8>& data, const std::set<u32>& taken) {
  u8 id[4] = {u8(baseId), u8(baseId >> 8), u8(baseId >> 16), u8(baseId >> 24)};
  u32 hash = Crc32(Crc32(0, id, 4), data.data(), data.size()) & (CONTENT_VERSION_BIT - 1);
  while (!hash || taken.count(CONTENT_VERSION_BIT | hash))
    hash = (hash + 1) & (CONTENT_VERSION_BIT - 1);
  return CONTENT_VERSION_BIT | hash;
}

void PutWord(std::vector<u8>* out, u32 w) {
  for (u32 i = 0; i < 4; ++i) out->push_back(u8(w >> (8 * i)));
}

}  // namespace

bool ContentBuildSet(const ContentOptions& options, ContentSet* set, std::string* error) {
  *set = ContentSet();
  std::string listing;
  if (ReadSource(options.root + "/" + LISTING, &listing) != SourceRead::OK) {
    *error = "content/" + std::string(LISTING) + ": cannot read it in " + options.root;
    return false;
  }
  std::vector<Entry> entries;
  if (!ParseListing(listing, set, &entries, error))
    return false;

  // Sounds spend their time in the encoder program: a few workers (one a
  // core unless told otherwise) take them in turn, while everything else is
  // built in order here. Each sound's bytes depend on its source alone, so
  // the order they finish in changes nothing. The first error in listing
  // order is reported.
  std::map<u32, std::string> kinds;
  for (const Entry& e : entries) kinds[e.file.baseId] = e.file.kind;
  std::vector<std::string> errors(entries.size());
  std::vector<char> ok(entries.size(), 0);
  std::vector<size_t> sounds;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& kind = entries[i].file.kind;
    if (kind == "sound" || kind == "music")
      sounds.push_back(i);
  }
  const u32 bound =
      options.encoders ? options.encoders : std::max(1u, std::thread::hardware_concurrency());
  const size_t workers = std::min<size_t>(sounds.size(), bound);
  std::atomic<size_t> nextSound{0};
  const std::function<void()> encode = [&] {
    for (size_t n; (n = nextSound++) < sounds.size();) {
      const size_t i = sounds[n];
      ok[i] = BuildEntry(options, *set, kinds, &entries[i], &errors[i]);
    }
  };
  std::vector<std::thread> encoders;
  encoders.reserve(workers);
  try {
    while (encoders.size() < workers)
      encoders.push_back(options.startWorker ? options.startWorker(encode) : std::thread(encode));
  } catch (const std::system_error&) {
    // No more threads to be had: the workers that started share the sounds
    // with this thread below, which keeps within the bound.
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& kind = entries[i].file.kind;
    if (kind != "sound" && kind != "music")
      ok[i] = BuildEntry(options, *set, kinds, &entries[i], &errors[i]);
  }
  if (encoders.size() < workers)
    encode();
  for (std::thread& t : encoders) t.join();
  for (size_t i = 0; i < entries.size(); ++i)
    if (!ok[i]) {
      *error = errors[i];
      return false;
    }

  if (!SplitStringFiles(*set, &entries, error))
    return false;

  std::set<u32> baseIds;
  for (const Entry& e : entries) baseIds.insert(e.file.baseId);
  for (const Entry& e : entries)
    for (u32 need : e.file.needs)
      if (!baseIds.count(need) || need == e.file.baseId) {
        *error = ContentErrorAt("content/content.txt", e.line,
                                need == e.file.baseId
                                    ? "a file cannot need itself"
                                    : "needs base id " + std::to_string(need) +
                                          ", which the listing does not have");
        return false;
      }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.file.baseId < b.file.baseId; });
  std::set<u32> taken;
  for (Entry& e : entries) {
    e.file.fileId = VersionId(e.file.baseId, e.file.data, taken);
    taken.insert(e.file.fileId);
  }
  // The dependency table: word 0, then {file id, base id, needs..., 0}.
  ContentFile table;
  table.kind = "dependencies";
  table.baseId = CONTENT_BASE_ID_DEPENDENCIES;
  table.sets = 7;
  PutWord(&table.data, 0);
  for (const Entry& e : entries) {
    PutWord(&table.data, e.file.fileId);
    PutWord(&table.data, e.file.baseId);
    for (u32 need : e.file.needs) PutWord(&table.data, need);
    PutWord(&table.data, 0);
  }
  table.fileId = VersionId(table.baseId, table.data, taken);
  for (Entry& e : entries) set->files.push_back(std::move(e.file));
  set->files.push_back(std::move(table));
  std::sort(set->files.begin(), set->files.end(),
            [](const ContentFile& a, const ContentFile& b) { return a.baseId < b.baseId; });
  return true;
}

namespace {

// Writes bytes to path through a temporary file beside it, flushed and
// renamed over it.
bool ReplaceFile(const std::string& path, const std::string& bytes, std::string* error) {
  const std::string temp = path + ".tmp-" + std::to_string(getpid());
  unlink(temp.c_str());
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR)
      continue;
    ok = put > 0;
    done += ok ? size_t(put) : 0;
  }
  ok = ok && fsync(fd) == 0;
  if (fd >= 0 && close(fd) != 0)
    ok = false;
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    *error = path + ": cannot write: " + std::strerror(errno);
    unlink(temp.c_str());
  }
  return ok;
}

}  // namespace

bool ContentWriteArchive(const ContentSet& set, const std::string& path, std::string* error) {
  const std::string temp = path + ".tmp-" + std::to_string(getpid());
  unlink(temp.c_str());
  bool ok;
  {
    CArchiveFileDevice device;
    if (const int code = device.Open(temp.c_str(), true, SYS_CREATE_NEW)) {
      *error = temp + ": cannot create: " +
               (code == SYS_ERROR_SHARING_VIOLATION ? "in use" : std::strerror(code));
      return false;
    }
    CArchiveSync sync;
    ArchiveOpenStatus status;
    ok = sync.Open(&device, true, nullptr, &status);
    for (size_t i = 0; ok && i < set.files.size(); ++i) {
      const ContentFile& f = set.files[i];
      sync.WriteData(f.fileId, 0, f.data.data(), u32(f.data.size()), false);
      sync.Pump();
      ok = ArchiveLink(sync.Archive(), f.baseId, f.fileId);
    }
    if (sync.Archive())
      sync.Close();
    ok = ok && !sync.IoFailed() && device.Sync();
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0)
    ok = false;
  if (!ok) {
    *error = path + ": cannot write the archive (an I/O error, or no room on the disk)";
    unlink(temp.c_str());
  }
  return ok;
}

std::string ContentManifestText(const ContentSet& set) {
  std::ostringstream s;
  s << "# The content set, written by qvcontent from content/content.txt; do not edit.\n"
       "# Base ids are what the program asks for; each is linked to its version id.\n";
  s << "program = " << set.programId << "\n";
  for (u32 m = 0; m < 3; ++m) {
    s << "manifest " << m << " =";
    for (const ContentFile& f : set.files)
      if (f.sets & (1u << m))
        s << " " << f.baseId;
    s << "\n";
  }
  s << "strings-per-file = " << set.stringsPerFile << "\n";
  for (const ContentFile& f : set.files) {
    if (f.kind == "strings")
      s << "strings " << f.language << " " << f.slot << " = " << f.baseId << "\n";
    else if (f.kind == "font")
      s << "font " << f.first << " " << f.term << " " << f.height << " = " << f.baseId << "\n";
  }
  // The map the game enters (none when the set has no map).
  const auto map = std::find_if(set.files.begin(), set.files.end(),
                                [](const ContentFile& f) { return f.kind == "map"; });
  s << "map = " << (map == set.files.end() ? std::string("none") : std::to_string(map->baseId))
    << "\n";
  for (const ContentFile& f : set.files)
    s << "file " << f.baseId << " " << f.fileId << " " << f.kind << " "
      << (f.kind == "dependencies" ? "-" : f.source) << "\n";
  return s.str();
}

int ContentMain(int argc, char** argv, std::FILE* out, std::FILE* err) {
  ContentOptions options;
  std::string archive, manifest;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(err, "qvcontent: %s needs a value\n", arg.c_str());
      return 2;
    }
    const std::string value = argv[++i];
    if (arg == "--content")
      options.root = value;
    else if (arg == "--out")
      archive = value;
    else if (arg == "--manifest")
      manifest = value;
    else if (arg == "--font")
      options.fontPath = value;
    else if (arg == "--hangul-font")
      options.hangulFontPath = value;
    else if (arg == "--lame")
      options.lame = value;
    else {
      std::fprintf(err, "qvcontent: unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  if (options.root.empty() || archive.empty()) {
    std::fprintf(err,
                 "usage: qvcontent --content DIR --out ARCHIVE [--manifest FILE] [--font PATH] "
                 "[--hangul-font PATH] [--lame PATH]\n");
    return 2;
  }
  if (manifest.empty()) {
    const size_t slash = archive.rfind('/');
    manifest = (slash == std::string::npos ? std::string() : archive.substr(0, slash + 1)) +
               "Qv.manifest";
  }
  ContentSet set;
  std::string error;
  if (!ContentBuildSet(options, &set, &error) || !ContentWriteArchive(set, archive, &error) ||
      !ReplaceFile(manifest, ContentManifestText(set), &error)) {
    std::fprintf(err, "qvcontent: %s\n", error.c_str());
    return 1;
  }
  size_t bytes = 0;
  for (const ContentFile& f : set.files) bytes += f.data.size();
  std::fprintf(out, "qvcontent: %zu files (%zu bytes) into %s\n", set.files.size(), bytes,
               archive.c_str());
  return 0;
}
