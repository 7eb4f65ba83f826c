/*
 * Supports the table library tests with hex, split and file helpers built on the Windows API, a
 * scratch folder type, and BuildTable, which assembles a whole table file in memory. ScratchDir's
 * constructor claims a fresh folder under the temporary folder, and its destructor deletes that
 * folder with everything below it through RemoveTree. Tests write BuildTable's bytes with
 * WriteFileBytes to a ScratchDir path and then open that file.
 */
#include "test_util.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tt {

std::string FixturePath(const std::string& name) { return std::string(TABLELIB_FIXTURES) + "/" + name; }

// Each byte becomes two lower-case digits, high half first, so byte 0xA5 gives "a5".
std::string Hex(const std::string& bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += d[c >> 4], out += d[c & 15];
  return out;
}

std::string Unhex(const std::string& hex) {
  std::string out;
  // Two digits are read at a time, so a trailing odd digit is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += char(strtol(hex.substr(i, 2).c_str(), nullptr, 16));
  return out;
}

// std::getline drops an empty piece after a final separator, so "a,b," gives two pieces, "a,,b"
// gives three and an empty string gives none.
std::vector<std::string> Split(const std::string& s, char c) {
  std::vector<std::string> out;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, c)) out.push_back(part);
  return out;
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE f = FindFirstFileA((dir + "\\*").c_str(), &fd);
  // A missing or unreadable folder gives an empty list.
  if (f == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string n = fd.cFileName;
    if (n != "." && n != "..") names.push_back(n);
  } while (FindNextFileA(f, &fd));
  FindClose(f);
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  // Clearing the attributes first lets a read-only file be truncated and rewritten.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

ScratchDir::ScratchDir() {
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  // Shared by every instance in the process; a name that already exists fails CreateDirectoryA and
  // the loop tries the next number.
  static int counter = 0;
  for (;;) {
    char name[MAX_PATH];
    snprintf(name, sizeof name, "%svesk%lu_%d", tmp, GetCurrentProcessId(), ++counter);
    if (CreateDirectoryA(name, nullptr)) {
      dir_ = name;
      break;
    }
  }
}

// Depth first: files and subfolders go before the folder itself, since RemoveDirectoryA only
// removes empty folders, and read-only files are reset so they can be deleted.
static void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE f = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (f != INVALID_HANDLE_VALUE) {
    do {
      std::string n = fd.cFileName;
      if (n == "." || n == "..") continue;
      std::string p = dir + "\\" + n;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(p);
      } else {
        SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(p.c_str());
      }
    } while (FindNextFileA(f, &fd));
    FindClose(f);
  }
  RemoveDirectoryA(dir.c_str());
}

ScratchDir::~ScratchDir() { RemoveTree(dir_); }

std::string BuildTable(const std::vector<FieldSpec>& fields, const std::vector<std::string>& records,
                       uint8_t version, bool withFlags) {
  // A 32-byte main header, one 32-byte descriptor per field and a terminator byte: two fields give
  // 32 + 64 + 1 = 97.
  const size_t headerLength = 32 + 32 * fields.size() + 1;
  // Starts at 1 for the flag byte; fields of 8 and 1 give 10.
  size_t recordLength = 1;
  for (const FieldSpec& f : fields) recordLength += size_t(f.length);
  std::string out(32, '\0');
  out[0] = char(version);
  out[1] = 104;
  out[2] = 9;
  out[3] = 9;
  const uint32_t count = uint32_t(records.size());
  memcpy(&out[4], &count, 4);
  const uint16_t hl = uint16_t(headerLength), rl = uint16_t(recordLength);
  memcpy(&out[8], &hl, 2);
  memcpy(&out[10], &rl, 2);
  for (const FieldSpec& f : fields) {
    std::string d(32, '\0');
    // At most 10 name bytes, so byte 10 stays zero.
    memcpy(&d[0], f.name.data(), f.name.size() < 10 ? f.name.size() : 10);
    d[11] = f.type;
    // C lengths span two bytes, allowing widths above 255; other types keep length and decimals in
    // one byte each.
    if (f.type == 'C') {
      d[16] = char(f.length & 0xFF);
      d[17] = char(f.length >> 8);
    } else {
      d[16] = char(f.length);
      d[17] = char(f.decimals);
    }
    out += d;
  }
  out += '\r';
  for (const std::string& r : records) {
    // A leading space is the flag of a live record; the record is then padded with spaces or cut
    // to recordLength.
    std::string rec = withFlags ? r : " " + r;
    rec.resize(recordLength, ' ');
    out += rec;
  }
  out += '\x1a';
  return out;
}

}  // namespace tt
