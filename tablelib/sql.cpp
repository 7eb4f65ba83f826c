// The SQL statement: one SELECT shapes the host's view of a table. The
// column list sets the display order and may add calculated fields (AS),
// WHERE becomes a filter and ORDER BY a sort. INSERT, UPDATE, DELETE and
// CREATE TABLE are recognised and do nothing. The statement is cut in place.
#include <cstdlib>

#include "internal.h"

namespace {

enum : int32_t {
  kSqlDone = 0,
  kSqlUnknownVerb = 1,
  kSqlNoColumns = 3,
  kSqlNoFrom = 4,
  kSqlNoTable = 5,
};

const char kColumnDelimiters[] = ";, \t\n\r";
const int32_t kMaxColumnWords = 2048;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsBreak(char c) { return IsSpace(c) || c == 0; }

bool IsWordBreak(char a, char b) { return IsBreak(a) && IsBreak(b); }

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

bool StartsWith(const char* text, const char* word) { return _strnicmp(text, word, strlen(word)) == 0; }

// The first whole-word occurrence of word (upper case) in text, ignoring
// case; before is the character that precedes text in the statement.
char* FindKeyword(char* text, char before, const char* word) {
  const size_t n = strlen(word), length = strlen(text);
  for (size_t i = 0; i + n <= length; ++i) {
    if (Upper(text[i]) != word[0] || _strnicmp(text + i, word, n) != 0) continue;
    if (IsWordBreak(i ? text[i - 1] : before, text[i + n])) return text + i;
  }
  return nullptr;
}

// Skips blanks and line ends at start and cuts those (and zero bytes) at
// end, both while start < end; end is the last character of the span.
char* TrimSpan(char* start, char* end) {
  while (start < end && IsSpace(*start)) ++start;
  while (start < end && (IsSpace(*end) || *end == 0)) *end-- = 0;
  return start;
}

// The text of a clause: from the second character after its keyword, or
// the empty text when the keyword ends the statement.
char* ClauseText(char* keyword, size_t length) { return keyword[length] ? keyword + length + 1 : keyword + length; }

// Puts field f at column p of the display order. 1 when f is there; 0 when
// f already stands at an earlier column (or p is outside the order). The
// field that p held moves to f's old place, or to the end of the list.
int32_t PlaceField(TableHandle* h, int32_t p, int32_t f) {
  if (p < 0 || p >= kMaxFields) return 0;
  int32_t* order = h->displayOrder;
  if (order[p] == f) return 1;
  for (int32_t i = 0; i < p; ++i)
    if (order[i] == f) return 0;
  const int32_t old = order[p];
  order[p] = f;
  int32_t j = p + 1;
  for (; j < kMaxFields && order[j] != -1; ++j) {
    if (order[j] == f) {
      order[j] = old;
      return 1;
    }
  }
  if (j < kMaxFields) order[j] = old;
  return 1;
}

// The lowest empty calculated-field slot, where AddCalcField puts the next
// field; -1 when none.
int32_t FreeCalcSlot(TableHandle* h) {
  if (!h->calcFields) return -1;
  for (int32_t i = h->numFields; i < kMaxFields; ++i)
    if (!h->calcFields->slots[i].name) return i;
  return -1;
}

// The words of the column list, each a copy of its own.
class ColumnWords {
 public:
  ~ColumnWords() {
    for (int32_t i = 0; i < count_; ++i) free(words_[i]);
  }
  // False when the list holds more words than a statement may have, or
  // memory is short.
  bool Split(const char* list) {
    char* copy = _strdup(list);
    if (!copy) return false;
    bool ok = true;
    char* at = nullptr;
    for (char* w = vesk::Tokenize(copy, kColumnDelimiters, &at); w;
         w = vesk::Tokenize(nullptr, kColumnDelimiters, &at)) {
      if (count_ == kMaxColumnWords || !(words_[count_] = _strdup(w))) {
        ok = false;
        break;
      }
      ++count_;
    }
    free(copy);
    return ok;
  }
  int32_t count() const { return count_; }
  const char* operator[](int32_t i) const { return words_[i]; }

 private:
  char* words_[kMaxColumnWords] = {};
  int32_t count_ = 0;
};

// Applies the column list: p counts the columns placed.
void PlaceColumns(TableHandle* h, const ColumnWords& words) {
  int32_t p = 0;
  for (int32_t i = 0; i < words.count(); ++i) {
    const char* word = words[i];
    if (strcmp(word, "*") == 0) {
      for (int32_t f = 0; f < h->numFields; ++f) p += PlaceField(h, p, f);
      continue;
    }
    if (!h->calcFields) GetMemCalcField(h);
    const int32_t f = GetFieldNum(h, word);
    if (f >= 0) {
      p += PlaceField(h, p, f);
    } else if (_stricmp(word, "AS") == 0 && i > 0 && i + 1 < words.count()) {
      const int32_t slot = FreeCalcSlot(h);
      if (slot >= 0 && AddCalcField(h, words[i + 1], words[i - 1])) p += PlaceField(h, p, slot);
    }
  }
  if (h->calcFields) h->calcFields->columnCount = p;
}

// The SELECT after its verb; before is the verb's last character.
int32_t ExecSelect(TableHandle* h, char* text, char before, StatementCallback callback) {
  char* from = FindKeyword(text, before, "FROM");
  char* where = FindKeyword(text, before, "WHERE");
  char* orderBy = FindKeyword(text, before, "ORDER BY");
  if (!from) return kSqlNoFrom;

  TableHandle* opened = nullptr;  // the table named after FROM, without a handle
  if (!h) {
    // The path: after FROM up to the end, or to WHERE or ORDER BY when one
    // of them follows; taken as a copy, blanks and line ends trimmed.
    const char* start = ClauseText(from, 4);
    const char* end = start + strlen(start);
    if (where && where > from && where < end) end = where;
    if (orderBy && orderBy > from && orderBy < end) end = orderBy;
    const size_t n = end > start ? size_t(end - start) : 0;
    char* span = static_cast<char*>(malloc(n + 1));
    if (!span) return kSqlNoTable;
    memcpy(span, start, n);
    span[n] = 0;
    opened = n ? OpenBase(TrimSpan(span, span + n - 1)) : nullptr;
    free(span);
    if (!opened) return kSqlNoTable;
    h = opened;
  } else if (!vesk::IsOpen(h)) {
    return kSqlNoTable;
  }

  from[-1] = 0;  // the column list ends before FROM
  int32_t code = kSqlDone;
  {
    ColumnWords words;
    if (!words.Split(text) || words.count() == 0) {
      code = kSqlNoColumns;
    } else {
      PlaceColumns(h, words);
    }
  }
  if (code == kSqlDone) {
    if (callback) callback();
    if (where) {
      if (orderBy && orderBy > where) orderBy[-1] = 0;
      for (char* c = where; *c; ++c) {
        if (*c == '{') *c = '<';
        else if (*c == '}') *c = '>';
      }
      ClearAllFilter(h);
      set_filter(h, ClauseText(where, 5), nullptr);
    }
    if (orderBy) {
      if (where && where > orderBy) where[-1] = 0;
      char* list = ClauseText(orderBy, 8);
      const char listBefore = list[-1];
      if (char* asc = FindKeyword(list, listBefore, "ASC")) {
        *asc = 0;
        h->descending = 0;
      }
      if (char* desc = FindKeyword(list, listBefore, "DESC")) {
        *desc = 0;
        h->descending = 1;
      }
      ClearSort(h);
      SortBase(h, list, nullptr);
    }
  }
  if (opened) CloseBase(opened);
  return code;
}

}  // namespace

extern "C" {

int32_t VESKAPI ExecSQL(TableHandle* h, char* statement, StatementCallback callback) {
  if (!statement) return kSqlUnknownVerb;
  char* text = statement;
  if (*text == '"' || *text == '\'') {
    ++text;
    const size_t n = strlen(text);
    if (n > 0 && (text[n - 1] == '"' || text[n - 1] == '\'')) text[n - 1] = 0;
  }
  if (StartsWith(text, "SELECT")) return ExecSelect(h, text + 6, text[5], callback);
  if (StartsWith(text, "INSERT") || StartsWith(text, "UPDATE") || StartsWith(text, "DELETE") ||
      StartsWith(text, "CREATE TABLE"))
    return kSqlDone;
  return kSqlUnknownVerb;
}

}  // extern "C"
