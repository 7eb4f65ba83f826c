// Record editing and table maintenance: append, flags, pack, truncate,
// physical delete and insert.
#include <cstdlib>

#include "internal.h"

namespace {

const DWORD kChunk = 131072;

bool ReadExactAt(HANDLE f, int64_t offset, void* buf, DWORD n) {
  DWORD got = 0;
  return vesk::SeekTo(f, offset) && ReadFile(f, buf, n, &got, nullptr) && got == n;
}

bool WriteExactAt(HANDLE f, int64_t offset, const void* buf, DWORD n) {
  return vesk::SeekTo(f, offset) && vesk::WriteBytes(f, buf, n);
}

int64_t FileLength(HANDLE f) {
  LARGE_INTEGER s;
  return GetFileSizeEx(f, &s) ? s.QuadPart : -1;
}

int64_t RecordOffset(const TableHandle* h, int64_t physical) {
  return int64_t(vesk::HeaderLength(h)) + physical * vesk::RecordLength(h);
}

// Moves n bytes from src to dst (dst < src: ascending chunks; dst > src:
// descending chunks, so nothing is overwritten before it was read).
bool MoveBytes(HANDLE f, int64_t src, int64_t dst, int64_t n) {
  if (n <= 0) return true;
  uint8_t* buf = static_cast<uint8_t*>(malloc(kChunk));
  if (!buf) return false;
  bool ok = true;
  if (dst < src) {
    for (int64_t done = 0; ok && done < n; done += kChunk) {
      const DWORD k = DWORD(n - done < kChunk ? n - done : kChunk);
      ok = ReadExactAt(f, src + done, buf, k) && WriteExactAt(f, dst + done, buf, k);
    }
  } else {
    for (int64_t left = n; ok && left > 0;) {
      const DWORD k = DWORD(left < kChunk ? left : kChunk);
      left -= k;
      ok = ReadExactAt(f, src + left, buf, k) && WriteExactAt(f, dst + left, buf, k);
    }
  }
  free(buf);
  return ok;
}

// The flag of position r into deletedFlag; false when it cannot be read.
bool ReadFlag(TableHandle* h, int32_t r) { return ReadByte(h, r) != 0; }

// Memo path of the old memo file that Pack keeps: the character after the
// last "." becomes "~".
char* OldMemoPath(const char* memoPath) {
  const char* dot = strrchr(memoPath, '.');
  const char* sep = strrchr(memoPath, '\\');
  if (!dot || !dot[1] || (sep && dot < sep)) return nullptr;
  char* old = _strdup(memoPath);
  if (old) old[dot - memoPath + 1] = '~';
  return old;
}

bool HasMemoFormat(const TableHandle* h) {
  switch (h->header[kHdrVersion]) {
    case 0x03: case 0x83: case 0x04: case 0x8B: case 0x8C: case 0x30: case 0xF5: case 0xE5: return true;
    default: return false;
  }
}

// Pack as one transaction. Nothing on disk changes until the new memo file
// is complete beside the old one (under a temporary name) and the table
// has shown that it can be written; the new references wait in memory.
// Then the memo files change names and the kept records move towards the
// start: each marked record that a kept record overwrites is parked where
// that record stood, so the table is a permutation of itself at every
// step. The record count and the end of the file change last. Any failure
// undoes the steps done, in reverse order, and puts the memo files back
// under their names.
class Packer {
 public:
  Packer(TableHandle* h, int32_t mode)
      : h_(h), compact_(mode != 2), rebuild_(mode != 1 && h->firstMemoField != -1 && HasMemoFormat(h)) {}
  ~Packer() {
    vesk::CloseMemoCopy(&copy_);
    if (temp_[0]) vesk::RemoveFile(temp_);
    free(keptAt_);
    free(fields_);
    free(oldRefs_);
    free(newRefs_);
    free(parked_);
    free(oldName_);
    free(target_);
  }

  int32_t Run() {
    count_ = vesk::RecordCount(h_);
    if (!Prepare() || !ScanFlags()) return 0;
    if ((!compact_ || kept_ == count_) && !rebuild_) return 1;  // nothing to write
    vesk::BackupBeforeWrite(h_);
    if (!ProbeWrite()) return 0;
    if (rebuild_ && (!CopyMemos() || !SwapMemoFiles())) return 0;
    for (done_ = 0; done_ < kept_; ++done_) {
      if (!Step(done_)) {
        Undo();
        return 0;
      }
    }
    if (compact_ && kept_ != count_ && !Cut()) {
      Undo();
      return 0;
    }
    if (rebuild_) {
      GetMemoType(h_);  // memoPath: the new memo file's name
      renamed_ = false;
    }
    return 1;
  }

 private:
  int32_t Length() const { return vesk::RecordLength(h_); }
  uint8_t* Refs(uint8_t* all, uint32_t k) const { return all + size_t(k) * refBytes_; }

  bool Prepare() {
    keptAt_ = static_cast<uint32_t*>(malloc((size_t(count_) + 1) * sizeof(uint32_t)));
    parked_ = static_cast<uint8_t*>(malloc(size_t(Length()) + 1));
    if (!keptAt_ || !parked_) return false;
    if (!rebuild_) return true;
    fields_ = static_cast<int32_t*>(malloc(sizeof(int32_t) * size_t(h_->numFields)));
    if (!fields_) return false;
    for (int32_t f = 0; f < h_->numFields; ++f) {
      if (!if_memo_type(h_, f)) continue;
      fields_[fieldCount_++] = f;
      refBytes_ += size_t(vesk::FieldLength(h_->fields[f]));
    }
    const uint64_t bytes = uint64_t(count_) * refBytes_ + 1;
    if (bytes > 0x7FFFFFFFu) return false;
    oldRefs_ = static_cast<uint8_t*>(malloc(size_t(bytes)));
    newRefs_ = static_cast<uint8_t*>(malloc(size_t(bytes)));
    return oldRefs_ && newRefs_;
  }

  // The kept records: every one in mode 2, the unmarked ones otherwise.
  // Flags are read as stored (the flag byte is never enciphered).
  bool ScanFlags() {
    kept_ = 0;
    if (!compact_) {
      for (uint32_t i = 0; i < count_; ++i) keptAt_[kept_++] = i;
      return true;
    }
    const uint32_t per = uint32_t(kChunk / uint32_t(Length())) ? uint32_t(kChunk / uint32_t(Length())) : 1;
    uint8_t* chunk = static_cast<uint8_t*>(malloc(size_t(per) * Length()));
    if (!chunk) return false;
    bool ok = true;
    for (uint32_t i = 0; ok && i < count_; i += per) {
      const uint32_t n = count_ - i < per ? count_ - i : per;
      ok = ReadExactAt(h_->tableFile, RecordOffset(h_, i), chunk, DWORD(n) * DWORD(Length()));
      for (uint32_t k = 0; ok && k < n; ++k)
        if (chunk[size_t(k) * Length()] != '*') keptAt_[kept_++] = i + k;
    }
    free(chunk);
    return ok;
  }

  // A table the handle may only read fails here, before anything changed:
  // the first byte of the file is written back as it is.
  bool ProbeWrite() {
    uint8_t first = 0;
    return ReadExactAt(h_->tableFile, 0, &first, 1) && WriteExactAt(h_->tableFile, 0, &first, 1);
  }

  void PutRefs(const uint8_t* refs) {
    for (int i = 0; i < fieldCount_; ++i) {
      const FieldEntry& e = h_->fields[fields_[i]];
      const size_t n = size_t(vesk::FieldLength(e));
      memcpy(h_->recordBuffer + e.offset, refs, n);
      refs += n;
    }
  }
  void TakeRefs(uint8_t* refs) const {
    for (int i = 0; i < fieldCount_; ++i) {
      const FieldEntry& e = h_->fields[fields_[i]];
      const size_t n = size_t(vesk::FieldLength(e));
      memcpy(refs, h_->recordBuffer + e.offset, n);
      refs += n;
    }
  }

  // The new memo file, complete under a temporary name beside the table's
  // memo file name; the old and new references of each kept record.
  bool CopyMemos() {
    if (!h_->memoPath || !h_->tablePath) return false;
    oldName_ = OldMemoPath(h_->memoPath);
    target_ = vesk::MakeMemoPath(h_->tablePath, vesk::MemoTypeOf(h_));
    if (!oldName_ || !target_) return false;
    // The old name must not name the table or the memo file itself: a file
    // under it is deleted before the rename.
    if (vesk::SameFile(oldName_, h_->memoPath) || vesk::SameFile(oldName_, h_->tablePath)) return false;
    char folder[MAX_PATH];
    if (!vesk::BuildPath(folder, sizeof folder, target_, nullptr, "")) return false;
    if (!folder[0]) strcpy(folder, ".");
    if (!vesk::MakeTempFile(folder, temp_) || !vesk::BeginMemoCopy(h_, temp_, &copy_)) return false;
    for (uint32_t k = 0; k < kept_; ++k) {
      if (!ReadRecord(h_, int32_t(keptAt_[k]))) return false;
      TakeRefs(Refs(oldRefs_, k));
      for (int i = 0; i < fieldCount_; ++i)
        if (!vesk::CopyFieldMemo(h_, &copy_, fields_[i])) return false;
      TakeRefs(Refs(newRefs_, k));
    }
    return vesk::EndMemoCopy(&copy_);
  }

  bool SwapMemoFiles() {
    vesk::RemoveFile(oldName_);
    if (!vesk::RenameFile(h_->memoPath, oldName_)) return false;
    if (!vesk::RenameFile(temp_, target_)) {
      vesk::RenameFile(oldName_, h_->memoPath);
      return false;
    }
    temp_[0] = 0;
    renamed_ = true;
    return true;
  }

  void RestoreMemoFiles() {
    if (!renamed_) return;
    if (vesk::SameFile(target_, h_->memoPath)) {
      vesk::RenameFile(oldName_, h_->memoPath, true);
    } else if (vesk::RenameFile(oldName_, h_->memoPath)) {
      vesk::RemoveFile(target_);
    }
    renamed_ = false;
  }

  // Kept record k goes to position k with its new references; the marked
  // record it overwrites is parked at the kept record's old place.
  bool Step(uint32_t k) {
    const uint32_t i = keptAt_[k];
    failedAt_ = kNone;
    if (i == k && !rebuild_) return true;
    if (!ReadRecord(h_, int32_t(i))) return false;
    if (rebuild_) PutRefs(Refs(newRefs_, k));
    if (i == k) {
      failedAt_ = kInPlace;
      return WriteRecord(h_, int32_t(k)) != 0;
    }
    if (!ReadExactAt(h_->tableFile, RecordOffset(h_, k), parked_, DWORD(Length()))) return false;
    failedAt_ = kMove;
    if (!WriteRecord(h_, int32_t(k))) return false;
    failedAt_ = kPark;
    return WriteExactAt(h_->tableFile, RecordOffset(h_, i), parked_, DWORD(Length()));
  }

  // Undoes the failed step (its record is still in the record buffer) and
  // every step before it.
  void Undo() {
    const uint32_t k = done_;
    if (k < kept_ && failedAt_ != kNone) {
      const uint32_t i = keptAt_[k];
      if (rebuild_) PutRefs(Refs(oldRefs_, k));
      if (failedAt_ == kInPlace || failedAt_ == kPark) WriteRecord(h_, int32_t(i));
      if (failedAt_ != kInPlace) WriteExactAt(h_->tableFile, RecordOffset(h_, k), parked_, DWORD(Length()));
    }
    for (uint32_t j = k; j-- > 0;) {
      const uint32_t i = keptAt_[j];
      if (i == j && !rebuild_) continue;
      if (i != j && !ReadExactAt(h_->tableFile, RecordOffset(h_, i), parked_, DWORD(Length()))) continue;
      if (!ReadRecord(h_, int32_t(j))) continue;
      if (rebuild_) PutRefs(Refs(oldRefs_, j));
      if (!WriteRecord(h_, int32_t(i))) continue;
      if (i != j) WriteExactAt(h_->tableFile, RecordOffset(h_, j), parked_, DWORD(Length()));
    }
    RestoreMemoFiles();
  }

  // The new record count into the header, then the end of the file; the
  // end-of-file byte after the last record follows as in WriteHeader.
  bool Cut() {
    uint8_t saved[sizeof h_->header];
    memcpy(saved, h_->header, sizeof saved);
    vesk::SetRecordCount(h_, kept_);
    vesk::StampDate(h_->header);
    if (WriteExactAt(h_->tableFile, 0, h_->header, DWORD(h_->headerSize)) &&
        vesk::SeekTo(h_->tableFile, RecordOffset(h_, kept_)) && vesk::EndFileHere(h_->tableFile)) {
      vesk::WriteEndMark(h_);
      return true;
    }
    memcpy(h_->header, saved, sizeof saved);
    WriteExactAt(h_->tableFile, 0, h_->header, DWORD(h_->headerSize));
    return false;
  }

  enum Stage { kNone, kInPlace, kMove, kPark };

  TableHandle* h_;
  const bool compact_;
  const bool rebuild_;
  uint32_t count_ = 0;
  uint32_t kept_ = 0;
  uint32_t done_ = 0;
  Stage failedAt_ = kNone;
  uint32_t* keptAt_ = nullptr;
  int32_t* fields_ = nullptr;
  int fieldCount_ = 0;
  size_t refBytes_ = 0;
  uint8_t* oldRefs_ = nullptr;
  uint8_t* newRefs_ = nullptr;
  uint8_t* parked_ = nullptr;
  char* oldName_ = nullptr;
  char* target_ = nullptr;
  char temp_[MAX_PATH] = {0};
  vesk::MemoCopy copy_;
  bool renamed_ = false;
};

}  // namespace

extern "C" {

int32_t VESKAPI AppendBlank(TableHandle* h, int32_t clear) {
  if (!vesk::TableWritable(h)) return 0;
  if (clear) ClearRecord(h);
  const uint32_t count = vesk::RecordCount(h);
  int32_t* order = nullptr;
  int32_t* filter = nullptr;
  if (h->orderRecs) {
    const int32_t n = reccount(h);
    order = static_cast<int32_t*>(malloc((size_t(n) + 1) * sizeof(int32_t)));
    if (!order) return 0;
    memcpy(order, h->orderRecs, size_t(n) * sizeof(int32_t));
    order[n] = n;
  }
  if (h->filterRecs) {
    filter = static_cast<int32_t*>(malloc((size_t(h->filterRecCount) + 1) * sizeof(int32_t)));
    if (!filter) {
      free(order);
      return 0;
    }
    memcpy(filter, h->filterRecs, size_t(h->filterRecCount) * sizeof(int32_t));
    filter[h->filterRecCount] = int32_t(count);
  }
  vesk::BackupBeforeWrite(h);
  const bool ok = vesk::SeekTo(h->tableFile, RecordOffset(h, count)) && vesk::WriteRecordBuffer(h);
  h->useFilterMap = 1;
  if (!ok) {
    free(order);
    free(filter);
    return 0;
  }
  if (order) free(h->orderRecs), h->orderRecs = order;
  if (filter) {
    free(h->filterRecs);
    h->filterRecs = filter;
    ++h->filterRecCount;
  }
  vesk::SetRecordCount(h, count + 1);
  return WriteHeader(h);
}

void VESKAPI DupRecord(TableHandle* h) {
  if (!vesk::IsOpen(h)) return;
  if (!h->savedRecord) {
    // Room for any record length, should the fields be read again.
    h->savedRecord = static_cast<uint8_t*>(malloc(kRecordBufferSize));
    if (!h->savedRecord) return;
  }
  memcpy(h->savedRecord, h->recordBuffer, vesk::RecordLength(h));
}

void VESKAPI DupToRecord(TableHandle* h) {
  if (!vesk::IsOpen(h) || !h->savedRecord) return;
  memcpy(h->recordBuffer, h->savedRecord, vesk::RecordLength(h));
}

int32_t VESKAPI DeleteRecord(TableHandle* h, int32_t r) {
  if (!ReadFlag(h, r)) return 0;
  if (h->deletedFlag == '*') return 1;
  h->deletedFlag = '*';
  return WriteByte(h, r);
}

int32_t VESKAPI RecallRecord(TableHandle* h, int32_t r) {
  if (!ReadFlag(h, r)) return 0;
  if (h->deletedFlag != '*') return 1;
  h->deletedFlag = ' ';
  return WriteByte(h, r);
}

int32_t VESKAPI InverseRecord(TableHandle* h, int32_t r) {
  if (!ReadFlag(h, r)) return 0;
  h->deletedFlag = h->deletedFlag == '*' ? ' ' : '*';
  return WriteByte(h, r);
}

int32_t VESKAPI Truncate(TableHandle* h, int32_t count) {
  if (!vesk::TableWritable(h) || h->filterRecs || h->orderRecs || h->reverseOrder || count < 0) return 0;
  vesk::BackupBeforeWrite(h);
  if (!vesk::SeekTo(h->tableFile, RecordOffset(h, count)) || !vesk::EndFileHere(h->tableFile)) return 0;
  vesk::SetRecordCount(h, uint32_t(count));
  return WriteHeader(h);
}

int32_t VESKAPI Zap(TableHandle* h) { return Truncate(h, 0); }

int32_t VESKAPI Delete(TableHandle* h, int32_t r) {
  if (!vesk::TableWritable(h) || h->filterRecs || h->orderRecs || h->reverseOrder) return 0;
  const uint32_t count = vesk::RecordCount(h);
  if (r < 0 || uint32_t(r) >= count) return 0;
  vesk::BackupBeforeWrite(h);
  const int64_t src = RecordOffset(h, int64_t(r) + 1);
  const int64_t size = FileLength(h->tableFile);
  if (size < 0) return 0;
  if (!MoveBytes(h->tableFile, src, RecordOffset(h, r), size - src)) return 0;
  return Truncate(h, int32_t(count - 1));
}

int32_t VESKAPI Insert(TableHandle* h, int32_t r, int32_t blank) {
  if (!vesk::TableWritable(h) || h->filterRecs || h->orderRecs) return 0;
  const uint32_t count = vesk::RecordCount(h);
  vesk::BackupBeforeWrite(h);
  int64_t p = r;
  if (h->reverseOrder) {
    p = int64_t(reccount(h)) - r - 1;
    if (p <= 0) p = 0;
  }
  if (p < 0 || p > int64_t(count)) return 0;
  const int64_t rl = vesk::RecordLength(h);
  if (!MoveBytes(h->tableFile, RecordOffset(h, p), RecordOffset(h, p) + rl, (int64_t(count) - p) * rl)) return 0;
  if (blank) ClearRecord(h);
  // Written at the physical place: mapping r through the reverse order
  // would aim before the first record.
  if (!vesk::SeekTo(h->tableFile, RecordOffset(h, p)) || !vesk::WriteRecordBuffer(h)) return 0;
  vesk::SetRecordCount(h, count + 1);
  return WriteHeader(h);
}

int32_t VESKAPI Pack(TableHandle* h, int32_t mode) {
  if (!vesk::IsOpen(h) || h->filterRecs || h->orderRecs) return 0;
  if (mode < 0 || mode > 2) return 1;
  if (!vesk::TableWritable(h)) return 0;
  const int32_t reverse = h->reverseOrder;
  h->useFilterMap = 0;
  h->reverseOrder = 0;
  int32_t result = 0;
  {
    Packer packer(h, mode);
    result = packer.Run();
  }
  h->reverseOrder = reverse;
  h->useFilterMap = 1;
  return result;
}

}  // extern "C"
