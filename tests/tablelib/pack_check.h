// The tables to pack (fixtures/pack, made by Perl XBase and python3-dbf)
// and their reading by python3-dbfread (pack.txt), for checking a table
// after a Pack that failed or succeeded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace pk {

struct Format {
  const char* table;
  const char* memo;
  const char* oldMemo;  // the name Pack gives the old memo file
};

// dBase III, dBase IV and FoxPro memos.
extern const Format kFormats[3];

struct Record {
  bool deleted;
  std::string name;
  std::vector<std::string> memos;  // "empty" or the bytes in hex
};

// Every physical record of the table as dbfread read it.
std::vector<Record> Before(const Format& f);

// Copies the table and its memo file into dir; the table's path.
std::string CopyInto(const Format& f, const std::string& dir);

// The table reads as before: every physical record, flag, name and memo.
::testing::AssertionResult ReadsAsBefore(TableHandle* h, const std::vector<Record>& before);
// The table reads as packed in mode: the kept records in order, each with
// its own memos.
::testing::AssertionResult ReadsPacked(TableHandle* h, const std::vector<Record>& before, int mode);

// Every physical record as the library reads it.
std::vector<Record> ReadAll(TableHandle* h);

}  // namespace pk
