// Shared by the constant tables' tests: loads a table from a readable
// source through the table writer, as the content build does, and puts
// every table back to its defaults afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "game/const/const.h"
#include "game/const/constqct.h"
#include "tools/constwrite/constwrite.h"

// Writes `source` as table `name` and loads it; fails the test when either
// refuses.
inline void ConstTestLoad(const char* name, const std::string& source) {
  const ConstTableSchema* schema = ConstTableFindSchema(name);
  ASSERT_TRUE(schema) << name;
  ConstWriteTable table;
  std::string error;
  ASSERT_TRUE(ConstWriteParse(*schema, source, name, &table, &error)) << error;
  const std::vector<u8> bytes = ConstWriteBytes(table);
  ASSERT_TRUE(ConstTableLoad(schema->id, bytes.data(), u32(bytes.size()))) << name;
}

// Every table at its defaults before and after each test.
class ConstTablesTest : public testing::Test {
 protected:
  void SetUp() override { ConstTablesReset(); }
  void TearDown() override { ConstTablesReset(); }
};
