#include "tools/qvarc/qvarc.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/rtl/types.h"
#include "platform/sys/file.h"
#include "tools/testing/qvtest.h"

namespace {

using Bytes = std::vector<u8>;

class Qvarc : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qvarc_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(m_dir); }

  std::string Path(const char* name) const { return m_dir + "/" + name; }

  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "qvarc");
    std::vector<char*> argv;
    for (std::string& a : args)
      argv.push_back(a.data());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int code = QvarcMain(static_cast<int>(argv.size()), argv.data(), out, err);
    m_out = Slurp(out);
    m_err = Slurp(err);
    return code;
  }

  static std::string Slurp(std::FILE* f) {
    std::rewind(f);
    std::string text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
      text.append(buffer, got);
    std::fclose(f);
    return text;
  }

  static void Save(const std::string& path, const Bytes& data) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
  }
  static Bytes Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  std::string m_dir;
  std::string m_out;
  std::string m_err;
};

Bytes Text(size_t bytes) {
  Bytes out;
  const std::string line = "every file of the game lives in one archive beside the program\n";
  while (out.size() < bytes)
    out.insert(out.end(), line.begin(), line.end());
  out.resize(bytes);
  return out;
}

Bytes Noise(size_t bytes, u32 seed) {
  std::mt19937 rng(seed);
  Bytes out(bytes);
  for (u8& b : out)
    b = static_cast<u8>(rng());
  return out;
}

TEST_F(Qvarc, BadArgumentsAreUsageErrors) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  };
  const std::string a = Path("a.dat");
  const Case cases[] = {
      {"no command", {}, "no command given"},
      {"unknown command", {"frobnicate", a}, "unknown command \"frobnicate\""},
      {"missing arguments", {"put", a, "5"}, "put takes 3 arguments"},
      {"extra arguments", {"list", a, "b"}, "list takes 1 argument"},
      {"get with half a pair more", {"get", a, "5", a, "6"}, "get takes 3 arguments"},
      {"bad id in a later pair", {"get", a, "5", a, "6x", a}, "bad file id \"6x\""},
      {"id 0", {"put", a, "0", a}, "bad file id \"0\""},
      {"id not a number", {"get", a, "abc", a}, "bad file id \"abc\""},
      {"negative id", {"get", a, "-1", a}, "bad file id \"-1\""},
      {"id beyond 32 bits", {"get", a, "0x100000000", a}, "bad file id \"0x100000000\""},
      {"id with trailing text", {"get", a, "12x", a}, "bad file id \"12x\""},
      {"hexadecimal prefix alone", {"get", a, "0x", a}, "bad file id \"0x\""},
      {"octal digits are no octal", {"get", a, "09z", a}, "bad file id \"09z\""},
      {"blank before the id", {"get", a, " 5", a}, "bad file id \" 5\""},
      {"plus sign", {"get", a, "+5", a}, "bad file id \"+5\""},
      {"link base id 0", {"link", a, "0", "5"}, "bad file id \"0\""},
      {"link to id 0", {"link", a, "5", "0"}, "bad file id \"0\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.args), QVARC_USAGE);
    EXPECT_NE(m_err.find(c.message), std::string::npos) << m_err;
    EXPECT_NE(m_err.find("usage: qvarc"), std::string::npos);
  }
}

TEST_F(Qvarc, StoresListsAndReadsFiles) {
  const std::string archive = Path("Qv.dat");
  ASSERT_EQ(Run({"create", archive}), QVARC_OK) << m_err;
  struct Case {
    const char* id;
    u32 number;
    Bytes data;
  };
  const Case cases[] = {
      {"7", 7, Text(50000)},          {"0x10", 16, Noise(3000, 1)},
      {"4294967295", 0xFFFFFFFF, {}}, {"077", 77, Text(300)},  // a leading 0 is decimal, not octal
      {"0XfF", 255, Text(20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Save(Path("in"), c.data);
    ASSERT_EQ(Run({"put", archive, c.id, Path("in")}), QVARC_OK) << m_err;
  }
  ASSERT_EQ(Run({"list", archive}), QVARC_OK) << m_err;
  EXPECT_NE(m_out.find("5 streams"), std::string::npos) << m_out;
  EXPECT_NE(m_out.find("\n77 "), std::string::npos) << m_out;
  EXPECT_NE(m_out.find("4294967295"), std::string::npos) << m_out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_EQ(Run({"get", archive, c.id, Path("out")}), QVARC_OK) << m_err;
    EXPECT_EQ(Load(Path("out")), c.data);
    ASSERT_EQ(Run({"get", archive, std::to_string(c.number), Path("out")}), QVARC_OK) << m_err;
    EXPECT_EQ(Load(Path("out")), c.data);
  }
  // One get writes several files; the first missing one ends it, the files
  // before it written.
  std::vector<std::string> many = {"get", archive};
  for (size_t k = 0; k < std::size(cases); ++k) {
    many.push_back(cases[k].id);
    many.push_back(Path(("many" + std::to_string(k)).c_str()));
  }
  ASSERT_EQ(Run(many), QVARC_OK) << m_err;
  for (size_t k = 0; k < std::size(cases); ++k)
    EXPECT_EQ(Load(Path(("many" + std::to_string(k)).c_str())), cases[k].data) << cases[k].id;
  std::filesystem::remove(Path("many0"));
  EXPECT_EQ(Run({"get", archive, "8", Path("many1"), "7", Path("many0")}), QVARC_FAILED);
  EXPECT_NE(m_err.find("no file 8"), std::string::npos) << m_err;
  EXPECT_FALSE(std::filesystem::exists(Path("many0")));
  EXPECT_EQ(Run({"get", archive, "7", Path("many0"), "8", Path("many1")}), QVARC_FAILED);
  EXPECT_EQ(Load(Path("many0")), cases[0].data);
  EXPECT_LT(std::filesystem::file_size(archive), 50000u) << "text is stored compressed";
  EXPECT_EQ(Run({"verify", archive}), QVARC_OK) << m_out;
  EXPECT_EQ(Run({"get", archive, "8", Path("out")}), QVARC_FAILED);
  EXPECT_NE(m_err.find("no file 8"), std::string::npos) << m_err;
}

// A base id linked to a file reads that file; linking it again moves it to
// the newer version, and a link to a missing file changes nothing.
TEST_F(Qvarc, LinksABaseIdToAVersion) {
  const std::string archive = Path("Qv.dat");
  ASSERT_EQ(Run({"create", archive}), QVARC_OK) << m_err;
  Save(Path("old"), Text(100));
  Save(Path("new"), Noise(200, 3));
  ASSERT_EQ(Run({"put", archive, "90001", Path("old")}), QVARC_OK) << m_err;
  ASSERT_EQ(Run({"put", archive, "90002", Path("new")}), QVARC_OK) << m_err;

  ASSERT_EQ(Run({"link", archive, "8193", "90001"}), QVARC_OK) << m_err;
  ASSERT_EQ(Run({"get", archive, "8193", Path("out")}), QVARC_OK) << m_err;
  EXPECT_EQ(Load(Path("out")), Text(100));
  ASSERT_EQ(Run({"link", archive, "8193", "90002"}), QVARC_OK) << m_err;
  ASSERT_EQ(Run({"get", archive, "8193", Path("out")}), QVARC_OK) << m_err;
  EXPECT_EQ(Load(Path("out")), Noise(200, 3));
  ASSERT_EQ(Run({"get", archive, "90001", Path("out")}), QVARC_OK) << m_err;
  EXPECT_EQ(Load(Path("out")), Text(100)) << "the older version stays";

  EXPECT_EQ(Run({"link", archive, "8194", "90003"}), QVARC_FAILED);
  EXPECT_NE(m_err.find("no file 90003"), std::string::npos) << m_err;
  EXPECT_EQ(Run({"get", archive, "8194", Path("out")}), QVARC_FAILED);
  EXPECT_EQ(Run({"verify", archive}), QVARC_OK) << m_out;
}

TEST_F(Qvarc, NeverOverwritesWhatIsNotAnArchive) {
  const std::string archive = Path("Qv.dat");
  ASSERT_EQ(Run({"create", archive}), QVARC_OK);
  const Bytes before = Load(archive);
  EXPECT_EQ(Run({"create", archive}), QVARC_FAILED);
  EXPECT_NE(m_err.find("already exists"), std::string::npos) << m_err;
  EXPECT_EQ(Load(archive), before);

  const std::string other = Path("notes.txt");
  const Bytes text = Text(5000);
  Save(other, text);
  Save(Path("in"), Text(10));
  for (const char* command : {"put", "list", "verify", "repair"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args = {command, other};
    if (std::string(command) == "put")
      args.insert(args.end(), {"5", Path("in")});
    EXPECT_EQ(Run(args), QVARC_FAILED);
    EXPECT_NE(m_err.find("not an archive"), std::string::npos) << m_err;
    EXPECT_EQ(Load(other), text);
  }
  EXPECT_EQ(Run({"list", Path("missing.dat")}), QVARC_FAILED);
  EXPECT_NE(m_err.find("cannot open"), std::string::npos) << m_err;
}

TEST_F(Qvarc, VerifyFindsDamageAndRepairDropsIt) {
  const std::string archive = Path("Qv.dat");
  ASSERT_EQ(Run({"create", archive}), QVARC_OK);
  const Bytes good = Noise(4000, 2), bad = Noise(4000, 3);
  Save(Path("good"), good);
  Save(Path("bad"), bad);
  ASSERT_EQ(Run({"put", archive, "1", Path("good")}), QVARC_OK);
  ASSERT_EQ(Run({"put", archive, "2", Path("bad")}), QVARC_OK);
  // Damage file 2's data where they lie in the archive.
  Bytes image = Load(archive);
  const auto at = std::search(image.begin(), image.end(), bad.begin(), bad.begin() + 64);
  ASSERT_NE(at, image.end());
  at[100] ^= 0x55;
  Save(archive, image);

  EXPECT_EQ(Run({"verify", archive}), QVARC_FAILED);
  EXPECT_NE(m_out.find("file 2 stream 0"), std::string::npos) << m_out;
  EXPECT_EQ(Load(archive), image) << "verify changes nothing";
  EXPECT_EQ(Run({"get", archive, "2", Path("out")}), QVARC_FAILED);
  EXPECT_NE(m_err.find("damaged"), std::string::npos) << m_err;

  ASSERT_EQ(Run({"repair", archive}), QVARC_OK) << m_err;
  EXPECT_NE(m_out.find("1 damaged streams dropped"), std::string::npos) << m_out;
  EXPECT_EQ(Run({"verify", archive}), QVARC_OK) << m_out;
  ASSERT_EQ(Run({"get", archive, "1", Path("out")}), QVARC_OK);
  EXPECT_EQ(Load(Path("out")), good);
  EXPECT_EQ(Run({"get", archive, "2", Path("out")}), QVARC_FAILED);
}

TEST_F(Qvarc, CompressesSingleFiles) {
  struct Case {
    const char* name;
    Bytes data;
  };
  const Case cases[] = {{"text", Text(20000)}, {"noise", Noise(1000, 4)}, {"empty", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Save(Path("in"), c.data);
    ASSERT_EQ(Run({"compress", Path("in"), Path("packed")}), QVARC_OK) << m_err;
    ASSERT_EQ(Run({"decompress", Path("packed"), Path("out")}), QVARC_OK) << m_err;
    EXPECT_EQ(Load(Path("out")), c.data);
  }
  EXPECT_LT(std::filesystem::file_size(Path("packed")), 100u);
  Save(Path("junk"), Noise(100, 5));
  EXPECT_EQ(Run({"decompress", Path("junk"), Path("out")}), QVARC_FAILED);
  EXPECT_NE(m_err.find("not compressed data"), std::string::npos) << m_err;
}

// Outputs never clobber the input, go through a temporary file (no partial
// output, nothing left behind) and may be devices or pipes; inputs that are
// not regular files are refused at once instead of blocking.
TEST_F(Qvarc, OutputsAndInputsAreCheckedBeforeUse) {
  const std::string archive = Path("Qv.dat");
  ASSERT_EQ(Run({"create", archive}), QVARC_OK);
  const Bytes data = Text(5000);
  Save(Path("in"), data);
  ASSERT_EQ(Run({"put", archive, "7", Path("in")}), QVARC_OK) << m_err;
  ASSERT_EQ(Run({"compress", Path("in"), Path("packed")}), QVARC_OK) << m_err;
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(Path("folder"));
  ASSERT_EQ(symlink(archive.c_str(), Path("alias").c_str()), 0);
  const Bytes archiveBefore = Load(archive);
  const Bytes inBefore = Load(Path("in"));
  const Bytes packedBefore = Load(Path("packed"));

  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  };
  const Case refused[] = {
      {"get into the archive", {"get", archive, "7", archive}, "is the input file"},
      {"get into a link to the archive", {"get", archive, "7", Path("alias")}, "is the input file"},
      {"compress onto itself", {"compress", Path("in"), Path("in")}, "is the input file"},
      {"decompress onto itself",
       {"decompress", Path("packed"), Path("packed")},
       "is the input file"},
      {"get into a folder", {"get", archive, "7", Path("folder")}, "is a folder"},
      {"a pipe as the archive", {"list", Path("fifo")}, "not a regular file"},
      {"a pipe to store", {"put", archive, "8", Path("fifo")}, "not a regular file"},
      {"a pipe to compress", {"compress", Path("fifo"), Path("out")}, "not a regular file"},
      {"a folder as the archive", {"verify", Path("folder")}, "not a regular file"},
      {"a folder to store", {"put", archive, "8", Path("folder")}, "not a regular file"},
      {"a device as the archive", {"list", "/dev/null"}, "not a regular file"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Run(c.args), QVARC_FAILED);
    EXPECT_NE(m_err.find(c.message), std::string::npos) << m_err;
  }
  EXPECT_EQ(Load(archive), archiveBefore);
  EXPECT_EQ(Load(Path("in")), inBefore);
  EXPECT_EQ(Load(Path("packed")), packedBefore);

  // Devices and pipes take the output as it streams.
  EXPECT_EQ(Run({"get", archive, "7", "/dev/null"}), QVARC_OK) << m_err;
  EXPECT_EQ(Run({"compress", Path("in"), "/dev/null"}), QVARC_OK) << m_err;
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string pipePath = "/proc/self/fd/" + std::to_string(ends[1]);
  EXPECT_EQ(Run({"get", archive, "7", pipePath}), QVARC_OK) << m_err;
  close(ends[1]);
  Bytes piped(data.size() + 1);
  size_t got = 0;
  for (ssize_t n; (n = read(ends[0], piped.data() + got, piped.size() - got)) > 0;)
    got += static_cast<size_t>(n);
  close(ends[0]);
  piped.resize(got);
  EXPECT_EQ(piped, data);

  // A regular output is replaced whole, keeps its permissions, and no
  // temporary file stays behind.
  Save(Path("out"), Text(99999));
  ASSERT_EQ(chmod(Path("out").c_str(), 0640), 0);
  ASSERT_EQ(Run({"get", archive, "7", Path("out")}), QVARC_OK) << m_err;
  EXPECT_EQ(Load(Path("out")), data);
  EXPECT_EQ(std::filesystem::status(Path("out")).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0640));
  for (const auto& entry : std::filesystem::directory_iterator(m_dir))
    EXPECT_EQ(entry.path().filename().string().find(".qvarc-"), std::string::npos) << entry.path();
}

// The archive is opened with the sharing rules the game uses: while another
// program writes it, no second writer gets in, and readers wait their turn.
TEST_F(Qvarc, AnArchiveInUseIsNotWrittenTwice) {
  const std::string archive = Path("Qv.dat");
  ASSERT_EQ(Run({"create", archive}), QVARC_OK);
  Save(Path("in"), Text(1000));
  ASSERT_EQ(Run({"put", archive, "1", Path("in")}), QVARC_OK) << m_err;
  struct Case {
    const char* holder;
    u32 access;
    u32 share;
    int putResult;
    int listResult;
  };
  const Case cases[] = {
      {"a writer", SYS_ACCESS_READ | SYS_ACCESS_WRITE, 0, QVARC_FAILED, QVARC_FAILED},
      {"a reader", SYS_ACCESS_READ, SYS_SHARE_READ, QVARC_FAILED, QVARC_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.holder);
    int error = 0;
    SysFile* held = SysFileOpen(archive.c_str(), c.access, c.share, SYS_OPEN_EXISTING, &error);
    ASSERT_NE(held, nullptr) << error;
    const Bytes before = Load(archive);
    EXPECT_EQ(Run({"put", archive, "2", Path("in")}), c.putResult);
    EXPECT_NE(m_err.find("in use by another program"), std::string::npos) << m_err;
    EXPECT_EQ(Load(archive), before);
    EXPECT_EQ(Run({"list", archive}), c.listResult) << m_err;
    SysFileClose(held);
  }
  EXPECT_EQ(Run({"put", archive, "2", Path("in")}), QVARC_OK) << m_err;
}

// A store that cannot be written or flushed says so, and the archive keeps
// its last complete state.
TEST_F(Qvarc, AFailedStoreLeavesTheArchiveAsItWas) {
  const std::string archive = Path("Qv.dat");
  ASSERT_EQ(Run({"create", archive}), QVARC_OK);
  Save(Path("in"), Text(3000));
  ASSERT_EQ(Run({"put", archive, "1", Path("in")}), QVARC_OK) << m_err;
  for (const int fault : {EIO, ENOSPC}) {
    SCOPED_TRACE(fault);
    const Bytes before = Load(archive);
    Save(Path("more"), Noise(2000, static_cast<u32>(fault)));
    SysFileSetWriteFault(fault);
    const int result = Run({"put", archive, "2", Path("more")});
    SysFileSetWriteFault(0);
    EXPECT_EQ(result, QVARC_FAILED);
    EXPECT_NE(m_err.find("I/O error"), std::string::npos) << m_err;
    EXPECT_EQ(Load(archive), before);
    EXPECT_EQ(Run({"verify", archive}), QVARC_OK) << m_out;
    ASSERT_EQ(Run({"get", archive, "1", Path("out")}), QVARC_OK) << m_err;
    EXPECT_EQ(Load(Path("out")), Text(3000));
  }
}

}  // namespace
