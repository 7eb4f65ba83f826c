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

// The saved position of the host's veskstrtok, one for the whole library;
// the library's own splitting keeps positions of its own.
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

namespace vesk {

char* Tokenize(char* text, const char* delimiters, char** position) {
  uint32_t set[8] = {1};  // the terminating zero always delimits
  if (delimiters)
    for (const unsigned char* d = reinterpret_cast<const unsigned char*>(delimiters); *d; ++d)
      set[*d >> 5] |= 1u << (*d & 31);
  auto isDelimiter = [&set](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (set[u >> 5] >> (u & 31)) & 1u;
  };
  char* p = text ? text : *position;
  if (!p) return nullptr;
  while (*p && isDelimiter(*p)) ++p;
  if (!*p) {
    *position = p;
    return nullptr;
  }
  char* start = p;
  while (!isDelimiter(*p)) ++p;
  if (*p) {
    *p = 0;
    *position = p + 1;
  } else {
    *position = p;
  }
  return start;
}

}  // namespace vesk

extern "C" {

// StrEval works in place: the output is written behind the reading
// position, since no result is longer than its call, and a call whose
// argument holds a '(' has its argument rewritten first, in place too. The
// nested arguments are kept on a stack of their own (not the machine's), so
// any depth of nesting is taken.
char* VESKAPI StrEval(char* text, TableHandle* h) {
  // Every name ends with its parenthesis: a text without one has no call.
  if (!text || !strchr(text, '(')) return text;
  struct Frame {
    char* base;
    size_t length, i, o;
    const Function* f;  // the call whose argument is being rewritten
    size_t argStart, argEnd;
  };
  size_t capacity = 8, depth = 0;
  Frame* frames = static_cast<Frame*>(malloc(capacity * sizeof(Frame)));
  if (!frames) return text;
  frames[depth++] = Frame{text, strlen(text), 0, 0, nullptr, 0, 0};
  while (depth > 0) {
    Frame& fr = frames[depth - 1];
    char* base = fr.base;
    if (fr.f) {
      // The argument is ready: apply the function and append its result.
      char* arg = base + fr.argStart;
      base[fr.o] = 0;
      fr.f->handler(arg, h);
      const size_t n = strlen(arg);
      memmove(base + fr.o, arg, n);
      fr.o += n;
      fr.i = fr.argEnd < fr.length ? fr.argEnd + 1 : fr.length;
      fr.f = nullptr;
      continue;
    }
    if (fr.i >= fr.length) {
      base[fr.o] = 0;
      --depth;
      continue;
    }
    const Function* f = FunctionAt(base + fr.i);
    if (!f) {
      base[fr.o++] = base[fr.i++];
      continue;
    }
    const size_t argStart = fr.i + strlen(f->name);
    size_t end = argStart;
    bool nested = false;
    for (int level = 1; end < fr.length; ++end) {
      if (base[end] == '(') ++level, nested = true;
      else if (base[end] == ')' && --level == 0) break;
    }
    base[end] = 0;
    fr.f = f;
    fr.argStart = argStart;
    fr.argEnd = end;
    if (!nested) continue;
    if (depth == capacity) {
      Frame* more = static_cast<Frame*>(realloc(frames, 2 * capacity * sizeof(Frame)));
      if (!more) continue;  // no room to go deeper: the argument is taken as it stands
      frames = more;
      capacity *= 2;
    }
    frames[depth++] = Frame{base + argStart, end - argStart, 0, 0, nullptr, 0, 0};
  }
  free(frames);
  return text;
}

char* VESKAPI veskstrtok(char* text, const char* delimiters) {
  return vesk::Tokenize(text, delimiters, &g_tokenPosition);
}

}  // extern "C"
