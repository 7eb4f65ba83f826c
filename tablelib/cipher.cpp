// Record cipher: RC4 keyed by the host's password. The keystream restarts
// for every record, byte 0 of a range (a record's deletion flag) keeps its
// keystream byte unused, and a password of odd length gets a '0' appended.
// The six record hooks of the handle do the work around reads and writes.
#include <cstdlib>

#include "internal.h"

namespace {

// Longest password: its padding and terminating zero fit 256 bytes.
const size_t kMaxPassword = 254;

// The prepared state: the permutation, then the two indexes.
struct RecordCipher {
  uint8_t s[256];
  uint8_t i;
  uint8_t j;
};
static_assert(sizeof(RecordCipher) == 258, "cipher state is 258 bytes");

// The key schedule; key length 1 to 256.
void CipherSetKey(const uint8_t* key, size_t len, RecordCipher* c) {
  for (int k = 0; k < 256; ++k) c->s[k] = uint8_t(k);
  uint8_t j = 0;
  for (size_t k = 0; k < 256; ++k) {
    j = uint8_t(j + c->s[k] + key[k % len]);
    const uint8_t t = c->s[k];
    c->s[k] = c->s[j];
    c->s[j] = t;
  }
  c->i = 0;
  c->j = 0;
}

// The keystream generator from the state's indexes, storing them back:
// positions 0 to from + n - 1 are made and those from `from` on are XORed
// into bytes[0..n-1], except position 0, which stays as it is.
void CipherApply(uint8_t* __restrict bytes, size_t n, RecordCipher* c, size_t from = 0) {
  uint8_t* __restrict s = c->s;
  uint8_t i = c->i, j = c->j;
  for (size_t p = 0, end = from + n; p < end; ++p) {
    i = uint8_t(i + 1);
    j = uint8_t(j + s[i]);
    const uint8_t t = s[i];
    s[i] = s[j];
    s[j] = t;
    if (p >= from && p != 0) bytes[p - from] ^= s[uint8_t(s[i] + t)];
  }
  c->i = i;
  c->j = j;
}

const RecordCipher* Prepared(const TableHandle* h) {
  return h ? static_cast<const RecordCipher*>(h->cipherState) : nullptr;
}

// Applies a fresh copy of the prepared state from keystream position
// `from` to n bytes; the copy is wiped afterwards.
bool ApplyFresh(const TableHandle* h, size_t from, uint8_t* bytes, size_t n) {
  const RecordCipher* prepared = Prepared(h);
  if (!prepared) return false;
  RecordCipher copy = *prepared;
  CipherApply(bytes, n, &copy, from);
  SecureZeroMemory(&copy, sizeof copy);
  return true;
}

// The whole record buffer; the transform is its own inverse.
int CipherRecord(TableHandle* h) {
  if (!h || !h->recordBuffer) return 0;
  return ApplyFresh(h, 0, h->recordBuffer, vesk::RecordLength(h)) ? 1 : 0;
}

// Field f's bytes in the record buffer with the keystream bytes of its
// record offsets; the rest of the buffer stays.
int CipherField(TableHandle* h, int32_t f) {
  if (!h || !h->recordBuffer || f < 0 || f >= h->numFields) return 0;
  const size_t offset = h->fields[f].offset;
  const size_t len = size_t(vesk::FieldLength(h->fields[f]));
  if (offset + len > size_t(kRecordBufferSize)) return 0;
  return ApplyFresh(h, offset, h->recordBuffer + offset, len) ? 1 : 0;
}

// The flag is keystream position 0, which the cipher leaves as it is.
int CipherFlag(TableHandle* h) { return h && ApplyFresh(h, 0, &h->deletedFlag, 1) ? 1 : 0; }

int VESKAPI DecipherRecord(TableHandle* h) { return CipherRecord(h); }
int VESKAPI EncipherRecord(TableHandle* h) { return CipherRecord(h); }
int VESKAPI DecipherField(TableHandle* h, int32_t f) { return CipherField(h, f); }
int VESKAPI EncipherField(TableHandle* h, int32_t f) { return CipherField(h, f); }
int VESKAPI DecipherFlagByte(TableHandle* h) { return CipherFlag(h); }
int VESKAPI EncipherFlagByte(TableHandle* h) { return CipherFlag(h); }

// Puts the state and the six hooks in the handle, or clears them all.
void SetCipher(TableHandle* h, RecordCipher* c) {
  h->cipherState = c;
  h->afterReadHook = c ? DecipherRecord : nullptr;
  h->beforeWriteHook = c ? EncipherRecord : nullptr;
  h->fieldReadHook = c ? DecipherField : nullptr;
  h->fieldWriteHook = c ? EncipherField : nullptr;
  h->afterFlagReadHook = c ? DecipherFlagByte : nullptr;
  h->beforeFlagWriteHook = c ? EncipherFlagByte : nullptr;
}

}  // namespace

extern "C" {

int32_t VESKAPI PreparePassword(TableHandle* h, const char* password) {
  // An empty password has no key schedule and a longer one does not fit:
  // both are refused and the handle keeps what it had.
  if (!vesk::IsOpen(h) || !password) return 0;
  const size_t len = strnlen(password, kMaxPassword + 1);
  if (len == 0 || len > kMaxPassword) return 0;
  RecordCipher* c = static_cast<RecordCipher*>(calloc(1, sizeof(RecordCipher)));
  if (!c) return 0;
  uint8_t key[256] = {};
  memcpy(key, password, len);
  size_t keyLen = len;
  if (keyLen % 2 != 0) key[keyLen++] = '0';
  CipherSetKey(key, keyLen, c);
  SecureZeroMemory(key, sizeof key);
  RemovePassword(h);
  SetCipher(h, c);
  return 1;
}

void VESKAPI RemovePassword(TableHandle* h) {
  if (!h) return;
  if (h->cipherState) {
    SecureZeroMemory(h->cipherState, sizeof(RecordCipher));
    free(h->cipherState);
  }
  SetCipher(h, nullptr);
}

}  // extern "C"
