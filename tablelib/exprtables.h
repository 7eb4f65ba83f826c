// Parse tables of the arithmetic expression evaluator, written by
// gen_exprtables.py from the evaluator's description. Do not edit.
#pragma once

#include <cstdint>

namespace vesk {
namespace expr {

enum Token : uint8_t {
  kTokPlus,
  kTokMinus,
  kTokTimes,
  kTokDivide,
  kTokPower,
  kTokColon,
  kTokOpen,
  kTokClose,
  kTokNumber,
  kTokName,
  kTokEnd,
  kTokBad,
  kTokenCount
};

// Characters that stand for a token by themselves.
struct CharToken {
  char c;
  Token token;
};
const CharToken kCharTokens[] = {
  {'+', kTokPlus},
  {'-', kTokMinus},
  {'*', kTokTimes},
  {'/', kTokDivide},
  {'^', kTokPower},
  {':', kTokColon},
  {'(', kTokOpen},
  {')', kTokClose},
};

// Function names in the order the scanner tries them.
const char* const kFunctionNames[] = {
  "ABS",
  "ACOS",
  "ASIN",
  "ATAN",
  "COSH",
  "COS",
  "EXP",
  "LOG10",
  "LOG",
  "POW10",
  "ROUND",
  "SINH",
  "SIN",
  "SQRT",
  "SQR",
  "TANH",
  "TAN",
  "TRUNC",
};
const int kFunctionCount = 18;

// Rule r: its left-hand side and the number of entries it pops (0 for
// unused numbers).
struct Rule {
  char lhs;
  uint8_t length;
};
const int kRuleCount = 17;
const Rule kRules[kRuleCount] = {
  {0, 0},  // 0: not used
  {'E', 3},  // 1: E -> E + T
  {'E', 3},  // 2: E -> E - T
  {'E', 1},  // 3: E -> T
  {'T', 3},  // 4: T -> T * F
  {'T', 3},  // 5: T -> T / F
  {'T', 1},  // 6: T -> F
  {'F', 3},  // 7: F -> U ^ F
  {'F', 1},  // 8: F -> U
  {'U', 2},  // 9: U -> - V
  {'U', 1},  // 10: U -> V
  {0, 0},  // 11: not used
  {'V', 1},  // 12: V -> W
  {0, 0},  // 13: not used
  {'W', 3},  // 14: W -> ( E )
  {'W', 1},  // 15: W -> number
  {'W', 4},  // 16: W -> name ( E )
};

enum ActionKind : uint8_t { kActError, kActShift, kActReduce, kActAccept };
// checkHuge: after the reduction, a value equal to HUGE_VAL is an error.
struct Action {
  ActionKind kind;
  uint8_t target;  // state to shift to, or rule to reduce
  uint8_t checkHuge;
};
const int kStateCount = 31;
const Action kActions[kStateCount][kTokenCount] = {
  {{kActError, 0, 0}, {kActShift, 5, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActShift, 9, 0}, {kActError, 0, 0}, {kActShift, 10, 0}, {kActShift, 11, 0}, {kActError, 0, 0}, {kActError, 0, 0}},  // 0
  {{kActShift, 12, 0}, {kActShift, 13, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActAccept, 0, 0}, {kActError, 0, 0}},  // 1
  {{kActReduce, 3, 0}, {kActReduce, 3, 0}, {kActShift, 14, 0}, {kActShift, 15, 0}, {kActReduce, 3, 0}, {kActReduce, 3, 0}, {kActReduce, 3, 0}, {kActReduce, 3, 0}, {kActReduce, 3, 0}, {kActReduce, 3, 0}, {kActReduce, 3, 0}, {kActReduce, 3, 0}},  // 2
  {{kActReduce, 6, 0}, {kActReduce, 6, 0}, {kActReduce, 6, 0}, {kActReduce, 6, 0}, {kActReduce, 6, 0}, {kActReduce, 6, 0}, {kActReduce, 6, 0}, {kActReduce, 6, 0}, {kActReduce, 6, 0}, {kActReduce, 6, 0}, {kActReduce, 6, 0}, {kActReduce, 6, 0}},  // 3
  {{kActReduce, 8, 0}, {kActReduce, 8, 0}, {kActReduce, 8, 0}, {kActReduce, 8, 0}, {kActShift, 16, 0}, {kActReduce, 8, 0}, {kActReduce, 8, 0}, {kActReduce, 8, 0}, {kActReduce, 8, 0}, {kActReduce, 8, 0}, {kActReduce, 8, 0}, {kActReduce, 8, 0}},  // 4
  {{kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActShift, 9, 0}, {kActError, 0, 0}, {kActShift, 10, 0}, {kActShift, 11, 0}, {kActError, 0, 0}, {kActError, 0, 0}},  // 5
  {{kActReduce, 10, 0}, {kActReduce, 10, 0}, {kActReduce, 10, 0}, {kActReduce, 10, 0}, {kActReduce, 10, 0}, {kActReduce, 10, 0}, {kActReduce, 10, 0}, {kActReduce, 10, 0}, {kActReduce, 10, 0}, {kActReduce, 10, 0}, {kActReduce, 10, 0}, {kActReduce, 10, 0}},  // 6
  {{kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}},  // 7
  {{kActReduce, 12, 0}, {kActReduce, 12, 0}, {kActReduce, 12, 0}, {kActReduce, 12, 0}, {kActReduce, 12, 0}, {kActReduce, 12, 0}, {kActReduce, 12, 0}, {kActReduce, 12, 0}, {kActReduce, 12, 0}, {kActReduce, 12, 0}, {kActReduce, 12, 0}, {kActReduce, 12, 0}},  // 8
  {{kActError, 0, 0}, {kActShift, 5, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActShift, 9, 0}, {kActError, 0, 0}, {kActShift, 10, 0}, {kActShift, 11, 0}, {kActError, 0, 0}, {kActError, 0, 0}},  // 9
  {{kActReduce, 15, 0}, {kActReduce, 15, 0}, {kActReduce, 15, 0}, {kActReduce, 15, 0}, {kActReduce, 15, 0}, {kActReduce, 15, 0}, {kActReduce, 15, 0}, {kActReduce, 15, 0}, {kActReduce, 15, 0}, {kActReduce, 15, 0}, {kActReduce, 15, 0}, {kActReduce, 15, 0}},  // 10
  {{kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActShift, 20, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}},  // 11
  {{kActError, 0, 0}, {kActShift, 5, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActShift, 9, 0}, {kActError, 0, 0}, {kActShift, 10, 0}, {kActShift, 11, 0}, {kActError, 0, 0}, {kActError, 0, 0}},  // 12
  {{kActError, 0, 0}, {kActShift, 5, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActShift, 9, 0}, {kActError, 0, 0}, {kActShift, 10, 0}, {kActShift, 11, 0}, {kActError, 0, 0}, {kActError, 0, 0}},  // 13
  {{kActError, 0, 0}, {kActShift, 5, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActShift, 9, 0}, {kActError, 0, 0}, {kActShift, 10, 0}, {kActShift, 11, 0}, {kActError, 0, 0}, {kActError, 0, 0}},  // 14
  {{kActError, 0, 0}, {kActShift, 5, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActShift, 9, 0}, {kActError, 0, 0}, {kActShift, 10, 0}, {kActShift, 11, 0}, {kActError, 0, 0}, {kActError, 0, 0}},  // 15
  {{kActError, 0, 0}, {kActShift, 5, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActShift, 9, 0}, {kActError, 0, 0}, {kActShift, 10, 0}, {kActShift, 11, 0}, {kActError, 0, 0}, {kActError, 0, 0}},  // 16
  {{kActReduce, 9, 0}, {kActReduce, 9, 0}, {kActReduce, 9, 0}, {kActReduce, 9, 0}, {kActReduce, 9, 0}, {kActReduce, 9, 0}, {kActReduce, 9, 0}, {kActReduce, 9, 0}, {kActReduce, 9, 0}, {kActReduce, 9, 0}, {kActReduce, 9, 0}, {kActReduce, 9, 0}},  // 17
  {{kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}},  // 18
  {{kActShift, 12, 0}, {kActShift, 13, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActShift, 27, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}},  // 19
  {{kActError, 0, 0}, {kActShift, 5, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActShift, 9, 0}, {kActError, 0, 0}, {kActShift, 10, 0}, {kActShift, 11, 0}, {kActError, 0, 0}, {kActError, 0, 0}},  // 20
  {{kActReduce, 1, 0}, {kActReduce, 1, 0}, {kActShift, 14, 0}, {kActShift, 15, 0}, {kActReduce, 1, 0}, {kActReduce, 1, 0}, {kActReduce, 1, 0}, {kActReduce, 1, 0}, {kActReduce, 1, 0}, {kActReduce, 1, 0}, {kActReduce, 1, 0}, {kActReduce, 1, 0}},  // 21
  {{kActReduce, 2, 0}, {kActReduce, 2, 0}, {kActShift, 14, 0}, {kActShift, 15, 0}, {kActReduce, 2, 0}, {kActReduce, 2, 0}, {kActReduce, 2, 0}, {kActReduce, 2, 0}, {kActReduce, 2, 0}, {kActReduce, 2, 0}, {kActReduce, 2, 0}, {kActReduce, 2, 0}},  // 22
  {{kActReduce, 4, 0}, {kActReduce, 4, 0}, {kActReduce, 4, 0}, {kActReduce, 4, 0}, {kActReduce, 4, 0}, {kActReduce, 4, 0}, {kActReduce, 4, 0}, {kActReduce, 4, 0}, {kActReduce, 4, 0}, {kActReduce, 4, 0}, {kActReduce, 4, 0}, {kActReduce, 4, 0}},  // 23
  {{kActReduce, 5, 1}, {kActReduce, 5, 1}, {kActReduce, 5, 1}, {kActReduce, 5, 1}, {kActReduce, 5, 1}, {kActReduce, 5, 1}, {kActReduce, 5, 1}, {kActReduce, 5, 1}, {kActReduce, 5, 1}, {kActReduce, 5, 1}, {kActReduce, 5, 1}, {kActReduce, 5, 1}},  // 24
  {{kActReduce, 7, 0}, {kActReduce, 7, 0}, {kActReduce, 7, 0}, {kActReduce, 7, 0}, {kActReduce, 7, 0}, {kActReduce, 7, 0}, {kActReduce, 7, 0}, {kActReduce, 7, 0}, {kActReduce, 7, 0}, {kActReduce, 7, 0}, {kActReduce, 7, 0}, {kActReduce, 7, 0}},  // 25
  {{kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}},  // 26
  {{kActReduce, 14, 0}, {kActReduce, 14, 0}, {kActReduce, 14, 0}, {kActReduce, 14, 0}, {kActReduce, 14, 0}, {kActReduce, 14, 0}, {kActReduce, 14, 0}, {kActReduce, 14, 0}, {kActReduce, 14, 0}, {kActReduce, 14, 0}, {kActReduce, 14, 0}, {kActReduce, 14, 0}},  // 27
  {{kActShift, 12, 0}, {kActShift, 13, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActShift, 29, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}},  // 28
  {{kActReduce, 16, 0}, {kActReduce, 16, 0}, {kActReduce, 16, 0}, {kActReduce, 16, 0}, {kActReduce, 16, 0}, {kActReduce, 16, 0}, {kActReduce, 16, 0}, {kActReduce, 16, 0}, {kActReduce, 16, 0}, {kActReduce, 16, 0}, {kActReduce, 16, 0}, {kActReduce, 16, 0}},  // 29
  {{kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}, {kActError, 0, 0}},  // 30
};

// State after reducing rule r with state s on top of the stack.
const uint8_t kGoto[kRuleCount][kStateCount] = {
  {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},  // rule 0
  {1, 30, 30, 30, 30, 30, 30, 30, 30, 19, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},  // rule 1
  {1, 30, 30, 30, 30, 30, 30, 30, 30, 19, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},  // rule 2
  {1, 30, 30, 30, 30, 30, 30, 30, 30, 19, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 28, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},  // rule 3
  {2, 30, 30, 30, 30, 30, 30, 30, 30, 2, 30, 30, 21, 22, 30, 30, 30, 30, 30, 30, 2, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},  // rule 4
  {2, 30, 30, 30, 30, 30, 30, 30, 30, 2, 30, 30, 21, 22, 30, 30, 30, 30, 30, 30, 2, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},  // rule 5
  {2, 30, 30, 30, 30, 30, 30, 30, 30, 2, 30, 30, 21, 22, 30, 30, 30, 30, 30, 30, 2, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},  // rule 6
  {3, 30, 30, 30, 30, 30, 30, 30, 30, 3, 30, 30, 3, 3, 23, 24, 25, 30, 30, 30, 3, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},  // rule 7
  {3, 30, 30, 30, 30, 30, 30, 30, 30, 3, 30, 30, 3, 3, 23, 24, 25, 30, 30, 30, 3, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},  // rule 8
  {4, 30, 30, 30, 30, 30, 30, 30, 30, 4, 30, 30, 4, 4, 4, 4, 4, 30, 30, 30, 4, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},  // rule 9
  {4, 30, 30, 30, 30, 30, 30, 30, 30, 4, 30, 30, 4, 4, 4, 4, 4, 30, 30, 30, 4, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},  // rule 10
  {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},  // rule 11
  {6, 30, 30, 30, 30, 17, 30, 30, 30, 6, 30, 30, 6, 6, 6, 6, 6, 30, 30, 30, 6, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},  // rule 12
  {30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},  // rule 13
  {8, 30, 30, 30, 30, 8, 30, 30, 30, 8, 30, 30, 8, 8, 8, 8, 8, 30, 30, 30, 8, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},  // rule 14
  {8, 30, 30, 30, 30, 8, 30, 30, 30, 8, 30, 30, 8, 8, 8, 8, 8, 30, 30, 30, 8, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},  // rule 15
  {8, 30, 30, 30, 30, 8, 30, 30, 30, 8, 30, 30, 8, 8, 8, 8, 8, 30, 30, 30, 8, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30},  // rule 16
};

}  // namespace expr
}  // namespace vesk
