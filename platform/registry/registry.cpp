// The settings store: each scope is a UTF-8 text file that is read whole for
// every operation and rewritten whole (temporary file, flush, rename) for
// every change. The files are small, so this costs little and keeps several
// processes that share a store coherent without any cache to invalidate.
//
// File layout, one item a line:
//   vardenholm-registry 1
//   [Software\Kestrava\Vardenholm]
//   s Path=/home/ada/Vardenholm
//   d Territory=2
// Names and texts escape control characters, '%' and '=' as %XX (UTF-8
// bytes); texts may hold any UTF-16 unit, a lone surrogate included.
#include "platform/registry/registry.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/sys/user.h"

struct RegKey {
  RegScope scope;
  std::u16string path;  // canonical: parts joined by '\', no trailing '\'
  bool write;
};

namespace {

constexpr char STORE_HEADER[] = "vardenholm-registry 1";
constexpr int REG_ERROR_WRITE_FAULT = 29;

struct Value {
  std::u16string name;
  std::uint32_t type;
  std::u16string text;
  std::uint32_t number;
};

struct Key {
  std::u16string path;
  std::vector<Value> values;
};

struct Store {
  std::vector<Key> keys;  // the root (empty path) is implied and never listed
};

std::mutex s_lock;
std::string s_folder;
bool s_readOnly[REG_SCOPES];
RegLogSink s_logSink;

struct FileStamp {
  ino_t inode;
  off_t size;
  time_t seconds;
  long nanoseconds;
  bool operator==(const FileStamp&) const = default;
};
FileStamp s_reported[REG_SCOPES];

void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...) {
  char message[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  if (s_logSink)
    s_logSink(message);
  else
    std::fprintf(stderr, "registry: %s\n", message);
}

char16_t FoldCase(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

bool SameName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

// `child` lies below `parent` (at any depth).
bool IsBelow(const std::u16string& child, const std::u16string& parent) {
  if (parent.empty()) return !child.empty();
  return child.size() > parent.size() && child[parent.size()] == u'\\' &&
         SameName(child.substr(0, parent.size()), parent);
}

// Canonical form of a key path: one trailing '\' is dropped; an empty part
// anywhere else is refused.
bool CanonicalPath(const char16_t* path, std::u16string* out) {
  if (!path) return false;
  std::u16string text(path);
  if (!text.empty() && text.back() == u'\\') text.pop_back();
  if (text.empty()) {
    out->clear();
    return std::u16string(path).empty();
  }
  if (text.front() == u'\\') return false;
  for (std::size_t i = 1; i < text.size(); ++i)
    if (text[i] == u'\\' && text[i - 1] == u'\\') return false;
  *out = text;
  return true;
}

// --- UTF-16 <-> UTF-8, lone surrogates kept as three-byte forms ----------

void AppendUtf8(std::string* out, std::uint32_t c) {
  if (c < 0x80) {
    out->push_back(char(c));
  } else if (c < 0x800) {
    out->push_back(char(0xC0 | (c >> 6)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(char(0xE0 | (c >> 12)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  } else {
    out->push_back(char(0xF0 | (c >> 18)));
    out->push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(char(0x80 | (c & 0x3F)));
  }
}

std::string ToUtf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf8(&out, c);
  }
  return out;
}

bool FromUtf8(const std::string& text, std::u16string* out) {
  out->clear();
  for (std::size_t i = 0; i < text.size();) {
    std::uint8_t b = std::uint8_t(text[i]);
    std::uint32_t c;
    std::size_t extra;
    if (b < 0x80) {
      c = b;
      extra = 0;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07;
      extra = 3;
    } else {
      return false;
    }
    if (i + extra >= text.size() + (extra ? 0 : 1)) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      std::uint8_t next = std::uint8_t(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    if (c > 0x10FFFF) return false;
    if (c >= 0x10000) {
      out->push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
      out->push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out->push_back(char16_t(c));
    }
    i += extra + 1;
  }
  return true;
}

std::string Escape(const std::u16string& text) {
  std::string utf8 = ToUtf8(text);
  std::string out;
  for (char ch : utf8) {
    std::uint8_t b = std::uint8_t(ch);
    if (b < 0x20 || b == 0x7F || ch == '%' || ch == '=') {
      char hex[4];
      std::snprintf(hex, sizeof(hex), "%%%02X", b);
      out += hex;
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(const std::string& text, std::u16string* out) {
  std::string utf8;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      utf8.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size() + 0 || HexDigit(text[i + 1]) < 0 || HexDigit(text[i + 2]) < 0)
      return false;
    utf8.push_back(char(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2])));
    i += 2;
  }
  return FromUtf8(utf8, out);
}

// --- Files -----------------------------------------------------------------

std::string Folder() {
  if (!s_folder.empty()) return s_folder;
  std::string config = SysGetFolder(SYS_FOLDER_CONFIG);
  if (config.empty()) return std::string();
  return config + "/vardenholm/registry";
}

std::string StoreFile(RegScope scope) {
  std::string folder = Folder();
  if (folder.empty()) return std::string();
  return folder + (scope == REG_SCOPE_MACHINE ? "/machine.reg" : "/user.reg");
}

Key* FindKey(Store* store, const std::u16string& path) {
  for (Key& key : store->keys)
    if (SameName(key.path, path)) return &key;
  return nullptr;
}

Value* FindValue(Key* key, const std::u16string& name) {
  for (Value& value : key->values)
    if (SameName(value.name, name)) return &value;
  return nullptr;
}

bool KeyExists(Store* store, const std::u16string& path) {
  return path.empty() || FindKey(store, path) != nullptr;
}

// Reads a scope's store; a missing file is an empty store.
void LoadStore(RegScope scope, Store* store) {
  store->keys.clear();
  std::string path = StoreFile(scope);
  if (path.empty()) return;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return;
  // Damage is reported once per version of the file, not on every read.
  struct stat info {};
  fstat(fileno(file), &info);
  FileStamp stamp{info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
  bool report = !(stamp == s_reported[scope]);
  s_reported[scope] = stamp;
  auto Log = [report](auto... args) {
    if (report) Report(args...);
  };
  std::string contents;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0) contents.append(buffer, got);
  std::fclose(file);

  Key* current = nullptr;
  bool currentSkipped = false;
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  while (start < contents.size()) {
    std::size_t end = contents.find('\n', start);
    if (end == std::string::npos) end = contents.size();
    std::string line = contents.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (lineNumber == 1) {
      if (line != STORE_HEADER) {
        Log("%s: not a settings store (first line \"%.40s\"); read as empty", path.c_str(),
            line.c_str());
        store->keys.clear();
        return;
      }
      continue;
    }
    if (line.empty()) continue;
    bool sound = false;
    if (line.front() == '[' && line.back() == ']' && line.size() > 2) {
      std::u16string keyPath, canonical;
      if (Unescape(line.substr(1, line.size() - 2), &keyPath) &&
          CanonicalPath(keyPath.c_str(), &canonical) && !canonical.empty()) {
        current = FindKey(store, canonical);
        if (!current) {
          store->keys.push_back(Key{canonical, {}});
          current = &store->keys.back();
        }
        currentSkipped = false;
        sound = true;
      }
    } else if (line.size() > 2 && (line[0] == 's' || line[0] == 'd') && line[1] == ' ') {
      std::size_t equals = line.find('=', 2);
      std::u16string name, text;
      if (equals != std::string::npos && Unescape(line.substr(2, equals - 2), &name)) {
        std::string rest = line.substr(equals + 1);
        Value value{name, REG_TYPE_STRING, {}, 0};
        if (line[0] == 's') {
          sound = Unescape(rest, &value.text);
        } else {
          char* stop = nullptr;
          errno = 0;
          unsigned long long number = std::strtoull(rest.c_str(), &stop, 10);
          sound = !rest.empty() && rest[0] != '-' && *stop == 0 && errno == 0 &&
                  number <= 0xFFFFFFFFull;
          value.type = REG_TYPE_DWORD;
          value.number = std::uint32_t(number);
        }
        if (sound && !current) sound = currentSkipped;  // a value before any key
        if (sound && current) {
          if (Value* existing = FindValue(current, name))
            *existing = value;
          else
            current->values.push_back(value);
        }
      }
    }
    if (!sound) {
      Log("%s:%zu: damaged line skipped", path.c_str(), lineNumber);
      if (line.front() == '[') {
        current = nullptr;  // the values of a damaged key line go with it
        currentSkipped = true;
      }
    }
  }
  // Parents of every key exist, whatever the file said.
  std::vector<std::u16string> parents;
  for (const Key& key : store->keys)
    for (std::size_t at = key.path.find(u'\\'); at != std::u16string::npos;
         at = key.path.find(u'\\', at + 1))
      parents.push_back(key.path.substr(0, at));
  for (const std::u16string& parent : parents)
    if (!FindKey(store, parent)) store->keys.push_back(Key{parent, {}});
}

int ErrnoResult(int error) {
  return (error == EACCES || error == EPERM || error == EROFS) ? REG_ERROR_ACCESS_DENIED
                                                               : REG_ERROR_WRITE_FAULT;
}

int MakeFolders(const std::string& folder) {
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    if (at != folder.size() && folder[at] != '/') continue;
    std::string part = folder.substr(0, at);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return ErrnoResult(errno);
  }
  return REG_OK;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += std::size_t(wrote);
  }
  return true;
}

int SaveStore(RegScope scope, const Store& store) {
  std::string path = StoreFile(scope);
  std::string temp = path + ".tmp";
  std::string text = std::string(STORE_HEADER) + "\n";
  for (const Key& key : store.keys) {
    text += "[" + Escape(key.path) + "]\n";
    for (const Value& value : key.values) {
      if (value.type == REG_TYPE_DWORD)
        text += "d " + Escape(value.name) + "=" + std::to_string(value.number) + "\n";
      else
        text += "s " + Escape(value.name) + "=" + Escape(value.text) + "\n";
    }
  }
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return ErrnoResult(errno);
  if (!WriteAll(fd, text) || ::fsync(fd) != 0) {
    int error = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return ErrnoResult(error);
  }
  ::close(fd);
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    return ErrnoResult(error);
  }
  // The rename itself reaches the disk with the folder.
  int dir = ::open(Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return REG_OK;
}

// A change: the store is read under the cross-process lock, changed by
// `change` and written back when `change` returns REG_OK.
template <typename Change>
int ChangeStore(RegScope scope, Change change) {
  if (s_readOnly[scope]) return REG_ERROR_ACCESS_DENIED;
  std::string folder = Folder();
  if (folder.empty()) return REG_ERROR_NOT_FOUND;
  if (int result = MakeFolders(folder)) return result;
  std::string lockPath = folder + "/.lock";
  int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lock < 0) return ErrnoResult(errno);
  while (::flock(lock, LOCK_EX) != 0 && errno == EINTR) {
  }
  Store store;
  LoadStore(scope, &store);
  int result = change(&store);
  if (result == REG_OK) result = SaveStore(scope, store);
  ::close(lock);  // releases the lock
  return result;
}

// Tells whether the scope's store can be changed, without changing it.
int ProbeWritable(RegScope scope) {
  if (s_readOnly[scope]) return REG_ERROR_ACCESS_DENIED;
  std::string folder = Folder();
  if (folder.empty()) return REG_ERROR_NOT_FOUND;
  if (int result = MakeFolders(folder)) return result;
  if (::access(folder.c_str(), W_OK) != 0) return ErrnoResult(errno);
  std::string file = StoreFile(scope);
  if (::access(file.c_str(), F_OK) == 0 && ::access(file.c_str(), W_OK) != 0)
    return ErrnoResult(errno);
  return REG_OK;
}

void SetResult(int* result, int value) {
  if (result) *result = value;
}

}  // namespace

RegKey* RegKeyOpen(RegScope scope, const char16_t* path, bool write, int* result) {
  std::lock_guard<std::mutex> guard(s_lock);
  std::u16string canonical;
  if (scope >= REG_SCOPES || !CanonicalPath(path, &canonical)) {
    SetResult(result, REG_ERROR_INVALID);
    return nullptr;
  }
  Store store;
  LoadStore(scope, &store);
  if (!KeyExists(&store, canonical)) {
    SetResult(result, REG_ERROR_NOT_FOUND);
    return nullptr;
  }
  if (write) {
    if (int error = ProbeWritable(scope)) {
      SetResult(result, error);
      return nullptr;
    }
  }
  Key* key = FindKey(&store, canonical);
  SetResult(result, REG_OK);
  return new RegKey{scope, key ? key->path : canonical, write};
}

RegKey* RegKeyCreate(RegScope scope, const char16_t* path, int* result) {
  std::lock_guard<std::mutex> guard(s_lock);
  std::u16string canonical;
  if (scope >= REG_SCOPES || !CanonicalPath(path, &canonical)) {
    SetResult(result, REG_ERROR_INVALID);
    return nullptr;
  }
  std::u16string stored = canonical;
  if (canonical.empty()) {  // the scope's root always exists
    int error = ProbeWritable(scope);
    SetResult(result, error);
    return error == REG_OK ? new RegKey{scope, stored, true} : nullptr;
  }
  int error = ChangeStore(scope, [&](Store* store) {
    for (std::size_t at = 0; at != std::u16string::npos;) {
      at = canonical.find(u'\\', at + 1);
      std::u16string part = canonical.substr(0, at);
      if (Key* key = FindKey(store, part)) {
        if (at == std::u16string::npos) stored = key->path;
      } else {
        store->keys.push_back(Key{part, {}});
      }
    }
    return REG_OK;
  });
  SetResult(result, error);
  return error == REG_OK ? new RegKey{scope, stored, true} : nullptr;
}

RegKey* RegKeyCreateWritable(const char16_t* path, RegScope* usedScope, int* result) {
  int error = REG_OK;
  RegKey* key = RegKeyCreate(REG_SCOPE_MACHINE, path, &error);
  RegScope scope = REG_SCOPE_MACHINE;
  if (!key && error == REG_ERROR_ACCESS_DENIED) {
    key = RegKeyCreate(REG_SCOPE_USER, path, &error);
    scope = REG_SCOPE_USER;
  }
  if (key && usedScope) *usedScope = scope;
  SetResult(result, error);
  return key;
}

void RegKeyClose(RegKey* key) { delete key; }

RegScope RegKeyScope(const RegKey* key) { return key->scope; }

int RegKeyDelete(RegScope scope, const char16_t* path) {
  std::lock_guard<std::mutex> guard(s_lock);
  std::u16string canonical;
  if (scope >= REG_SCOPES || !CanonicalPath(path, &canonical) || canonical.empty())
    return REG_ERROR_INVALID;
  {
    Store store;
    LoadStore(scope, &store);
    if (!FindKey(&store, canonical)) return REG_ERROR_NOT_FOUND;
  }
  return ChangeStore(scope, [&](Store* store) {
    std::size_t index = store->keys.size();
    for (std::size_t i = 0; i < store->keys.size(); ++i) {
      if (IsBelow(store->keys[i].path, canonical)) return REG_ERROR_ACCESS_DENIED;
      if (SameName(store->keys[i].path, canonical)) index = i;
    }
    if (index == store->keys.size()) return REG_ERROR_NOT_FOUND;
    store->keys.erase(store->keys.begin() + std::ptrdiff_t(index));
    return REG_OK;
  });
}

int RegValueGet(RegKey* key, const char16_t* name, std::uint32_t* type, std::u16string* text,
                std::uint32_t* number) {
  std::lock_guard<std::mutex> guard(s_lock);
  if (!key || !name) return REG_ERROR_INVALID;
  Store store;
  LoadStore(key->scope, &store);
  if (!KeyExists(&store, key->path)) return REG_ERROR_KEY_DELETED;
  Key* found = FindKey(&store, key->path);
  Value* value = found ? FindValue(found, name) : nullptr;
  if (!value) return REG_ERROR_NOT_FOUND;
  if (type) *type = value->type;
  if (text) *text = value->type == REG_TYPE_STRING ? value->text : std::u16string();
  if (number) *number = value->type == REG_TYPE_DWORD ? value->number : 0;
  return REG_OK;
}

namespace {

int SetValue(RegKey* key, const char16_t* name, const Value& value) {
  std::lock_guard<std::mutex> guard(s_lock);
  if (!key || !name) return REG_ERROR_INVALID;
  if (!key->write) return REG_ERROR_ACCESS_DENIED;
  if (key->path.empty()) return REG_ERROR_ACCESS_DENIED;  // the root holds no values
  return ChangeStore(key->scope, [&](Store* store) {
    Key* found = FindKey(store, key->path);
    if (!found) return REG_ERROR_KEY_DELETED;
    if (Value* existing = FindValue(found, name)) {
      std::u16string keptName = existing->name;
      *existing = value;
      existing->name = keptName;
    } else {
      found->values.push_back(value);
    }
    return REG_OK;
  });
}

}  // namespace

int RegValueSetString(RegKey* key, const char16_t* name, const std::u16string& text) {
  return SetValue(key, name, Value{name ? name : u"", REG_TYPE_STRING, text, 0});
}

int RegValueSetDword(RegKey* key, const char16_t* name, std::uint32_t number) {
  return SetValue(key, name, Value{name ? name : u"", REG_TYPE_DWORD, {}, number});
}

int RegValueDelete(RegKey* key, const char16_t* name) {
  std::lock_guard<std::mutex> guard(s_lock);
  if (!key || !name) return REG_ERROR_INVALID;
  if (!key->write) return REG_ERROR_ACCESS_DENIED;
  {
    Store store;
    LoadStore(key->scope, &store);
    Key* found = FindKey(&store, key->path);
    if (!found) return key->path.empty() ? REG_ERROR_NOT_FOUND : REG_ERROR_KEY_DELETED;
    if (!FindValue(found, name)) return REG_ERROR_NOT_FOUND;
  }
  return ChangeStore(key->scope, [&](Store* store) {
    Key* found = FindKey(store, key->path);
    if (!found) return REG_ERROR_KEY_DELETED;
    for (std::size_t i = 0; i < found->values.size(); ++i) {
      if (SameName(found->values[i].name, name)) {
        found->values.erase(found->values.begin() + std::ptrdiff_t(i));
        return REG_OK;
      }
    }
    return REG_ERROR_NOT_FOUND;
  });
}

void RegSetFolder(const char* folder) {
  std::lock_guard<std::mutex> guard(s_lock);
  s_folder = folder ? folder : "";
}

std::string RegGetFile(RegScope scope) {
  std::lock_guard<std::mutex> guard(s_lock);
  return StoreFile(scope);
}

void RegSetReadOnly(RegScope scope, bool readOnly) {
  std::lock_guard<std::mutex> guard(s_lock);
  if (scope < REG_SCOPES) s_readOnly[scope] = readOnly;
}

RegLogSink RegSetLogSink(RegLogSink sink) {
  std::lock_guard<std::mutex> guard(s_lock);
  RegLogSink previous = s_logSink;
  s_logSink = sink;
  return previous;
}
