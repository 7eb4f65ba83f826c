#pragma once
// Whole workbooks for the reader tests: a BIFF8 "Workbook" or BIFF5 "Book"
// compound file with its globals and sheet substreams, or a plain BIFF2 to
// BIFF4 worksheet file.
#include <string>
#include <utility>
#include <vector>

#include "record_builder.h"

namespace xlstest {

inline Body Bof8(unsigned type) { return Body().u16(0x0600).u16(type).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x0006); }
inline Body Bof5(unsigned type) { return Body().u16(0x0500).u16(type).u16(0x0DBB).u16(0x07CC); }

// A BOUNDSHEET record body; wide names are stored as UTF-16.
inline Body BoundSheet(bool biff8, const std::string& name, bool wide = false) {
  Body b;
  b.u32(0).u16(0).u8(static_cast<unsigned>(name.size()));
  if (biff8)
    b.u8(wide ? 1 : 0);
  if (wide)
    b.wide(std::wstring(name.begin(), name.end()));
  else
    b.str(name);
  return b;
}

struct SheetSpec {
  std::string name;
  Records records; // between the sheet's BOF and EOF
  unsigned type = 0x0010;
};

// The record stream of a workbook: globals (with extra global records),
// then each sheet's substream.
inline Bytes BookStream(bool biff8, const std::vector<SheetSpec>& sheets, const Records& globals = Records()) {
  Records r;
  r.add(0x0809, biff8 ? Bof8(0x0005) : Bof5(0x0005));
  r.bytes.insert(r.bytes.end(), globals.bytes.begin(), globals.bytes.end());
  for (const SheetSpec& s : sheets)
    r.add(0x0085, BoundSheet(biff8, s.name));
  r.add(0x000A, Bytes{});
  for (const SheetSpec& s : sheets) {
    r.add(0x0809, biff8 ? Bof8(s.type) : Bof5(s.type));
    r.bytes.insert(r.bytes.end(), s.records.bytes.begin(), s.records.bytes.end());
    r.add(0x000A, Bytes{});
  }
  return r.bytes;
}

inline std::string WriteBook(bool biff8, const Bytes& stream) {
  std::string path = TempPath(biff8 ? "book8.xls" : "book5.xls");
  WriteCompound(path, {{biff8 ? L"Workbook" : L"Book", stream}});
  return path;
}

inline std::string WriteBook(bool biff8, const std::vector<SheetSpec>& sheets, const Records& globals = Records()) {
  return WriteBook(biff8, BookStream(biff8, sheets, globals));
}

// A plain worksheet file: BOF of the given id (0x0009, 0x0209, 0x0409),
// the records, EOF.
inline std::string WritePlain(uint16_t bofId, const Records& records) {
  Records r;
  r.add(bofId, Body().u16(0x0000).u16(0x0010));
  r.bytes.insert(r.bytes.end(), records.bytes.begin(), records.bytes.end());
  r.add(0x000A, Bytes{});
  std::string path = TempPath("plain.xls");
  WriteFile(path, r.bytes);
  return path;
}

// Cell header of BIFF3 to BIFF8 records.
inline Body Cell(unsigned row, unsigned col, unsigned xf = 15) { return Body().u16(row).u16(col).u16(xf); }
// Cell header of BIFF2 records.
inline Body Cell2(unsigned row, unsigned col) { return Body().u16(row).u8(col).u8(0).u8(0).u8(0).u8(0); }

// BIFF5/BIFF8 FORMULA body: result bytes, flags, tokens.
inline Body Formula(unsigned row, unsigned col, const Bytes& result, unsigned flags, const Bytes& tokens) {
  Body b = Cell(row, col);
  b.b.insert(b.b.end(), result.begin(), result.end());
  b.u16(flags).u32(0).u16(static_cast<unsigned>(tokens.size()));
  b.b.insert(b.b.end(), tokens.begin(), tokens.end());
  return b;
}
inline Bytes NumberResult(double d) { return Body().f64(d).b; }
// Tagged result: kind 0 string, 1 boolean, 2 error, 3 empty string.
inline Bytes TaggedResult(unsigned kind, unsigned value = 0) { return Bytes{uint8_t(kind), 0, uint8_t(value), 0, 0, 0, 0xFF, 0xFF}; }

// NAME body: option flags, name (option byte 1: UTF-16), definition tokens,
// the 1-based sheet of a local name.
inline Body NameRecord(unsigned flags, const std::string& name, bool wide = false, const Bytes& tokens = {},
                       unsigned tab = 0) {
  Body b;
  b.u16(flags).u8(0).u8(static_cast<unsigned>(name.size())).u16(static_cast<unsigned>(tokens.size()));
  b.u16(0).u16(tab).u32(0).u8(wide ? 1 : 0);
  if (wide)
    b.wide(std::wstring(name.begin(), name.end()));
  else
    b.str(name);
  b.b.insert(b.b.end(), tokens.begin(), tokens.end());
  return b;
}

// EXTERNNAME body; an ordinary name (flags 0 or 1) has a #REF! definition
// unless one is given, a DDE or OLE link the definition bytes as they are.
inline Body ExternNameRecord(const std::string& name, unsigned flags = 0, const Bytes& def = {0x1C, 0x17}) {
  Body b;
  b.u16(flags).u32(0).u8(static_cast<unsigned>(name.size())).u8(0).str(name);
  if ((flags & ~1u) == 0)
    b.u16(static_cast<unsigned>(def.size()));
  b.b.insert(b.b.end(), def.begin(), def.end());
  return b;
}

} // namespace xlstest
