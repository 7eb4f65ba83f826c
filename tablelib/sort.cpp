// Sort and seek: the records of the current view ordered by a list of key
// fields into a map of view indexes (orderRecs), and a binary search of a
// field value over the positions. A record's key is the display texts of
// its key fields (dates as stored, negative numbers digit-complemented,
// upper-cased when case is ignored) followed by its own view index, so that
// no two keys are equal. The sort is a quicksort with an explicit stack and
// a selection sort for small ranges; two key buffers hold the keys of the
// last two entries compared.
#include <cstdlib>

#include "internal.h"

namespace {

const int32_t kMaxSortKeys = 20;         // room in the handle
const size_t kKeyBufferSize = 65536;
const size_t kKeyLimit = 65535;          // bytes of one key
const size_t kIndexWidth = 10;           // "%10d" of the view index
const char kKeyDelimiters[] = ";, \t\n\r";
const int32_t kUncached = -2;
const int32_t kStopped = -1;             // sortRecA of a stopped sort

// How a key part is made straight from the record's bytes, without the
// record buffer: the texts GetStr would give for these fields.
enum class Direct {
  kNone,          // through GetStr
  kText,          // C, L, 0 without trimming: the bytes, zero bytes as blanks
  kInteger,       // I, +: "%10ld" of the value
  kDate,          // D: the 8 stored digits of a valid date
  kStoredNumber,  // N, F shown as stored
};

// One key field and the width its part takes in every key.
struct KeyPart {
  int32_t field;
  size_t width;
  bool numeric;     // digit complement of negative values, right-aligned
  bool measured;    // width: the longest text of the view
  bool dateTime;    // a binary date-time: its 14-digit text
  Direct direct;
  size_t offset;    // of the field in the record
};

// Reads the record of a view index into the record buffer, as ReadRecord
// would read it with no order in force: through the filter map, then the
// after-read hook. The table's records are read from a view of the file
// mapped once for the sort (one copy per record instead of a seek and a
// read); where no view can be mapped, by a seek and a read each.
class RecordSource {
 public:
  explicit RecordSource(TableHandle* h) : h_(h), length_(vesk::RecordLength(h)) {
    const uint64_t records = vesk::RecordCount(h);
    const uint64_t bytes = uint64_t(vesk::HeaderLength(h)) + records * length_;
    if (length_ == 0 || records == 0 || bytes > uint64_t(SIZE_MAX / 2)) return;
    mapping_ = CreateFileMappingA(h->tableFile, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping_) return;
    view_ = static_cast<const uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, SIZE_T(bytes)));
    if (view_) mapped_ = int64_t(records);
  }
  ~RecordSource() {
    if (view_) UnmapViewOfFile(view_);
    if (mapping_) CloseHandle(mapping_);
  }
  RecordSource(const RecordSource&) = delete;
  RecordSource& operator=(const RecordSource&) = delete;

  bool mapped() const { return view_ != nullptr; }

  // The record's bytes in the view; NULL when it lies outside.
  const uint8_t* Locate(int32_t entry) const {
    int64_t p;
    if (!Physical(entry, &p) || p >= mapped_) return nullptr;
    return view_ + vesk::HeaderLength(h_) + size_t(p) * length_;
  }

  bool Read(int32_t entry) {
    if (const uint8_t* record = Locate(entry)) {
      memcpy(h_->recordBuffer, record, length_);
    } else {
      int64_t p;
      DWORD got = 0;
      if (!Physical(entry, &p) ||
          !vesk::SeekTo(h_->tableFile, int64_t(vesk::HeaderLength(h_)) + p * int64_t(length_)) ||
          !ReadFile(h_->tableFile, h_->recordBuffer, DWORD(length_), &got, nullptr) || got != length_)
        return false;
    }
    if (h_->afterReadHook) h_->afterReadHook(h_);
    return true;
  }

 private:
  // The physical record of a view index: through the filter map.
  bool Physical(int32_t entry, int64_t* p) const {
    *p = entry;
    if (h_->useFilterMap && h_->filterRecs) {
      if (entry < 0 || entry >= h_->filterRecCount) return false;
      *p = h_->filterRecs[entry];
    }
    return *p >= 0 && *p < int64_t(vesk::RecordCount(h_)) && length_ > 0;
  }

  TableHandle* h_;
  size_t length_;
  HANDLE mapping_ = nullptr;
  const uint8_t* view_ = nullptr;
  int64_t mapped_ = 0;  // records in the view
};

// The key of one cached entry. Without hooks the parts are built only as
// far as comparisons need them, from the record's bytes in the mapped view;
// with a hook (which sees every record read, and the whole key text) the
// key is built whole when its entry is cached.
struct Key {
  char* text;
  size_t length;
  int32_t next;     // the next part to build
  bool complete;    // the index is appended
  int32_t entry;
  const uint8_t* record;
};

struct SortRun {
  TableHandle* h;
  KeyPart parts[kMaxSortKeys];
  int32_t partCount;
  RecordSource* source;
  bool lazy;
  Key a, b;
  int32_t loaded;   // the entry whose record the record buffer holds (lazy), -1 none
  bool readFailed;
};

enum class SortResult { kSorted, kStopped, kRefused, kFailed };

bool Stopped(const TableHandle* h) { return h->sortRecA == kStopped; }

// "%10d" of a non-negative view index.
void PutIndex(char* out, int32_t v) {
  uint32_t u = uint32_t(v);
  for (int i = int(kIndexWidth) - 1; i >= 0; --i) {
    out[i] = u || i == int(kIndexWidth) - 1 ? char('0' + u % 10) : ' ';
    u /= 10;
  }
}

// n decimal digits of a value from 0 to 10^n - 1.
void PutDigits(char* out, int32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) {
    out[i] = char('0' + v % 10);
    v /= 10;
  }
}

// The digit complement of a negative number's text: a blank or '-' first
// becomes '0', then every character but '.' becomes 0x3A minus itself.
void Complement(char* text, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char c = text[i] == ' ' || text[i] == '-' ? '0' : text[i];
    if (c != '.') c = char(0x3A - c);
    text[i] = c;
  }
}

// A part from GetStr's text of the record in the record buffer, dateFormat
// raised by 4 (dates as stored); at most room bytes. Its length.
size_t GenericPart(TableHandle* h, const KeyPart& part, char* out, size_t room) {
  const int32_t dateFormat = h->dateFormat;
  h->dateFormat = int32_t(uint32_t(dateFormat) + 4u);
  const size_t w = part.width;
  size_t n = 0;
  if (part.dateTime && GetDateTime(h, part.field) == 0 && room >= 14) {
    const DTRecord d = GetDT(h, part.field);
    PutDigits(out, d.year, 4);
    PutDigits(out + 4, d.month + 1, 2);
    PutDigits(out + 6, d.day, 2);
    PutDigits(out + 8, d.hours, 2);
    PutDigits(out + 10, d.minutes, 2);
    PutDigits(out + 12, d.seconds, 2);
    h->dateFormat = dateFormat;
    return 14;
  }
  // The bytes GetStr does not write read as zero.
  char* s = h->stringBuffer;
  if (!part.numeric) memset(s, 0, w + 1 < size_t(kStringBufferSize) ? w + 1 : size_t(kStringBufferSize));
  GetStr(h, part.field);
  h->dateFormat = dateFormat;
  if (part.numeric) {
    // Right-aligned in the width; a longer text is taken whole.
    const size_t textLength = strnlen(s, kStringBufferSize);
    size_t pad = textLength < w ? w - textLength : 0;
    if (pad > room) pad = room;
    memset(out, ' ', pad);
    n = pad;
    const size_t take = textLength < room - n ? textLength : room - n;
    memcpy(out + n, s, take);
    n += take;
    if (memchr(out, '-', n)) Complement(out, n);
  } else if (!vesk::IsField(h, part.field)) {
    // A calculated text: its own bytes, padded with blanks to the width
    // (what follows its end is left from the substitution).
    const size_t textLength = strnlen(s, kStringBufferSize);
    n = textLength < room ? textLength : room;
    memcpy(out, s, n);
    for (; n < w && n < room; ++n) out[n] = ' ';
  } else {
    // The first w bytes with zero bytes as blanks, then what the text holds
    // beyond them.
    const size_t first = w < room ? w : room;
    for (; n < first; ++n) out[n] = s[n] ? s[n] : ' ';
    for (size_t i = w; i < size_t(kStringBufferSize) && s[i] && n < room; ++i) out[n++] = s[i];
  }
  return n;
}

// The part straight from the record's bytes, as GenericPart would make it;
// false when this record needs GetStr.
bool DirectPart(const SortRun& run, const KeyPart& part, const uint8_t* record, char* out, size_t room,
                size_t* n) {
  const uint8_t* src = record + part.offset;
  switch (part.direct) {
    case Direct::kText: {
      const size_t w = part.width;
      if (w > room) return false;
      for (size_t i = 0; i < w; ++i) out[i] = src[i] ? char(src[i]) : ' ';
      *n = w;
      return true;
    }
    case Direct::kInteger: {
      const size_t w = part.width;  // 11
      if (w > room) return false;
      int32_t v;
      memcpy(&v, src, 4);
      uint32_t u = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
      size_t i = w;
      do {
        out[--i] = char('0' + u % 10);
        u /= 10;
      } while (u);
      if (v < 0) out[--i] = '-';
      memset(out, ' ', i);
      if (v < 0) Complement(out, w);
      *n = w;
      return true;
    }
    case Direct::kDate: {
      if (room < 8) return false;
      int digits[8];
      for (int i = 0; i < 8; ++i) {
        if (src[i] < '0' || src[i] > '9') return false;
        digits[i] = src[i] - '0';
      }
      const int year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
      const int month = digits[4] * 10 + digits[5], day = digits[6] * 10 + digits[7];
      static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
      if (month < 1 || month > 12 || day < 1) return false;
      if (day > kDays[month - 1] + (month == 2 && if_leap_year(year) ? 1 : 0)) return false;
      memcpy(out, src, 8);
      *n = 8;
      return true;
    }
    case Direct::kStoredNumber: {
      const size_t w = part.width;
      if (w > room || !vesk::NumberShownAsStored(run.h, run.h->fields[part.field], reinterpret_cast<const char*>(src)))
        return false;
      memcpy(out, src, w);
      if (memchr(out, '-', w)) Complement(out, w);
      *n = w;
      return true;
    }
    default:
      return false;
  }
}

// Adds the key's next part, or its index when every part is there.
void ExtendKey(SortRun& run, Key& key) {
  TableHandle* h = run.h;
  const size_t limit = kKeyLimit - kIndexWidth;
  if (key.next < run.partCount) {
    const KeyPart& part = run.parts[key.next++];
    const size_t start = key.length;
    char* out = key.text + start;
    size_t n = 0;
    if (!run.lazy || !DirectPart(run, part, key.record, out, limit - start, &n)) {
      if (run.lazy && run.loaded != key.entry) {
        memcpy(h->recordBuffer, key.record, vesk::RecordLength(h));
        run.loaded = key.entry;
      }
      n = GenericPart(h, part, out, limit - start);
    }
    key.length += n;
    // The key's text ends at a zero byte (a complemented ':').
    if (const void* zero = memchr(out, 0, n)) {
      key.length = size_t(static_cast<const char*>(zero) - key.text);
      key.next = run.partCount;
    }
    if (run.lazy && h->ignoreCase) {
      // The built-in upper-casings go byte by byte, so a part can be
      // upper-cased by itself.
      key.text[key.length] = 0;
      vesk::FoldCase(h, out, h->ansiText);
    }
    return;
  }
  if (!run.lazy) {
    key.text[key.length] = 0;
    vesk::FoldCase(h, key.text, h->ansiText);
    key.length = strnlen(key.text, limit);
  }
  PutIndex(key.text + key.length, key.entry);
  key.length += kIndexWidth;
  key.text[key.length] = 0;
  key.complete = true;
}

// Caches entry in key; with a hook the record is read and the key built
// whole. A record that cannot be read stops the sort.
bool make_sort_key(SortRun& run, Key& key, int32_t entry) {
  key.entry = entry;
  key.length = 0;
  key.next = 0;
  key.complete = false;
  key.record = nullptr;
  const bool read = run.lazy ? (key.record = run.source->Locate(entry)) != nullptr : run.source->Read(entry);
  if (!read) {
    run.readFailed = true;
    run.h->sortRecA = kStopped;
    return false;
  }
  if (!run.lazy)
    while (!key.complete) ExtendKey(run, key);
  return true;
}

// strncmp of A's key and B's over the length of A's, building parts only
// until the keys differ.
int CompareKeys(SortRun& run) {
  Key& a = run.a;
  Key& b = run.b;
  size_t pos = 0;
  for (;;) {
    const size_t m = a.length < b.length ? a.length : b.length;
    if (m > pos) {
      const int c = memcmp(a.text + pos, b.text + pos, m - pos);
      if (c) return c < 0 ? -1 : 1;
      pos = m;
    }
    if (a.length == m && a.complete) return 0;
    if (b.length == m && b.complete) return 1;  // B's terminating zero
    ExtendKey(run, a.length == m ? a : b);
  }
}

// Compares the keys of two entries; the abort callback is asked after
// each comparison.
int compare_records(SortRun& run, int32_t a, int32_t b) {
  TableHandle* h = run.h;
  if (Stopped(h)) return 0;
  if (a != h->sortRecA) {
    h->sortRecA = a;
    if (!make_sort_key(run, run.a, a)) return 0;
  }
  if (b != h->sortRecB) {
    h->sortRecB = b;
    if (!make_sort_key(run, run.b, b)) return 0;
  }
  int r = CompareKeys(run);
  if (h->sortAbortHook) {
    if (h->sortAbortHook()) h->sortRecA = kStopped;
    run.loaded = -1;  // the host may have read records
  }
  if (h->descending) r = -r;
  return r;
}

void swap_items(int32_t* a, int32_t* b) {
  if (a == b) return;
  const int32_t t = *a;
  *a = *b;
  *b = t;
}

// Selection sort of base[lo..hi]: the largest element goes last.
void short_sort(SortRun& run, int32_t* base, ptrdiff_t lo, ptrdiff_t hi) {
  while (hi > lo && !Stopped(run.h)) {
    ptrdiff_t max = lo;
    for (ptrdiff_t p = lo + 1; p <= hi; ++p)
      if (compare_records(run, base[p], base[max]) > 0) max = p;
    swap_items(&base[max], &base[hi]);
    --hi;
  }
}

// Quicksort of count entries with an explicit stack of pending ranges: the
// larger part of each partition is pushed and the smaller one continued,
// so the stack never holds more than log2(count) ranges.
void quick_sort(SortRun& run, int32_t* base, size_t count) {
  if (count < 2) return;
  const int kStackSize = 32;
  ptrdiff_t lowStack[kStackSize], highStack[kStackSize];
  int stacked = 0;
  ptrdiff_t lo = 0, hi = ptrdiff_t(count) - 1;
  for (;;) {
    const ptrdiff_t size = hi - lo + 1;
    bool next = true;  // take the next range from the stack
    if (size <= 8) {
      short_sort(run, base, lo, hi);
      if (Stopped(run.h)) return;
    } else {
      swap_items(&base[lo + size / 2], &base[lo]);
      ptrdiff_t l = lo, g = hi + 1;
      for (;;) {
        do ++l;
        while (l <= hi && compare_records(run, base[l], base[lo]) <= 0);
        if (Stopped(run.h)) return;
        do --g;
        while (g > lo && compare_records(run, base[g], base[lo]) >= 0);
        if (Stopped(run.h)) return;
        if (g < l) break;
        swap_items(&base[l], &base[g]);
      }
      swap_items(&base[lo], &base[g]);
      if (g - 1 - lo >= hi - l) {
        if (lo + 1 < g) {
          lowStack[stacked] = lo;
          highStack[stacked++] = g - 1;
        }
        if (l < hi) {
          lo = l;
          next = false;
        }
      } else {
        if (l < hi) {
          lowStack[stacked] = l;
          highStack[stacked++] = hi;
        }
        if (lo + 1 < g) {
          hi = g - 1;
          next = false;
        }
      }
    }
    if (next) {
      if (stacked == 0) return;
      --stacked;
      lo = lowStack[stacked];
      hi = highStack[stacked];
    }
  }
}

// The width of a key field's part. Dates as stored: 8 and 14 (a date-time
// stored as two binary numbers gives the digits of its text form, so that
// its keys order by time). Numbers are
// right-aligned in the width of their display text: the field's length for
// N and F, 11 for I and + ("%10ld" of -2147483648), 24 for Y; B and O
// doubles and calculated fields are measured over the view (the longest
// text). Any other field: its length.
void DescribePart(TableHandle* h, int32_t f, KeyPart* part) {
  part->field = f;
  part->width = 0;
  part->measured = false;
  part->dateTime = false;
  part->direct = Direct::kNone;
  part->offset = 0;
  part->numeric = if_digit_type(h, f) != 0;
  if (!vesk::IsField(h, f)) {
    part->measured = true;
    return;
  }
  const FieldEntry& e = h->fields[f];
  const size_t length = size_t(vesk::FieldLength(e));
  Direct direct = Direct::kNone;
  switch (e.type) {
    case 'D':
      part->width = 8;
      if (length == 8) direct = Direct::kDate;
      break;
    case 'T':
      part->width = 14;
      part->dateTime = length == 8;
      break;
    case '@': part->width = 14; break;
    case 'I': case '+':
      part->width = 11;
      if (length >= 4) direct = Direct::kInteger;
      break;
    case 'Y': part->width = 24; break;
    case 'O': part->measured = true; break;
    case 'B':
      if (part->numeric) part->measured = true;
      else part->width = length;
      break;
    case 'N': case 'F':
      part->width = length;
      direct = Direct::kStoredNumber;
      break;
    case 'C': case 'L': case '0':
      part->width = length;
      if (h->trimMode == 0 && length < size_t(kStringBufferSize)) direct = Direct::kText;
      break;
    default: part->width = length; break;
  }
  // Only a field that lies within the record is read from its bytes.
  if (size_t(e.offset) + (direct == Direct::kInteger ? 4 : length) <= vesk::RecordLength(h)) {
    part->direct = direct;
    part->offset = e.offset;
  }
}

// A key field is a field of the table or a calculated field.
bool KeyFieldValid(TableHandle* h, int32_t f) {
  if (vesk::IsField(h, f)) return true;
  const CalcFieldSlot* s = vesk::CalcSlot(h, f);
  return s && s->name;
}

// The longest text of each measured key part over the view; false when a
// record cannot be read.
bool MeasureParts(SortRun& run, int32_t count) {
  TableHandle* h = run.h;
  bool any = false;
  for (int32_t k = 0; k < run.partCount; ++k) any = any || run.parts[k].measured;
  if (!any) return true;
  const int32_t dateFormat = h->dateFormat;
  h->dateFormat = int32_t(uint32_t(dateFormat) + 4u);
  bool ok = true;
  for (int32_t entry = 0; entry < count && ok; ++entry) {
    if (!run.source->Read(entry)) {
      ok = false;
      break;
    }
    for (int32_t k = 0; k < run.partCount; ++k) {
      KeyPart& part = run.parts[k];
      if (!part.measured) continue;
      const char* s = GetStr(h, part.field);
      const size_t n = s ? strnlen(s, kStringBufferSize) : 0;
      if (n > part.width) part.width = n;
    }
  }
  h->dateFormat = dateFormat;
  return ok;
}

// The sort of real_sort. Refused (nothing changed, the old order kept)
// when the key list is not one of 20 fields at most, when the keys could be
// longer than 65535 bytes, when memory is short, or when a sort is already
// running on the handle (a host callback sorting again).
SortResult RealSort(TableHandle* h, int32_t** order, AbortCallback abort) {
  if (!vesk::IsOpen(h) || !order || h->sortKeyA || h->sortKeyB) return SortResult::kRefused;
  const int32_t keyCount = h->keyFieldCount;
  if (keyCount < 0 || keyCount > kMaxSortKeys || (keyCount > 0 && !h->keyFields)) return SortResult::kRefused;
  SortRun run = {};
  run.h = h;
  run.partCount = keyCount;
  for (int32_t k = 0; k < keyCount; ++k) {
    const int32_t f = h->keyFields[k];
    if (!KeyFieldValid(h, f)) return SortResult::kRefused;
    DescribePart(h, f, &run.parts[k]);
  }

  const int32_t count = reccount(h);
  int32_t* entries = static_cast<int32_t*>(malloc(size_t(count > 0 ? count : 1) * sizeof(int32_t)));
  char* keyA = static_cast<char*>(malloc(kKeyBufferSize));
  char* keyB = static_cast<char*>(malloc(kKeyBufferSize));
  RecordSource source(h);
  run.source = &source;
  SortResult result = SortResult::kRefused;
  if (entries && keyA && keyB) {
    if (!MeasureParts(run, count)) {
      result = SortResult::kFailed;
    } else {
      size_t total = kIndexWidth;
      for (int32_t k = 0; k < keyCount; ++k) total += run.parts[k].width;
      if (total <= kKeyLimit) result = SortResult::kSorted;
    }
  }
  if (result != SortResult::kSorted) {
    free(entries);
    free(keyA);
    free(keyB);
    return result == SortResult::kFailed ? SortResult::kFailed : SortResult::kRefused;
  }

  // Parts are built as comparisons need them where nothing outside the
  // library sees the records or the key texts: no read hook, no
  // upper-casing hook, and upper-casing that goes byte by byte (the ANSI
  // code page is a single-byte one).
  CPINFO cp;
  run.lazy = source.mapped() && !h->afterReadHook && !h->upperCaseHook &&
             (!h->ignoreCase || !h->ansiText || (GetCPInfo(CP_ACP, &cp) && cp.MaxCharSize == 1));
  run.loaded = -1;
  run.a.text = keyA;
  run.b.text = keyB;

  // Records are read with no order in force.
  free(h->orderRecs);
  h->orderRecs = nullptr;
  h->sortAbortHook = abort;
  for (int32_t i = 0; i < count; ++i) entries[i] = i;
  h->sortKeyA = keyA;
  h->sortKeyB = keyB;
  h->sortRecA = kUncached;
  h->sortRecB = kUncached;
  quick_sort(run, entries, size_t(count > 0 ? count : 0));
  h->sortAbortHook = nullptr;
  // A view that a host callback changed under the sort has no order.
  if (Stopped(h) || reccount(h) != count) {
    free(entries);
    *order = nullptr;
    result = run.readFailed || !Stopped(h) ? SortResult::kFailed : SortResult::kStopped;
  } else {
    *order = entries;
  }
  h->sortKeyA = nullptr;
  h->sortKeyB = nullptr;
  free(keyA);
  free(keyB);
  return result;
}

// Compares text with field f's display text at position r over the length
// of text; false when the record cannot be read. With ignoreCase both are
// upper-cased as the sort keys are.
bool SeekCompare(TableHandle* h, int32_t r, int32_t f, const char* text, size_t length, int* result) {
  // A table read through an after-read hook (an enciphered one) gives its
  // field values only with the whole record.
  const bool whole = !vesk::IsField(h, f) || h->afterReadHook;
  if (!(whole ? ReadRecord(h, r) : ReadField(h, r, f))) return false;
  char* s = GetStr(h, f);
  if (!s) return false;
  vesk::FoldCase(h, s, h->ansiText);
  const int c = strncmp(text, s, length);
  *result = c < 0 ? -1 : c > 0 ? 1 : 0;
  return true;
}

}  // namespace

extern "C" {

int32_t VESKAPI get_fields(TableHandle* h, const char* list, int32_t* count, int32_t* indexes) {
  if (!count || !indexes) return 1;
  for (int i = 0; i < 5; ++i) indexes[i] = -1;
  *count = 0;
  if (!vesk::IsOpen(h) || !list) return 1;
  char* copy = _strdup(list);
  if (!copy) return 1;
  int32_t n = 0;
  char* at = nullptr;
  for (char* name = vesk::Tokenize(copy, kKeyDelimiters, &at); name;
       name = vesk::Tokenize(nullptr, kKeyDelimiters, &at)) {
    int32_t f = GetFieldNum(h, name);
    if (f < 0) f = GetCalcI(h, name);
    if (f < 0) {
      if (n < kMaxSortKeys) indexes[n] = -1;
      break;
    }
    if (n == kMaxSortKeys) {
      // More key fields than the handle holds: no key list.
      n = 0;
      indexes[0] = -1;
      break;
    }
    indexes[n++] = f;
  }
  free(copy);
  *count = n;
  return indexes[0] == -1 ? 1 : 0;
}

void VESKAPI real_sort(TableHandle* h, int32_t** order, AbortCallback abort) { RealSort(h, order, abort); }

int32_t VESKAPI SortBase(TableHandle* h, const char* list, AbortCallback abort) {
  // Not while a sort of this handle runs (from its callback).
  if (!vesk::IsOpen(h) || h->sortKeyA || h->sortKeyB) return 0;
  if (get_fields(h, list, &h->sortKeyCount, h->sortKeys) != 0) return 0;
  h->keyFieldCount = h->sortKeyCount;
  h->keyFields = h->sortKeys;
  const SortResult r = RealSort(h, &h->orderRecs, abort);
  return r == SortResult::kSorted || r == SortResult::kStopped ? 1 : 0;
}

int32_t VESKAPI SeekValue(TableHandle* h, int32_t f, const char* text, int32_t exact) {
  if (!vesk::IsOpen(h) || !text || !KeyFieldValid(h, f)) return -1;
  char* key = _strdup(text);
  if (!key) return -1;
  vesk::FoldCase(h, key, h->ansiText);
  const size_t length = strlen(key);
  const int32_t n = reccount(h);
  int32_t found = -1;
  int r = 0;
  if (n == 1) {
    if (SeekCompare(h, 0, f, key, length, &r) && r == 0) found = 0;
  } else {
    int32_t lo = 0, hi = n, mid = n / 2, last = -1;
    bool failed = false;
    while (mid != last && mid < hi && mid >= 0) {
      if (!SeekCompare(h, mid, f, key, length, &r)) {
        failed = true;
        break;
      }
      last = mid;
      if (r == 0) {
        found = mid;
        break;
      }
      if (r < 0) {
        hi = mid;
        const int32_t step = (mid - lo) / 2;
        mid -= step > 1 ? step : 1;
      } else {
        lo = mid;
        const int32_t step = (hi - mid) / 2;
        mid += step > 1 ? step : 1;
      }
    }
    if (found < 0 && !failed && !exact) found = mid;
  }
  free(key);
  return found;
}

}  // extern "C"
