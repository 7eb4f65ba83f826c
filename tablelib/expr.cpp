// Arithmetic expression evaluator: a table-driven shift-reduce parser that
// computes the value while it reduces. Its buffers, stack and token are
// process-wide, so one evaluation runs at a time.
#include <cmath>

#include "exprtables.h"
#include "internal.h"

namespace vesk {
namespace {

using namespace expr;

const int kInputSize = 80;  // 79 characters and the terminating zero
const int kStackSize = 30;
const int kNameSize = 8;

struct Value {
  double number;
  char name[kNameSize];
};

struct Entry {
  uint8_t state;
  Value value;
};

struct State {
  char input[kInputSize];
  const char* cursor;
  char numberText[kInputSize];
  Entry stack[kStackSize];
  int top;
  Token token;
  Value tokenValue;
  bool error;
};

State g_eval;

// msvcrt's math functions, with the compiler's library where one is missing.
typedef double(__cdecl* Fn1)(double);
typedef double(__cdecl* Fn2)(double, double);

struct MathFns {
  Fn1 fabs, acos, asin, atan, cosh, cos, exp, log10, log, sinh, sin, sqrt, tanh, tan;
  Fn2 pow;
  MathFns() {
    fabs = Load<Fn1>("fabs", [](double x) { return std::fabs(x); });
    acos = Load<Fn1>("acos", [](double x) { return std::acos(x); });
    asin = Load<Fn1>("asin", [](double x) { return std::asin(x); });
    atan = Load<Fn1>("atan", [](double x) { return std::atan(x); });
    cosh = Load<Fn1>("cosh", [](double x) { return std::cosh(x); });
    cos = Load<Fn1>("cos", [](double x) { return std::cos(x); });
    exp = Load<Fn1>("exp", [](double x) { return std::exp(x); });
    log10 = Load<Fn1>("log10", [](double x) { return std::log10(x); });
    log = Load<Fn1>("log", [](double x) { return std::log(x); });
    sinh = Load<Fn1>("sinh", [](double x) { return std::sinh(x); });
    sin = Load<Fn1>("sin", [](double x) { return std::sin(x); });
    sqrt = Load<Fn1>("sqrt", [](double x) { return std::sqrt(x); });
    tanh = Load<Fn1>("tanh", [](double x) { return std::tanh(x); });
    tan = Load<Fn1>("tan", [](double x) { return std::tan(x); });
    pow = Load<Fn2>("pow", [](double x, double y) { return std::pow(x, y); });
  }
  template <class F, class L>
  static F Load(const char* name, L fallback) {
    F f = reinterpret_cast<F>(CrtProc(name));
    return f ? f : static_cast<F>(fallback);
  }
};

const MathFns& Math() {
  static MathFns m;
  return m;
}

// Truncation toward zero through a 32-bit signed integer, as the x86
// conversion does it: a value outside the int32 range (or not a number)
// gives the integer-indefinite value 0x80000000.
double TruncInt32(double x) {
  if (!(x > -2147483649.0 && x < 2147483648.0)) return -2147483648.0;
  return double(int32_t(x));
}

double Apply(const char* name, double x) {
  const MathFns& m = Math();
  if (!strcmp(name, "ABS")) return m.fabs(x);
  if (!strcmp(name, "ACOS")) return m.acos(x);
  if (!strcmp(name, "ASIN")) return m.asin(x);
  if (!strcmp(name, "ATAN")) return m.atan(x);
  if (!strcmp(name, "COSH")) return m.cosh(x);
  if (!strcmp(name, "COS")) return m.cos(x);
  if (!strcmp(name, "EXP")) return m.exp(x);
  if (!strcmp(name, "LOG10")) return m.log10(x);
  if (!strcmp(name, "LOG")) return m.log(x);
  if (!strcmp(name, "POW10")) return m.pow(x, 10.0);
  if (!strcmp(name, "ROUND")) return TruncInt32(x + 0.5);
  if (!strcmp(name, "SINH")) return m.sinh(x);
  if (!strcmp(name, "SIN")) return m.sin(x);
  if (!strcmp(name, "SQRT")) return m.sqrt(x);
  if (!strcmp(name, "SQR")) return x * x;
  if (!strcmp(name, "TANH")) return m.tanh(x);
  if (!strcmp(name, "TAN")) return m.tan(x);
  if (!strcmp(name, "TRUNC")) return TruncInt32(x);
  return 0.0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Digits (at least one, at most 15) with at most one point: the digits
// as an integer are exact, and so are the powers of ten up to 10^15, so one
// division gives the correctly rounded value, which is the conversion's.
bool ExactDecimal(const char* text, size_t n, double* value) {
  static const double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                   1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  int64_t mantissa = 0;
  int digits = 0, fraction = -1;
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == '.') {
      if (fraction >= 0) return false;
      fraction = 0;
    } else if (IsDigit(c)) {
      if (++digits > 15) return false;
      mantissa = mantissa * 10 + (c - '0');
      if (fraction >= 0) ++fraction;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  *value = fraction > 0 ? double(mantissa) / kPowers[fraction] : double(mantissa);
  return true;
}

bool MatchName() {
  for (const char* name : kFunctionNames) {
    const size_t n = strlen(name);
    if (strncmp(g_eval.cursor, name, n) == 0) {
      memcpy(g_eval.tokenValue.name, name, n + 1);
      g_eval.cursor += n;
      return true;
    }
  }
  return false;
}

void ScanToken() {
  State& s = g_eval;
  while (*s.cursor == ' ') ++s.cursor;
  const char c = *s.cursor;
  if (c == 0) {
    s.token = kTokEnd;
    return;
  }
  if (IsDigit(c) || c == '.') {
    const char* start = s.cursor;
    bool point = false, digits = false;
    for (;; ++s.cursor) {
      if (IsDigit(*s.cursor)) digits = true;
      else if (*s.cursor == '.' && !point) point = true;
      else break;
    }
    if (!digits) {
      s.token = kTokBad;
      return;
    }
    if (*s.cursor == 'E') {
      ++s.cursor;
      if (*s.cursor == '+' || *s.cursor == '-') ++s.cursor;
      for (int k = 0; k < 3 && IsDigit(*s.cursor); ++k) ++s.cursor;
    }
    const size_t n = size_t(s.cursor - start);
    if (ExactDecimal(start, n, &s.tokenValue.number)) {
      s.token = kTokNumber;
      return;
    }
    memcpy(s.numberText, start, n);
    s.numberText[n] = 0;
    bool rangeError = false;
    s.tokenValue.number = StrToDRange(s.numberText, nullptr, &rangeError);
    s.token = rangeError ? kTokBad : kTokNumber;
    return;
  }
  if (IsLetter(c)) {
    s.token = MatchName() ? kTokName : kTokBad;
    return;
  }
  ++s.cursor;
  s.token = kTokBad;
  for (const CharToken& t : kCharTokens)
    if (t.c == c) s.token = t.token;
}

// The stack top is kept in the caller's register while a parse runs.
inline bool PushState(int& top, uint8_t state) {
  if (top + 1 >= kStackSize) return false;
  g_eval.stack[++top].state = state;
  return true;
}

inline bool ShiftToken(int& top, uint8_t state) {
  if (!PushState(top, state)) return false;
  Value& v = g_eval.stack[top].value;
  v.number = g_eval.tokenValue.number;
  if (g_eval.token == kTokName) memcpy(v.name, g_eval.tokenValue.name, kNameSize);
  ScanToken();
  return true;
}

inline uint8_t GotoState(int rule, uint8_t state) { return kGoto[rule][state]; }

// Pops the rule's entries, computes its value and pushes the state that
// GotoState gives with that value.
inline bool ReduceRule(int& top, int rule, double* value) {
  const int n = kRules[rule].length;
  if (n == 0 || top + 1 <= n) return false;
  const Entry* e = &g_eval.stack[top - n + 1];
  double v;
  switch (rule) {
    case 1: v = e[0].value.number + e[2].value.number; break;
    case 2: v = e[0].value.number - e[2].value.number; break;
    case 4: v = e[0].value.number * e[2].value.number; break;
    case 5: v = e[2].value.number == 0.0 ? HUGE_VAL : e[0].value.number / e[2].value.number; break;
    case 7: v = Math().pow(e[0].value.number, e[2].value.number); break;
    case 9: v = -e[1].value.number; break;
    case 14: v = e[1].value.number; break;
    case 16: v = Apply(e[0].value.name, e[2].value.number); break;
    default: v = e[0].value.number; break;  // a single entry passes its value on
  }
  top -= n;
  if (!PushState(top, GotoState(rule, g_eval.stack[top].state))) return false;
  g_eval.stack[top].value.number = v;
  *value = v;
  return true;
}

bool ExpressionEvaluator(const char* text, double* result) {
  State& s = g_eval;
  s.error = false;
  size_t n = 0;
  for (; text[n]; ++n) s.input[n] = text[n] >= 'a' && text[n] <= 'z' ? char(text[n] - 32) : text[n];
  s.input[n] = 0;
  s.cursor = s.input;
  int top = -1;
  PushState(top, 0);
  s.stack[0].value.number = 0.0;
  ScanToken();
  for (;;) {
    const Action a = kActions[s.stack[top].state][s.token];
    double v;
    if (a.kind == kActShift) {
      s.error = !ShiftToken(top, a.target);
    } else if (a.kind == kActReduce) {
      s.error = !ReduceRule(top, a.target, &v) || (a.checkHuge && v == HUGE_VAL);
    } else if (a.kind == kActAccept) {
      s.top = top;
      *result = s.stack[top].value.number;
      return true;
    } else {
      s.error = true;
    }
    if (s.error) {
      s.top = top;
      return false;
    }
  }
}

// A text that is one number with blanks around it and an optional minus
// before it, which is what a field value substituted into an expression
// mostly is: the parse would give the same value, so it is not run.
bool PlainNumber(const char* text, double* value) {
  const char* p = text;
  while (*p == ' ') ++p;
  const bool negative = *p == '-';
  if (negative)
    while (*++p == ' ') {
    }
  const char* start = p;
  while (IsDigit(*p) || *p == '.') ++p;
  const char* end = p;
  while (*p == ' ') ++p;
  if (*p || end == start || !ExactDecimal(start, size_t(end - start), value)) return false;
  if (negative) *value = -*value;
  return true;
}

}  // namespace
}  // namespace vesk

extern "C" {

double VESKAPI Evaluate(char* text, int32_t* ok) {
  double v = 0.0;
  // The input buffer holds 79 characters: a longer text is invalid.
  if (!text || strnlen(text, vesk::kInputSize) >= size_t(vesk::kInputSize)) {
    if (ok) *ok = 0;
    return 0.0;
  }
  if (vesk::PlainNumber(text, &v)) return v;
  if (!vesk::ExpressionEvaluator(text, &v)) {
    if (ok) *ok = 0;
    return 0.0;
  }
  memcpy(text, vesk::g_eval.input, strlen(vesk::g_eval.input) + 1);
  return v;
}

}  // extern "C"
