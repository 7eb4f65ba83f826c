// Filters: condition texts such as NAME='SMITH'&AGE>30 tested on every
// record of the current view; the passing physical record numbers become the
// filter map. A text is split at '&' and '|' into comparisons; each has the
// current record's field values put in place of the field names and is
// compared numerically or as text; the results are joined with * and + and
// evaluated by the expression evaluator.
#include <cstdlib>

#include "internal.h"

namespace {

#pragma pack(push, 1)
// The work area of a filter scan, zero-filled when allocated.
struct FilterWork {
  char combined[1024];       // the arithmetic text of the current record
  char part[1024];           // the part being evaluated
  int32_t separators[1024];  // positions of '&' and '|', the last the text's length
  int32_t writeIndex;        // into combined
  char left[1024];           // sides of the comparison being evaluated
  char right[1024];
};
#pragma pack(pop)
static_assert(sizeof(FilterWork) == 8196, "filter work area");

const int32_t kCombinedFull = int32_t(sizeof(FilterWork::combined));  // write index of an overflow
const size_t kCompareSize = 255;                                      // one substituted comparison

const char* const kAllRecords = reinterpret_cast<const char*>(intptr_t(-1));

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The work area of the scan in progress, or one kept with the handle for a
// host's direct calls (released by ClearAllFilter).
FilterWork* Work(TableHandle* h) {
  if (!h->filterWork) h->filterWork = calloc(1, sizeof(FilterWork));
  return static_cast<FilterWork*>(h->filterWork);
}

int Balance(const char* text) {
  int d = 0;
  for (; *text; ++text) d += *text == '(' ? 1 : *text == ')' ? -1 : 0;
  return d;
}

// The field named by the word at p: its first 10 word characters compared,
// ignoring case, with the whole of each field name in field order.
int LookupField(const TableHandle* h, const char* p, size_t* length) {
  size_t n = 0;
  while (n < 10 && IsWordChar(p[n])) ++n;
  const char first = p[0] | 0x20;
  for (int i = 0; i < h->numFields; ++i) {
    const char* name = h->fields[i].name;
    if ((name[0] | 0x20) == first && strnlen(name, sizeof h->fields[i].name) == n && _strnicmp(name, p, n) == 0) {
      *length = n;
      return i;
    }
  }
  return -1;
}

void Append(FilterWork* w, char c) {
  if (w->writeIndex >= kCombinedFull - 1) {
    w->writeIndex = kCombinedFull;
    return;
  }
  w->combined[w->writeIndex++] = c;
  w->combined[w->writeIndex] = 0;
}

void Append(FilterWork* w, const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i) Append(w, s[i]);
}

enum Op { kEq, kSame, kContains, kNe, kLt, kGt, kLe, kGe, kNotLt, kNotGt, kNever };

Op ParseOp(char a, char b) {
  if (!b) {
    switch (a) {
      case '=': return kEq;
      case '~': return kContains;
      case '<': return kLt;
      default: return kGt;
    }
  }
  const char op[3] = {a, b, 0};
  struct Pair {
    const char* text;
    Op op;
  } static const kPairs[] = {{"==", kSame}, {"<>", kNe}, {"><", kNe}, {"<<", kLt}, {">>", kGt}, {"<=", kLe},
                             {"=<", kLe},   {">=", kGe}, {"=>", kGe}, {"~<", kNotLt}, {"~>", kNotGt}, {"~=", kNever}};
  for (const Pair& p : kPairs)
    if (!strcmp(p.text, op)) return p.op;
  return kNever;
}

bool CompareNumbers(Op op, double l, double r) {
  switch (op) {
    case kEq: case kSame: case kContains: return l == r;
    case kNe: return l != r;
    case kLt: return l < r;
    case kGt: return l > r;
    case kLe: case kNotLt: return l <= r;
    case kGe: case kNotGt: return l >= r;
    default: return false;
  }
}

// Texts compare by byte values; all but == and ~ over the shorter length.
bool CompareTexts(Op op, const char* l, const char* r) {
  const size_t ln = strlen(l), rn = strlen(r);
  const int c = memcmp(l, r, ln < rn ? ln : rn);
  switch (op) {
    case kEq: return c == 0;
    case kSame: return ln == rn && c == 0;
    case kContains: return strstr(l, r) != nullptr;
    case kNe: return c != 0;
    case kLt: return c < 0;
    case kGt: return c > 0;
    case kLe: return c <= 0;
    case kGe: return c >= 0;
    default: return false;
  }
}

// Reads the records of a scan without a host callback in blocks of
// consecutive physical records, one transfer per block: each position's
// record is copied from its block into the record buffer and the
// after-read hook runs, as ReadRecord does it. With a callback, which may
// change the table between records, every position is read by ReadRecord.
class ScanReader {
 public:
  ScanReader(TableHandle* h, bool blocks) : h_(h), blocks_(blocks) {}
  ~ScanReader() { free(block_); }

  bool Read(int32_t position, int32_t viewCount) {
    if (!blocks_ || h_->orderRecs) return ReadRecord(h_, position) != 0;
    int64_t p = h_->reverseOrder ? int64_t(viewCount) - 1 - position : position;
    if (h_->useFilterMap && h_->filterRecs) {
      if (p < 0 || p >= h_->filterRecCount) return false;
      p = h_->filterRecs[p];
    }
    const uint32_t length = vesk::RecordLength(h_);
    if (p < 0 || p >= int64_t(vesk::RecordCount(h_)) || length == 0) return false;
    if (p < first_ || p >= first_ + count_) {
      if (!Fill(p, length)) return false;
    }
    memcpy(h_->recordBuffer, block_ + size_t(p - first_) * length, length);
    if (h_->afterReadHook) h_->afterReadHook(h_);
    return true;
  }

 private:
  bool Fill(int64_t p, uint32_t length) {
    const size_t kBlockBytes = 65536;
    int64_t n = int64_t(kBlockBytes / length);
    if (n < 1) n = 1;
    if (n > int64_t(vesk::RecordCount(h_)) - p) n = int64_t(vesk::RecordCount(h_)) - p;
    if (!block_) block_ = static_cast<uint8_t*>(malloc(kBlockBytes > length ? kBlockBytes : length));
    count_ = 0;
    DWORD got = 0;
    if (!block_ || !vesk::SeekTo(h_->tableFile, int64_t(vesk::HeaderLength(h_)) + p * length) ||
        !ReadFile(h_->tableFile, block_, DWORD(n * length), &got, nullptr))
      return false;
    first_ = p;
    count_ = int64_t(got / length);
    return count_ > 0;
  }

  TableHandle* h_;
  bool blocks_;
  uint8_t* block_ = nullptr;
  int64_t first_ = 0, count_ = 0;
};

// A combined text without parentheses, "1*0+1" and the like, is a sum of
// products of 0 and 1 whose value the evaluator would give; longer than
// the evaluator's 79 characters it is left to the evaluator, which rejects
// it.
bool SumOfProducts(const char* text, int32_t* value) {
  int32_t sum = 0, product = 1;
  size_t i = 0;
  for (;; ++i) {
    if (text[i] != '0' && text[i] != '1') return false;
    product &= text[i] - '0';
    ++i;
    if (text[i] == '*') continue;
    sum += product;
    product = 1;
    if (text[i] == 0) break;
    if (text[i] != '+') return false;
  }
  if (i > 79) return false;
  *value = sum;
  return true;
}

}  // namespace

namespace vesk {

void ToAnsi(TableHandle* h, char* text, size_t length) {
  if (h->oemToAnsiHook) {
    h->oemToAnsiHook(text, text, uint32_t(length));
    return;
  }
  // OEM code pages keep the ASCII characters: only a text with a byte
  // above 0x7F changes.
  for (size_t i = 0; i < length; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) {
      OemToCharBuffA(text, text, DWORD(length));
      return;
    }
  }
}

int OemUpper(char* text) {
  int n = 0;
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p, ++n) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<unsigned char>(*p - 32);
    else if (*p >= 0xA0 && *p <= 0xAF) *p = static_cast<unsigned char>(*p - 0x20);
    else if (*p >= 0xE0 && *p <= 0xEF) *p = static_cast<unsigned char>(*p - 0x50);
  }
  return n;
}

void FoldCase(TableHandle* h, char* text, int ansi) {
  if (!h->ignoreCase) return;
  if (h->upperCaseHook) h->upperCaseHook(text);
  else if (ansi) CharUpperBuffA(text, DWORD(strlen(text)));
  else OemUpper(text);
}

void TrimBrackets(TableHandle* h, char* text) {
  if (!text[0] || h->skipBracketCheck == 1) return;
  int d = Balance(text);
  size_t n = strlen(text);
  while (d != 0) {
    if (d > 0 && text[0] == '(') {
      memmove(text, text + 1, n--);
      --d;
    } else if (d < 0 && n > 0 && text[n - 1] == ')') {
      text[--n] = 0;
      ++d;
    } else {
      break;
    }
  }
}

bool MakeCalcString(TableHandle* h, const char* expression, char* out, size_t cap, int32_t* numeric,
                    int32_t* opPosition) {
  *numeric = 0;
  *opPosition = -1;
  size_t o = 0;
  bool fits = true;
  auto put = [&](const char* s, size_t n) {
    if (!fits || n > cap - 1 - o) {
      fits = false;
      return;
    }
    if (n == 1) out[o] = *s;
    else memcpy(out + o, s, n);
    o += n;
  };
  char quote = 0;
  bool inWord = false;
  for (const char* p = expression; *p;) {
    const char c = *p;
    if (quote) {
      if (c != quote) put(p, 1);
      else quote = 0;
      ++p;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      inWord = false;
      ++p;
      continue;
    }
    if (IsWordChar(c)) {
      size_t length;
      const int f = inWord ? -1 : LookupField(h, p, &length);
      inWord = true;
      if (f < 0) {
        put(p++, 1);
        continue;
      }
      const uint8_t type = h->fields[f].type;
      const char* value = type == 'D' || type == 'T' || type == '@' ? GetString(h, f) : GetStr(h, f);
      const size_t start = o;
      put(value, strlen(value));
      const bool isNumber = if_digit_type(h, f) != 0;
      if (isNumber) {
        if (!strpbrk(value, "0123456789")) put("0", 1);
      } else if (!h->ansiText && fits) {
        ToAnsi(h, out + start, o - start);
      }
      if (isNumber) *numeric = 1;
      p += length;
      continue;
    }
    inWord = false;
    if (*opPosition < 0 && (c == '>' || c == '<' || c == '=' || c == '~')) *opPosition = int32_t(o);
    put(p++, 1);
  }
  out[o] = 0;
  return fits;
}

}  // namespace vesk

extern "C" {

int32_t VESKAPI makecalcstring(TableHandle* h, const char* expression, char* output, int32_t* numeric) {
  int32_t flag = 0, op = -1;
  if (output) output[0] = 0;
  if (vesk::IsOpen(h) && expression && output)
    vesk::MakeCalcString(h, expression, output, SIZE_MAX, &flag, &op);  // the caller's buffer
  if (numeric) *numeric = flag;
  return op;
}

int32_t VESKAPI cnd(TableHandle* h, const char* text) {
  if (!vesk::IsOpen(h) || !text) return '0';
  FilterWork* w = Work(h);
  if (!w) return '0';
  // A comparison longer than its buffer fails.
  char buffer[kCompareSize] = {0};
  int32_t numeric, op;
  if (!vesk::MakeCalcString(h, text, buffer, sizeof buffer, &numeric, &op) || op < 0) return '0';
  const char a = buffer[op], b = buffer[op + 1];
  const bool two = b && strchr("><=", b);
  memcpy(w->left, buffer, size_t(op));
  w->left[op] = 0;
  strcpy(w->right, buffer + op + (two ? 2 : 1));
  const Op operation = ParseOp(a, two ? b : 0);
  vesk::TrimBrackets(h, w->left);
  vesk::TrimBrackets(h, w->right);
  bool pass;
  if (numeric) {
    int32_t okLeft = 1, okRight = 1;
    const double l = Evaluate(w->left, &okLeft);
    const double r = Evaluate(w->right, &okRight);
    pass = okLeft && okRight && CompareNumbers(operation, l, r);
  } else {
    vesk::FoldCase(h, w->left, 1);
    vesk::FoldCase(h, w->right, 1);
    StrEval(w->left, h);
    StrEval(w->right, h);
    pass = CompareTexts(operation, w->left, w->right);
  }
  return pass ? '1' : '0';
}

void VESKAPI eval(TableHandle* h, int32_t separator) {
  if (!vesk::IsOpen(h)) return;
  FilterWork* w = Work(h);
  if (!w) return;
  char* part = w->part;
  part[sizeof w->part - 1] = 0;
  const int d = h->skipBracketCheck ? 0 : Balance(part);
  const int n = int(strlen(part));
  if (d == 0) {
    Append(w, char(cnd(h, part)));
  } else if (d > 0) {
    // The opening parenthesis of the unmatched group: where the balance,
    // walked from the end, last rose from 0 to 1.
    int balance = 0, p = 0;
    for (int i = n - 1; i >= 0; --i) {
      if (part[i] == ')') --balance;
      else if (part[i] == '(' && balance++ == 0) p = i;
    }
    Append(w, part, size_t(p) + 1);
    Append(w, char(cnd(h, part + p + 1)));
  } else {
    // The closing parenthesis where the balance, walked from the start,
    // last fell from 0 to -1.
    int balance = 0, p = 0;
    for (int i = 0; i < n; ++i) {
      if (part[i] == '(') ++balance;
      else if (part[i] == ')' && balance-- == 0) p = i;
    }
    part[p] = 0;
    const char result = char(cnd(h, part));
    part[p] = ')';
    Append(w, result);
    Append(w, part + p, size_t(n - p));
  }
  if (separator == '&') Append(w, '*');
  else if (separator == '|') Append(w, '+');
}

int32_t VESKAPI analizator(TableHandle* h, const char* text) {
  if (!vesk::IsOpen(h) || !text || text == kAllRecords) return 0;
  FilterWork* w = Work(h);
  if (!w) return 0;
  if (!h->skipBracketCheck && Balance(text) != 0) return 0;
  const int32_t capacity = int32_t(sizeof w->separators / sizeof w->separators[0]);
  int32_t n = 0, i = 0;
  for (; text[i]; ++i) {
    if (text[i] != '&' && text[i] != '|') continue;
    if (n == capacity - 1) return 0;  // more separators than the work area holds
    w->separators[n++] = i;
  }
  w->separators[n++] = i;
  return n;
}

int32_t VESKAPI ValidRecord(TableHandle* h, const char* text) {
  if (!vesk::IsOpen(h)) return 0;
  if (h->hideDeleted && h->recordBuffer[0] == '*') return 0;
  if (text == kAllRecords) return 1;
  if (!text) return 0;
  FilterWork* w = Work(h);
  if (!w) return 0;
  w->writeIndex = 0;
  w->combined[0] = 0;
  const int32_t parts = analizator(h, text);
  if (parts == 0) return 0;
  if (parts == 1) return cnd(h, text) != '0' ? 1 : 0;
  int32_t start = 0;
  for (int32_t k = 0; k < parts; ++k) {
    const int32_t end = w->separators[k];
    const size_t length = size_t(end - start);
    if (length >= sizeof w->part) return 0;  // a part longer than its buffer fails
    memcpy(w->part, text + start, length);
    w->part[length] = 0;
    eval(h, text[end]);
    start = end + 1;
  }
  if (w->writeIndex >= kCombinedFull) return 0;
  int32_t sum;
  if (SumOfProducts(w->combined, &sum)) return sum != 0 ? 1 : 0;
  int32_t ok = 1;
  const double v = Evaluate(w->combined, &ok);
  if (!ok || !(v > -9.2e18 && v < 9.2e18)) return 0;
  return int32_t(int64_t(v)) != 0 ? 1 : 0;
}

int32_t* VESKAPI set_filter(TableHandle* h, const char* text, AbortCallback abort) {
  if (!vesk::IsOpen(h)) return nullptr;
  char* scan = nullptr;  // the text the scan tests: the new one alone
  if (!text) {
    if (!h->filterText) return nullptr;
    scan = _strdup(h->filterText);
    if (!scan) return nullptr;
  } else if (text != kAllRecords) {
    scan = _strdup(text);
    const size_t size = strlen(text) + (h->filterText ? strlen(h->filterText) : 0) + 16;
    char* stored = static_cast<char*>(malloc(size));
    if (!scan || !stored) {
      free(scan);
      free(stored);
      return nullptr;
    }
    if (h->filterText) vesk::Format(stored, size, "(%s)&(%s)", h->filterText, text);
    else memcpy(stored, text, strlen(text) + 1);
    free(h->filterText);
    h->filterText = stored;
  }
  const char* condition = scan ? scan : kAllRecords;

  const int32_t count = reccount(h);
  int32_t* map = static_cast<int32_t*>(malloc(size_t(count > 0 ? count : 1) * sizeof(int32_t)));
  void* work = calloc(1, sizeof(FilterWork));
  if (!map || !work) {
    free(map);
    free(work);
    free(scan);
    return nullptr;
  }
  free(h->orderRecs);
  h->orderRecs = nullptr;
  free(h->filterWork);
  h->filterWork = work;

  int32_t found = 0;
  bool stopped = false;
  ScanReader reader(h, abort == nullptr);
  for (int32_t j = 0; j < count && !stopped; ++j) {
    // A record that cannot be read stops the scan as an abort does.
    if (!reader.Read(j, count)) {
      stopped = true;
      break;
    }
    if (ValidRecord(h, condition)) {
      const int32_t position = h->reverseOrder ? (count - 1 - j > 0 ? count - 1 - j : 0) : j;
      map[found++] = recno(h, position);
    }
    if (abort && abort()) stopped = true;
  }
  free(scan);
  // The host may have released the work area from its callback.
  free(h->filterWork);
  h->filterWork = nullptr;
  free(h->filterRecs);
  if (stopped) {
    free(map);
    h->filterRecs = nullptr;
    h->filterRecCount = 0;
    return nullptr;
  }
  h->filterRecs = map;
  h->filterRecCount = found;
  return map;
}

int32_t* VESKAPI ExternalFilter(TableHandle* h, int32_t n) {
  if (n < 0 || size_t(n) > SIZE_MAX / sizeof(int32_t)) return nullptr;
  return static_cast<int32_t*>(malloc(size_t(n > 0 ? n : 1) * sizeof(int32_t)));
}

}  // extern "C"
