#include "tools/qvarc/qvarc.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/rtl/types.h"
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
      {"id 0", {"put", a, "0", a}, "bad file id \"0\""},
      {"id not a number", {"get", a, "abc", a}, "bad file id \"abc\""},
      {"negative id", {"get", a, "-1", a}, "bad file id \"-1\""},
      {"id beyond 32 bits", {"get", a, "0x100000000", a}, "bad file id \"0x100000000\""},
      {"id with trailing text", {"get", a, "12x", a}, "bad file id \"12x\""},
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
      {"7", 7, Text(50000)},
      {"0x10", 16, Noise(3000, 1)},
      {"4294967295", 0xFFFFFFFF, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Save(Path("in"), c.data);
    ASSERT_EQ(Run({"put", archive, c.id, Path("in")}), QVARC_OK) << m_err;
  }
  ASSERT_EQ(Run({"list", archive}), QVARC_OK) << m_err;
  EXPECT_NE(m_out.find("3 streams"), std::string::npos) << m_out;
  EXPECT_NE(m_out.find("4294967295"), std::string::npos) << m_out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_EQ(Run({"get", archive, c.id, Path("out")}), QVARC_OK) << m_err;
    EXPECT_EQ(Load(Path("out")), c.data);
  }
  EXPECT_LT(std::filesystem::file_size(archive), 50000u) << "text is stored compressed";
  EXPECT_EQ(Run({"verify", archive}), QVARC_OK) << m_out;
  EXPECT_EQ(Run({"get", archive, "8", Path("out")}), QVARC_FAILED);
  EXPECT_NE(m_err.find("no file 8"), std::string::npos) << m_err;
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

}  // namespace
