// String functions rewritten in place inside a text (TRIM, SUBSTR, DTOS,
// ...), and the library's tokenizer with its one process-wide position.
#include <cstdlib>

#include "internal.h"

namespace {

typedef char* (*Handler)(char* arg, TableHandle* h);

size_t Length(const char* s) { return strlen(s); }

char* StrRTrim(char* arg, TableHandle*) {
  size_t n = Length(arg);
  while (n > 0 && arg[n - 1] == ' ') arg[--n] = 0;
  return arg;
}

char* StrLTrim(char* arg, TableHandle*) {
  size_t lead = 0;
  while (arg[lead] == ' ') ++lead;
  if (lead) memmove(arg, arg + lead, Length(arg + lead) + 1);
  return arg;
}

char* StrTrim(char* arg, TableHandle* h) { return StrRTrim(StrLTrim(arg, h), h); }

// s,from[,len]: the characters of s from the 0-based index from, at most len
// of them; from and len are compared with the length of s as unsigned
// numbers, so a negative from gives nothing and a negative len no limit.
char* StrSubstr(char* arg, TableHandle*) {
  char* comma = strchr(arg, ',');
  if (!comma) return arg;
  *comma = 0;
  char* fromText = comma + 1;
  char* lenText = strchr(fromText, ',');
  if (lenText) *lenText++ = 0;
  const uint32_t length = uint32_t(Length(arg));
  const uint32_t from = uint32_t(vesk::AtoI(fromText));
  uint32_t count = length;
  if (lenText && uint32_t(vesk::AtoI(lenText)) < length) count = uint32_t(vesk::AtoI(lenText));
  if (from >= length) {
    arg[0] = 0;
    return arg;
  }
  const uint32_t avail = length - from;
  if (count > avail) count = avail;
  memmove(arg, arg + from, count);
  arg[count] = 0;
  return arg;
}

// Applies SUBSTR to "s,from,len" built beside the argument.
char* SubstrOf(char* arg, size_t sLength, long from, const char* lenText) {
  char numbers[48];
  vesk::Format(numbers, sizeof numbers, ",%ld,%s", from, lenText);
  const size_t total = sLength + strlen(numbers) + 1;
  char* work = static_cast<char*>(malloc(total));
  if (!work) return arg;
  memcpy(work, arg, sLength);
  memcpy(work + sLength, numbers, strlen(numbers) + 1);
  StrSubstr(work, nullptr);
  memcpy(arg, work, strlen(work) + 1);  // never longer than s
  free(work);
  return arg;
}

char* StrLeft(char* arg, TableHandle*) {
  char* comma = strchr(arg, ',');
  if (!comma) return arg;
  char n[16];
  vesk::Format(n, sizeof n, "%d", vesk::AtoI(comma + 1));
  return SubstrOf(arg, size_t(comma - arg), 0, n);
}

char* StrRight(char* arg, TableHandle*) {
  char* comma = strchr(arg, ',');
  if (!comma) return arg;
  const long k = long(comma - arg);
  const long n = vesk::AtoI(comma + 1);
  if (n >= k) {
    *comma = 0;
    return arg;
  }
  char nText[16];
  vesk::Format(nText, sizeof nText, "%ld", n);
  return SubstrOf(arg, size_t(k), k - n, nText);
}

// The date (and time) of a displayed date text reordered as YYYYMMDD[hhmmss].
char* StrDtos(char* arg, TableHandle* h) {
  struct Layout {
    int year, month, day, hour, minute, second;
  };
  static const Layout kStored = {0, 4, 6, 8, 10, 12};
  static const Layout kFormats[3] = {{6, 3, 0, 11, 14, 17}, {6, 0, 3, 11, 14, 17}, {0, 5, 8, 11, 14, 17}};
  const int fmt = h ? h->dateFormat : 0;
  const Layout& l = fmt >= 1 && fmt <= 3 ? kFormats[fmt - 1] : kStored;
  const size_t length = Length(arg);
  struct Piece {
    int at, n;
  } pieces[6] = {{l.year, 4}, {l.month, 2}, {l.day, 2}, {l.hour, 2}, {l.minute, 2}, {l.second, 2}};
  const int count = length > 10 ? 6 : 3;
  char result[20] = {0};
  size_t o = 0;
  for (int i = 0; i < count; ++i) {
    const size_t at = size_t(pieces[i].at);
    if (at >= length) break;
    size_t n = size_t(pieces[i].n);
    if (n > length - at) n = length - at;
    memcpy(result + o, arg + at, n);
    o += n;
  }
  memcpy(arg, result, o + 1);
  return arg;
}

// SPACE and REPLICATE are known names whose result is their argument.
char* StrSpace(char* arg, TableHandle*) { return arg; }
char* StrReplicate(char* arg, TableHandle*) { return arg; }

struct Function {
  const char* name;  // with its opening parenthesis
  Handler handler;
};

const Function kFunctions[] = {
    {"TRIM(", StrTrim},     {"LTRIM(", StrLTrim}, {"RTRIM(", StrRTrim}, {"SUBSTR(", StrSubstr},
    {"LEFT(", StrLeft},     {"RIGHT(", StrRight}, {"DTOS(", StrDtos},   {"SPACE(", StrSpace},
    {"REPLICATE(", StrReplicate},
};

// The saved position of veskstrtok, one for the whole library.
char* g_tokenPosition = nullptr;


// The function whose name (with its parenthesis) starts at p, ignoring the
// case of ASCII letters.
const Function* FunctionAt(const char* p) {
  switch (*p | 0x20) {
    case 't': case 'l': case 'r': case 's': case 'd': break;
    default: return nullptr;
  }
  for (const Function& fn : kFunctions) {
    size_t k = 0;
    for (; fn.name[k]; ++k) {
      const char a = p[k] >= 'a' && p[k] <= 'z' ? char(p[k] - 32) : p[k];
      if (a != fn.name[k]) break;
    }
    if (!fn.name[k]) return &fn;
  }
  return nullptr;
}

}  // namespace

extern "C" {

char* VESKAPI StrEval(char* text, TableHandle* h) {
  // Every name ends with its parenthesis: a text without one has no call.
  if (!text || !strchr(text, '(')) return text;
  const size_t length = strlen(text);
  char* copy = static_cast<char*>(malloc(length + 1));
  if (!copy) return text;
  memcpy(copy, text, length + 1);
  size_t o = 0;
  size_t i = 0;
  while (i < length) {
    const Function* f = FunctionAt(copy + i);
    if (!f) {
      text[o++] = copy[i++];
      continue;
    }
    i += strlen(f->name);
    char* arg = copy + i;
    int depth = 1;
    size_t end = i;
    for (; end < length; ++end) {
      if (copy[end] == '(') ++depth;
      else if (copy[end] == ')' && --depth == 0) break;
    }
    copy[end] = 0;
    if (strchr(arg, '(')) StrEval(arg, h);
    text[o] = 0;
    f->handler(arg, h);
    const size_t n = strlen(arg);
    memmove(text + o, arg, n);  // a result is never longer than its call
    o += n;
    i = end < length ? end + 1 : length;
  }
  text[o] = 0;
  free(copy);
  return text;
}

char* VESKAPI veskstrtok(char* text, const char* delimiters) {
  uint32_t set[8] = {1};  // the terminating zero always delimits
  if (delimiters)
    for (const unsigned char* d = reinterpret_cast<const unsigned char*>(delimiters); *d; ++d)
      set[*d >> 5] |= 1u << (*d & 31);
  auto isDelimiter = [&set](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (set[u >> 5] >> (u & 31)) & 1u;
  };
  char* p = text ? text : g_tokenPosition;
  if (!p) return nullptr;
  while (*p && isDelimiter(*p)) ++p;
  if (!*p) {
    g_tokenPosition = p;
    return nullptr;
  }
  char* start = p;
  while (!isDelimiter(*p)) ++p;
  if (*p) {
    *p = 0;
    g_tokenPosition = p + 1;
  } else {
    g_tokenPosition = p;
  }
  return start;
}

}  // extern "C"
