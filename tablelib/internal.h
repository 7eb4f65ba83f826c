// Internal helpers shared by the families of the table library.
#pragma once

#include <cstdarg>
#include <cstring>

#include "veskapi.h"

namespace vesk {

// The system run-time library's own formatted output and conversions, so
// that number texts are the platform's (mingw routes printf to its own).
int Format(char* dst, size_t cap, const char* fmt, ...);
int FormatV(char* dst, size_t cap, const char* fmt, va_list args);
double StrToD(const char* text, char** end);
int AtoI(const char* text);
// StrToD that also tells whether the conversion reported a range error
// (overflow or underflow, msvcrt's errno ERANGE).
double StrToDRange(const char* text, char** end, bool* rangeError);
// A function of msvcrt.dll by name; NULL when it has none.
void* CrtProc(const char* name);

inline uint32_t RecordCount(const TableHandle* h) {
  uint32_t v;
  std::memcpy(&v, h->header + kHdrRecordCount, 4);
  return v;
}
inline void SetRecordCount(TableHandle* h, uint32_t v) { std::memcpy(h->header + kHdrRecordCount, &v, 4); }
inline uint16_t HeaderLength(const TableHandle* h) {
  uint16_t v;
  std::memcpy(&v, h->header + kHdrHeaderLength, 2);
  return v;
}
inline uint16_t RecordLength(const TableHandle* h) {
  uint16_t v;
  std::memcpy(&v, h->header + kHdrRecordLength, 2);
  return v;
}
inline void SetRecordLength(TableHandle* h, uint16_t v) { std::memcpy(h->header + kHdrRecordLength, &v, 2); }

// An open handle with its buffers.
inline bool IsOpen(const TableHandle* h) { return h && h->tableFile && h->recordBuffer && h->stringBuffer; }
// f names one of the table's own fields.
inline bool IsField(const TableHandle* h, int32_t f) { return IsOpen(h) && f >= 0 && f < h->numFields; }
// f names a calculated-field slot (from the field count up to 2047).
inline bool IsCalcIndex(const TableHandle* h, int32_t f) { return IsOpen(h) && f >= h->numFields && f < kMaxFields; }

// Field length by the length-word rule: the u16 of length and decimals for
// character fields, the length byte for every other type.
inline int32_t FieldLength(const FieldEntry& e) {
  return e.type == 'C' ? int32_t(e.length) + 256 * int32_t(e.decimals) : int32_t(e.length);
}
// The u16 of length and decimals, whatever the type.
inline int32_t LengthWord(const FieldEntry& e) { return int32_t(e.length) + 256 * int32_t(e.decimals); }
// M, G, and B with length word 10: contents kept in the memo file.
inline bool MemoLike(const FieldEntry& e) {
  return e.type == 'M' || e.type == 'G' || (e.type == 'B' && LengthWord(e) == 10);
}

// Copies n bytes of field f from the record buffer into dst, zero-filling
// what lies beyond the buffer.
void FieldBytes(const TableHandle* h, int32_t f, void* dst, size_t n);

// GetStr shows the N or F field as its stored text (stored: the bytes of
// its length byte): the raw-numbers option with no zero byte among them, or
// a text its fixed-point pattern prints back unchanged.
bool NumberShownAsStored(const TableHandle* h, const FieldEntry& e, const char* stored);

// 64-bit positioning from the start of the file.
bool SeekTo(HANDLE file, int64_t offset);

// Every change the library makes to a file goes through one of these, so
// that a test can make any one of them fail.
// Creates (or replaces) a file for reading and writing; NULL on failure.
HANDLE CreateFileToWrite(const char* path, DWORD share);
// Writes all n bytes at the current position.
bool WriteBytes(HANDLE file, const void* buf, DWORD n);
// Ends the file at the current position.
bool EndFileHere(HANDLE file);
bool RenameFile(const char* from, const char* to, bool replace = false);
bool RemoveFile(const char* path);
// Creates an empty file of a new name in folder; its path into out
// (MAX_PATH characters).
bool MakeTempFile(const char* folder, char* out);

// Fault injection for the tests of multi-step writes; no export reaches it.
// From this call on file changes are counted and the failAt-th one fails
// (0: none fails).
void ArmChangeFault(int failAt);
void DisarmChangeFault();
// File changes counted since ArmChangeFault.
int ChangesCounted();

// The table may be written: a file shorter than its header length (a cut
// or damaged table, read as having no records) is never written.
bool TableWritable(TableHandle* h);

// Takes the one-time backup copy when the host asked for it.
void BackupBeforeWrite(TableHandle* h);

// Writes the record buffer at the current file position, through the
// before-write hook when one is set (the hook sees a copy).
bool WriteRecordBuffer(TableHandle* h);

// Splits path and builds drive + folder + (name, or file name + extension)
// into dst of cap bytes. False (dst empty) when the result does not fit.
bool BuildPath(char* dst, size_t cap, const char* path, const char* extension, const char* name);

// Heap copy of the memo file path for the given memo type.
char* MakeMemoPath(const char* tablePath, int memoType);
// Memo type of the table (GetMemoType without setting memoPath).
int MemoTypeOf(const TableHandle* h);

// Stamps the current UTC date into a header image: the year byte is the
// year - 1900 (kept within a byte by steps of 100), then month and day.
void StampDate(uint8_t* header);
// Writes the end-of-file byte after the last record.
bool WriteEndMark(TableHandle* h);

// Level 7 double (O field) decoding.
double DecodeLevel7Double(const uint8_t bytes[8]);

// The calculated-field slot of index f (from the field count up to 2047),
// empty or not; NULL without a CalcFieldTable or for another index.
CalcFieldSlot* CalcSlot(TableHandle* h, int32_t f);

// Calculated fields plug in here. Without a CalcFieldTable these answer
// "none": NULL name and text, value 0, not numeric.
const char* CalcName(TableHandle* h, int32_t f);
char* CalcString(TableHandle* h, int32_t f);
double CalcValue(TableHandle* h, int32_t f);
int32_t CalcIsNumeric(TableHandle* h, int32_t f);

// Two names of one file (full paths compared without case).
bool SameFile(const char* a, const char* b);

// The memo of field f as bytes (GetMemoBuf without freeing anything else);
// NULL when there is none.
uint8_t* ReadMemoBytes(TableHandle* h, int32_t f, int32_t* len);

// Copying the memos still referenced into a new memo file (Pack): the
// table's memo file is read, the new one written, and each new reference
// goes into the record buffer.
struct MemoCopy {
  HANDLE source = nullptr;
  HANDLE target = nullptr;
  int format = 0;
  int64_t sourceSize = 0;
  uint32_t sourceBlockSize = 0;  // 0: the source header is cut short
  uint32_t blockSize = 0;        // of the new file
  uint32_t next = 0;             // next free block of the new file
};
// Opens the table's memo file and creates at path a new one of the same
// format and block size; false, with nothing open or made, on failure.
bool BeginMemoCopy(TableHandle* h, const char* path, MemoCopy* c);
// Appends the memo of field f (record buffer) to the new file and stores
// its new reference in the field, or clears a field without memo. False
// when the memo cannot be read whole, written, or referenced by the field.
bool CopyFieldMemo(TableHandle* h, MemoCopy* c, int32_t f);
// Writes the new file's next free block and closes both files.
bool EndMemoCopy(MemoCopy* c);
void CloseMemoCopy(MemoCopy* c);

// Memo display text of an M, G or B (non-double) field into stringBuffer.
char* MemoDisplay(TableHandle* h, int32_t f);

// Filters and expressions.

// Replaces the field names in expression by the current record's values
// into out (cap bytes with the terminating zero): D, T and @ fields by
// GetString, the others by GetStr; a numeric field whose text has no digit
// gets "0" appended; with ansiText 0 the values of the other fields are
// converted from OEM to ANSI (ToAnsi). Quotes open literals that are copied
// without their quote characters. *numeric: 1 when a numeric field was put
// in, else 0; *opPosition: the output position of the first of > < = ~
// outside literals, or -1. False when the text did not fit (out then holds
// what fitted).
bool MakeCalcString(TableHandle* h, const char* expression, char* out, size_t cap, int32_t* numeric,
                    int32_t* opPosition);

// Upper-cases text in place when ignoreCase is set: the host's
// upperCaseHook when set, else the ANSI rule (ansi != 0) or OemUpper.
void FoldCase(TableHandle* h, char* text, int ansi);

// Code page 866 upper-casing in place: a-z, 0xA0-0xAF to 0x80-0x8F,
// 0xE0-0xEF to 0x90-0x9F. Returns the text's length.
int OemUpper(char* text);

// OEM to ANSI in place, through the host's oemToAnsiHook when set.
void ToAnsi(TableHandle* h, char* text, size_t length);

// veskstrtok with the saved position in *position (NULL text: go on from
// there), so that the library's own splitting leaves the host's alone.
char* Tokenize(char* text, const char* delimiters, char** position);

// Removes unmatched leading '(' and trailing ')' (not when skipBracketCheck
// is 1).
void TrimBrackets(TableHandle* h, char* text);

}  // namespace vesk
