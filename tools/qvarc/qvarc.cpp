#include "tools/qvarc/qvarc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/compress/compress.h"
#include "base/rtl/exe/archsync.h"
#include "base/rtl/exe/exestream.h"
#include "platform/sys/file.h"

namespace {

const char USAGE[] =
    "usage: qvarc COMMAND ARGUMENTS\n"
    "  create ARCHIVE          make a new, empty archive (the file must not exist)\n"
    "  put ARCHIVE ID FILE     store FILE as file ID (stream 0), compressed\n"
    "  get ARCHIVE ID FILE...  write file ID (stream 0) to FILE; more ID FILE pairs may follow\n"
    "  link ARCHIVE BASE ID    make BASE another id of file ID (its current version)\n"
    "  list ARCHIVE            list every stream: ids, stream, stored bytes, offset\n"
    "  verify ARCHIVE          check every stream; changes nothing\n"
    "  repair ARCHIVE          drop damaged streams and rewrite the file table\n"
    "  compress IN OUT         compress one file (data and an 8-byte size trailer)\n"
    "  decompress IN OUT       expand a file made by compress\n"
    "IDs are numbers from 1 to 4294967295, decimal or 0x-prefixed hexadecimal.\n";

// Writes all bytes to a descriptor; false with errno set on failure.
bool WriteAll(int fd, const u8* data, size_t bytes) {
  while (bytes) {
    const ssize_t put = write(fd, data, bytes);
    if (put < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    data += put;
    bytes -= static_cast<size_t>(put);
  }
  return true;
}

// Makes a rename in a folder durable.
void SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

class CTool {
 public:
  CTool(std::FILE* out, std::FILE* err) : m_out(out), m_err(err) {}

  int Run(int argc, char** argv) {
    if (argc < 2)
      return Usage("no command given");
    const std::string command = argv[1];
    const int args = argc - 2;
    char** arg = argv + 2;
    struct Command {
      const char* name;
      int args;
      int (CTool::*run)(char** arg);
      int pairs = 0;  // more arguments may follow in groups of this many
    };
    static const Command commands[] = {
        {"create", 1, &CTool::Create},     {"put", 3, &CTool::Put},
        {"get", 3, &CTool::Get, 2},        {"list", 1, &CTool::List},
        {"verify", 1, &CTool::Verify},     {"repair", 1, &CTool::Repair},
        {"compress", 2, &CTool::Compress}, {"decompress", 2, &CTool::Decompress},
        {"link", 3, &CTool::Link},
    };
    for (const Command& c : commands) {
      if (command != c.name)
        continue;
      m_args = args;
      const bool more = c.pairs && args > c.args && (args - c.args) % c.pairs == 0;
      if (args != c.args && !more)
        return Usage(
            (command + " takes " + std::to_string(c.args) + " argument" + (c.args == 1 ? "" : "s"))
                .c_str());
      return (this->*c.run)(arg);
    }
    return Usage(("unknown command \"" + command + "\"").c_str());
  }

 private:
  int Usage(const char* problem) {
    std::fprintf(m_err, "qvarc: %s\n%s", problem, USAGE);
    return QVARC_USAGE;
  }
  int Fail(const std::string& text) {
    std::fprintf(m_err, "qvarc: %s\n", text.c_str());
    return QVARC_FAILED;
  }
  int IoFail(const char* path, const char* what) {
    return Fail(std::string(path) + ": cannot " + what + ": " + std::strerror(errno));
  }

  // Decimal, or hexadecimal after 0x; a leading 0 is still decimal.
  static bool ParseId(const char* text, u32* id) {
    u32 base = 10;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
      base = 16;
      text += 2;
    }
    if (!*text)
      return false;
    u64 value = 0;
    for (const char* p = text; *p; ++p) {
      u32 digit;
      if (*p >= '0' && *p <= '9')
        digit = static_cast<u32>(*p - '0');
      else if (base == 16 && *p >= 'a' && *p <= 'f')
        digit = static_cast<u32>(*p - 'a' + 10);
      else if (base == 16 && *p >= 'A' && *p <= 'F')
        digit = static_cast<u32>(*p - 'A' + 10);
      else
        return false;
      value = value * base + digit;
      if (value > 0xFFFFFFFF)
        return false;
    }
    if (!value)
      return false;
    *id = static_cast<u32>(value);
    return true;
  }

  // Refuses what is not a regular file (a folder, a device, a pipe): the
  // commands read their inputs whole, and opening a pipe would wait for a
  // writer that may never come.
  bool CheckRegular(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) {
      IoFail(path, "open");
      return false;
    }
    if (!S_ISREG(st.st_mode)) {
      Fail(std::string(path) + ": not a regular file");
      return false;
    }
    return true;
  }

  bool ReadFile(const char* path, std::vector<u8>* data) {
    // Without O_NONBLOCK the open of a pipe waits for a writer.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      IoFail(path, "open");
      return false;
    }
    struct stat st;
    const bool statOk = fstat(fd, &st) == 0;
    const bool regular = statOk && S_ISREG(st.st_mode);
    if (!regular || st.st_size > 0x7FFFFF00) {
      const int saved = errno;
      close(fd);
      errno = saved;
      if (!statOk)
        IoFail(path, "read");
      else if (!regular)
        Fail(std::string(path) + ": not a regular file");
      else
        Fail(std::string(path) + ": too large (at most 2 GiB)");
      return false;
    }
    data->resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < data->size()) {
      const ssize_t got = read(fd, data->data() + done, data->size() - done);
      if (got < 0 && errno == EINTR)
        continue;
      if (got <= 0) {
        if (got == 0)
          errno = EIO;  // the file shrank while being read
        IoFail(path, "read");
        close(fd);
        return false;
      }
      done += static_cast<size_t>(got);
    }
    close(fd);
    return true;
  }

  // Writes an output file. A regular file (or a new one) is written to a
  // temporary file beside it, flushed and renamed over it, so a failed write
  // leaves the old file whole; a device or a pipe is written straight
  // through. An output that is the input file itself is refused.
  bool WriteFile(const char* path, const u8* data, size_t bytes, const char* input) {
    struct stat out;
    const bool exists = stat(path, &out) == 0;
    struct stat in;
    if (exists && input && stat(input, &in) == 0 && in.st_dev == out.st_dev &&
        in.st_ino == out.st_ino) {
      Fail(std::string(path) + ": is the input file " + input + "; not overwritten");
      return false;
    }
    if (exists && S_ISDIR(out.st_mode)) {
      Fail(std::string(path) + ": is a folder");
      return false;
    }
    if (exists && !S_ISREG(out.st_mode)) {
      const int fd = open(path, O_WRONLY | O_CLOEXEC);
      if (fd < 0 || !WriteAll(fd, data, bytes)) {
        IoFail(path, "write");
        if (fd >= 0)
          close(fd);
        return false;
      }
      close(fd);
      return true;
    }
    const std::string temp = std::string(path) + ".qvarc-" + std::to_string(getpid());
    unlink(temp.c_str());  // left behind by a run that was killed
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      IoFail(temp.c_str(), "create");
      return false;
    }
    bool ok = (!exists || fchmod(fd, out.st_mode & 07777) == 0) && WriteAll(fd, data, bytes) &&
              fsync(fd) == 0;
    int saved = errno;
    if (close(fd) != 0 && ok) {
      ok = false;
      saved = errno;
    }
    if (ok && rename(temp.c_str(), path) != 0) {
      ok = false;
      saved = errno;
    }
    if (!ok) {
      unlink(temp.c_str());
      errno = saved;
      IoFail(path, "write");
      return false;
    }
    SyncFolderOf(path);
    return true;
  }

  // Opens the archive; on failure reports why and returns false.
  bool OpenArchive(const char* path, bool writable, CArchiveFileDevice* file, CArchiveSync* sync,
                   ArchiveOpenStatus* status) {
    if (!CheckRegular(path))
      return false;
    if (const int error = file->Open(path, writable, SYS_OPEN_EXISTING)) {
      if (error == SYS_ERROR_SHARING_VIOLATION) {
        Fail(std::string(path) + ": in use by another program" +
             (writable ? "" : " that is changing it") + "; try again once it is closed");
        return false;
      }
      errno = error;
      IoFail(path, "open");
      return false;
    }
    if (file->Size() == 0) {
      Fail(std::string(path) + ": the file is empty, not an archive");
      return false;
    }
    if (sync->Open(file, writable, nullptr, status))
      return true;
    switch (*status) {
      case ARCHIVE_OPEN_BAD_HEADER:
        Fail(std::string(path) + ": not an archive, or its header is damaged; left unchanged");
        break;
      case ARCHIVE_OPEN_NO_MFT:
        Fail(std::string(path) + ": no usable file table found; left unchanged");
        break;
      default:
        Fail(std::string(path) + ": cannot read the archive");
        break;
    }
    return false;
  }

  bool CloseArchive(const char* path, CArchiveSync* sync) {
    sync->Close();
    if (sync->IoFailed()) {
      Fail(std::string(path) +
           ": an I/O error occurred; the archive keeps its last complete "
           "state");
      return false;
    }
    return true;
  }

  int Create(char** arg) {
    CArchiveFileDevice file;
    if (const int error = file.Open(arg[0], true, SYS_CREATE_NEW)) {
      if (error == EEXIST)
        return Fail(std::string(arg[0]) + ": already exists; not overwritten");
      errno = error;
      return IoFail(arg[0], "create");
    }
    CArchiveSync sync;
    ArchiveOpenStatus status;
    if (!sync.Open(&file, true, nullptr, &status))
      return Fail(std::string(arg[0]) + ": cannot create the archive");
    if (!CloseArchive(arg[0], &sync))
      return QVARC_FAILED;
    std::fprintf(m_out, "created %s\n", arg[0]);
    return QVARC_OK;
  }

  int Put(char** arg) {
    u32 id = 0;
    if (!ParseId(arg[1], &id))
      return Usage(("bad file id \"" + std::string(arg[1]) + "\"").c_str());
    std::vector<u8> data;
    if (!ReadFile(arg[2], &data))
      return QVARC_FAILED;
    CArchiveFileDevice file;
    CArchiveSync sync;
    ArchiveOpenStatus status;
    if (!OpenArchive(arg[0], true, &file, &sync, &status))
      return QVARC_FAILED;
    sync.WriteData(id, 0, data.data(), static_cast<u32>(data.size()), false);
    if (!CloseArchive(arg[0], &sync))
      return QVARC_FAILED;
    std::fprintf(m_out, "stored %s as file %u (%zu bytes)\n", arg[2], id, data.size());
    return QVARC_OK;
  }

  // One archive opening for every ID FILE pair; the first that fails ends
  // the command (the files before it are written).
  int Get(char** arg) {
    std::vector<u32> ids;
    for (int k = 1; k < m_args; k += 2) {
      u32 id = 0;
      if (!ParseId(arg[k], &id))
        return Usage(("bad file id \"" + std::string(arg[k]) + "\"").c_str());
      ids.push_back(id);
    }
    CArchiveFileDevice file;
    CArchiveSync sync;
    ArchiveOpenStatus status;
    if (!OpenArchive(arg[0], false, &file, &sync, &status))
      return QVARC_FAILED;
    for (size_t k = 0; k < ids.size(); ++k) {
      const u32 id = ids[k];
      const char* path = arg[2 + 2 * k];
      u32 unique = 0;
      if (!ArchiveFindStream(sync.Archive(), id, 0, &unique))
        return Fail(std::string(arg[0]) + ": no file " + std::to_string(id));
      TArray<u8> data;
      if (!sync.ReadData(id, 0, &data))
        return Fail(std::string(arg[0]) + ": file " + std::to_string(id) + " is damaged");
      if (!WriteFile(path, data.Ptr(), data.Count(), arg[0]))
        return QVARC_FAILED;
      std::fprintf(m_out, "wrote file %u to %s (%u bytes)\n", id, path, data.Count());
    }
    return QVARC_OK;
  }

  int Link(char** arg) {
    u32 base = 0, id = 0;
    if (!ParseId(arg[1], &base))
      return Usage(("bad file id \"" + std::string(arg[1]) + "\"").c_str());
    if (!ParseId(arg[2], &id))
      return Usage(("bad file id \"" + std::string(arg[2]) + "\"").c_str());
    CArchiveFileDevice file;
    CArchiveSync sync;
    ArchiveOpenStatus status;
    if (!OpenArchive(arg[0], true, &file, &sync, &status))
      return QVARC_FAILED;
    if (!ArchiveLink(sync.Archive(), base, id)) {
      sync.Close();
      return Fail(std::string(arg[0]) + ": no file " + std::to_string(id));
    }
    if (!CloseArchive(arg[0], &sync))
      return QVARC_FAILED;
    std::fprintf(m_out, "linked %u to file %u\n", base, id);
    return QVARC_OK;
  }

  int List(char** arg) {
    CArchiveFileDevice file;
    CArchiveSync sync;
    ArchiveOpenStatus status;
    if (!OpenArchive(arg[0], false, &file, &sync, &status))
      return QVARC_FAILED;
    TArray<ArchiveFileRecord> records;
    ArchiveListFiles(sync.Archive(), &records);
    std::sort(records.begin(), records.end(),
              [](const ArchiveFileRecord& a, const ArchiveFileRecord& b) {
                return a.lowestId != b.lowestId ? a.lowestId < b.lowestId : a.stream < b.stream;
              });
    std::fprintf(m_out, "%-12s %-12s %6s %12s %14s\n", "lowest id", "highest id", "stream",
                 "stored", "offset");
    for (const ArchiveFileRecord& r : records) {
      u32 unique = 0, stored = 0;
      u16 extra = 0;
      ArchiveOpenStream(sync.Archive(), r.highestId, r.stream, &unique, &stored, &extra);
      std::fprintf(m_out, "%-12u %-12u %6u %12u %14llu\n", r.lowestId, r.highestId, r.stream,
                   stored, static_cast<unsigned long long>(r.offset));
    }
    std::fprintf(m_out, "%u streams, generation %u%s\n", records.Count(),
                 ArchiveGetGeneration(sync.Archive()),
                 status == ARCHIVE_OPEN_REPAIRED ? " (damaged: run verify or repair)" : "");
    return QVARC_OK;
  }

  // Checks every stream; returns the number of damaged ones.
  u32 CheckStreams(CArchiveSync* sync, u32* checked, std::vector<u32>* badIds) {
    TArray<ArchiveFileRecord> records;
    ArchiveListFiles(sync->Archive(), &records);
    u32 bad = 0;
    *checked = records.Count();
    for (const ArchiveFileRecord& r : records) {
      TArray<u8> stored, data;
      u16 extra = 0;
      bool crcOk = false;
      const char* problem = nullptr;
      if (!sync->ReadStored(r.highestId, r.stream, &stored, &extra, &crcOk) || !crcOk)
        problem = "its data do not match their CRC";
      else if (!ExeStreamUnpack(stored.Ptr(), stored.Count(), extra, &data))
        problem = "its compressed data or trailer are damaged";
      if (problem) {
        ++bad;
        badIds->push_back(r.highestId);
        std::fprintf(m_out, "file %u stream %u (ids %u..%u): %s\n", r.highestId, r.stream,
                     r.lowestId, r.highestId, problem);
      }
    }
    return bad;
  }

  int Verify(char** arg) {
    CArchiveFileDevice file;
    CArchiveSync sync;
    ArchiveOpenStatus status;
    if (!OpenArchive(arg[0], false, &file, &sync, &status))
      return QVARC_FAILED;
    u32 checked = 0;
    std::vector<u32> badIds;
    const u32 bad = CheckStreams(&sync, &checked, &badIds);
    const bool damaged = status == ARCHIVE_OPEN_REPAIRED || bad;
    if (status == ARCHIVE_OPEN_REPAIRED)
      std::fprintf(m_out, "the file table is damaged or a repair was requested\n");
    std::fprintf(m_out, "%s: %u streams checked, %u damaged, generation %u: %s\n", arg[0], checked,
                 bad, ArchiveGetGeneration(sync.Archive()), damaged ? "run repair" : "ok");
    return damaged ? QVARC_FAILED : QVARC_OK;
  }

  int Repair(char** arg) {
    u32 dropped = 0;
    bool repaired = false;
    for (int pass = 0; pass < 2; ++pass) {
      CArchiveFileDevice file;
      CArchiveSync sync;
      ArchiveOpenStatus status;
      if (!OpenArchive(arg[0], true, &file, &sync, &status))
        return QVARC_FAILED;
      repaired |= status == ARCHIVE_OPEN_REPAIRED;
      u32 checked = 0;
      std::vector<u32> badIds;
      const u32 bad = CheckStreams(&sync, &checked, &badIds);
      if (bad && pass == 0) {
        // Streams that fail their CRC go with the repair at the next open;
        // streams whose content cannot be expanded are unreadable and go too.
        for (const u32 id : badIds) {
          u32 low = 0, high = 0;
          while (ArchiveGetLinkRange(sync.Archive(), id, &low, &high) && low != high)
            ArchiveDelete(sync.Archive(), low == id ? high : low);
          ArchiveDelete(sync.Archive(), id);
        }
        ArchiveMarkCorrupt(sync.Archive());
        dropped = bad;
      }
      if (!CloseArchive(arg[0], &sync))
        return QVARC_FAILED;
      if (!bad || pass == 1)
        break;
    }
    std::fprintf(m_out, "%s: %s, %u damaged streams dropped\n", arg[0],
                 repaired || dropped ? "repaired" : "no damage found", dropped);
    return QVARC_OK;
  }

  int Compress(char** arg) {
    std::vector<u8> data;
    if (!ReadFile(arg[0], &data))
      return QVARC_FAILED;
    TArray<u8> stored;
    u16 extra = 0;
    ExeStreamPack(data.data(), static_cast<u32>(data.size()), false, &stored, &extra);
    if (!extra) {
      // Stored as it is: the trailer still gives the size, so that
      // decompress can tell.
      const u32 size = static_cast<u32>(data.size());
      const u8 trailer[8] = {8,
                             0,
                             0x01,
                             0x80,
                             static_cast<u8>(size),
                             static_cast<u8>(size >> 8),
                             static_cast<u8>(size >> 16),
                             static_cast<u8>(size >> 24)};
      stored.AppendRun(trailer, 8);
    }
    if (!WriteFile(arg[1], stored.Ptr(), stored.Count(), arg[0]))
      return QVARC_FAILED;
    std::fprintf(m_out, "%s: %zu bytes -> %u bytes\n", arg[1], data.size(), stored.Count());
    return QVARC_OK;
  }

  int Decompress(char** arg) {
    std::vector<u8> packed;
    if (!ReadFile(arg[0], &packed))
      return QVARC_FAILED;
    bool expand = false;
    u32 expanded = 0;
    TArray<u8> data;
    if (packed.size() < TRAILER_EXPANDED_SIZE_BYTES ||
        !ExeTrailerParse(packed.data() + packed.size() - TRAILER_EXPANDED_SIZE_BYTES,
                         TRAILER_EXPANDED_SIZE_BYTES, &expand, &expanded) ||
        !expand ||
        !ExeStreamUnpack(packed.data(), static_cast<u32>(packed.size()),
                         TRAILER_EXPANDED_SIZE_BYTES, &data))
      return Fail(std::string(arg[0]) + ": not compressed data, or damaged");
    if (!WriteFile(arg[1], data.Ptr(), data.Count(), arg[0]))
      return QVARC_FAILED;
    std::fprintf(m_out, "%s: %zu bytes -> %u bytes\n", arg[1], packed.size(), data.Count());
    return QVARC_OK;
  }

  std::FILE* m_out;
  std::FILE* m_err;
  int m_args = 0;  // the count of arguments after the command
};

}  // namespace

int QvarcMain(int argc, char** argv, std::FILE* out, std::FILE* err) {
  CTool tool(out, err);
  return tool.Run(argc, argv);
}
