// Robustness of the import with a fixed seed on the workbooks with comments,
// data validations and charts: their OBJ, TXO, NOTE, DVAL and DV records, the
// CONTINUE records of comment texts and the records of chart substreams
// changed, dropped or doubled. Every import answers 0 or 1 within a time
// limit, and where only the bodies of those records changed (none of their
// ids or lengths) it answers 1 or hands out the cells of the unchanged
// workbook.
#include <windows.h>
#include <gtest/gtest.h>

#include <random>

#include "book_builder.h"
#include "dialog_answer.h"
#include "main.h"
#include "robust_util.h"
#include "platform/messages.h"

using namespace xlstest;

namespace {

bool IsBof(uint16_t id) { return (id & 0xFF) == 9 && id != 0x0009; }

// The records that hold comments, rules and charts: their indices.
std::vector<size_t> ObjectRecords(const std::vector<RawRecord>& recs, bool withChartEnds) {
  std::vector<size_t> at;
  int chart = 0; // depth inside a chart substream
  for (size_t i = 0; i < recs.size(); ++i) {
    const uint16_t id = recs[i].id;
    const bool chartBof = IsBof(id) && recs[i].body.size() >= 4 && (recs[i].body[2] | (recs[i].body[3] << 8)) == 0x20;
    if (chartBof || (chart && IsBof(id)))
      ++chart;
    const bool inChart = chart > 0;
    const bool end = chartBof || (inChart && id == 0x000A);
    if (inChart && id == 0x000A)
      --chart;
    if ((inChart && (!end || withChartEnds)) || id == 0x005D || id == 0x01B6 || id == 0x001C || id == 0x01B2 ||
        id == 0x01BE || (id == 0x003C && i > 0 && (recs[i - 1].id == 0x01B6 || recs[i - 1].id == 0x003C)))
      at.push_back(i);
  }
  return at;
}

// Changes the body of one such record, keeping its length: bytes, or a count
// or option word at a place where these records keep them.
void MutateBody(std::vector<RawRecord>& recs, std::mt19937& rng) {
  auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
  const std::vector<size_t> at = ObjectRecords(recs, false);
  if (at.empty())
    return;
  Bytes& b = recs[at[pick(at.size())]].body;
  if (b.empty())
    return;
  const uint32_t edges[] = {0, 1, 2, 0x0D, 0x15, 0x7F, 0xFF, 0x0FFF, 0x1000, 0x7FFF, 0xFFFF, 0xFFFFFFFF,
                            static_cast<uint32_t>(b.size()), static_cast<uint32_t>(rng())};
  const size_t places[] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 22, 24, 26, pick(b.size())};
  switch (pick(3)) {
  case 0:
    for (size_t k = 1 + pick(4); k > 0; --k)
      b[pick(b.size())] ^= static_cast<uint8_t>(1 + pick(255));
    break;
  default: {
    const size_t p = places[pick(std::size(places))];
    const uint32_t v = edges[pick(std::size(edges))];
    for (size_t i = 0; i < (pick(2) ? 2u : 4u) && p + i < b.size(); ++i)
      b[p + i] = static_cast<uint8_t>(v >> (8 * i));
    break;
  }
  }
}

// Changes the id or the length of one such record, drops or doubles it, or
// cuts the stream inside it.
Bytes MutateFrame(std::vector<RawRecord> recs, std::mt19937& rng) {
  auto pick = [&](size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; };
  const std::vector<size_t> at = ObjectRecords(recs, true);
  if (at.empty())
    return StreamOf(recs);
  const size_t i = at[pick(at.size())];
  const uint16_t ids[] = {0x000A, 0x003C, 0x005D, 0x01B6, 0x001C, 0x01B2, 0x01BE, 0x00EC, 0x0809, 0x0203};
  const size_t kind = pick(5);
  if (kind > 0)
    return ReframeRecord(recs, i, kind - 1, rng);
  recs[i].id = ids[pick(std::size(ids))];
  return StreamOf(recs);
}

} // namespace

TEST(XlsObjectsRobust, ChangedObjectRecordsOpenOrFailCleanly) {
  int messages = 0;
  platform::SetShowMessageHook([&](const std::string&) { ++messages; });
  std::vector<RobustSource> sources;
  const std::string path = TempPath("objects.xls");
  for (const char* writer : {"writeexcel", "libreoffice", "gnumeric", "poi"})
    ASSERT_TRUE(AddSources(std::string(XLS_FIXTURES "/objects/") + writer + "_objects.xls", path, sources)) << writer;
  SheetDialogAnswerer answer(GetCurrentThreadId());
  Watchdog watchdog(10000);
  std::mt19937 rng(20261215);
  const int rounds = 1500;
  for (int i = 0; i < rounds; ++i) {
    const RobustSource& src = sources[static_cast<size_t>(i) % sources.size()];
    std::vector<RawRecord> recs = RecordsOf(src.stream);
    const bool bodiesOnly = rng() % 2 == 0;
    Bytes m;
    if (bodiesOnly) {
      for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k)
        MutateBody(recs, rng);
      m = StreamOf(recs);
    } else {
      m = MutateFrame(recs, rng);
    }
    int32_t rc = -1;
    const std::vector<std::string> fields = ImportWatched(path, m, watchdog, i, rc);
    ASSERT_TRUE(rc == 0 || rc == 1) << i;
    if (bodiesOnly && rc == 0) {
      EXPECT_EQ(fields, src.fields) << "round " << i;
    }
  }
  answer.Stop();
  DeleteFileA(path.c_str());
  platform::SetShowMessageHook(nullptr);
  RecordProperty("messages", messages);
}
