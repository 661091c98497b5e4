#include "game/account/cli/acctstore.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/os/install/install.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/frame/frame.h"
#include "game/account/cli/acctstoreint.h"
#include "game/uimsg/uimsg.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* s_directory[ACCOUNT_TEMPLATE_TYPES] = {"Templates/Skills",
                                                             "Templates/Equipment"};

struct DirRec {
  u32 id;
  std::u16string name;
  u32 type;
};
struct TemplateRec {
  u32 id;
  std::u16string name;
  u32 store;
  u32 type;
  fs::path file;  // the file the record stands for
  AccountTemplateDataSkill skill{};
  AccountTemplateDataEquip equip{};
};

template <typename T>
struct Ids {
  std::vector<std::unique_ptr<T>> slots{1};  // id 0 reserved
  std::vector<u32> free;
  T* Get(u32 id) { return id < slots.size() ? slots[id].get() : nullptr; }
  T* Add(std::unique_ptr<T> rec) {
    u32 id;
    if (!free.empty()) {
      id = free.back();
      free.pop_back();
    } else {
      id = u32(slots.size());
      slots.emplace_back();
    }
    rec->id = id;
    slots[id] = std::move(rec);
    return slots[id].get();
  }
  void Remove(u32 id) {
    slots[id].reset();
    free.push_back(id);
  }
};

struct Store {
  u32 state[ACCOUNT_TEMPLATE_TYPES] = {};
  Ids<DirRec> dirs;
  Ids<TemplateRec> templates;
  std::u16string userFolder;  // empty: the user folder
};

Store& S() {
  static Store s_store;
  return s_store;
}

void Announce(u32 id, u32 value) {
  FrameBroadcastMessage(id, reinterpret_cast<void*>(static_cast<unsigned_ptr>(value)), nullptr);
}

fs::path TypeDir(u32 type) {
  std::u16string folder = S().userFolder;
  if (folder.empty()) {
    char16_t path[ACCOUNT_TEMPLATE_PATH_CHARS];
    InstallGetUserDataPath(path, ACCOUNT_TEMPLATE_PATH_CHARS);
    folder = path;
  }
  return fs::path(folder) / s_directory[type < ACCOUNT_TEMPLATE_TYPES ? type : 0];
}

// Equal but for the case of the letters A to Z.
bool SameNameI(const std::u16string& a, const std::u16string& b) {
  return a.size() == b.size() && StrCmpI(a.c_str(), b.c_str()) == 0;
}

TemplateRec* FindTemplate(const std::u16string& name, u32 store, u32 type) {
  for (auto& r : S().templates.slots)
    if (r && r->store == store && r->type == type && SameNameI(r->name, name))
      return r.get();
  return nullptr;
}

// The relative path of a file or directory with backslashes, as the
// catalogue names it.
std::u16string Relative(const fs::path& path, const fs::path& base) {
  std::u16string rel = fs::relative(path, base).u16string();
  for (char16_t& c : rel)
    if (c == u'/')
      c = u'\\';
  return rel;
}

fs::path FileOf(const std::u16string& name, u32 type) {
  std::u16string rel = name;
  for (char16_t& c : rel)
    if (c == u'\\')
      c = u'/';
  return TypeDir(type) / fs::path(rel + u".txt");
}

bool IsBlank(char16_t c) {
  return c >= 1 && c <= 32;
}

// Whether a name the player gives names a file inside the type's folder.
// Cleaning keeps backslashes (sub-folders) and drops dots and colons, so a
// name that starts with a separator, a drive letter or a ".." part would
// otherwise clean into a path that leaves the folder ("..\x" into "\x",
// an absolute path here). Refused: such names, and every name whose
// cleaned form has an empty part (a doubled or trailing backslash).
bool NameStaysInside(const char16_t* raw, const std::u16string& clean) {
  const char16_t* c = raw;
  while (IsBlank(*c))
    ++c;
  if (*c == u'\\' || *c == u'/')
    return false;
  if (((*c >= u'A' && *c <= u'Z') || (*c >= u'a' && *c <= u'z')) && c[1] == u':')
    return false;
  std::u16string part;
  for (const char16_t* p = c;; ++p) {
    if (*p && *p != u'\\' && *p != u'/') {
      if (!IsBlank(*p))
        part.push_back(*p);
      continue;
    }
    if (part == u"..")
      return false;
    part.clear();
    if (!*p)
      break;
  }
  bool blankPart = true;
  for (char16_t ch : clean) {
    if (ch == u'\\') {
      if (blankPart)
        return false;
      blankPart = true;
    } else if (!IsBlank(ch)) {
      blankPart = false;
    }
  }
  return !blankPart;
}

// Whether a file lies inside the type's folder, as written.
bool InsideFolder(const fs::path& file, u32 type) {
  const fs::path rel = file.lexically_normal().lexically_relative(TypeDir(type).lexically_normal());
  return !rel.empty() && !rel.is_absolute() && *rel.begin() != "..";
}

std::vector<u8> ReadBytes(const fs::path& file, bool* ok) {
  std::ifstream in(file, std::ios::binary);
  *ok = bool(in);
  return *ok ? std::vector<u8>{std::istreambuf_iterator<char>(in), {}} : std::vector<u8>{};
}

// Reads a record's file into its data; the error as the decoders give it.
bool ReadData(TemplateRec* r, u32* error) {
  bool ok = false;
  const std::vector<u8> bytes = ReadBytes(r->file, &ok);
  if (!ok) {
    *error = ACCOUNT_TEMPLATE_FILE_ERROR;
    return false;
  }
  std::u16string code;
  for (u8 b : bytes) {
    if (b >= 0x80)
      break;  // the file's bytes are ASCII; anything else ends the code
    code.push_back(char16_t(b));
  }
  return r->type == ACCOUNT_TEMPLATE_TYPE_SKILL
             ? AccountTemplateDecodeSkillCode(code.c_str(), &r->skill, error)
             : AccountTemplateDecodeEquipCode(code.c_str(), &r->equip, error);
}

bool Loaded(const TemplateRec* r) {
  return r->type == ACCOUNT_TEMPLATE_TYPE_SKILL ? r->skill.profPrimary != 0
                                                : r->equip.itemCount != 0;
}

// Writes a code into a file, creating its folders; false on failure.
bool WriteFile(const fs::path& file, const std::u16string& code, bool overwrite) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec)
    return false;
  if (!overwrite && fs::exists(file, ec))
    return false;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out)
    return false;
  std::string ascii(code.begin(), code.end());
  out.write(ascii.data(), std::streamsize(ascii.size()));
  return bool(out);
}

bool Save(u32 store, const char16_t* name, u32 type, const AccountTemplateDataSkill* skill,
          const AccountTemplateDataEquip* equip, u32* error, bool overwrite, u32* savedId) {
  u32 local = 0;
  u32* err = error ? error : &local;
  *err = ACCOUNT_TEMPLATE_OK;
  ASSERTMSG(store < 1, "store < ACCOUNT_TEMPLATE_STORES");
  const std::u16string clean = AccountTemplateCleanName(name);
  if (clean.empty()) {
    *err = ACCOUNT_TEMPLATE_EMPTY_NAME;
    return false;
  }
  if (!NameStaysInside(name, clean)) {
    LogPrintfAnsi(1, "Template name refused: it leads out of the templates folder");
    *err = ACCOUNT_TEMPLATE_EMPTY_NAME;
    return false;
  }
  std::u16string code;
  if (skill)
    AccountTemplateEncodeSkillCode(*skill, &code);
  else
    AccountTemplateEncodeEquipCode(*equip, &code);
  TemplateRec* existing = FindTemplate(clean, store, type);
  if (existing && !overwrite) {
    *err = ACCOUNT_TEMPLATE_FILE_ERROR;
    return false;
  }
  const fs::path file = existing ? existing->file : FileOf(clean, type);
  if (!InsideFolder(file, type) || !WriteFile(file, code, overwrite)) {
    *err = ACCOUNT_TEMPLATE_FILE_ERROR;
    return false;
  }
  // A new sub-folder is catalogued with its template.
  for (size_t slash = clean.find(u'\\'); !existing && slash != std::u16string::npos;
       slash = clean.find(u'\\', slash + 1)) {
    const std::u16string dir = clean.substr(0, slash);
    bool known = false;
    for (auto& d : S().dirs.slots)
      known |= d && d->type == type && SameNameI(d->name, dir);
    if (!known)
      S().dirs.Add(std::make_unique<DirRec>(DirRec{0, dir, type}));
  }
  TemplateRec* r = existing;
  if (!r) {
    auto rec = std::make_unique<TemplateRec>();
    rec->name = clean;
    rec->store = store;
    rec->type = type;
    rec->file = file;
    r = S().templates.Add(std::move(rec));
  }
  if (skill)
    r->skill = *skill;
  else
    r->equip = *equip;
  if (savedId)
    *savedId = r->id;
  Announce(existing ? UI_MSG_TEMPLATE_CHANGED : UI_MSG_TEMPLATE_ADDED, r->id);
  return true;
}

bool Matches(const std::u16string& name, const char16_t* filter) {
  const std::u16string f = filter ? filter : u"";
  // The filter is a folder prefix ("" the top, "Sub\\" below it).
  const size_t at = name.compare(0, f.size(), f) == 0 ? 0 : std::u16string::npos;
  if (at == std::u16string::npos)
    return false;
  return name.find(u'\\', at + f.size()) == std::u16string::npos;
}

}  // namespace

void IAccountTemplateSetUserFolder(const char16_t* folder) {
  S().userFolder = folder ? folder : u"";
}

std::u16string AccountTemplateCleanName(const char16_t* name) {
  std::u16string out;
  if (!name)
    return out;
  const char16_t* c = name;
  while (*c >= 1 && *c <= 32)
    ++c;
  while (*c == u'.')
    ++c;
  for (; *c && out.size() < ACCOUNT_TEMPLATE_PATH_CHARS - 1; ++c) {
    if (*c < 32)
      continue;
    switch (*c) {
      case u'.': case u'*': case u':': case u'/': case u'<':
      case u'>': case u'|': case u'"': case u'?': continue;
      default: out.push_back(*c);
    }
  }
  while (!out.empty() && out.back() <= 32)
    out.pop_back();
  return out;
}

void AccountCliTemplateLoadType(u32 type) {
  ASSERTMSG(type < ACCOUNT_TEMPLATE_TYPES, "type < ACCOUNT_TEMPLATE_TYPES");
  Store& s = S();
  if (type >= ACCOUNT_TEMPLATE_TYPES || s.state[type] != 0)
    return;
  s.state[type] = 1;
  const fs::path base = TypeDir(type);
  std::error_code ec;
  std::vector<fs::path> dirs, files;
  for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_directory(ec))
      dirs.push_back(it->path());
    else if (it->path().extension() == ".txt")
      files.push_back(it->path());
  }
  for (const fs::path& d : dirs) {
    const std::u16string name = AccountTemplateCleanName(Relative(d, base).c_str());
    bool known = false;
    for (auto& r : s.dirs.slots)
      known |= r && r->type == type && SameNameI(r->name, name);
    if (!known && !name.empty())
      s.dirs.Add(std::make_unique<DirRec>(DirRec{0, name, type}));
  }
  for (const fs::path& f : files) {
    fs::path stem = f;
    stem.replace_extension();
    const std::u16string name = AccountTemplateCleanName(Relative(stem, base).c_str());
    if (name.empty() || FindTemplate(name, ACCOUNT_TEMPLATE_STORE_LOCAL, type))
      continue;
    auto rec = std::make_unique<TemplateRec>();
    rec->name = name;
    rec->store = ACCOUNT_TEMPLATE_STORE_LOCAL;
    rec->type = type;
    rec->file = f;  // the name it was found under
    s.templates.Add(std::move(rec));
  }
  s.state[type] = 2;
  Announce(UI_MSG_TEMPLATES_LOADED, type);
}

bool AccountCliTemplateIsReady(u32 type) {
  return type < ACCOUNT_TEMPLATE_TYPES && S().state[type] == 2;
}

void AccountCliTemplateUnloadType(u32 type) {
  ASSERTMSG(type < ACCOUNT_TEMPLATE_TYPES, "type < ACCOUNT_TEMPLATE_TYPES");
  Store& s = S();
  if (type >= ACCOUNT_TEMPLATE_TYPES)
    return;
  for (auto& r : s.dirs.slots)
    if (r && r->type == type)
      s.dirs.Remove(r->id);
  for (auto& r : s.templates.slots)
    if (r && r->type == type && r->store == ACCOUNT_TEMPLATE_STORE_LOCAL) {
      const u32 id = r->id;
      s.templates.Remove(id);
      Announce(UI_MSG_TEMPLATE_REMOVED, id);
    }
  s.state[type] = 0;
}

void AccountCliTemplateGetDirectory(u32 type, char16_t path[ACCOUNT_TEMPLATE_PATH_CHARS]) {
  const std::u16string dir = TypeDir(type).u16string();
  size_t n = std::min<size_t>(dir.size(), ACCOUNT_TEMPLATE_PATH_CHARS - 1);
  std::copy(dir.begin(), dir.begin() + n, path);
  path[n] = 0;
}

bool AccountCliTemplateDirEnum(u32 type, const char16_t* filterPath, u32* dirId) {
  ASSERTMSG(filterPath, "filterPath");
  auto& slots = S().dirs.slots;
  for (u32 id = *dirId + 1; id < slots.size(); ++id)
    if (slots[id] && slots[id]->type == type && Matches(slots[id]->name, filterPath)) {
      *dirId = id;
      return true;
    }
  *dirId = 0;
  return false;
}

const char16_t* AccountCliTemplateDirGetName(u32 dirId) {
  DirRec* r = S().dirs.Get(dirId);
  ASSERTMSG(r, "m_templateDirIdManager.Validate(dirId)");
  return r ? r->name.c_str() : nullptr;
}

bool AccountCliTemplateEnum(u32 type, const char16_t* filterPath, u32* templateId) {
  ASSERTMSG(filterPath, "filterPath");
  auto& slots = S().templates.slots;
  for (u32 id = *templateId + 1; id < slots.size(); ++id)
    if (slots[id] && slots[id]->type == type &&
        slots[id]->store == ACCOUNT_TEMPLATE_STORE_LOCAL && Matches(slots[id]->name, filterPath)) {
      *templateId = id;
      return true;
    }
  *templateId = 0;
  return false;
}

namespace {
TemplateRec* Rec(u32 id) {
  TemplateRec* r = S().templates.Get(id);
  ASSERTMSG(r, "m_templateIdManager.Validate(templateId)");
  return r;
}
}  // namespace

const char16_t* AccountCliTemplateGetName(u32 templateId) {
  TemplateRec* r = Rec(templateId);
  if (!r)
    return nullptr;
  const size_t slash = r->name.rfind(u'\\');
  return r->name.c_str() + (slash == std::u16string::npos ? 0 : slash + 1);
}

u32 AccountCliTemplateGetType(u32 templateId) {
  TemplateRec* r = Rec(templateId);
  return r ? r->type : ACCOUNT_TEMPLATE_TYPES;
}

u32 AccountCliTemplateGetStore(u32 templateId) {
  TemplateRec* r = Rec(templateId);
  return r ? r->store : 0;
}

bool AccountCliTemplateGetSkillData(u32 templateId, AccountTemplateDataSkill* data, u32* error) {
  u32 local = 0;
  u32* err = error ? error : &local;
  *data = AccountTemplateDataSkill{};
  *err = ACCOUNT_TEMPLATE_OK;
  TemplateRec* r = Rec(templateId);
  if (!r)
    return false;
  ASSERTMSG(r->type == ACCOUNT_TEMPLATE_TYPE_SKILL, "ACCOUNT_TEMPLATE_TYPE_SKILL == recordBase->type");
  if (r->type != ACCOUNT_TEMPLATE_TYPE_SKILL)
    return false;
  if (!Loaded(r) && !ReadData(r, err))
    return false;
  *data = r->skill;
  return true;
}

bool AccountCliTemplateGetEquipData(u32 templateId, AccountTemplateDataEquip* data, u32* error) {
  u32 local = 0;
  u32* err = error ? error : &local;
  *data = AccountTemplateDataEquip{};
  *err = ACCOUNT_TEMPLATE_OK;
  TemplateRec* r = Rec(templateId);
  if (!r)
    return false;
  ASSERTMSG(r->type == ACCOUNT_TEMPLATE_TYPE_EQUIP, "recordBase->type == ACCOUNT_TEMPLATE_TYPE_EQUIP");
  if (r->type != ACCOUNT_TEMPLATE_TYPE_EQUIP)
    return false;
  if (!Loaded(r) && !ReadData(r, err))
    return false;
  *data = r->equip;
  return true;
}

bool AccountCliTemplateSaveSkill(u32 store, const char16_t* name,
                                 const AccountTemplateDataSkill& data, u32* error) {
  return Save(store, name, ACCOUNT_TEMPLATE_TYPE_SKILL, &data, nullptr, error, true, nullptr);
}

bool AccountCliTemplateSaveEquip(u32 store, const char16_t* name,
                                 const AccountTemplateDataEquip& data, u32* error) {
  return Save(store, name, ACCOUNT_TEMPLATE_TYPE_EQUIP, nullptr, &data, error, true, nullptr);
}

bool AccountCliTemplateDelete(u32 templateId, u32* error) {
  u32 local = 0;
  u32* err = error ? error : &local;
  *err = ACCOUNT_TEMPLATE_OK;
  TemplateRec* r = Rec(templateId);
  if (!r)
    return false;
  std::error_code ec;
  if (r->store == ACCOUNT_TEMPLATE_STORE_LOCAL && !fs::remove(r->file, ec)) {
    *err = ACCOUNT_TEMPLATE_FILE_ERROR;
    return false;
  }
  S().templates.Remove(templateId);
  Announce(UI_MSG_TEMPLATE_REMOVED, templateId);
  return true;
}

bool AccountCliTemplateRename(u32 templateId, const char16_t* newName, u32* error) {
  u32 local = 0;
  u32* err = error ? error : &local;
  *err = ACCOUNT_TEMPLATE_OK;
  TemplateRec* r = Rec(templateId);
  if (!r)
    return false;
  // The data of an unread template come from its file, never zeros.
  if (!Loaded(r) && !ReadData(r, err))
    return false;
  const AccountTemplateDataSkill skill = r->skill;
  const AccountTemplateDataEquip equip = r->equip;
  const bool isSkill = r->type == ACCOUNT_TEMPLATE_TYPE_SKILL;
  if (!Save(r->store, newName, r->type, isSkill ? &skill : nullptr, isSkill ? nullptr : &equip,
            err, false, nullptr))
    return false;
  return AccountCliTemplateDelete(templateId, err);
}
