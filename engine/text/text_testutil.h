// Shared set-up of the text engine tests: a fresh text context per test,
// string files in the in-memory disk, captured log lines and results.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/exe/exeio_testutil.h"
#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "engine/text/strfile.h"
#include "engine/text/text.h"
#include "tools/testing/qvtest.h"

namespace TextTest {

using Words = std::vector<char16_t>;

inline Words WordsOf(const char16_t* coded) {
  const char16_t* end = coded;
  while (*end)
    ++end;
  return Words(coded, end + 1);
}

struct CResults {
  std::vector<std::pair<unsigned_ptr, std::u16string>> results;
  std::vector<const char16_t*> pointers;
};
inline CResults* s_results = nullptr;

inline void Collect(unsigned_ptr param, const char16_t* text) {
  s_results->results.emplace_back(param, text);
  s_results->pointers.push_back(text);
}

class CTextTest : public ::testing::Test {
 protected:
  static constexpr u32 PER_FILE = 16;
  static constexpr u32 FILES = 4;

  void SetUp() override {
    m_previous = PropContextGet();
    m_context = PropContextCreate(0);
    PropContextSet(m_context);
    m_log = LogQueueCreate(0);
    s_results = &m_results;
    for (u32 language = 0; language < LANGUAGES; ++language)
      for (u32 n = 0; n < FILES; ++n)
        m_names[language][n] = u"/str/" + std::u16string(1, char16_t(u'a' + language)) + u"/" +
                               std::u16string(1, char16_t(u'0' + n));
    TextSetDownloadFunc(nullptr, PER_FILE);
  }
  void TearDown() override {
    PropContextSet(m_previous);
    PropContextDestroy(m_context);
    m_io.RunAll();
    LogQueueDestroy(m_log);
    s_results = nullptr;
  }

  // Gives a language its file slots; the files themselves come with Put.
  void UseLanguage(u32 language) {
    for (u32 n = 0; n < FILES; ++n)
      m_namePtrs[language][n] = m_names[language][n].c_str();
    TextSetLanguageFiles(language, FILES, m_namePtrs[language]);
  }
  // Writes the files of a language that hold the given strings.
  void Put(u32 language, const TextStrFileStrings& strings) {
    for (u32 n = 0; n < FILES; ++n)
      m_io.m_disk[m_names[language][n]] = TextStrFileBuild(strings, n * PER_FILE, PER_FILE);
  }
  void PutFile(u32 language, u32 n, const std::vector<u8>& bytes) {
    m_io.m_disk[m_names[language][n]] = bytes;
  }
  // Lets pending file reads finish and the cache deliver.
  void Settle(u32 elapsedMs = 0) {
    m_io.RunAll();
    TextUpdate(elapsedMs);
    m_io.RunAll();
    TextUpdate(0);
  }
  // Reads the waiting log lines into the lines seen so far.
  void ReadLog() {
    u32 severity;
    while (const char16_t* text = LogQueueGet(m_log, &severity)) {
      std::string line;
      for (const char16_t* p = text; *p; ++p)
        line.push_back(*p < 128 ? char(*p) : '?');
      m_lines.push_back(line);
    }
  }
  // Forgets every line logged so far.
  void Logs() {
    ReadLog();
    m_lines.clear();
  }
  bool Logged(const std::string& part) {
    ReadLog();
    for (const std::string& line : m_lines)
      if (line.find(part) != std::string::npos)
        return true;
    return false;
  }
  // Decodes with every string cached or on disk; the one result.
  std::u16string Decode(const char16_t* coded) {
    size_t before = m_results.results.size();
    TextDecode(coded, Collect, 7);
    Settle();
    EXPECT_EQ(m_results.results.size(), before + 1);
    return m_results.results.size() > before ? m_results.results.back().second : u"<none>";
  }

  ExeIoTest::CTestIo m_io;
  PropContext* m_previous = nullptr;
  PropContext* m_context = nullptr;
  LogQueue* m_log = nullptr;
  std::vector<std::string> m_lines;
  CResults m_results;
  std::u16string m_names[LANGUAGES][FILES];
  const char16_t* m_namePtrs[LANGUAGES][FILES] = {};
};

}  // namespace TextTest
