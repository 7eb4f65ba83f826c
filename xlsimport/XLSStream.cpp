/*
 * Opens a workbook file and serves its bytes to the record reader. A compound file gets its
 * "Workbook" or "Book" stream read, and a plain file is read directly as BIFF. OpenRead picks the
 * path with StgIsStorageFile. The compound path maps the file into memory, checks its structure,
 * opens the storage on the view and copies sub-storages into memory. Read, ReadRecordHeader and
 * Seek all work through a read-ahead buffer of up to 64 KiB, and Seek stays inside it when it can.
 * Close releases everything, and every open calls it first.
 */
#include "XLSStream.h"

#include <algorithm>
#include <cstring>

#include "CompoundCheck.h"
#include "XLSResourceStrings.h"
#include "platform/exceptions.h"
#include "platform/lists.h"
#include "platform/strutil.h"

namespace xls {

namespace {

// Releases an interface reference at the end of a scope.
template <class T>
struct ComRef {
  // The owned reference, released when the scope ends.
  T* p = nullptr;
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() {
    if (p)
      p->Release();
  }
  // Gives the address of p, so a creating call can fill it in through an out-parameter.
  T** operator&() { return &p; }
  T* operator->() const { return p; }
  // Hands the reference to the caller, who must then release it.
  T* Detach() {
    T* t = p;
    p = nullptr;
    return t;
  }
};

} // namespace

// Turns a failed HRESULT into EOleSysError, with the code as eight hex digits in the message, e.g.
// 0x80030002 gives "OLE error 80030002".
void OleCheck(HRESULT hr) {
  if (FAILED(hr))
    throw platform::EOleSysError(platform::Format(SOleError, static_cast<unsigned>(hr)), hr);
}

TExtraObjects::~TExtraObjects() { Clear(); }

// A null name is stored as empty. Each interface gets its own reference, released by Clear, so the
// caller still releases its own.
void TExtraObjects::Add(const wchar_t* name, ILockBytes* bytes, IStorage* storage) {
  entries_.push_back({name ? std::wstring(name) : std::wstring(), bytes, storage});
  if (bytes)
    bytes->AddRef();
  if (storage)
    storage->AddRef();
}

// Releases each storage before the bytes it lives on.
void TExtraObjects::Clear() {
  for (Entry& e : entries_) {
    if (e.storage)
      e.storage->Release();
    if (e.bytes)
      e.bytes->Release();
  }
  entries_.clear();
}

// An index outside 0..Count()-1 goes to ListIndexError.
const TExtraObjects::Entry& TExtraObjects::Get(int index) const {
  if (index < 0 || index >= Count())
    platform::ListIndexError(index);
  return entries_[static_cast<size_t>(index)];
}

TXLSStream::~TXLSStream() { Close(); }

// Can be called repeatedly: each interface pointer is nulled after its release. The stream is
// released before the root storage it came from.
void TXLSStream::Close() {
  DropAhead();
  aheadStart_ = 0;
  file_.reset();
  if (stream_) {
    stream_->Release();
    stream_ = nullptr;
  }
  if (root_) {
    root_->Release();
    root_ = nullptr;
  }
}

TExcelVersion TXLSStream::OpenRead(const std::string& fileName) {
  // The name is not cut to 255 characters: longer names get a longer buffer.
  std::wstring wide = platform::AnsiToWide(fileName);
  // An empty name skips the storage test and takes the plain path, where opening fails as usual.
  if (!wide.empty() && StgIsStorageFile(wide.c_str()) == S_OK)
    return OpenCompoundFile(wide);
  return OpenPlainFile(fileName);
}

namespace {

// The bytes of a compound file through a read-only view of the file: the
// storage reads its blocks from memory without a call on the file each.
class TMappedLockBytes final : public ILockBytes {
public:
  // Takes over the mapping handle and the view. The count starts at 1, so the creator holds the
  // first reference.
  TMappedLockBytes(HANDLE mapping, const uint8_t* view, ULONGLONG size) : mapping_(mapping), view_(view), size_(size) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out)
      return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ILockBytes)) {
      *out = static_cast<ILockBytes*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  // The destructor is private, so the last Release is the only way this object is destroyed.
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG n = InterlockedDecrement(&refs_);
    if (n == 0)
      delete this;
    return static_cast<ULONG>(n);
  }
  // Copies from the view, clamped to the file's end, and reports S_OK even when short. E.g. size
  // 1000, offset 900, count 512 copies 100 bytes; an offset at or past 1000 copies none.
  HRESULT STDMETHODCALLTYPE ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) override {
    ULONG n = 0;
    if (offset.QuadPart < size_)
      n = static_cast<ULONG>(std::min<ULONGLONG>(count, size_ - offset.QuadPart));
    if (n)
      memcpy(buffer, view_ + offset.QuadPart, n);
    if (read)
      *read = n;
    return S_OK;
  }
  // The view is read-only, so every change is refused.
  HRESULT STDMETHODCALLTYPE WriteAt(ULARGE_INTEGER, const void*, ULONG, ULONG* written) override {
    if (written)
      *written = 0;
    return STG_E_ACCESSDENIED;
  }
  HRESULT STDMETHODCALLTYPE Flush() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return STG_E_INVALIDFUNCTION;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    if (!stat)
      return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_LOCKBYTES;
    stat->cbSize.QuadPart = size_;
    stat->grfMode = STGM_READ | STGM_SHARE_DENY_WRITE;
    return S_OK;
  }

private:
  // Unmaps the view before closing the mapping handle it belongs to.
  ~TMappedLockBytes() {
    UnmapViewOfFile(view_);
    CloseHandle(mapping_);
  }
  LONG refs_ = 1;
  HANDLE mapping_;
  const uint8_t* view_;
  ULONGLONG size_;
};

// The storage opened on a view of the whole file; null when the file cannot
// be mapped (the caller opens it the usual way then). The file's structure is
// checked first either way: damage that would make the storage calls loop or
// reserve memory beyond the file fails the open.
IStorage* OpenStorageInMemory(const std::wstring& name) {
  HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return nullptr; // the storage call reports why
  LARGE_INTEGER size = {};
  HANDLE mapping = nullptr;
  // An empty file gets no mapping and takes the unmapped path below.
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0)
    mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  const void* view = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
  const uint64_t fileSize = static_cast<uint64_t>(size.QuadPart);
  // Not mapped: the structure is still checked, through positioned reads on the handle. Returning
  // null then lets the caller open the storage by name. The reader reports 0 bytes when a seek or
  // read fails.
  if (!view) {
    if (mapping)
      CloseHandle(mapping);
    struct Closer {
      HANDLE h;
      ~Closer() { CloseHandle(h); }
    } closer{file};
    CheckCompoundFile(fileSize, [file](uint64_t offset, void* buffer, size_t count) -> size_t {
      LARGE_INTEGER at;
      at.QuadPart = static_cast<LONGLONG>(offset);
      DWORD read = 0;
      if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
          !ReadFile(file, buffer, static_cast<DWORD>(count), &read, nullptr))
        return 0;
      return read;
    });
    return nullptr;
  }
  CloseHandle(file); // the mapping keeps the file open
  ComRef<ILockBytes> bytes;
  // From here bytes owns the mapping and view, so they are freed at scope end, also when the check
  // throws.
  bytes.p = new TMappedLockBytes(mapping, static_cast<const uint8_t*>(view), fileSize);
  const auto* base = static_cast<const uint8_t*>(view);
  CheckCompoundFile(fileSize, [base, fileSize](uint64_t offset, void* buffer, size_t count) -> size_t {
    if (offset >= fileSize)
      return 0;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(count, fileSize - offset));
    memcpy(buffer, base + offset, n);
    return n;
  });
  // The storage takes its own reference on bytes. When the ComRef releases at return, the view
  // stays alive as long as the storage does.
  IStorage* storage = nullptr;
  if (FAILED(StgOpenStorageOnILockBytes(bytes.p, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &storage)))
    return nullptr;
  return storage;
}

} // namespace

// Enumerates the root's elements and remembers the sizes of the "Book" and "Workbook" streams.
// Every other sub-storage is copied into memory.
TExcelVersion TXLSStream::OpenCompoundFile(const std::wstring& name) {
  Close();
  try {
    root_ = OpenStorageInMemory(name);
    if (!root_)
      OleCheck(StgOpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &root_));
    ComRef<IEnumSTATSTG> elements;
    OleCheck(root_->EnumElements(0, nullptr, 0, &elements));
    OleCheck(elements->Reset());
    bool hasBook = false, hasWorkbook = false;
    int32_t bookSize = 0, workbookSize = 0;
    for (;;) {
      STATSTG stat = {};
      ULONG fetched = 0;
      OleCheck(elements->Next(1, &stat, &fetched));
      // No more elements (or a nameless one) ends the enumeration.
      if (fetched != 1 || !stat.pwcsName)
        break;
      // Frees the enumerated name at the end of each pass, including when a later call throws.
      struct NameFree {
        LPOLESTR n;
        ~NameFree() { CoTaskMemFree(n); }
      } nameFree{stat.pwcsName};
      std::string narrow = platform::WideToAnsi(stat.pwcsName, wcslen(stat.pwcsName));
      if (narrow == "Book") {
        hasBook = true;
        // Only the low 32 bits of the stream size are kept.
        bookSize = static_cast<int32_t>(stat.cbSize.LowPart);
      } else if (narrow == "Workbook") {
        hasWorkbook = true;
        workbookSize = static_cast<int32_t>(stat.cbSize.LowPart);
      } else if (stat.type == STGTY_STORAGE) {
        CopySubStorage(stat.pwcsName);
      }
    }
    if (!hasWorkbook && !hasBook)
      throw platform::Exception(SNotAWorkbook);
    // When both streams exist, "Workbook" wins and the version is Excel 97; "Book" alone means
    // Excel 5.0.
    TExcelVersion version = hasWorkbook ? xvExcel97 : xvExcel50;
    size_ = hasWorkbook ? workbookSize : bookSize;
    HRESULT hr = root_->OpenStream(hasWorkbook ? L"Workbook" : L"Book", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                   &stream_);
    // A stream that cannot be opened closes everything and returns xvNone rather than throwing.
    if (FAILED(hr) || !stream_) {
      stream_ = nullptr;
      Close();
      return xvNone;
    }
    return version;
  } catch (...) {
    Close();
    throw;
  }
}

// Copies a sub-storage into a docfile in global memory. extra_ keeps its own references when set;
// otherwise the copy is released when the scope ends.
void TXLSStream::CopySubStorage(const wchar_t* name) {
  ComRef<IStorage> sub;
  OleCheck(root_->OpenStorage(name, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub));
  ComRef<ILockBytes> bytes;
  OleCheck(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes));
  ComRef<IStorage> memory;
  OleCheck(StgCreateDocfileOnILockBytes(bytes.p, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, &memory));
  OleCheck(sub->CopyTo(0, nullptr, nullptr, memory.p));
  if (extra_)
    extra_->Add(name, bytes.p, memory.p);
}

TExcelVersion TXLSStream::OpenPlainFile(const std::string& fileName) {
  Close();
  // Read-only, shared with no other opener; EFOpenError when it cannot be opened.
  file_ = std::make_unique<platform::TFileStream>(fileName, platform::fmOpenRead);
  size_ = file_->Size();
  TBIFFHeader header = {};
  TExcelVersion version = xvNone;
  // The first header's low byte 9 marks a BIFF2–4 BOF, and the high byte gives the version: id
  // 0x0009 is 2.1, 0x0209 is 3.0, 0x0409 is 4.0. Anything else stays xvNone.
  if (ReadRecordHeader(header) == 4 && (header.id & 0xFF) == 9) {
    switch (header.id >> 8) {
    case 0x00: version = xvExcel21; break;
    case 0x02: version = xvExcel30; break;
    case 0x04: version = xvExcel40; break;
    default: break;
    }
  }
  // Rewinds to the start. The header came from the buffer starting at 0, so no call on the file is
  // needed.
  Seek(0, 0);
  return version;
}

namespace {
constexpr int32_t kAheadSize = 65536;
} // namespace

// Folds the consumed bytes into aheadStart_, so it holds the logical position with an empty
// buffer.
void TXLSStream::DropAhead() {
  aheadStart_ += static_cast<int64_t>(aheadUsed_);
  ahead_.clear();
  aheadUsed_ = 0;
}

// Reads from the storage stream when one is open, else from the file. A negative file result
// counts as 0.
int32_t TXLSStream::RawRead(void* buffer, int32_t count) {
  if (count <= 0)
    return 0;
  if (stream_) {
    ULONG read = 0;
    OleCheck(stream_->Read(buffer, static_cast<ULONG>(count), &read));
    return static_cast<int32_t>(read);
  }
  if (file_) {
    int read = file_->Read(buffer, count);
    return read > 0 ? read : 0;
  }
  return 0;
}

int32_t TXLSStream::Read(void* buffer, int32_t count) {
  // Fast path: the whole request is already in the buffer.
  if (count > 0 && static_cast<size_t>(count) <= ahead_.size() - aheadUsed_) {
    memcpy(buffer, ahead_.data() + aheadUsed_, static_cast<size_t>(count));
    aheadUsed_ += static_cast<size_t>(count);
    return count;
  }
  if (count <= 0 || !IsOpen())
    return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  int32_t done = 0;
  while (done < count) {
    size_t left = ahead_.size() - aheadUsed_;
    // Buffer used up: the source sits at its end, so aheadStart_ advances by the old buffer's size
    // before up to 64 KiB more is read.
    if (left == 0) {
      aheadStart_ += static_cast<int64_t>(ahead_.size());
      ahead_.resize(kAheadSize);
      aheadUsed_ = 0;
      int32_t n = RawRead(ahead_.data(), kAheadSize);
      ahead_.resize(static_cast<size_t>(n));
      // End of source: returns fewer bytes than asked for.
      if (n == 0)
        break;
      left = static_cast<size_t>(n);
    }
    size_t take = std::min(left, static_cast<size_t>(count - done));
    memcpy(out + done, ahead_.data() + aheadUsed_, take);
    aheadUsed_ += take;
    done += static_cast<int32_t>(take);
  }
  return done;
}

// Decodes the id and length little-endian; e.g. bytes 09 08 10 00 give id 0x0809, length 16. A
// result under 4 means the source ended.
int32_t TXLSStream::ReadRecordHeader(TBIFFHeader& header) {
  if (ahead_.size() - aheadUsed_ >= 4) {
    const uint8_t* p = ahead_.data() + aheadUsed_;
    header.id = static_cast<uint16_t>(p[0] | (p[1] << 8));
    header.length = static_cast<uint16_t>(p[2] | (p[3] << 8));
    aheadUsed_ += 4;
    return 4;
  }
  uint8_t bytes[4] = {};
  int32_t n = Read(bytes, 4);
  header.id = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  header.length = static_cast<uint16_t>(bytes[2] | (bytes[3] << 8));
  return n;
}

// Returns only the low 32 bits of the new position.
int32_t TXLSStream::RawSeek(int64_t offset, uint16_t origin) {
  if (stream_) {
    LARGE_INTEGER move;
    move.QuadPart = offset;
    ULARGE_INTEGER position = {};
    OleCheck(stream_->Seek(move, origin, &position));
    return static_cast<int32_t>(position.LowPart);
  }
  if (file_)
    return file_->Seek(static_cast<int>(offset), origin);
  return 0;
}

int32_t TXLSStream::Seek(int32_t offset, uint16_t origin) {
  // The logical position; the source itself stands at the end of the buffer.
  const int64_t current = aheadStart_ + static_cast<int64_t>(aheadUsed_);
  if (origin == 0 || origin == 1) {
    const int64_t target = origin == 0 ? offset : current + offset;
    // Inside the bytes read ahead: no call on the source.
    if (target >= aheadStart_ && target <= aheadStart_ + static_cast<int64_t>(ahead_.size())) {
      aheadUsed_ = static_cast<size_t>(target - aheadStart_);
      return static_cast<int32_t>(target);
    }
    ahead_.clear();
    aheadUsed_ = 0;
    const int32_t pos = RawSeek(target, 0);
    aheadStart_ = static_cast<uint32_t>(pos);
    return pos;
  }
  // Other origins, such as seeking from the end, always bypass the buffer.
  ahead_.clear();
  aheadUsed_ = 0;
  const int32_t pos = RawSeek(offset, origin);
  aheadStart_ = static_cast<uint32_t>(pos);
  return pos;
}

} // namespace xls
