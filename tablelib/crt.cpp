// Formatted output and text-to-number of the system msvcrt.dll.
#include <cerrno>

#include "internal.h"

namespace vesk {
namespace {

// Each function is looked up by name in msvcrt.dll; a null pointer sends its wrapper to a
// fallback.
typedef int(__cdecl* VsnprintfFn)(char*, size_t, const char*, va_list);
typedef double(__cdecl* StrtodFn)(const char*, char**);
typedef int(__cdecl* AtoiFn)(const char*);
typedef int*(__cdecl* ErrnoFn)(void);

struct Crt {
  VsnprintfFn vsnprintf = nullptr;
  StrtodFn strtod = nullptr;
  AtoiFn atoi = nullptr;
  ErrnoFn errnoSlot = nullptr;
  HMODULE module = nullptr;
  // An already loaded module is used before loading it.
  Crt() {
    HMODULE m = GetModuleHandleA("msvcrt.dll");
    if (!m) m = LoadLibraryA("msvcrt.dll");
    module = m;
    if (m) {
      errnoSlot = reinterpret_cast<ErrnoFn>(reinterpret_cast<void*>(GetProcAddress(m, "_errno")));
      vsnprintf = reinterpret_cast<VsnprintfFn>(reinterpret_cast<void*>(GetProcAddress(m, "_vsnprintf")));
      strtod = reinterpret_cast<StrtodFn>(reinterpret_cast<void*>(GetProcAddress(m, "strtod")));
      atoi = reinterpret_cast<AtoiFn>(reinterpret_cast<void*>(GetProcAddress(m, "atoi")));
    }
  }
};

// The function-local static resolves the exports once, on the first call of any wrapper.
const Crt& crt() {
  static Crt c;
  return c;
}

}  // namespace

int FormatV(char* dst, size_t cap, const char* fmt, va_list args) {
  if (!dst || cap == 0) return 0;
  int n = crt().vsnprintf ? crt().vsnprintf(dst, cap - 1, fmt, args) : -1;
  // Output that fails or does not fit ends at cap - 1: with cap 8 and 12 characters of output, 7
  // are kept and 7 is returned.
  if (n < 0 || size_t(n) >= cap) n = int(cap - 1);
  dst[n] = 0;
  return n;
}

int Format(char* dst, size_t cap, const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int n = FormatV(dst, cap, fmt, args);
  va_end(args);
  return n;
}

double StrToD(const char* text, char** end) {
  if (crt().strtod) return crt().strtod(text, end);
  // Without strtod nothing is parsed: end points at the start of the text.
  if (end) *end = const_cast<char*>(text);
  return 0.0;
}

int AtoI(const char* text) { return crt().atoi ? crt().atoi(text) : 0; }

double StrToDRange(const char* text, char** end, bool* rangeError) {
  // errno is cleared first so an earlier ERANGE is not reported; without _errno, rangeError is
  // always false.
  int* slot = crt().errnoSlot ? crt().errnoSlot() : nullptr;
  if (slot) *slot = 0;
  const double v = StrToD(text, end);
  *rangeError = slot && *slot == ERANGE;
  return v;
}

// Looks up any other export of the same module, null when the module could not be loaded.
void* CrtProc(const char* name) {
  return crt().module ? reinterpret_cast<void*>(GetProcAddress(crt().module, name)) : nullptr;
}

}  // namespace vesk
