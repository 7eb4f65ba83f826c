// Table handle: defaults, opening and closing, the record-number maps and
// the library entry points.
#include <cstdlib>

#include "internal.h"

#if !defined(_WIN64)
// On 32-bit builds, every field's byte offset and the handle size are fixed at compile time, so
// adding, resizing or reordering a field stops the build instead of shifting the layout the host
// reads.
#define CHECK_OFFSET(field, at) static_assert(offsetof(TableHandle, field) == at, #field)
CHECK_OFFSET(tableFile, 0);
CHECK_OFFSET(memoFile, 4);
CHECK_OFFSET(status, 8);
CHECK_OFFSET(tablePath, 12);
CHECK_OFFSET(memoPath, 16);
CHECK_OFFSET(aliasPath, 20);
CHECK_OFFSET(header, 24);
CHECK_OFFSET(fields, 92);
CHECK_OFFSET(aliases, 98396);
CHECK_OFFSET(displayOrder, 163932);
CHECK_OFFSET(dateFormat, 172124);
CHECK_OFFSET(showMemoBlock, 172128);
CHECK_OFFSET(reservedOption, 172132);
CHECK_OFFSET(ansiText, 172136);
CHECK_OFFSET(ignoreCase, 172144);
CHECK_OFFSET(descending, 172148);
CHECK_OFFSET(useAliases, 172156);
CHECK_OFFSET(trimMode, 172160);
CHECK_OFFSET(hideDeleted, 172164);
CHECK_OFFSET(reverseOrder, 172184);
CHECK_OFFSET(makeBackup, 172192);
CHECK_OFFSET(backupMade, 172196);
CHECK_OFFSET(backupPath, 172200);
CHECK_OFFSET(skipBracketCheck, 172204);
CHECK_OFFSET(rawNumbers, 172208);
CHECK_OFFSET(oemToAnsiHook, 172320);
CHECK_OFFSET(upperCaseHook, 172328);
CHECK_OFFSET(sortAbortHook, 172332);
CHECK_OFFSET(numFields, 172336);
CHECK_OFFSET(reserved172342, 172342);
CHECK_OFFSET(firstMemoField, 172346);
CHECK_OFFSET(deletedFlag, 172350);
CHECK_OFFSET(recordBuffer, 172351);
CHECK_OFFSET(stringBuffer, 172355);
CHECK_OFFSET(memoBuffer, 172359);
CHECK_OFFSET(filterRecs, 172363);
CHECK_OFFSET(filterRecCount, 172367);
CHECK_OFFSET(filterWork, 172371);
CHECK_OFFSET(sortKeyCount, 172375);
CHECK_OFFSET(sortKeys, 172379);
CHECK_OFFSET(orderRecs, 172459);
CHECK_OFFSET(keyFieldCount, 172463);
CHECK_OFFSET(keyFields, 172467);
CHECK_OFFSET(savedRecord, 172726);
CHECK_OFFSET(filterText, 172730);
CHECK_OFFSET(sortKeyA, 172734);
CHECK_OFFSET(sortKeyB, 172738);
CHECK_OFFSET(sortRecA, 172742);
CHECK_OFFSET(sortRecB, 172746);
CHECK_OFFSET(useFilterMap, 172750);
CHECK_OFFSET(dateFormats, 172754);
CHECK_OFFSET(dateTimeFormats, 172770);
CHECK_OFFSET(calcFields, 172786);
CHECK_OFFSET(level7, 172790);
CHECK_OFFSET(headerSize, 172794);
CHECK_OFFSET(descriptorSize, 172798);
CHECK_OFFSET(charLengthOneByte, 172802);
CHECK_OFFSET(cipherState, 172898);
CHECK_OFFSET(afterReadHook, 172902);
CHECK_OFFSET(beforeWriteHook, 172906);
CHECK_OFFSET(fieldReadHook, 172910);
CHECK_OFFSET(fieldWriteHook, 172914);
CHECK_OFFSET(afterFlagReadHook, 172918);
CHECK_OFFSET(beforeFlagWriteHook, 172922);
static_assert(sizeof(TableHandle) == kHandleSize, "TableHandle size");
static_assert(sizeof(FieldEntry) == 48, "FieldEntry size");
static_assert(sizeof(DTRecord) == 36, "DTRecord size");
static_assert(sizeof(CalcFieldTable) == 41024, "CalcFieldTable size");
#undef CHECK_OFFSET
#endif

namespace {

HINSTANCE g_instance = nullptr;

// The patterns are indexed by h->dateFormat. Formats 1 and 2 share a pattern because FormatDate
// swaps their arguments, and SetDateSeparator edits the handle's copies, never these.
const char* const kDateFormats[4] = {"%10s", "%02d.%02d.%04d", "%02d.%02d.%04d", "%04d.%02d.%02d"};
const char* const kDateTimeFormats[4] = {"%14s", "%02d.%02d.%04d %02d:%02d:%02d",
                                         "%02d.%02d.%04d %02d:%02d:%02d",
                                         "%04d.%02d.%02d %02d:%02d:%02d"};

// Each pointer is set to null after it is freed, so a second call frees nothing twice.
void FreeFormats(TableHandle* h) {
  for (int i = 0; i < 4; ++i) {
    free(h->dateFormats[i]);
    h->dateFormats[i] = nullptr;
    free(h->dateTimeFormats[i]);
    h->dateTimeFormats[i] = nullptr;
  }
}

// The paths kept in tablePath and memoPath survive this call; CloseBase frees them.
void FreeOpenState(TableHandle* h) {
  if (h->tableFile) CloseHandle(h->tableFile);
  h->tableFile = nullptr;
  free(h->backupPath);
  h->backupPath = nullptr;
  free(h->aliasPath);
  h->aliasPath = nullptr;
  free(h->recordBuffer);
  h->recordBuffer = nullptr;
  free(h->stringBuffer);
  h->stringBuffer = nullptr;
  free(h->savedRecord);
  h->savedRecord = nullptr;
  FreeFormats(h);
}

}  // namespace

extern "C" {

BOOL VESKAPI LibMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_instance = instance;
  return TRUE;
}

// Case 1 returns the address of a static string narrowed to 32 bits, and case 2 returns the handle
// size the layout checks pin.
int32_t VESKAPI GetVerVESKlib(int32_t what) {
  static const char kBuildDate[] = "Sep  9 2004 14:21:48";
  switch (what) {
    case 0: return 276;
    case 1: return int32_t(reinterpret_cast<intptr_t>(kBuildDate));
    case 2: return kHandleSize;
    case 3: return 212;
    default: return 0;
  }
}

// Clears the whole handle, pointers included, without freeing them, so it belongs only on a new
// handle. The format strings are copied so that SetDateSeparator can edit them; a failed copy
// stays null, which FormatDate prints as empty text.
void VESKAPI SetDefOptions(TableHandle* h) {
  if (!h) return;
  std::memset(h, 0, sizeof(TableHandle));
  for (int i = 0; i < kMaxFields; ++i) h->displayOrder[i] = -1;
  h->reservedOption = 128;
  h->firstMemoField = -1;
  h->useFilterMap = 1;
  for (int i = 0; i < 4; ++i) {
    h->dateFormats[i] = _strdup(kDateFormats[i]);
    h->dateTimeFormats[i] = _strdup(kDateTimeFormats[i]);
  }
}

// Tries read-write access first and falls back to read-only. On failure it returns null, not
// INVALID_HANDLE_VALUE, so callers test for null.
HANDLE VESKAPI Open_File(const char* path) {
  if (!path) return nullptr;
  HANDLE f = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE)
    f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
  return f == INVALID_HANDLE_VALUE ? nullptr : f;
}

void VESKAPI Close_File(TableHandle* h) {
  if (!h || !h->tableFile) return;
  FreeOpenState(h);
}

void VESKAPI ClearSort(TableHandle* h) {
  if (!h) return;
  free(h->orderRecs);
  h->orderRecs = nullptr;
  h->sortKeyCount = 0;
}

// The order map is dropped together with the filter map. filterText stays, so set_filter with a
// null text can rebuild the map from it.
void VESKAPI ClearFilter(TableHandle* h) {
  if (!h) return;
  ClearSort(h);
  free(h->filterRecs);
  h->filterRecs = nullptr;
  h->filterRecCount = 0;
}

// Also drops the stored condition, so the next set_filter starts from its own text alone.
void VESKAPI ClearAllFilter(TableHandle* h) {
  if (!h) return;
  ClearFilter(h);
  free(h->filterText);
  h->filterText = nullptr;
  free(h->filterWork);  // the work area kept for the host's direct filter calls
  h->filterWork = nullptr;
}

// The steps run in order: defaults, file, header, path, fields, then memo type. Each failure frees
// only what was set up by then.
TableHandle* VESKAPI OpenBase(const char* path) {
  if (!path) return nullptr;
  TableHandle* h = static_cast<TableHandle*>(malloc(sizeof(TableHandle)));
  if (!h) return nullptr;
  SetDefOptions(h);
  h->tableFile = Open_File(path);
  if (!h->tableFile) {
    FreeFormats(h);
    free(h);
    return nullptr;
  }
  if (!ReadHeader(h)) {
    FreeOpenState(h);
    free(h);
    return nullptr;
  }
  h->tablePath = _strdup(path);
  if (!h->tablePath || !ReadFields(h)) {
    FreeOpenState(h);
    free(h->tablePath);
    free(h);
    return nullptr;
  }
  h->reserved172342 = 0;
  GetMemoType(h);
  return h;
}

// Filters go first, then the open state, calculated fields, cipher state, paths and finally the
// handle itself, which is invalid after this call.
void VESKAPI CloseBase(TableHandle* h) {
  if (!h) return;
  ClearAllFilter(h);
  Close_File(h);
  // What the host has not released itself: the calculated fields and the
  // cipher state.
  FreeMemCalcField(h);
  RemovePassword(h);
  free(h->tablePath);
  h->tablePath = nullptr;
  free(h->memoPath);
  h->memoPath = nullptr;
  free(h);
}

}  // extern "C"
