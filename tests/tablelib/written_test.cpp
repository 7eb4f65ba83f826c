// Tables and memo files written by the library for the peer readers.
// WrittenTables builds them in a scratch folder and compares them with the
// committed copies under fixtures/written (header date bytes aside); the
// peer readers checked those copies (make_written.sh). With
// TABLELIB_WRITE_FIXTURES set to a folder the tables are written there.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>

#include "test_util.h"

namespace {

struct Spec {
  const char* name;
  char type;
  int lengthWord;
};

struct TableSpec {
  const char* file;
  int type;
  int blockSize;
  std::vector<Spec> fields;
  std::vector<std::vector<std::string>> rows;
};

std::string Unhex(const std::string& s) {
  std::string out;
  for (size_t i = 0; i + 1 < s.size(); i += 2) out += char(strtol(s.substr(i, 2).c_str(), nullptr, 16));
  return out;
}

// Memo values: "" none, "long:N" N letters, "hex:..." bytes, else text.
std::string MemoValue(const std::string& v) {
  if (v.rfind("long:", 0) == 0) {
    std::string s;
    const int n = atoi(v.c_str() + 5);
    for (int i = 0; i < n; ++i) s += char(i % 64 == 63 ? '\n' : 'a' + i % 26);
    return s;
  }
  if (v.rfind("hex:", 0) == 0) return Unhex(v.substr(4));
  return v;
}

// The double a number text names ("inf", "-inf" and "nan" included).
double Number(const std::string& v) {
  if (v == "inf" || v == "-inf") return v[0] == '-' ? -HUGE_VAL : HUGE_VAL;
  if (v == "nan") return std::numeric_limits<double>::quiet_NaN();
  double x = 0;
  std::from_chars(v.data(), v.data() + v.size(), x);
  return x;
}

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Stores one value and returns its intended reading ("kind<TAB>value").
std::string Store(TableHandle* h, int f, char type, const std::string& v) {
  if (v.empty() && type != 'C' && type != 'M') return std::string(1, type) + "\tnull";
  switch (type) {
    case 'C':
      SetString(h, f, v.c_str());
      return "C\t" + tt::Hex(Trim(v));
    case 'N': case 'F': case 'I': case 'Y': case 'B': case 'O': case '+':
      SetValue(h, f, "", Number(v));
      return std::string(1, type) + "\t" + v;
    case 'D':
      SetDateS(h, f, v.c_str());
      return "D\t" + v.substr(0, 4) + "-" + v.substr(4, 2) + "-" + v.substr(6, 2);
    case 'T':
      SetDateTimeS(h, f, v.c_str());
      return "T\t" + v.substr(0, 4) + "-" + v.substr(4, 2) + "-" + v.substr(6, 2) + " " + v.substr(8, 2) + ":" +
             v.substr(10, 2) + ":" + v.substr(12, 2);
    case 'L':
      SetLogical(h, f, v[0]);
      return std::string("L\t") + (v == "T" ? "1" : "0");
    case 'M': {
      if (v.empty()) return "M\tempty";
      const std::string bytes = MemoValue(v);
      EXPECT_EQ(SetMemoBuf(h, f, bytes.data(), int32_t(bytes.size())), 1);
      return "M\t" + tt::Hex(bytes);
    }
    default: return "?\t";
  }
}

std::vector<TableSpec> Tables() {
  const std::vector<Spec> common = {{"NAME", 'C', 12}, {"AMOUNT", 'N', 0x020A}, {"QTY", 'N', 5},
                                    {"RATE", 'F', 0x030A}, {"BORN", 'D', 8}, {"OK", 'L', 1},
                                    {"NOTE", 'M', 10}};
  const std::vector<std::vector<std::string>> commonRows = {
      {"Widget", "3.14", "12", "1.5", "20040315", "T", "first memo"},
      {"Caf\xe9 cr\xe8me", "-0.01", "-7", "-123.457", "19991231", "F", "long:1500"},
      {"", "", "", "", "", "", ""},
      {"Tail  ", "9999999.99", "99999", "0.5", "20000229", "T", "hex:6162006364"},
      {" padded", "0", "0", "0.001", "00010101", "F", "long:511"},
  };
  std::vector<TableSpec> t = {
      {"w_dbase3.dbf", 0, 0, common, commonRows},
      {"w_dbase4.dbf", 2, 512, common, commonRows},
      {"w_foxpro.dbf", 1, 64, common, commonRows},
  };
  t.push_back({"w_vfp.dbf", 3, 64,
               {{"NAME", 'C', 10}, {"CNT", 'I', 4}, {"AMT", 'Y', 8}, {"RATIO", 'B', 8}, {"STAMP", 'T', 8},
                {"BORN", 'D', 8}, {"OK", 'L', 1}, {"NOTE", 'M', 4}, {"QTY", 'N', 0x0106}},
               {{"one", "1", "1.2345", "0.5", "20040909123456", "20040909", "T", "vfp memo", "12.5"},
                {"neg", "-2147483647", "-12345.6789", "-1e+300", "19991231235959", "19991231", "F", "long:700", "-0.5"},
                {"zero", "0", "0", "0", "20000101000000", "", "", "", "0"},
                {"bin", "2147483647", "92233720368.5477", "1.7976931348623157e+308", "00010101000001", "00010101", "T",
                 "hex:610062011a", "9999.9"}}});
  // Currency with all its digits; doubles that are no finite number.
  t.push_back({"w_numbers.dbf", 3, 64,
               {{"AMT", 'Y', 8}, {"DBL", 'B', 8}},
               {{"0.57", "inf"},
                {"123456789012.3456", "-inf"},
                {"98765432109876.54", "nan"},
                {"10000000000000.01", "-0.25"},
                {"-922337203685477", "5e-324"}}});
  t.push_back({"w_level7.dbf", 7, 512,
               {{"NAME", 'C', 10}, {"QTY", 'N', 0x0208}, {"BORN", 'D', 8}, {"OK", 'L', 1}, {"NOTE", 'M', 10},
                {"CNT", 'I', 4}, {"DBL", 'O', 8}, {"STAMP", 'T', 14}},
               {{"seven", "3.25", "20040909", "T", "level seven memo", "-5", "-1.5", "20040909123456"},
                {"", "-0.5", "", "F", "long:900", "2147483647", "1e-300", "19000228060708"}}});
  return t;
}

// Records of the maintenance tables: record i has name "rec<i>" and, unless
// i % 5 == 4, the memo "memo <i>" followed by i * 37 letters; even records
// had an older memo that was replaced.
std::string MaintMemo(int i) { return "memo " + std::to_string(i) + std::string(size_t(i * 37), 'x'); }

// A maintenance table: NAME C(8) and NOTE M(10), memos of the given type.
int CreateMaint(const std::string& path, int type, int blockSize) {
  FieldEntry e[2] = {};
  CreateField(&e[0], "NAME", 'C', 8);
  CreateField(&e[1], "NOTE", 'M', 10);
  return CreateDatabase(path.c_str(), e, 2, type, blockSize, 1);
}

void FillMaint(TableHandle* h, int n) {
  for (int i = 0; i < n; ++i) {
    ClearRecord(h);
    SetString(h, 0, ("rec" + std::to_string(i)).c_str());
    if (i % 2 == 0) SetMemo(h, 1, "replaced text");
    if (i % 5 != 4) SetMemo(h, 1, MaintMemo(i).c_str());
    else ClearField(h, 1);
    ASSERT_EQ(AppendBlank(h, 0), 1);
  }
}

void Emit(std::ofstream& out, const std::string& file, const std::vector<int>& survivors) {
  for (size_t r = 0; r < survivors.size(); ++r) {
    const int i = survivors[r];
    out << file << "\t" << r << "\tNAME\tC\t" << tt::Hex("rec" + std::to_string(i)) << "\n";
    out << file << "\t" << r << "\tNOTE\tM\t" << (i % 5 != 4 ? tt::Hex(MaintMemo(i)) : "empty") << "\n";
  }
}

// Writes every table into dir and the intended readings into values.txt.
void WriteTables(const std::string& dir) {
  std::ofstream values(dir + "\\values.txt", std::ios::binary | std::ios::trunc);
  for (const TableSpec& spec : Tables()) {
    std::vector<FieldEntry> e(spec.fields.size());
    memset(e.data(), 0, e.size() * sizeof(FieldEntry));
    for (size_t i = 0; i < e.size(); ++i)
      CreateField(&e[i], spec.fields[i].name, spec.fields[i].type, spec.fields[i].lengthWord);
    const std::string path = dir + "\\" + spec.file;
    ASSERT_EQ(CreateDatabase(path.c_str(), e.data(), int32_t(e.size()), spec.type, spec.blockSize, 1), 1);
    tt::Table t(path);
    ASSERT_NE(t.h, nullptr) << spec.file;
    for (size_t r = 0; r < spec.rows.size(); ++r) {
      ClearRecord(t.h);
      for (size_t f = 0; f < spec.fields.size(); ++f) {
        const std::string reading = Store(t.h, int(f), spec.fields[f].type, spec.rows[r][f]);
        values << spec.file << "\t" << r << "\t" << spec.fields[f].name << "\t" << reading << "\n";
      }
      ASSERT_EQ(AppendBlank(t.h, 0), 1);
    }
  }
  // Maintenance on tables with memos: Pack in each mode, Delete, Insert,
  // Truncate.
  for (int type : {0, 1, 2}) {
    const std::string name = "w_pack" + std::to_string(type) + ".dbf";
    const std::string path = dir + "\\" + name;
    // dBase IV readers elsewhere take 512-byte blocks for granted.
    ASSERT_EQ(CreateMaint(path, type, type == 2 ? 512 : 64), 1);
    tt::Table t(path);
    FillMaint(t.h, 15);
    std::vector<int> survivors;
    for (int i = 0; i < 15; ++i)
      if (i % 3 == 0) ASSERT_EQ(DeleteRecord(t.h, i), 1);
      else survivors.push_back(i);
    ASSERT_EQ(Pack(t.h, type == 2 ? 1 : 0), 1);
    if (type == 2) ASSERT_EQ(Pack(t.h, 2), 1);
    Emit(values, name, survivors);
  }
  {
    const std::string name = "w_edit.dbf";
    const std::string path = dir + "\\" + name;
    ASSERT_EQ(CreateMaint(path, 1, 32), 1);
    tt::Table t(path);
    FillMaint(t.h, 10);
    ASSERT_EQ(Delete(t.h, 1), 1);     // 0 2 3 4 5 6 7 8 9
    ASSERT_EQ(ReadRecord(t.h, 6), 1);  // record 7
    ASSERT_EQ(Insert(t.h, 0, 0), 1);  // 7 0 2 3 4 5 6 7 8 9
    ASSERT_EQ(Truncate(t.h, 8), 1);   // 7 0 2 3 4 5 6 7
    ASSERT_EQ(Pack(t.h, 2), 1);
    Emit(values, name, {7, 0, 2, 3, 4, 5, 6, 7});
  }
  {
    // Zap, then new records and a rebuilt memo file.
    const std::string name = "w_zap.dbf";
    const std::string path = dir + "\\" + name;
    ASSERT_EQ(CreateMaint(path, 0, 0), 1);
    tt::Table t(path);
    FillMaint(t.h, 6);
    ASSERT_EQ(Zap(t.h), 1);
    for (int i = 20; i < 23; ++i) {
      ClearRecord(t.h);
      SetString(t.h, 0, ("rec" + std::to_string(i)).c_str());
      SetMemo(t.h, 1, MaintMemo(i).c_str());
      ASSERT_EQ(AppendBlank(t.h, 0), 1);
    }
    ASSERT_EQ(Pack(t.h, 0), 1);
    Emit(values, name, {20, 21, 22});
  }
}

bool IsTable(const std::string& name) { return name.size() > 4 && name.substr(name.size() - 4) == ".dbf"; }

}  // namespace

TEST(WrittenTables, TablesMatchTheCopiesThePeersRead) {
  if (const char* target = getenv("TABLELIB_WRITE_FIXTURES")) {
    WriteTables(target);
    return;
  }
  tt::ScratchDir dir;
  WriteTables(dir.dir());
  const std::string committed = tt::FixturePath("written");
  int compared = 0;
  for (const std::string& name : tt::Names(dir.dir())) {
    if (name.find('~') != std::string::npos) continue;  // the old memo files Pack leaves
    std::string mine = tt::ReadFileBytes(dir.Path(name));
    std::string theirs = tt::ReadFileBytes(committed + "/" + name);
    ASSERT_FALSE(theirs.empty()) << name;
    if (IsTable(name)) {
      // The header's date is the day of writing.
      ASSERT_GE(mine.size(), 4u);
      ASSERT_GE(theirs.size(), 4u);
      mine.replace(1, 3, 3, '\0');
      theirs.replace(1, 3, 3, '\0');
    }
    EXPECT_TRUE(mine == theirs) << name << " differs from the copy the peer readers checked";
    ++compared;
  }
  EXPECT_GE(compared, 20);
}

// Every memo of the peer-made tables, read through the library, against
// what python3-dbfread reads (fixtures/memos.txt, made by make_fixtures.sh):
// texts over one block, empty memos, bytes after a zero byte.
TEST(PeerMemos, ReadAsDbfreadReadsThem) {
  std::ifstream in(tt::FixturePath("memos.txt"));
  ASSERT_TRUE(in.good());
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    char file[64] = {0};
    int rec = 0, f = 0;
    char value[8192] = {0};
    ASSERT_EQ(sscanf(line.c_str(), "%63s %d %d %8191s", file, &rec, &f, value), 4) << line;
    tt::Table t(tt::FixturePath(file));
    ASSERT_NE(t.h, nullptr) << file;
    ASSERT_EQ(ReadRecord(t.h, rec), 1);
    int32_t len = -1;
    void* p = GetMemoBuf(t.h, f, &len);
    // A memo of length 0 and no memo at all both read as empty.
    const std::string got = p && len > 0 ? tt::Hex(std::string(static_cast<char*>(p), size_t(len))) : "empty";
    free(p);
    EXPECT_EQ(got, std::string(value)) << file << " record " << rec;
    if (got != "empty") {
      // The text reader stops at the first zero byte.
      char* text = GetMemo(t.h, f);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(tt::Hex(text), got.substr(0, tt::Hex(text).size()));
      free(text);
    }
    ++checked;
  }
  EXPECT_GE(checked, 30);
}
