// Robustness of the import with a fixed seed on the workbooks with pictures:
// the drawing group and the sheet drawings changed record by record (lengths,
// counts, instance bits, types, the sizes and data of picture records), and
// their BIFF records dropped, doubled, cut or given other lengths. Every
// import answers within a time limit and leaves no file in the temporary
// folder; where only drawing bytes changed (no BIFF id or length), it answers
// 0 with the cells of the unchanged workbook.
#include <windows.h>
#include <gtest/gtest.h>

#include <random>

#include "book_builder.h"
#include "dialog_answer.h"
#include "drawing_builder.h"
#include "main.h"
#include "robust_util.h"
#include "platform/messages.h"

using namespace xlstest;

namespace {

using Rng = std::mt19937;

size_t Pick(Rng& rng, size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; }

void Put16(Bytes& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 2 && at + i < b.size(); ++i)
    b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4 && at + i < b.size(); ++i)
    b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The places of the drawing records' headers in drawing data, walking into
// containers and store entries as the reader does.
std::vector<size_t> Headers(const Bytes& d) {
  std::vector<size_t> at;
  for (size_t p = 0; p + 8 <= d.size();) {
    at.push_back(p);
    const unsigned word = d[p] | (d[p + 1] << 8), type = d[p + 2] | (d[p + 3] << 8);
    const uint32_t length = d[p + 4] | (d[p + 5] << 8) | (d[p + 6] << 16) | (uint32_t(d[p + 7]) << 24);
    if ((word & 0xF) == 0xF)
      p += 8;
    else if (type == 0xF007)
      p += 8 + 36 + (p + 8 + 33 < d.size() ? d[p + 8 + 33] : 0);
    else
      p += 8 + std::min<uint64_t>(length, d.size());
  }
  return at;
}

// Changes one drawing record of the data: its length, instance, type, a
// count or size in its body, or bytes of its body.
void MutateDrawing(Bytes& d, Rng& rng) {
  const std::vector<size_t> headers = Headers(d);
  if (headers.empty())
    return;
  const size_t h = headers[Pick(rng, headers.size())];
  const unsigned type = d[h + 2] | (d[h + 3] << 8);
  const uint32_t length = d[h + 4] | (d[h + 5] << 8) | (d[h + 6] << 16) | (uint32_t(d[h + 7]) << 24);
  const uint32_t sizes[] = {0, 1, 7, 8, 16, 17, 18, 33, 34, 36, length - 1, length + 1, length * 2, 0x7FFFFFFF,
                            0xFFFFFFFF, static_cast<uint32_t>(rng())};
  const size_t body = h + 8;
  switch (Pick(rng, 7)) {
  case 0: Put32(d, h + 4, sizes[Pick(rng, std::size(sizes))]); break;
  case 1: { // instance bits: a second UID, bit 11, a count, any
    unsigned word = d[h] | (d[h + 1] << 8);
    const unsigned flips[] = {0x10, 0x8000, 0x7FF0, static_cast<unsigned>(rng()) & 0xFFF0};
    word ^= flips[Pick(rng, std::size(flips))];
    Put16(d, h, word);
    break;
  }
  case 2: { // another type, in the range or out of it
    const unsigned types[] = {0xF007, 0xF00B, 0xF010, 0xF01A, 0xF01B, 0xF01D, 0xF01E, 0xF01F, 0xF006, 0xF005, 0xF11B,
                              0xF000, 0xE00B, static_cast<unsigned>(0xF000 + Pick(rng, 0x200))};
    Put16(d, h + 2, types[Pick(rng, std::size(types))]);
    break;
  }
  case 3: // the sizes of a metafile picture record (after one or two UIDs)
    if (type >= 0xF018 && type <= 0xF117) {
      const size_t uid = Pick(rng, 2) ? 16 : 32;
      const size_t fields[] = {0, 28, 32};
      const size_t f = body + uid + fields[Pick(rng, std::size(fields))];
      if (f == body + uid + 32)
        d[std::min(f, d.size() - 1)] = static_cast<uint8_t>(Pick(rng, 2) ? 0 : rng());
      else
        Put32(d, f, sizes[Pick(rng, std::size(sizes))]);
    }
    break;
  case 4: // a store entry's name length, a property count or id, a cluster count
    if (type == 0xF007)
      d[std::min(body + 33, d.size() - 1)] = static_cast<uint8_t>(rng());
    else if (type == 0xF00B)
      Put16(d, body + 6 * Pick(rng, 4), static_cast<uint32_t>(Pick(rng, 2) ? 0xC105 : rng()));
    else if (type == 0xF006)
      Put32(d, body + 4, sizes[Pick(rng, std::size(sizes))]);
    else
      Put32(d, body + Pick(rng, 20), sizes[Pick(rng, std::size(sizes))]);
    break;
  default: // bytes of the body (picture data, a deflate stream, an anchor)
    for (size_t k = 1 + Pick(rng, 4); k > 0 && length > 0; --k) {
      const size_t at = body + Pick(rng, std::min<size_t>(length, d.size() - std::min(d.size(), body)));
      if (at < d.size())
        d[at] ^= static_cast<uint8_t>(1 + Pick(rng, 255));
    }
    break;
  }
}

bool IsDrawing(uint16_t id) { return id == 0x00EB || id == 0x00EC; }

// Changes the bytes of the drawing group (over its records) or of one sheet
// drawing record, keeping every BIFF record's id and length.
void MutateDrawingBytes(std::vector<RawRecord>& recs, Rng& rng) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < recs.size(); ++i)
    if (IsDrawing(recs[i].id))
      starts.push_back(i);
  if (starts.empty())
    return;
  const size_t first = starts[Pick(rng, starts.size())];
  size_t last = first + 1;
  if (recs[first].id == 0x00EB)
    while (last < recs.size() && (recs[last].id == 0x003C || recs[last].id == 0x00EB))
      ++last;
  Bytes d;
  for (size_t i = first; i < last; ++i)
    d.insert(d.end(), recs[i].body.begin(), recs[i].body.end());
  if (d.size() < 8)
    return;
  for (size_t k = 1 + Pick(rng, 2); k > 0; --k)
    MutateDrawing(d, rng);
  size_t at = 0;
  for (size_t i = first; i < last; ++i) {
    std::copy(d.begin() + static_cast<long>(at), d.begin() + static_cast<long>(at + recs[i].body.size()),
              recs[i].body.begin());
    at += recs[i].body.size();
  }
}

// Drops, doubles or cuts a drawing record or one of the drawing group's
// CONTINUE records, or gives it another length.
Bytes MutateDrawingFrame(std::vector<RawRecord> recs, Rng& rng) {
  std::vector<size_t> at;
  for (size_t i = 0; i < recs.size(); ++i)
    if (IsDrawing(recs[i].id) || (recs[i].id == 0x003C && i > 0 && (IsDrawing(recs[i - 1].id) || recs[i - 1].id == 0x003C)))
      at.push_back(i);
  if (at.empty())
    return StreamOf(recs);
  const size_t i = at[Pick(rng, at.size())];
  return ReframeRecord(recs, i, Pick(rng, 4), rng);
}

} // namespace

TEST(XlsPicturesRobust, ChangedDrawingsOpenAndLeaveNoFile) {
  int messages = 0;
  platform::SetShowMessageHook([&](const std::string&) { ++messages; });
  platform::SetMessageDialogHook([&](const std::string&, const std::string&, UINT) {
    ++messages;
    return IDOK;
  });
  PrivateTempFolder temp("robust");
  std::vector<RobustSource> sources;
  const std::string path = TempPath("pictures.xls");
  for (const char* writer : {"writeexcel", "poi", "libreoffice"})
    ASSERT_TRUE(AddSources(std::string(XLS_FIXTURES "/pictures/") + writer + "_pictures.xls", path, sources)) << writer;
  ASSERT_TRUE(temp.Files().empty());
  SheetDialogAnswerer answer(GetCurrentThreadId());
  Watchdog watchdog(10000);
  Rng rng(20261216);
  const int rounds = 1500;
  for (int i = 0; i < rounds; ++i) {
    const RobustSource& src = sources[static_cast<size_t>(i) % sources.size()];
    std::vector<RawRecord> recs = RecordsOf(src.stream);
    const bool bytesOnly = rng() % 3 != 0;
    Bytes m;
    if (bytesOnly) {
      MutateDrawingBytes(recs, rng);
      m = StreamOf(recs);
    } else {
      m = MutateDrawingFrame(recs, rng);
    }
    int32_t rc = -1;
    const std::vector<std::string> fields = ImportWatched(path, m, watchdog, i, rc);
    ASSERT_TRUE(rc == 0 || rc == 1) << i;
    if (bytesOnly) {
      EXPECT_EQ(rc, 0) << "round " << i;
      EXPECT_EQ(fields, src.fields) << "round " << i;
    }
    const std::vector<std::string> left = temp.Files();
    ASSERT_TRUE(left.empty()) << "round " << i << ": " << left.front();
  }
  answer.Stop();
  DeleteFileA(path.c_str());
  platform::SetShowMessageHook(nullptr);
  platform::SetMessageDialogHook(nullptr);
  RecordProperty("messages", messages);
}
