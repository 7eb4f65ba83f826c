/*
 * Builds little-endian record bodies with Body, frames them as id/length/body records with
 * Records, and writes them either as plain files or as streams inside compound files created
 * through structured storage. RecordsOf splits a stream back into records and StreamOf frames them
 * again, so tests can parse a fixture, edit its records and write it anew. The writers throw
 * std::runtime_error through Check, while ReadAll and ReadStream answer an empty vector when the
 * file or stream cannot be opened.
 */
#pragma once
// Test helpers: BIFF record streams, plain record files and compound files
// (written through the system's structured storage).
#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace xlstest {

using Bytes = std::vector<uint8_t>;

// Little-endian body builder.
struct Body {
  Bytes b;
  Body& u8(unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  // Low byte first, and only bits 0..15 are kept: u16(0x12345) appends 0x45 then 0x23.
  Body& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
  // Two u16 calls, the low half first: u32(0x01020304) appends 04 03 02 01.
  Body& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Body& f64(double d) {
    uint8_t raw[8];
    memcpy(raw, &d, 8);
    for (uint8_t x : raw)
      u8(x);
    return *this;
  }
  Body& str(const std::string& s) {
    // The bytes of s as they are, with no length prefix or terminator; callers write any count
    // themselves, as in u16(3).str("str").
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  // UTF-16 units, low byte first.
  Body& wide(const std::wstring& s) {
    for (wchar_t c : s)
      u16(static_cast<unsigned>(c));
    return *this;
  }
  Body& zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
};

// A stream of BIFF records.
struct Records {
  Bytes bytes;
  Records& add(uint16_t id, const Bytes& body) {
    Body h;
    // The header is the 16-bit id and then the body size; u16 keeps only its low 16 bits, so a
    // body of 0x10004 bytes would be headed with length 4.
    h.u16(id).u16(static_cast<unsigned>(body.size()));
    bytes.insert(bytes.end(), h.b.begin(), h.b.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    return *this;
  }
  Records& add(uint16_t id, const Body& body) { return add(id, body.b); }
};

// A fresh path in the temporary folder.
inline std::string TempPath(const std::string& stem) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  // The counter is shared by every call in the process, and together with the process id it keeps
  // the names apart; GetTempPathA's result ends in a backslash, so the first call gives
  // xlst_<pid>_1_<stem> in that folder.
  static int counter = 0;
  return std::string(dir) + "xlst_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter) +
         "_" + stem;
}

inline void WriteFile(const std::string& path, const Bytes& data) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f)
    throw std::runtime_error("cannot write " + path);
  if (!data.empty())
    fwrite(data.data(), 1, data.size(), f);
  fclose(f);
}

// The whole file; empty when it cannot be read.
inline Bytes ReadAll(const std::string& path) {
  Bytes out;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f)
    return out;
  uint8_t buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0)
    out.insert(out.end(), buf, buf + n);
  fclose(f);
  return out;
}

inline void Check(HRESULT hr, const char* what) {
  if (FAILED(hr))
    throw std::runtime_error(std::string("storage call failed: ") + what);
}

inline void WriteStream(IStorage* storage, const std::wstring& name, const Bytes& data) {
  IStream* s = nullptr;
  // STGM_CREATE replaces an existing stream of that name, and streams of a storage must be opened
  // share-exclusive; empty data still leaves a zero-length stream.
  Check(storage->CreateStream(name.c_str(), STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s), "CreateStream");
  ULONG written = 0;
  if (!data.empty())
    Check(s->Write(data.data(), static_cast<ULONG>(data.size()), &written), "Write");
  s->Release();
}

struct StreamSpec {
  std::wstring name;
  Bytes data;
};
struct StorageSpec {
  std::wstring name;
  std::vector<StreamSpec> streams; // streams inside the sub-storage
};

// A compound file with streams and sub-storages at its root.
inline void WriteCompound(const std::string& path, const std::vector<StreamSpec>& streams,
                          const std::vector<StorageSpec>& storages = {}) {
  std::wstring wpath(path.begin(), path.end());
  IStorage* root = nullptr;
  // STGM_CREATE overwrites any file that is already at path.
  Check(StgCreateDocfile(wpath.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root),
        "StgCreateDocfile");
  for (const auto& s : streams)
    WriteStream(root, s.name, s.data);
  for (const auto& st : storages) {
    IStorage* sub = nullptr;
    Check(root->CreateStorage(st.name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &sub),
          "CreateStorage");
    for (const auto& s : st.streams)
      WriteStream(sub, s.name, s.data);
    sub->Release();
  }
  // Commit runs only after every stream and sub-storage has been written and released.
  Check(root->Commit(STGC_DEFAULT), "Commit");
  root->Release();
}

// The whole records of a record stream, in order.
struct RawRecord {
  uint16_t id;
  Bytes body;
};
inline std::vector<RawRecord> RecordsOf(const Bytes& s) {
  std::vector<RawRecord> out;
  // Walks the headers from offset 0 and stops when fewer than 4 bytes remain or when a declared
  // length runs past the end, dropping that record and all after it; for example, 01 00 05 00 AA
  // BB declares 5 body bytes but holds 2, so the result is empty.
  for (size_t p = 0; p + 4 <= s.size();) {
    const size_t n = s[p + 2] | (s[p + 3] << 8);
    if (p + 4 + n > s.size())
      break;
    out.push_back({static_cast<uint16_t>(s[p] | (s[p + 1] << 8)), Bytes(s.begin() + p + 4, s.begin() + p + 4 + n)});
    p += 4 + n;
  }
  return out;
}
// For well-framed input this is the inverse of RecordsOf: RecordsOf(StreamOf(x)) gives x again.
inline Bytes StreamOf(const std::vector<RawRecord>& records) {
  Records r;
  for (const RawRecord& x : records)
    r.add(x.id, x.body);
  return r.bytes;
}

// The bytes of a stream at the root of a compound file; none when it cannot
// be read.
inline Bytes ReadStream(const std::string& path, const wchar_t* name) {
  std::wstring w(path.begin(), path.end());
  IStorage* root = nullptr;
  Bytes out;
  if (FAILED(StgOpenStorage(w.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root)))
    return out;
  IStream* s = nullptr;
  // A stream name that is missing yields an empty result, the same as a file that cannot be
  // opened; the loop ends when Read fails or delivers 0 bytes.
  if (SUCCEEDED(root->OpenStream(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s))) {
    uint8_t buf[4096];
    ULONG n = 0;
    while (SUCCEEDED(s->Read(buf, sizeof buf, &n)) && n > 0)
      out.insert(out.end(), buf, buf + n);
    s->Release();
  }
  root->Release();
  return out;
}

} // namespace xlstest
