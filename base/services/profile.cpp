#include "base/services/profile.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "base/rtl/hashtable.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

namespace IProfile {
namespace {

constexpr char16_t BOM = 0xFEFF;

struct CKey {
  const char16_t* name;
  TArray<char16_t*> values{64};  // a slot may be null: never set
  THashLink link;
  ~CKey() {
    for (char16_t* value : values)
      FREE(value);
    FREE(const_cast<char16_t*>(name));
  }
};

using KeyTable = THashTable<CKey, THashKeyStrI<CKey, &CKey::name>>;

struct CSection {
  const char16_t* name;
  KeyTable keys{offsetof(CKey, link)};
  THashLink link;
  ~CSection() {
    while (CKey* key = keys.Head()) {
      keys.Remove(key);
      delete key;
    }
    keys.Destroy();
    FREE(const_cast<char16_t*>(name));
  }
};

using SectionTable = THashTable<CSection, THashKeyStrI<CSection, &CSection::name>>;

class CProfile : public CRefObject {
 public:
  CProfile() : m_sections(offsetof(CSection, link), 8) {}
  ~CProfile() override {
    for (HFile file : m_pending)
      HandleClose(file);
    while (CSection* section = m_sections.Head()) {
      m_sections.Remove(section);
      delete section;
    }
    m_sections.Destroy();
  }

  CSection* Section(const char16_t* name, bool create) {
    CSection* section = m_sections.Find(name);
    if (!section && create) {
      section = new CSection;
      section->name = StrDup(name);
      m_sections.Add(section);
    }
    return section;
  }
  static CKey* Key(CSection* section, const char16_t* name, bool create) {
    CKey* key = section->keys.Find(name);
    if (!key && create) {
      key = new CKey;
      key->name = StrDup(name);
      section->keys.Add(key);
    }
    return key;
  }
  static void SetValue(CKey* key, u32 index, const char16_t* text) {
    while (key->values.Count() <= index)
      key->values.Push(nullptr);
    FREE(key->values[index]);
    key->values[index] = StrDup(text);
  }

  void ReadPending();
  void Parse(const char16_t* text, u32 chars);

  SectionTable m_sections;
  TArray<HFile> m_pending{8};
};

class CSectionEnum : public CRefObject {
 public:
  ~CSectionEnum() override {
    if (--m_profile->m_refCount == 0)
      delete m_profile;
  }
  CProfile* m_profile = nullptr;
  CSection* m_next = nullptr;
};

class CKeyEnum : public CRefObject {
 public:
  ~CKeyEnum() override {
    if (--m_profile->m_refCount == 0)
      delete m_profile;
  }
  CProfile* m_profile = nullptr;
  CSection* m_section = nullptr;
  CKey* m_next = nullptr;
};

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// Drops trailing blanks, but none of the first `kept` characters (those
// were quoted).
void TrimTrailing(std::u16string* text, size_t kept = 0) {
  while (text->size() > kept && IsBlank(text->back()))
    text->pop_back();
}

// A value as saved: quoted when it holds a separator, a comment mark, a
// line break or blanks at either end, which it would otherwise lose when
// read back.
std::u16string Quoted(const char16_t* value) {
  const std::u16string_view text(value);
  const bool quote = !text.empty() && (IsBlank(text.front()) || IsBlank(text.back()) ||
                                       text.find_first_of(u",;\r\n") != text.npos);
  if (!quote)
    return std::u16string(text);
  // Appended piece by piece: g++ 12 warns of an overlapping copy (falsely)
  // in the inlined operator+ of a literal and a string.
  std::u16string quoted;
  quoted.reserve(text.size() + 2);
  quoted += u'"';
  quoted += text;
  quoted += u'"';
  return quoted;
}

void CProfile::Parse(const char16_t* text, u32 chars) {
  if (!chars)
    return;
  if (text[0] != BOM) {
    LogPrintfAnsi(2, "Profile: Invalid unicode file");
    return;
  }
  enum State { BETWEEN, COMMENT, SECTION, KEY, VALUES } state = BETWEEN;
  CSection* section = Section(u"", true);
  CKey* key = nullptr;
  std::u16string buffer;
  u32 valueIndex = 0;
  bool quoted = false;
  size_t kept = 0;  // characters of the value that were quoted
  auto endKey = [&] {
    TrimTrailing(&buffer);
    key = Key(section, buffer.c_str(), true);
  };
  auto storeValue = [&] {
    TrimTrailing(&buffer, kept);
    SetValue(key, valueIndex, buffer.c_str());
  };
  char16_t prev = BOM;
  for (u32 i = 1; i < chars; prev = text[i], ++i) {
    const char16_t c = text[i];
    const bool commentStart = c == u';' && (IsBlank(prev) || prev == BOM);
    const bool lineEnd = c == u'\r' || c == u'\n';
    switch (state) {
      case BETWEEN:
        if (commentStart) {
          state = COMMENT;
        } else if (c == u'[') {
          buffer.clear();
          state = SECTION;
        } else if (!IsBlank(c)) {
          buffer.assign(1, c);
          state = KEY;
        }
        break;
      case COMMENT:
        if (lineEnd)
          state = BETWEEN;
        break;
      case SECTION:
        if (c == u']' || lineEnd) {
          section = Section(buffer.c_str(), true);
          state = BETWEEN;
        } else {
          buffer.push_back(c);
        }
        break;
      case KEY:
        if (commentStart || lineEnd) {
          endKey();
          state = commentStart ? COMMENT : BETWEEN;
        } else if (c == u'=') {
          endKey();
          buffer.clear();
          valueIndex = 0;
          quoted = false;
          kept = 0;
          state = VALUES;
        } else {
          buffer.push_back(c);
        }
        break;
      case VALUES:
        if (c == u'"') {
          quoted = !quoted;
          kept = buffer.size();
        } else if (quoted) {
          if (c != u'\r')
            buffer.push_back(c);
          kept = buffer.size();
        } else if (commentStart || lineEnd) {
          if (!buffer.empty())
            storeValue();
          state = commentStart ? COMMENT : BETWEEN;
        } else if (c == u',') {
          storeValue();
          buffer.clear();
          kept = 0;
          ++valueIndex;
        } else if (!(IsBlank(c) && buffer.empty())) {
          buffer.push_back(c);
        }
        break;
    }
  }
  if (state == KEY)
    endKey();
  else if (state == VALUES && !buffer.empty())
    storeValue();
}

void CProfile::ReadPending() {
  for (HFile file : m_pending) {
    u32 bytes = 0;
    const char16_t* text = FileLockText(file, &bytes);
    if (text) {
      Parse(text, bytes / 2);
      FileUnlockData(file, text);
    }
    HandleClose(file);
  }
  m_pending.Clear();
}

CProfile* Get(HProfile handle) {
  ASSERTMSG(handle, "profile");
  CProfile* profile = dynamic_cast<CProfile*>(HandleGetObject(handle, HANDLE_KEY_NONE));
  if (profile)
    profile->ReadPending();
  return profile;
}

CKey* FindKey(HProfile handle, const char16_t* sectionName, const char16_t* keyName) {
  ASSERT(sectionName);
  ASSERT(keyName);
  CProfile* profile = Get(handle);
  if (!profile)
    return nullptr;
  CSection* section = profile->Section(sectionName, false);
  return section ? CProfile::Key(section, keyName, false) : nullptr;
}

std::string Narrow(const char16_t* text) {
  char buffer[1024];
  StrToUtf8(buffer, text, sizeof(buffer));
  return buffer;
}

// Reads a number the way the C library does; logs texts that are no number
// and numbers followed by other characters.
template <class T, class Convert>
T GetNumber(HProfile profile, const char16_t* section, const char16_t* key, T defaultValue,
            u32 index, const char* kind, Convert convert) {
  const char16_t* text = ProfileGetString(profile, section, key, nullptr, index);
  if (!text)
    return defaultValue;
  std::string narrow;
  for (const char16_t* p = text; *p; ++p)
    narrow.push_back(*p < 0x80 ? static_cast<char>(*p) : '\x7F');
  char* end = nullptr;
  const T value = convert(narrow.c_str(), &end);
  if (end == narrow.c_str()) {
    LogPrintfAnsi(2, "The profile string [%s]:%s:'%s' is not a valid %s.", Narrow(section).c_str(),
                  Narrow(key).c_str(), Narrow(text).c_str(), kind);
    return defaultValue;
  }
  for (const char* p = end; *p; ++p) {
    if (!((*p >= '\t' && *p <= '\r') || *p == ' ')) {
      LogPrintfAnsi(1,
                    "The profile string [%s]:%s:'%s' contains trailing non-whitespace characters.",
                    Narrow(section).c_str(), Narrow(key).c_str(), Narrow(text).c_str());
      break;
    }
  }
  return value;
}

}  // namespace
}  // namespace IProfile

using namespace IProfile;

HProfile ProfileCreate() {
  return HandleCreate(new CProfile, "HProfile", HANDLE_KEY_NONE);
}

bool ProfileAddFile(HProfile handle, const char16_t* path) {
  ASSERT(path);
  CProfile* profile = Get(handle);
  if (!profile)
    return false;
  HFile file = FileOpen(path, FILE_OPEN_READ, nullptr);
  if (!file)
    return false;
  profile->m_pending.Push(file);
  return true;
}

const char16_t* ProfileGetString(HProfile profile, const char16_t* section, const char16_t* key,
                                 const char16_t* defaultValue, u32 index) {
  CKey* found = FindKey(profile, section, key);
  if (!found || index >= found->values.Count())
    return defaultValue;
  const char16_t* value = found->values[index];
  return value && value[0] ? value : defaultValue;
}

s32 ProfileGetInt(HProfile profile, const char16_t* section, const char16_t* key, s32 defaultValue,
                  u32 index) {
  return GetNumber<s32>(
      profile, section, key, defaultValue, index, "integer",
      [](const char* text, char** end) { return static_cast<s32>(std::strtol(text, end, 0)); });
}

u32 ProfileGetUnsigned(HProfile profile, const char16_t* section, const char16_t* key,
                       u32 defaultValue, u32 index) {
  return GetNumber<u32>(
      profile, section, key, defaultValue, index, "unsigned integer",
      [](const char* text, char** end) { return static_cast<u32>(std::strtoul(text, end, 0)); });
}

float ProfileGetFloat(HProfile profile, const char16_t* section, const char16_t* key,
                      float defaultValue, u32 index) {
  return GetNumber<float>(
      profile, section, key, defaultValue, index, "float",
      [](const char* text, char** end) { return static_cast<float>(std::strtod(text, end)); });
}

void ProfileSetString(HProfile handle, const char16_t* sectionName, const char16_t* keyName,
                      const char16_t* value, u32 index) {
  ASSERT(sectionName);
  ASSERT(keyName);
  ASSERTMSG(value, "valuestr");
  CProfile* profile = Get(handle);
  if (!profile)
    return;
  CKey* key = CProfile::Key(profile->Section(sectionName, true), keyName, true);
  CProfile::SetValue(key, index, value);
}

void ProfileSetUnsigned(HProfile profile, const char16_t* section, const char16_t* key, u32 value,
                        u32 index) {
  char16_t text[16];
  StrPrintf(text, 16, u"%u", value);
  ProfileSetString(profile, section, key, text, index);
}

bool ProfileSaveFile(HProfile handle, const char16_t* path) {
  ASSERT(path);
  CProfile* profile = Get(handle);
  if (!profile)
    return false;
  HFile file = FileOpen(path, FILE_OPEN_WRITE, nullptr);
  if (!file)
    return false;
  std::u16string text(1, BOM);
  text.reserve(65536);
  for (CSection* s = profile->m_sections.Head(); s; s = profile->m_sections.Next(s)) {
    text += u"[";
    text += s->name;
    text += u"]\r\n";
    for (CKey* k = s->keys.Head(); k; k = s->keys.Next(k)) {
      text += k->name;
      text += u"=";
      for (u32 i = 0; i < k->values.Count(); ++i) {
        if (i)
          text += u",";
        if (k->values[i])
          text += Quoted(k->values[i]);
      }
      text += u"\r\n";
    }
    text += u"\r\n";
  }
  std::string bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  const bool written = FileWrite(file, bytes.data(), static_cast<u32>(bytes.size()));
  HandleClose(file);
  return written;
}

HProfSectionEnum ProfileEnumSections(HProfile handle) {
  CProfile* profile = Get(handle);
  if (!profile)
    return nullptr;
  auto* enumerator = new CSectionEnum;
  ++profile->m_refCount;
  enumerator->m_profile = profile;
  enumerator->m_next = profile->m_sections.Head();
  return HandleCreate(enumerator, "HProfSectionEnum", HANDLE_KEY_NONE);
}

const char16_t* ProfileSectionEnumNext(HProfSectionEnum handle) {
  ASSERTMSG(handle, "enumerator");
  auto* enumerator = dynamic_cast<CSectionEnum*>(HandleGetObject(handle, HANDLE_KEY_NONE));
  if (!enumerator || !enumerator->m_next)
    return nullptr;
  CSection* section = enumerator->m_next;
  enumerator->m_next = enumerator->m_profile->m_sections.Next(section);
  return section->name;
}

HProfKeyEnum ProfileEnumKeys(HProfile handle, const char16_t* sectionName) {
  ASSERT(sectionName);
  CProfile* profile = Get(handle);
  if (!profile)
    return nullptr;
  auto* enumerator = new CKeyEnum;
  ++profile->m_refCount;
  enumerator->m_profile = profile;
  enumerator->m_section = profile->Section(sectionName, false);
  enumerator->m_next = enumerator->m_section ? enumerator->m_section->keys.Head() : nullptr;
  return HandleCreate(enumerator, "HProfKeyEnum", HANDLE_KEY_NONE);
}

const char16_t* ProfileKeyEnumNext(HProfKeyEnum handle) {
  ASSERTMSG(handle, "enumerator");
  auto* enumerator = dynamic_cast<CKeyEnum*>(HandleGetObject(handle, HANDLE_KEY_NONE));
  if (!enumerator || !enumerator->m_next)
    return nullptr;
  CKey* key = enumerator->m_next;
  enumerator->m_next = enumerator->m_section->keys.Next(key);
  return key->name;
}
