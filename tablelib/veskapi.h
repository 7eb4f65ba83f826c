// veskapi: DBF table library. The table handle is part of the binary
// interface: hosts read and write its option words at fixed offsets, so its
// layout is packed and fixed (checked in the 32-bit build).
#pragma once

#include <windows.h>
#include <cstddef>
#include <cstdint>

// Every export uses __stdcall, so callers and hooks must be declared with VESKAPI for the stack to
// be cleaned up correctly.
#define VESKAPI __stdcall

struct TableHandle;

// The hook and callback types take VESKAPI too, so a host function stored in the handle must use
// the same convention.
typedef int(VESKAPI* RecordHook)(TableHandle* h);
typedef int(VESKAPI* FieldHook)(TableHandle* h, int32_t f);
typedef int(VESKAPI* OemToAnsiHook)(const char* src, char* dst, uint32_t len);
typedef int(VESKAPI* UpperCaseHook)(char* text);
typedef int(VESKAPI* AbortCallback)(void);
typedef void(VESKAPI* StatementCallback)(void);

// kMaxDescriptors is one less than kMaxFields. ReadFields reads at most 2047 descriptors, and
// entries above that in displayOrder are set to -1 up to kMaxFields. A record longer than
// kRecordBufferSize makes ReadFields fail; that is also the largest value the 16-bit record length
// holds.
enum : int32_t {
  kHandleSize = 172926,
  kMaxFields = 2048,
  kMaxDescriptors = 2047,
  kRecordBufferSize = 65535,
  kStringBufferSize = 65535,
};

// The status values are distinct bits, so ReadHeader and ReadFields OR them into
// TableHandle::status and several can be set at once.
enum : int32_t {
  kStatusBadVersion = 1,
  kStatusUnknownTypes = 2,
  kStatusCountMismatch = 4,
};

#pragma pack(push, 1)

// Packed, the entry is exactly 48 bytes, matching a level-7 descriptor that ReadFields copies over
// it whole. A 32-byte descriptor fills only name, type, length, decimals and flagByte.
struct FieldEntry {
  char name[32];
  uint8_t type;
  uint8_t length;
  uint8_t decimals;
  // The field's position inside a record is set by ReadFields. The first field gets 1, because the
  // record's first byte precedes the fields.
  uint16_t offset;
  // These bytes are filled only from 48-byte descriptors and stay zero for 32-byte ones.
  uint8_t level7Bytes[9];
  uint8_t flagByte;    // byte 20 of a 32-byte descriptor
  uint8_t level7Last;  // level 7 descriptor byte 47
};

struct DTRecord {
  int32_t seconds;
  int32_t minutes;
  int32_t hours;
  int32_t day;
  int32_t month;  // 0-11
  int32_t year;
  int32_t zero[3];
};

// One calculated-field slot; the table of them is owned through calcFields.
struct CalcFieldSlot {
  int32_t added1;
  int32_t added2;
  int32_t used;
  char* name;
  char* expression;
};

// slots is sized kMaxFields, matching the field arrays of the handle.
struct CalcFieldTable {
  int32_t columnCount;  // columns placed by the last SELECT
  int32_t count;
  uint8_t unused[56];
  CalcFieldSlot slots[kMaxFields];
};

// The structure is packed, so there is no padding. Adding, removing or resizing any member moves
// every later member, and hosts reach the option words by their offsets.
struct TableHandle {
  // ReadHeader and ReadFields return 0 at once when this is null.
  HANDLE tableFile;
  HANDLE memoFile;
  // Status bits from kStatusBadVersion and its neighbours. ReadHeader resets it to zero before
  // reading the header.
  int32_t status;
  char* tablePath;
  char* memoPath;
  char* aliasPath;
  // This is sized for the 68-byte level-7 header. ReadHeader zeroes all of it and then reads
  // headerSize bytes, so a 32-byte header leaves the rest zero.
  uint8_t header[68];
  // ReadFields fills these entries; only the first numFields of them are set by that call.
  FieldEntry fields[kMaxFields];
  // ReadFields clears every alias each time it reads the descriptors.
  char aliases[kMaxFields][32];
  // ReadFields maps each read field to itself and sets the unused slots to -1.
  int32_t displayOrder[kMaxFields];
  int32_t dateFormat;
  int32_t showMemoBlock;
  int32_t reservedOption;
  int32_t ansiText;
  int32_t reserved172140;
  int32_t ignoreCase;
  int32_t descending;
  int32_t reserved172152;
  int32_t useAliases;
  int32_t trimMode;
  int32_t hideDeleted;
  uint8_t reserved172168[16];
  int32_t reverseOrder;
  int32_t reserved172188;
  int32_t makeBackup;
  int32_t backupMade;
  // A MAX_PATH buffer rebuilt by each ReadFields call. It is null when the path could not be
  // built.
  char* backupPath;
  int32_t skipBracketCheck;
  int32_t rawNumbers;
  uint8_t reserved172212[108];
  OemToAnsiHook oemToAnsiHook;
  void* reserved172324;
  UpperCaseHook upperCaseHook;
  AbortCallback sortAbortHook;
  // The count of fields set by the last ReadFields call. It is 16 bits wide, though at most
  // kMaxDescriptors fields are read.
  uint16_t numFields;
  uint8_t reserved172338[4];
  int32_t reserved172342;  // zeroed when a table is opened
  // Index of the first memo-like field, or -1 when there is none. ReadFields resets it and then
  // searches only after all offsets are set.
  int32_t firstMemoField;
  uint8_t deletedFlag;
  // recordBuffer holds kRecordBufferSize bytes and stringBuffer holds kStringBufferSize bytes.
  // Both are malloc'd by ReadFields and replaced on each successful call.
  uint8_t* recordBuffer;
  char* stringBuffer;
  void* memoBuffer;
  int32_t* filterRecs;
  int32_t filterRecCount;
  void* filterWork;
  int32_t sortKeyCount;
  int32_t sortKeys[20];
  int32_t* orderRecs;
  int32_t keyFieldCount;
  int32_t* keyFields;
  uint8_t reserved172471[255];
  uint8_t* savedRecord;
  char* filterText;
  char* sortKeyA;
  char* sortKeyB;
  int32_t sortRecA;
  int32_t sortRecB;
  int32_t useFilterMap;
  char* dateFormats[4];
  char* dateTimeFormats[4];
  CalcFieldTable* calcFields;
  // When this is 1, ReadHeader skips probing and takes the 68-byte header and 48-byte descriptors.
  // The probe also sets it to 1 when byte 64 of the file is zero.
  int32_t level7;
  // Set by ReadHeader to 68 and 48, or to 32 and 32. ReadFields treats any descriptor size other
  // than 48 as 32.
  int32_t headerSize;
  int32_t descriptorSize;
  // Set by ReadFields. While it is nonzero, 'C' fields have their decimals cleared before their
  // offsets are computed.
  int32_t charLengthOneByte;
  uint8_t reserved172806[92];
  void* cipherState;
  RecordHook afterReadHook;
  RecordHook beforeWriteHook;
  FieldHook fieldReadHook;
  FieldHook fieldWriteHook;
  RecordHook afterFlagReadHook;
  RecordHook beforeFlagWriteHook;
};

#pragma pack(pop)

// Header image offsets inside TableHandle::header.
enum : int {
  // The record count takes four bytes from offset 4, while header length and record length take
  // two each, at 8 and 10. The year byte holds years since 1900, as StampDate writes it.
  kHdrVersion = 0,
  kHdrYear = 1,
  kHdrMonth = 2,
  kHdrDay = 3,
  kHdrRecordCount = 4,
  kHdrHeaderLength = 8,
  kHdrRecordLength = 10,
};

extern "C" {

// library and tables
BOOL VESKAPI LibMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
int32_t VESKAPI GetVerVESKlib(int32_t what);
TableHandle* VESKAPI OpenBase(const char* path);
void VESKAPI CloseBase(TableHandle* h);
void VESKAPI SetDefOptions(TableHandle* h);
HANDLE VESKAPI Open_File(const char* path);
void VESKAPI Close_File(TableHandle* h);
void VESKAPI ClearSort(TableHandle* h);
void VESKAPI ClearFilter(TableHandle* h);
void VESKAPI ClearAllFilter(TableHandle* h);

// table file format
int32_t VESKAPI ReadHeader(TableHandle* h);
// ReadFields must follow ReadHeader on the same handle, since it reads descriptors from the file
// position that ReadHeader leaves.
int32_t VESKAPI ReadFields(TableHandle* h);
int32_t VESKAPI WriteHeader(TableHandle* h);
int32_t VESKAPI RefreshDatabase(TableHandle* h);
int32_t VESKAPI GetMemoType(TableHandle* h);
// destination must hold MAX_PATH characters; a path that does not fit leaves it empty.
char* VESKAPI MakeExt(char* destination, const char* path, const char* extension, const char* name);

// records and positions
int32_t VESKAPI SeekRecord(TableHandle* h, int32_t r);
int32_t VESKAPI ReadRecord(TableHandle* h, int32_t r);
int32_t VESKAPI WriteRecord(TableHandle* h, int32_t r);
int32_t VESKAPI ReadByte(TableHandle* h, int32_t r);
int32_t VESKAPI WriteByte(TableHandle* h, int32_t r);
int32_t VESKAPI SeekField(TableHandle* h, int32_t r, int32_t f);
int32_t VESKAPI ReadField(TableHandle* h, int32_t r, int32_t f);
int32_t VESKAPI WriteField(TableHandle* h, int32_t r, int32_t f);
int32_t VESKAPI reccount(TableHandle* h);
int32_t VESKAPI recno(TableHandle* h, int32_t i);
int32_t VESKAPI GetOrder(TableHandle* h, int32_t i);
int32_t VESKAPI fieldcount(TableHandle* h);
int32_t VESKAPI fieldno(TableHandle* h, int32_t i);
int32_t VESKAPI MakeBakFile(TableHandle* h, int32_t force);

// field metadata
int32_t VESKAPI GetFieldNum(TableHandle* h, const char* name);
const char* VESKAPI GetFieldName(TableHandle* h, int32_t f);
int32_t VESKAPI GetFieldType(TableHandle* h, int32_t f);
int32_t VESKAPI GetLowLen(TableHandle* h, int32_t f);
int32_t VESKAPI GetHighLen(TableHandle* h, int32_t f);
int32_t VESKAPI GetAllLen(TableHandle* h, int32_t f);
int32_t VESKAPI GetLenField(TableHandle* h, int32_t f);
int32_t VESKAPI GetLenView(TableHandle* h, int32_t f);
int32_t VESKAPI GetLenMax(TableHandle* h, int32_t f);
int32_t VESKAPI GetLenHeader(TableHandle* h, int32_t f);
const char* VESKAPI GetHeader(TableHandle* h, int32_t f);
const char* VESKAPI GetTypeName(TableHandle* h, int32_t f);
int32_t VESKAPI FieldBlankChar(TableHandle* h, int32_t f);
void VESKAPI ClearField(TableHandle* h, int32_t f);
void VESKAPI ClearRecord(TableHandle* h);
int32_t VESKAPI if_digit_type(TableHandle* h, int32_t f);
int32_t VESKAPI if_memo_type(TableHandle* h, int32_t f);
int32_t VESKAPI ValidField(int32_t letter);
int32_t VESKAPI if_leap_year(int32_t year);

// reading field values
char* VESKAPI GetString(TableHandle* h, int32_t f);
char* VESKAPI GetStr(TableHandle* h, int32_t f);
double VESKAPI GetNumeric(TableHandle* h, int32_t f);
double VESKAPI GetFloat(TableHandle* h, int32_t f);
double VESKAPI GetValue(TableHandle* h, int32_t f);
double VESKAPI GetDouble(TableHandle* h, int32_t f);
double VESKAPI GetCurrency(TableHandle* h, int32_t f);
int32_t VESKAPI GetInt(TableHandle* h, int32_t f);
int32_t VESKAPI GetBool(TableHandle* h, int32_t f);
int32_t VESKAPI GetSign(TableHandle* h, int32_t f);
DTRecord VESKAPI GetDT(TableHandle* h, int32_t f);
int32_t VESKAPI GetDateTime(TableHandle* h, int32_t f);
char* VESKAPI DStrTrim(TableHandle* h, int32_t mode);
void VESKAPI SetDateSeparator(TableHandle* h, int32_t character);

// record editing and maintenance
int32_t VESKAPI AppendBlank(TableHandle* h, int32_t clear);
void VESKAPI DupRecord(TableHandle* h);
void VESKAPI DupToRecord(TableHandle* h);
int32_t VESKAPI DeleteRecord(TableHandle* h, int32_t r);
int32_t VESKAPI RecallRecord(TableHandle* h, int32_t r);
int32_t VESKAPI InverseRecord(TableHandle* h, int32_t r);
int32_t VESKAPI Pack(TableHandle* h, int32_t mode);
int32_t VESKAPI Zap(TableHandle* h);
int32_t VESKAPI Truncate(TableHandle* h, int32_t count);
int32_t VESKAPI Delete(TableHandle* h, int32_t r);
int32_t VESKAPI Insert(TableHandle* h, int32_t r, int32_t blank);

// writing field values
void VESKAPI SetString(TableHandle* h, int32_t f, const char* text);
void VESKAPI SetNumeric(TableHandle* h, int32_t f, double x);
void VESKAPI SetFloat(TableHandle* h, int32_t f, double x);
void VESKAPI SetBool(TableHandle* h, int32_t f, int32_t value);
void VESKAPI SetLogical(TableHandle* h, int32_t f, int32_t character);
void VESKAPI SetInt(TableHandle* h, int32_t f, int32_t value);
void VESKAPI SetDouble(TableHandle* h, int32_t f, double x);
void VESKAPI SetInvertedDouble(TableHandle* h, int32_t f, double x);
void VESKAPI SetCurrency(TableHandle* h, int32_t f, double x);
void VESKAPI SetDateS(TableHandle* h, int32_t f, const char* text);
void VESKAPI SetDateTimeS(TableHandle* h, int32_t f, const char* text);
void VESKAPI SetDate(TableHandle* h, int32_t f, int32_t year, int32_t month, int32_t day);
void VESKAPI SetDateTime(TableHandle* h, int32_t f, int32_t year, int32_t month, int32_t day, int32_t hours,
                         int32_t minutes, int32_t seconds);
void VESKAPI SetDateTimeI(TableHandle* h, int32_t f, int32_t time);
void VESKAPI SetValue(TableHandle* h, int32_t f, const char* text, double x);

// field alias files
int32_t VESKAPI ReadAlias(TableHandle* h);
int32_t VESKAPI WriteAlias(TableHandle* h);
void VESKAPI SetAliasName(TableHandle* h, const char* name);

// creating tables
int32_t VESKAPI CreateDatabase(const char* path, FieldEntry* entries, int32_t count, int32_t type,
                               int32_t blockSize, int32_t makeMemo);
void VESKAPI CreateField(FieldEntry* entry, const char* name, int32_t type, int32_t lengthWord);
int32_t VESKAPI WriteBackLink(TableHandle* destination, TableHandle* source);

// memo files
int32_t VESKAPI GetBlockSize(TableHandle* h);
int32_t VESKAPI dBase4_BlockSize(TableHandle* h);
int32_t VESKAPI FoxPro_BlockSize(TableHandle* h);
char* VESKAPI GetMemo(TableHandle* h, int32_t f);
void* VESKAPI GetMemoBuf(TableHandle* h, int32_t f, int32_t* len);
void VESKAPI FreeMemo(TableHandle* h);
int32_t VESKAPI SetMemo(TableHandle* h, int32_t f, const char* text);
int32_t VESKAPI SetMemoBuf(TableHandle* h, int32_t f, const void* bytes, int32_t len);
int32_t VESKAPI SeekMemo(TableHandle* h, int32_t blockSize, int32_t block);
int32_t VESKAPI SeekMemoZero(TableHandle* h);
char* VESKAPI Get_dBase3(TableHandle* h, int32_t block);
char* VESKAPI Get_dBase4(TableHandle* h, int32_t block);
char* VESKAPI Get_FoxPro(TableHandle* h, int32_t block);
int32_t VESKAPI Set_dBase3(TableHandle* h, const char* text);
int32_t VESKAPI Set_dBase4(TableHandle* h, const char* text);
int32_t VESKAPI Set_FoxPro(TableHandle* h, const char* text);
int32_t VESKAPI Set_dBase3Buf(TableHandle* h, const void* bytes, int32_t len);
int32_t VESKAPI Set_dBase4Buf(TableHandle* h, const void* bytes, int32_t len);
int32_t VESKAPI Set_FoxProBuf(TableHandle* h, const void* bytes, int32_t len);
int32_t VESKAPI CreateMemoFile(const char* tablePath, int32_t memoType, int32_t blockSize);

// record cipher
int32_t VESKAPI PreparePassword(TableHandle* h, const char* password);
void VESKAPI RemovePassword(TableHandle* h);

// filters
int32_t* VESKAPI set_filter(TableHandle* h, const char* text, AbortCallback abort);
int32_t VESKAPI ValidRecord(TableHandle* h, const char* text);
int32_t VESKAPI analizator(TableHandle* h, const char* text);
int32_t VESKAPI cnd(TableHandle* h, const char* text);
void VESKAPI eval(TableHandle* h, int32_t separator);
int32_t VESKAPI makecalcstring(TableHandle* h, const char* expression, char* output, int32_t* numeric);
int32_t* VESKAPI ExternalFilter(TableHandle* h, int32_t n);

// sort and seek
int32_t VESKAPI SortBase(TableHandle* h, const char* list, AbortCallback abort);
int32_t VESKAPI get_fields(TableHandle* h, const char* list, int32_t* count, int32_t* indexes);
void VESKAPI real_sort(TableHandle* h, int32_t** order, AbortCallback abort);
int32_t VESKAPI SeekValue(TableHandle* h, int32_t f, const char* text, int32_t exact);

// numeric expressions
double VESKAPI Evaluate(char* text, int32_t* ok);

// string functions
char* VESKAPI StrEval(char* text, TableHandle* h);
char* VESKAPI veskstrtok(char* text, const char* delimiters);

// calculated fields
int32_t VESKAPI GetMemCalcField(TableHandle* h);
void VESKAPI FreeMemCalcField(TableHandle* h);
int32_t VESKAPI AddCalcField(TableHandle* h, const char* name, const char* expression);
void VESKAPI DelCalcField(TableHandle* h, const char* name);
void VESKAPI DelCalcFieldI(TableHandle* h, int32_t i);
int32_t VESKAPI GetCalcI(TableHandle* h, const char* name);
int32_t VESKAPI if_digit_calc(TableHandle* h, const char* name);
int32_t VESKAPI if_digit_calci(TableHandle* h, int32_t i);
char* VESKAPI GetCalcString(TableHandle* h, const char* name);
char* VESKAPI GetCalcStringI(TableHandle* h, int32_t i);
double VESKAPI GetCalcValue(TableHandle* h, const char* name);
double VESKAPI GetCalcValueI(TableHandle* h, int32_t i);

// SQL statement
int32_t VESKAPI ExecSQL(TableHandle* h, char* statement, StatementCallback callback);

}  // extern "C"
