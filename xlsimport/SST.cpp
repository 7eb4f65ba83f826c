/*
 * Keeps a workbook's shared strings, each entry with its bytes, 16-bit hash, character count,
 * options and reference count. AddSSTString reuses an equal 8-bit entry, found by hash and bytes,
 * and counts the reference. ReadSST fills the entries from an SST record and its CONTINUE records
 * through SSTReader, which bounds every read by the bytes left in the current record. A string
 * that crosses a record boundary is gathered in parts and joined; it is widened to two bytes a
 * character when any part is wide.
 */
#include "SST.h"

#include <cstring>

#include "XLSResourceStrings.h"
#include "XLSStream.h"
#include "XLSUtils.h"
#include "platform/exceptions.h"
#include "platform/strutil.h"

namespace xls {

int TSST2::AddSSTString(const std::string& text) {
  // A longer text would not fit the 16-bit charCount.
  if (text.size() > 65535)
    throw platform::Exception(SInvalidValue);
  // total_ counts every string added, repeats included, while the entries hold each distinct text
  // once.
  ++total_;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  uint16_t hash = static_cast<uint16_t>(StringHash16(bytes, text.size()));
  // Only 8-bit entries can match, so a text read as wide from a file is never shared with an added
  // one.
  int found = FindEntry(hash, bytes, text.size());
  if (found >= 0) {
    ++entries_[static_cast<size_t>(found)]->refCount;
    return found;
  }
  auto e = std::make_unique<Entry>();
  e->hash = hash;
  e->refCount = 1;
  e->charCount = static_cast<uint16_t>(text.size());
  e->option = 0;
  e->data.assign(bytes, bytes + text.size());
  entries_.push_back(std::move(e));
  return Count() - 1;
}

TSST2::Entry* TSST2::AddReference(int index) {
  if (index < 0 || index >= Count())
    throw platform::Exception(platform::Format(SSSTIndexRange, index, Count()));
  Entry* e = entries_[static_cast<size_t>(index)].get();
  ++e->refCount;
  return e;
}

const uint8_t* TSST2::GetTextPointer(int index) const { return entries_[static_cast<size_t>(index)]->data.data(); }

void TSST2::GetSSTString(int index, std::string& text) const {
  text.clear();
  if (index < 0 || index >= Count())
    return;
  const Entry& e = *entries_[static_cast<size_t>(index)];
  // Option bit 0 means two little-endian bytes a character, turned into ANSI text through a wide
  // string.
  if (e.option & 1) {
    std::wstring units(e.charCount, L'\0');
    for (size_t i = 0; i < e.charCount; ++i)
      units[i] = static_cast<wchar_t>(e.data[2 * i] | (e.data[2 * i + 1] << 8));
    text = platform::WideToAnsi(units.data(), units.size());
  } else {
    text.assign(reinterpret_cast<const char*>(e.data.data()), e.charCount);
  }
}

int TSST2::FindEntry(uint16_t hash, const uint8_t* text, size_t length) const {
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& e = *entries_[i];
    // The hash is compared first so that most entries need no memcmp; length 0 skips memcmp, whose
    // data may be empty.
    if (e.hash == hash && !(e.option & 1) && e.charCount == length &&
        (length == 0 || std::memcmp(e.data.data(), text, length) == 0))
      return static_cast<int>(i);
  }
  return -1;
}

void TSST2::Clear() {
  total_ = 0;
  entries_.clear();
}

namespace {

// Reading state of one SST: the bytes of the current record not yet read.
// Every field is bounded by them; a table that runs past its records, or a
// stream that ends early, fails as a damaged table.
class SSTReader {
public:
  explicit SSTReader(TXLSStream& stream) : s_(stream) {}

  [[noreturn]] static void Damaged() { throw platform::Exception(SContinueMissing); }

  void FirstHeader() {
    TBIFFHeader h;
    // The first record's id is not checked here; only its length is used.
    if (s_.ReadRecordHeader(h) != 4)
      Damaged();
    left_ = h.length;
  }

  void Continuation() {
    TBIFFHeader h;
    // Any record other than CONTINUE (0x003C) means the table was cut short.
    if (s_.ReadRecordHeader(h) != 4 || h.id != 0x003C)
      throw platform::Exception(SContinueMissing);
    left_ = h.length;
  }

  // A field inside the current record.
  void Field(void* p, uint32_t n) {
    // A fixed-size field may not cross into the next record.
    if (n > left_)
      Damaged();
    Exact(p, n);
  }
  uint8_t U8() {
    uint8_t b[1];
    Field(b, 1);
    return b[0];
  }
  uint16_t U16() {
    uint8_t b[2];
    Field(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
  }
  uint32_t U32() {
    uint8_t b[4];
    Field(b, 4);
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
  }

  // n bytes across record boundaries (no flag byte at them); a null
  // destination skips them.
  void Bytes(uint8_t* dest, uint64_t n) {
    // The whole stream is checked first, so a large n fails at once instead of looping through
    // continuations past the end.
    if (n > Remaining())
      Damaged();
    // Reading 10 bytes with 4 left takes those 4, reads the next CONTINUE header, then takes 6.
    while (n > left_) {
      uint32_t part = left_;
      Take(dest, part);
      if (dest)
        dest += part;
      n -= part;
      Continuation();
    }
    Take(dest, static_cast<uint32_t>(n));
  }

  // Moves to the end of the current record.
  void SkipRest() {
    if (left_ > 0)
      s_.Seek(static_cast<int32_t>(left_), 1);
    left_ = 0;
  }

  uint32_t Left() const { return left_; }

private:
  // Bytes of the stream after the current position.
  uint64_t Remaining() {
    int64_t size = static_cast<uint32_t>(s_.GetSize());
    int64_t pos = static_cast<uint32_t>(s_.GetPosition());
    return size > pos ? static_cast<uint64_t>(size - pos) : 0;
  }
  void Take(uint8_t* dest, uint32_t n) {
    if (n == 0)
      return;
    if (dest) {
      Exact(dest, n);
    } else {
      // Skipped bytes are seeked over rather than read; Exact lowers left_ for read bytes the same
      // way.
      s_.Seek(static_cast<int32_t>(n), 1);
      left_ -= n;
    }
  }
  void Exact(void* p, uint32_t n) {
    if (n == 0)
      return;
    if (s_.Read(p, static_cast<int32_t>(n)) != static_cast<int32_t>(n))
      Damaged();
    left_ -= n;
  }

  TXLSStream& s_;
  uint32_t left_ = 0;
};

struct Part {
  bool wide;
  bool oddFlag; // flag byte odd but not 1
  std::vector<uint8_t> bytes;
};

} // namespace

void TSST2::ReadSST(TXLSStream& stream) {
  SSTReader r(stream);
  r.FirstHeader();
  total_ = static_cast<int32_t>(r.U32());
  int32_t n = static_cast<int32_t>(r.U32());
  // k starts at 1 so that errors name the string by its 1-based number.
  for (int32_t k = 1; k <= n; ++k) {
    // A string whose record was used up starts at the header of the next CONTINUE record.
    if (r.Left() == 0)
      r.Continuation();
    auto e = std::make_unique<Entry>();
    uint16_t count = r.U16();
    uint8_t option = r.U8();
    // Bit 0 marks wide text, bit 2 extended data with a 32-bit size, bit 3 rich text with a run
    // count; any other combination is rejected.
    switch (option) {
    case 0: case 1: break;
    case 4: case 5: e->extSize = r.U32(); break;
    case 8: case 9: e->runCount = r.U16(); break;
    case 12: case 13:
      e->runCount = r.U16();
      e->extSize = r.U32();
      break;
    default:
      throw platform::Exception(platform::Format(SUnhandledStringType, option, k));
    }
    bool wide = option & 1;
    // Five wide characters take 10 bytes.
    const uint32_t textSize = wide ? 2u * count : count;
    std::vector<uint8_t> text;
    if (textSize <= r.Left()) {
      text.resize(textSize);
      r.Field(text.data(), textSize);
    } else {
      std::vector<Part> parts;
      uint32_t remaining = count;
      bool partWide = wide, oddFlag = false;
      for (;;) {
        uint32_t wanted = partWide ? 2 * remaining : remaining;
        uint32_t take = wanted < r.Left() ? wanted : r.Left();
        if (partWide && (take & 1))
          SSTReader::Damaged(); // a UTF-16 unit cut by the record's end
        Part p{partWide, oddFlag, std::vector<uint8_t>(take)};
        r.Field(p.bytes.data(), take);
        // Ten 8-bit characters with 6 bytes left take 6 and leave 4; after a flag of 1 the next
        // part wants 8 bytes.
        remaining -= partWide ? take / 2 : take;
        parts.push_back(std::move(p));
        if (remaining == 0)
          break;
        r.Continuation();
        // Each continuation of a string's text starts with a flag byte: 1 makes the rest two bytes
        // a character, any other value one byte.
        uint8_t flag = r.U8();
        partWide = flag == 1;
        oddFlag = (flag & 1) && flag != 1;
      }
      // One wide part makes the whole string wide, and its 8-bit parts are padded with zero high
      // bytes.
      for (const Part& p : parts)
        wide = wide || p.wide;
      for (const Part& p : parts) {
        if (wide && !p.wide) {
          for (uint8_t b : p.bytes) {
            text.push_back(b);
            text.push_back(0);
          }
        } else {
          // An odd flag other than 1 is rejected only when the whole string stays 8-bit.
          if (!wide && p.oddFlag)
            throw platform::Exception(SSplitError);
          text.insert(text.end(), p.bytes.begin(), p.bytes.end());
        }
      }
    }
    e->charCount = count;
    // Strings read from a file start unreferenced; AddReference counts their uses.
    e->refCount = 0;
    // The wide bit is set when any part was wide, so GetSSTString decodes the data two bytes a
    // character.
    e->option = static_cast<uint8_t>(option | (wide ? 1 : 0));
    // The hash covers the text alone, before any runs are appended.
    e->hash = static_cast<uint16_t>(StringHash16(text.data(), text.size()));
    e->data = std::move(text);
    if (e->runCount) {
      size_t at = e->data.size();
      // Formatting runs, four bytes each, are kept after the text in data and may cross records.
      e->data.resize(at + 4u * e->runCount);
      r.Bytes(e->data.data() + at, 4u * e->runCount);
    }
    // The extended data is not used: skipped, never allocated.
    r.Bytes(nullptr, e->extSize);
    entries_.push_back(std::move(e));
  }
  // Moves past whatever is left of the last record.
  r.SkipRest();
}

} // namespace xls
