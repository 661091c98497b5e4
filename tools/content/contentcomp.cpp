// Composite data sources (archive file 13290): the id lists and the
// composite records, written by the composite writer.
//
//   races <n>                             the race entries (1..255); first
//   list <race> <profession> <type> <id>...
//                                         the ids a character may choose from
//   record <id> <profession> <class> <file>=<base id>... [overlay] [dye] [dev]
//                                         file 0..10 (0 geometry, 1..4 textures,
//                                         5 and 6..9 the same for sex 1, 10 the
//                                         item alone); ids ascending
//
// The files a record names are what the composite data file needs.
#include <algorithm>

#include "tools/compositewrite/compositewrite.h"
#include "tools/content/contentsrc.h"

bool ContentBuildComposite(const std::string& text, const std::string& name, std::vector<u8>* out,
                           std::vector<u32>* needs, std::string* error) {
  CompositeWriteData data;
  data.races = 0;
  u32 lastId = 0;
  for (const ContentLine& line : ContentSplitLines(text)) {
    const std::string& op = line.words[0];
    const size_t args = line.words.size() - 1;
    auto fail = [&](const std::string& what) {
      *error = ContentErrorAt(name, line.number, what);
      return false;
    };
    if (op == "races") {
      if (data.races || args != 1 || !ContentParseU32(line.words[1], 1, 255, &data.races))
        return fail("races must come once, first, with a count from 1 to 255");
    } else if (op == "list") {
      u32 race, profession, type;
      if (args < 4 || !ContentParseU32(line.words[1], 0, data.races - 1, &race) ||
          !ContentParseU32(line.words[2], 0, COMPOSITE_WRITE_PROFESSIONS - 1, &profession) ||
          !ContentParseU32(line.words[3], 0, COMPOSITE_WRITE_TYPES - 1, &type))
        return fail("list needs a race, a profession 0..10, a type 0..19 and ids");
      std::vector<u16>& ids = data.lists[{race, profession, type}];
      for (size_t i = 4; i < line.words.size(); ++i) {
        u32 id;
        if (!ContentParseU32(line.words[i], 1, 65535, &id))
          return fail("a composite id is 1..65535");
        ids.push_back(u16(id));
      }
    } else if (op == "record") {
      u32 id, profession, cls;
      if (args < 3 || !ContentParseU32(line.words[1], 1, 65535, &id) ||
          !ContentParseU32(line.words[2], 0, 10, &profession) ||
          !ContentParseU32(line.words[3], 0, 1023, &cls))
        return fail("record needs an id, a profession 0..10 and a class 0..1023");
      if (id <= lastId)
        return fail("record ids must ascend");
      lastId = id;
      data.records.resize(id + 1);
      CompositeWriteRecord& r = data.records[id];
      u32 flags = 0;
      for (size_t i = 4; i < line.words.size(); ++i) {
        const std::string& w = line.words[i];
        if (w == "overlay") {
          flags |= COMPOSITE_HEADER_OVERLAY;
          continue;
        }
        if (w == "dye") {
          flags |= COMPOSITE_HEADER_DYE_MASK;
          continue;
        }
        if (w == "dev") {
          flags |= COMPOSITE_HEADER_DEV;
          continue;
        }
        const size_t eq = w.find('=');
        u32 file, fileId;
        if (eq == std::string::npos ||
            !ContentParseU32(w.substr(0, eq), 0, COMPOSITE_WRITE_FILES - 1, &file) ||
            !ContentParseU32(w.substr(eq + 1), 1, 0x3FFFFFFF, &fileId))
          return fail("a record's file is <0..10>=<base id>, or overlay, dye or dev");
        r.file[file] = fileId;
        if (std::find(needs->begin(), needs->end(), fileId) == needs->end())
          needs->push_back(fileId);
      }
      r.header = CompositeHeader(profession, cls, flags);
    } else {
      return fail("unknown statement \"" + op + "\"");
    }
  }
  if (!data.races) {
    *error = ContentErrorAt(name, 0, "the composite data has no races");
    return false;
  }
  *out = CompositeWriteFile(data);
  return true;
}
