/*
 * Reads the pack fixtures' expected records from pack.txt and reads a table through the library
 * into the same Record form, so the two compare as plain strings. Before picks one table's lines
 * from the listing, and CopyInto puts that table and its memo file into a scratch folder.
 * ReadsAsBefore and ReadsPacked both go through Compare, which reads physical records with reverse
 * order switched off and then puts the handle's own setting back. Names and memo bytes are kept as
 * hex text on both sides.
 */
#include "pack_check.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace pk {

const Format kFormats[3] = {{"pk_dbase3.dbf", "pk_dbase3.dbt", "pk_dbase3.~bt"},
                            {"pk_dbase4.dbf", "pk_dbase4.dbt", "pk_dbase4.~bt"},
                            {"pk_foxpro.dbf", "pk_foxpro.fpt", "pk_foxpro.~pt"}};

namespace {

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

Record ReadAt(TableHandle* h, int r) {
  // A record that fails to read keeps the "<unreadable>" name and no memos, so it differs from any
  // listed record.
  Record rec{false, "<unreadable>", {}};
  if (!ReadRecord(h, r)) return rec;
  rec.deleted = h->recordBuffer[0] == '*';
  // Field 0 is the name; trailing spaces are trimmed before the hex so that the field's padding
  // takes no part in the comparison.
  rec.name = tt::Hex(Trimmed(GetString(h, 0)));
  // Every field after the first is read as a memo; a null or zero-length buffer becomes "empty",
  // the listing's word for no memo.
  for (int f = 1; f < h->numFields; ++f) {
    int32_t len = 0;
    void* p = GetMemoBuf(h, f, &len);
    rec.memos.push_back(p && len > 0 ? tt::Hex(std::string(static_cast<char*>(p), size_t(len))) : "empty");
    free(p);
  }
  return rec;
}

::testing::AssertionResult Compare(TableHandle* h, const std::vector<Record>& want) {
  if (!h) return ::testing::AssertionFailure() << "no table";
  const int32_t reverse = h->reverseOrder;
  // With reverse order off, position r reads physical record r, the order of want; both the
  // failure and success paths reach the restore before returning.
  h->reverseOrder = 0;
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  // A count mismatch is reported without reading any record.
  if (reccount(h) != int(want.size())) {
    result = ::testing::AssertionFailure() << reccount(h) << " records, not " << want.size();
  } else {
    for (size_t r = 0; r < want.size(); ++r) {
      const Record got = ReadAt(h, int(r));
      if (got.deleted != want[r].deleted || got.name != want[r].name || got.memos != want[r].memos) {
        result = ::testing::AssertionFailure() << "record " << r << " reads otherwise";
        break;
      }
    }
  }
  h->reverseOrder = reverse;
  return result;
}

}  // namespace

std::vector<Record> Before(const Format& f) {
  std::vector<Record> out;
  // Each line holds table file, index, deleted flag ("1" for deleted), hex name, then one token
  // per memo; the index column is read and not used, and lines of other tables are skipped.
  std::ifstream in(tt::FixturePath("pack/pack.txt"));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream cols(line);
    std::string file, index, deleted, name, memo;
    cols >> file >> index >> deleted >> name;
    if (file != f.table) continue;
    Record r{deleted == "1", name, {}};
    while (cols >> memo) r.memos.push_back(memo);
    out.push_back(r);
  }
  return out;
}

std::string CopyInto(const Format& f, const std::string& dir) {
  const std::string table = dir + "\\" + f.table;
  // FALSE lets the copy overwrite an existing file; neither copy's result is checked.
  CopyFileA(tt::FixturePath(std::string("pack/") + f.table).c_str(), table.c_str(), FALSE);
  CopyFileA(tt::FixturePath(std::string("pack/") + f.memo).c_str(), (dir + "\\" + f.memo).c_str(), FALSE);
  return table;
}

::testing::AssertionResult ReadsAsBefore(TableHandle* h, const std::vector<Record>& before) {
  return Compare(h, before);
}

::testing::AssertionResult ReadsPacked(TableHandle* h, const std::vector<Record>& before, int mode) {
  std::vector<Record> kept;
  for (const Record& r : before)
    if (mode == 2 || !r.deleted) kept.push_back(r);
  return Compare(h, kept);
}

std::vector<Record> ReadAll(TableHandle* h) {
  std::vector<Record> out;
  const int32_t reverse = h->reverseOrder;
  h->reverseOrder = 0;
  for (int r = 0; r < reccount(h); ++r) out.push_back(ReadAt(h, r));
  h->reverseOrder = reverse;
  return out;
}

}  // namespace pk
