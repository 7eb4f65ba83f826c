#pragma once
// Helpers shared by the viewer's test programs: scratch folder, file bytes,
// pages drawn with GDI, and a byte-by-byte report file builder.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/metafile.h"
#include "platform/streams.h"
#include "rpcompress.h"

namespace rptest {

typedef std::vector<uint8_t> Bytes;

// A fresh folder under the temporary folder, for one test program.
inline std::string ScratchFolder(const char* tag) {
  char temp[MAX_PATH + 1];
  GetTempPathA(sizeof temp, temp);
  std::string folder = std::string(temp) + "rptest_" + tag + "_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder + "\\";
}

inline bool FileExists(const std::string& name) {
  return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline Bytes ReadFileBytes(const std::string& name) {
  Bytes bytes;
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    return bytes;
  DWORD size = GetFileSize(h, nullptr);
  bytes.resize(size);
  DWORD done = 0;
  if (size)
    ReadFile(h, bytes.data(), size, &done, nullptr);
  bytes.resize(done);
  CloseHandle(h);
  return bytes;
}

inline void WriteFileBytes(const std::string& name, const Bytes& bytes) {
  HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD done = 0;
  if (!bytes.empty())
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
  CloseHandle(h);
}

inline int32_t IntAt(const Bytes& b, size_t offset) {
  int32_t v;
  std::memcpy(&v, b.data() + offset, 4);
  return v;
}

inline void PutInt(Bytes& b, int32_t v) {
  uint8_t raw[4];
  std::memcpy(raw, &v, 4);
  b.insert(b.end(), raw, raw + 4);
}

inline void SetIntAt(Bytes& b, size_t offset, int32_t v) { std::memcpy(b.data() + offset, &v, 4); }

// A page of A4 size (0.01 mm frame) drawn with GDI: a frame, fills, lines and
// text that depend on seed, so that pages differ from each other.
inline HENHMETAFILE DrawPage(int seed, int lines = 12) {
  RECT frame = {0, 0, 21000, 29700};
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, &frame, "test\0page\0");
  HBRUSH fill = CreateSolidBrush(RGB(seed * 37 % 256, seed * 91 % 256, 200));
  RECT box = {50 + seed % 50, 60, 400, 200 + seed % 100};
  FillRect(dc, &box, fill);
  DeleteObject(fill);
  Rectangle(dc, 10, 10, 700, 1000);
  for (int i = 0; i < lines; ++i) {
    MoveToEx(dc, 20, 250 + i * 30, nullptr);
    LineTo(dc, 680, 250 + i * 30);
    std::string text = "Page " + std::to_string(seed) + " line " + std::to_string(i) +
                       ": Quarterly figures, totals and remarks";
    TextOutA(dc, 30, 255 + i * 30, text.c_str(), static_cast<int>(text.size()));
  }
  return CloseEnhMetaFile(dc);
}

inline Bytes EmfBits(HENHMETAFILE handle) {
  UINT size = GetEnhMetaFileBits(handle, 0, nullptr);
  Bytes bits(size);
  GetEnhMetaFileBits(handle, size, bits.data());
  return bits;
}

inline Bytes PageBits(int seed, int lines = 12) {
  HENHMETAFILE h = DrawPage(seed, lines);
  Bytes bits = EmfBits(h);
  DeleteEnhMetaFile(h);
  return bits;
}

// A compressed page payload: the EMF's size, then its bytes coded by a
// fresh coder.
inline Bytes CompressedPayload(const Bytes& emf) {
  platform::TMemoryStream coded;
  {
    TRpCompress coder(&coded, true);
    for (uint8_t b : emf)
      coder.Compress(b);
  }
  Bytes payload;
  PutInt(payload, static_cast<int32_t>(emf.size()));
  const auto* bytes = static_cast<const uint8_t*>(coded.Memory());
  payload.insert(payload.end(), bytes, bytes + coded.Size());
  return payload;
}

// Writes report files byte by byte, for damaged and old-layout cases.
struct RecordSpec {
  int32_t number;
  Bytes payload;
  bool autoForward = true;
  int32_t forward = 0;
  bool autoBack = true;
  int32_t back = 0;
};

inline Bytes BuildReport(int headerSize, int32_t pageCount, bool compressed,
                         const std::vector<RecordSpec>& records) {
  Bytes file(headerSize, 0);
  file[0] = 3;
  file[2] = 350 & 0xFF;
  file[3] = 350 >> 8;
  SetIntAt(file, 8, pageCount);
  file[headerSize == 124 ? 21 : 25] = compressed ? 1 : 0;
  for (const RecordSpec& r : records) {
    int32_t start = static_cast<int32_t>(file.size());
    PutInt(file, r.number);
    PutInt(file, r.autoForward ? start + 12 + static_cast<int32_t>(r.payload.size()) : r.forward);
    file.insert(file.end(), r.payload.begin(), r.payload.end());
    PutInt(file, r.autoBack ? start : r.back);
  }
  return file;
}

} // namespace rptest
