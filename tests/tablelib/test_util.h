// Helpers for the table library tests: scratch folders, files and small
// tables built byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "veskapi.h"

namespace tt {

std::string FixturePath(const std::string& name);
// The bytes in lower-case hex, and back.
std::string Hex(const std::string& bytes);
std::string Unhex(const std::string& hex);
// The pieces of s between the separators c.
std::vector<std::string> Split(const std::string& s, char c);
// The names in a folder (files and folders), sorted.
std::vector<std::string> Names(const std::string& dir);
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// A folder of its own under the temporary folder, removed with its files.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  std::string Path(const std::string& name) const { return dir_ + "\\" + name; }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

struct FieldSpec {
  std::string name;
  char type;
  int length;  // length word for C fields
  int decimals;
};

// Bytes of a dBase III style table (32-byte descriptors). Each record is
// given without its flag byte unless withFlags; an empty header length or
// record length is computed.
std::string BuildTable(const std::vector<FieldSpec>& fields, const std::vector<std::string>& records,
                       uint8_t version = 0x03, bool withFlags = false);

// Owns an open handle.
struct Table {
  TableHandle* h = nullptr;
  explicit Table(const std::string& path) : h(OpenBase(path.c_str())) {}
  ~Table() { CloseBase(h); }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
};

}  // namespace tt
