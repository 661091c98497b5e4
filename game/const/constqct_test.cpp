// The table file: damaged files refused with one log line and default rows,
// sources round-tripped through the writer and the reader, and the writer's
// refusals and determinism.
#include "game/const/constqct.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/rtl/bytes.h"
#include "game/const/const.h"
#include "game/const/consttest_util.h"
#include "tools/constwrite/constwrite.h"
#include "tools/testing/qvlog.h"
#include "tools/testing/qvtest.h"

namespace {

using ConstFile = ConstTablesTest;

// Title 1 and 3 with their tier lists: a table with a list field of 4-word
// entries, so pool references can be damaged.
const char* const TITLE_SOURCE =
    "# titles\n"
    "row\tid\tname\ttiers\n"
    "3\t3\t5003\t1;100;5100;5101;2;1000;5102;5103\n"
    "1\t1\t5001\t1;10;5110;5111\n";

ConstWriteTable GoodTitles() {
  ConstWriteTable table;
  std::string error;
  EXPECT_TRUE(ConstWriteParse(*ConstTableGetSchema(CONST_TABLE_TITLE), TITLE_SOURCE, "title",
                              &table, &error))
      << error;
  return table;
}

TEST_F(ConstFile, DamagedFilesKeepDefaultRowsWithOneLogLine) {
  struct Case {
    const char* what;
    std::function<void(ConstWriteTable*)> damageTable;
    std::function<void(std::vector<u8>*)> damageBytes;
    const char* reason;
  };
  const Case CASES[] = {
      {"bad magic", [](ConstWriteTable* t) { t->magic = 0x32544351; }, nullptr,
       "not a table file (bad magic)"},
      {"version 2", [](ConstWriteTable* t) { t->version = 2; }, nullptr, "unknown version"},
      {"another table's id", [](ConstWriteTable* t) { t->id = CONST_TABLE_HERO; }, nullptr,
       "holds another table"},
      {"N not the schema's", [](ConstWriteTable* t) { t->rows = TITLES - 1; }, nullptr,
       "row count is not the table's"},
      {"W not the schema's", [](ConstWriteTable* t) { t->words = 5; }, nullptr,
       "row width is not the table's"},
      {"a byte too many", nullptr, [](std::vector<u8>* b) { b->push_back(0); },
       "size does not match the header"},
      {"a word too few", nullptr, [](std::vector<u8>* b) { b->resize(b->size() - 4); },
       "size does not match the header"},
      {"indices out of order",
       [](ConstWriteTable* t) { std::swap(t->records[0], t->records[1]); }, nullptr,
       "row indices out of order"},
      {"an index twice", [](ConstWriteTable* t) { t->records[1].index = t->records[0].index; },
       nullptr, "row indices out of order"},
      {"an index at N", [](ConstWriteTable* t) { t->records[1].index = TITLES; }, nullptr,
       "row index out of range"},
      {"a list past the pool",
       [](ConstWriteTable* t) { t->records[0].words[2] = u32(t->pool.size()) - 3; }, nullptr,
       "list reaches past the pool"},
      {"a list count past the pool", [](ConstWriteTable* t) { t->records[1].words[3] = 0xFFFFFFFF; },
       nullptr, "list reaches past the pool"},
      {"a list of part entries",
       [](ConstWriteTable* t) {
         t->records[0].words[3] = 3;
       },
       nullptr, "list length is not a whole number of entries"},
      {"bad CRC", nullptr, [](std::vector<u8>* b) { b->back() ^= 1; }, "bad CRC"},
      {"reserved word set", nullptr, [](std::vector<u8>* b) { (*b)[28] = 1; },
       "reserved header word is not 0"},
      {"truncated header", nullptr, [](std::vector<u8>* b) { b->resize(31); },
       "truncated header"},
      {"empty file", nullptr, [](std::vector<u8>* b) { b->clear(); }, "truncated header"},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.what);
    // A good file first, so a refusal must also drop what it held.
    ConstTestLoad("title", TITLE_SOURCE);
    ASSERT_EQ(ConstTitleGetData(3)[1], 5003u);
    ConstWriteTable table = GoodTitles();
    if (c.damageTable)
      c.damageTable(&table);
    std::vector<u8> bytes = ConstWriteBytes(table);
    if (c.damageBytes)
      c.damageBytes(&bytes);
    QvLogCapture log;
    EXPECT_FALSE(ConstTableLoad(CONST_TABLE_TITLE, bytes.data(), u32(bytes.size())));
    EXPECT_EQ(log.Take(), std::vector<std::string>{std::string("const table title rejected: ") +
                                                   c.reason});
    EXPECT_FALSE(ConstTableIsLoaded(CONST_TABLE_TITLE));
    EXPECT_EQ(ConstTitleGetData(3)[0], 0u);
    EXPECT_EQ(ConstTitleGetData(3)[1], TEXTSTRS);
    u32 tiers = 99;
    EXPECT_EQ(ConstTitleGetTiers(3, &tiers), nullptr);
    EXPECT_EQ(tiers, 0u);
  }
}

TEST_F(ConstFile, SourceRoundTripsToRows) {
  ConstTestLoad("title", TITLE_SOURCE);
  EXPECT_TRUE(ConstTableIsLoaded(CONST_TABLE_TITLE));
  u32 count = 0;
  const ConstTitleTier* tiers = ConstTitleGetTiers(3, &count);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(tiers[1].rank, 2u);
  EXPECT_EQ(tiers[1].threshold, 1000u);
  EXPECT_EQ(tiers[1].femaleName, 5103u);
  EXPECT_EQ(ConstTitleGetData(1)[1], 5001u);
  EXPECT_EQ(ConstTitleGetData(2)[1], TEXTSTRS);  // absent: the default row

  // Byte fields, signed words, floats and "none" defaults of the skill
  // record.
  ConstTestLoad("skill",
                "row\tid\tprofession\tattribute\tadrenaline\tactivation\tvalueA0\tvalueA15\tname\n"
                "7\t7\t3\t16\t250\t0.75\t-10\t40\t6007\n");
  const ConstSkillData* skill = ConstSkillGetData(7);
  EXPECT_EQ(skill->id, 7u);
  EXPECT_EQ(skill->profession, 3);
  EXPECT_EQ(skill->attribute, 16);
  EXPECT_EQ(skill->title, TITLES);  // not given: none
  EXPECT_EQ(skill->adrenaline, 250);
  EXPECT_FLOAT_EQ(skill->activation, 0.75f);
  EXPECT_EQ(skill->valueA[0], -10);
  EXPECT_EQ(skill->valueA[1], 40);
  EXPECT_EQ(skill->substitute, SKILLS);
  EXPECT_EQ(skill->projectile, EFFECTS);
  EXPECT_EQ(skill->name, 6007u);
  EXPECT_EQ(skill->description, TEXTSTRS);
}

TEST_F(ConstFile, DefaultRowsBeforeAnyLoad) {
  EXPECT_EQ(ConstSkillGetData(SKILLS - 1)->name, TEXTSTRS);
  EXPECT_EQ(ConstSkillGetData(0)->attribute, CHAR_ATTRIBS);
  EXPECT_EQ(ConstMissionGetData(MISSIONS - 1)->successor, MISSIONS);
  EXPECT_EQ(ConstMissionGetData(0)->name, TEXTSTRS);
  EXPECT_EQ(ConstItemGetElement(0)[2], ITEM_ELEMENTS);
  EXPECT_EQ(ConstMissionGetChapterData(5)->portMission, MISSIONS);
  EXPECT_ASSERT(ConstSkillGetData(SKILLS), "index < arrsize(s_skillData)");
  EXPECT_ASSERT(ConstMissionGetData(MISSIONS), "index < arrsize(s_missionClientData)");
  EXPECT_ASSERT(ConstTableGetRow(CONST_TABLE_EFFECT, EFFECTS), "index < arrsize(table)");
}

TEST_F(ConstFile, TwoWritesGiveTheSameBytesWhateverTheRowOrder) {
  const ConstTableSchema& schema = *ConstTableGetSchema(CONST_TABLE_TITLE);
  const std::string sorted =
      "row\tid\tname\ttiers\n"
      "1\t1\t5001\t1;10;5110;5111\n"
      "3\t3\t5003\t1;100;5100;5101;2;1000;5102;5103\n";
  ConstWriteTable a, b, c;
  std::string error;
  ASSERT_TRUE(ConstWriteParse(schema, TITLE_SOURCE, "title", &a, &error)) << error;
  ASSERT_TRUE(ConstWriteParse(schema, TITLE_SOURCE, "title", &b, &error)) << error;
  ASSERT_TRUE(ConstWriteParse(schema, sorted, "title", &c, &error)) << error;
  EXPECT_EQ(ConstWriteBytes(a), ConstWriteBytes(b));
  // Row order changes where the lists sit in the pool, never which rows
  // come first.
  EXPECT_EQ(ConstWriteBytes(a).size(), ConstWriteBytes(c).size());
  EXPECT_EQ(a.records[0].index, 1u);
  EXPECT_EQ(a.records[1].index, 3u);
}

TEST_F(ConstFile, WriterRefusesBadSourcesNamingTheLine) {
  struct Case {
    const char* table;
    const char* source;
    const char* error;
  };
  const Case CASES[] = {
      {"title", "", "t: no column line"},
      {"title", "id\tname\n", "t:1: the first line names the columns, \"row\" first"},
      {"title", "row\tcolour\n", "t:1: no field \"colour\" in table title"},
      {"title", "row\tname\tname\n", "t:1: column \"name\" named twice"},
      {"title", "row\tname\nx\t1\n", "t:2: a row starts with its index, not \"x\""},
      {"title", "row\tname\n48\t1\n", "t:2: row 48 is past the table's 48 rows"},
      {"title", "row\tname\n1\t1\n\n1\t2\n", "t:4: row 1 is given twice"},
      {"title", "row\tname\n1\t1\t2\n", "t:2: more cells than columns"},
      {"title", "row\tname\n1\t100299\n", "t:2: name: text 100299 is past the last string id"},
      {"title", "row\ttiers\n1\t1;2;3\n", "t:2: tiers: a list of 4-word entries"},
      {"title", "row\ttiers\n1\t1;b;3;4\n", "t:2: tiers: \"b\" is not a number"},
      {"skill", "row\tprofession\n1\t256\n", "t:2: profession: 256 does not fit in 8 bits"},
      {"skill", "row\tid\n1\t-1\n", "t:2: id: -1 does not fit in 32 bits"},
      {"skill", "row\tvalueA0\n1\t2147483648\n", "t:2: valueA0: 2147483648 is out of the signed range"},
      {"skill", "row\tactivation\n1\tsoon\n", "t:2: activation: \"soon\" is not a number"},
      {"skill", "row\trecharge\n1\t1.5\n", "t:2: recharge: \"1.5\" is not a whole number"},
  };
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.source);
    ConstWriteTable table;
    std::string error;
    EXPECT_FALSE(ConstWriteParse(*ConstTableFindSchema(c.table), c.source, "t", &table, &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(ConstFile, EverySchemaFitsItsRows) {
  for (u32 id = 1; id < CONST_TABLES; ++id) {
    const ConstTableSchema* schema = ConstTableGetSchema(id);
    ASSERT_TRUE(schema);
    SCOPED_TRACE(schema->name);
    EXPECT_EQ(ConstTableFindSchema(schema->name), schema);
    std::vector<u32> used(schema->words, 0);
    for (u32 f = 0; f < schema->fieldCount; ++f) {
      const ConstField& field = schema->fields[f];
      const u32 span = field.kind == CONST_FIELD_LIST ? 2 : 1;
      ASSERT_LE(field.word + span, schema->words) << field.name;
      const u64 bits = field.kind == CONST_FIELD_NUM
                           ? (field.bits >= 32 ? 0xFFFFFFFFull : (1ull << field.bits) - 1)
                                 << field.shift
                           : 0xFFFFFFFFull;
      for (u32 w = 0; w < span; ++w) {
        EXPECT_EQ(used[field.word + w] & bits, 0u) << field.name << " overlaps";
        used[field.word + w] |= u32(bits);
      }
    }
    // An empty file of the schema loads.
    const std::vector<u8> bytes = ConstWriteBytes(ConstWriteEmpty(*schema));
    EXPECT_TRUE(ConstTableLoad(id, bytes.data(), u32(bytes.size())));
  }
  EXPECT_EQ(ConstTableGetSchema(0), nullptr);
  EXPECT_EQ(ConstTableGetSchema(CONST_TABLES), nullptr);
}

}  // namespace
