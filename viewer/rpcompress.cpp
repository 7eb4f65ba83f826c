#include "rpcompress.h"

#include <cstring>

namespace {
const unsigned kRoot = 0;
const unsigned kMaxChar = 256;
const unsigned kTwiceMax = 2 * kMaxChar;
// The longest code the fast paths take in one 64-bit word: a word loaded at
// any bit offset still holds 57 bits.
const int kWordBits = 57;
// The longest possible code, in bytes (the tree's greatest depth is 256).
const int kMaxCodeBytes = 32;

inline uint64_t Load64(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8); // little-endian target
  return w;
}

inline void Store64(uint8_t* p, uint64_t w) { std::memcpy(p, &w, 8); }

// Collects coded bits and writes them to the stream in large pieces.
class TBitWriter {
public:
  TBitWriter(platform::TStream* stream, uint64_t bits, int count)
      : stream_(stream), bits_(bits), count_(count), out_(buffer_) {}
  // Appends len bits (len <= kWordBits), first bit in bit 0.
  void Put(uint64_t code, int len) {
    bits_ |= code << count_; // count_ < 8, so nothing is lost
    count_ += len;
    Store64(out_, bits_);
    int whole = count_ >> 3;
    out_ += whole;
    bits_ = whole == 8 ? 0 : bits_ >> (whole * 8);
    count_ &= 7;
    if (out_ >= buffer_ + kSize)
      Flush();
  }
  void Flush() {
    if (out_ != buffer_)
      stream_->WriteBuffer(buffer_, static_cast<int>(out_ - buffer_));
    out_ = buffer_;
  }
  uint64_t Bits() const { return bits_; }
  int Count() const { return count_; }

private:
  static const int kSize = 4096;
  platform::TStream* stream_;
  uint64_t bits_;
  int count_;
  uint8_t* out_;
  uint8_t buffer_[kSize + 16];
};

// The deepest a leaf can lie, and so the longest path from the root.
const int kMaxDepth = 256;

// Semi-splays leaf along its path, path[k - 1] being the slot of the path's
// node at depth k (the leaf at depth depth). The path gives every parent, so
// only the siblings are looked up, and those lookups do not wait on each
// other: each step changes slots of the two nodes below the ones the next
// step reads.
inline void SplayPath(DownIndex* parentSlot, DownIndex* childNode, unsigned leaf,
                      const DownIndex* path, int depth) {
  unsigned a = leaf;
  for (int k = depth; k >= 2; k -= 2) {
    unsigned aSlot = path[k - 1]; // a under its parent p
    unsigned pSlot = path[k - 2]; // p under its parent g
    // a takes the place of p's sibling u under g, u takes a's under p.
    unsigned uSlot = pSlot ^ 1;
    unsigned u = childNode[uSlot];
    childNode[uSlot] = static_cast<DownIndex>(a);
    parentSlot[a] = static_cast<DownIndex>(uSlot);
    childNode[aSlot] = static_cast<DownIndex>(u);
    parentSlot[u] = static_cast<DownIndex>(aSlot);
    a = pSlot >> 1; // g
  }
}

// Codes one symbol into the writer, root bit first, and splays.
inline void CodeSymbol(DownIndex* parentSlot, DownIndex* childNode, unsigned plain,
                       TBitWriter& out) {
  unsigned leaf = plain + kMaxChar;
  DownIndex stack[kMaxDepth + 1];
  int top = kMaxDepth + 1;
  uint64_t code = 0;
  // Climbing notes the leaf's bit first; shifting up leaves the root's bit
  // in bit 0, the first to go out.
  unsigned a = leaf;
  do {
    unsigned slot = parentSlot[a];
    stack[--top] = static_cast<DownIndex>(slot);
    code = (code << 1) | (slot & 1);
    a = slot >> 1;
  } while (a != kRoot && top > 0);
  int depth = kMaxDepth + 1 - top;
  const DownIndex* path = stack + top;
  if (depth <= kWordBits) {
    out.Put(code, depth);
  } else {
    // A code longer than a word goes out a bit at a time.
    for (int k = 0; k < depth; ++k)
      out.Put(path[k] & 1, 1);
  }
  SplayPath(parentSlot, childNode, leaf, path, depth);
}
} // namespace

TRpCompress::TRpCompress(platform::TStream* stream, bool compress)
    : CodedStream(stream), Encoding(compress), BitCursor(compress ? 0 : 7), OutputBits(0),
      InputBits(0) {
  InitializeSplay();
}

TRpCompress::~TRpCompress() {
  if (Encoding && BitCursor != 0) {
    uint8_t last = static_cast<uint8_t>(OutputBits);
    try {
      CodedStream->WriteBuffer(&last, 1);
    } catch (...) {
      // A destructor must not throw; the caller sees the short record.
    }
  }
}

void TRpCompress::InitializeSplay() {
  // The complete binary tree numbered level by level: node i (i >= 1) is
  // child (i - 1) & 1 of node (i - 1) / 2, that is, it sits in slot i - 1.
  ParentSlot[kRoot] = 0;
  for (unsigned i = 1; i <= kTwiceMax; ++i)
    ParentSlot[i] = static_cast<DownIndex>(i - 1);
  for (unsigned s = 0; s < kTwiceMax; ++s)
    ChildNode[s] = static_cast<DownIndex>(s + 1);
}

void TRpCompress::Splay(CodeType plain) {
  unsigned a = plain + kMaxChar;
  for (;;) {
    unsigned aSlot = ParentSlot[a]; // a under its parent p
    if ((aSlot >> 1) == kRoot)
      return;
    unsigned pSlot = ParentSlot[aSlot >> 1]; // p under its parent g
    // a takes the place of p's sibling u under g, u takes a's under p.
    unsigned uSlot = pSlot ^ 1;
    unsigned u = ChildNode[uSlot];
    ChildNode[uSlot] = static_cast<DownIndex>(a);
    ParentSlot[a] = static_cast<DownIndex>(uSlot);
    ChildNode[aSlot] = static_cast<DownIndex>(u);
    ParentSlot[u] = static_cast<DownIndex>(aSlot);
    a = pSlot >> 1;
    if (a == kRoot)
      return;
  }
}

void TRpCompress::Compress(CodeType plain) {
  TBitWriter out(CodedStream, OutputBits, BitCursor);
  CodeSymbol(ParentSlot, ChildNode, plain, out);
  out.Flush();
  BitCursor = static_cast<uint8_t>(out.Count());
  OutputBits = static_cast<uint16_t>(out.Bits());
}

void TRpCompress::CompressBuffer(const void* data, int count) {
  const uint8_t* in = static_cast<const uint8_t*>(data);
  TBitWriter out(CodedStream, OutputBits, BitCursor);
  for (int i = 0; i < count; ++i) {
    CodeSymbol(ParentSlot, ChildNode, in[i], out);
  }
  out.Flush();
  BitCursor = static_cast<uint8_t>(out.Count());
  OutputBits = static_cast<uint16_t>(out.Bits());
}

void TRpCompress::Expand(uint8_t& b) {
  DownIndex path[kMaxDepth];
  int depth = 0;
  unsigned node = kRoot;
  unsigned cursor = BitCursor;
  unsigned bits = InputBits;
  do {
    if (cursor == 7) {
      bits = GetByte();
      cursor = 0;
    } else {
      ++cursor;
    }
    unsigned slot = 2 * node + ((bits >> cursor) & 1);
    path[depth++] = static_cast<DownIndex>(slot);
    node = ChildNode[slot];
  } while (node < kMaxChar);
  BitCursor = static_cast<uint8_t>(cursor);
  InputBits = static_cast<uint16_t>(bits);
  SplayPath(ParentSlot, ChildNode, node, path, depth);
  b = static_cast<uint8_t>(node - kMaxChar);
}

void TRpCompress::ExpandBuffer(void* data, int count) {
  if (count <= 0)
    return;
  uint8_t* out = static_cast<uint8_t*>(data);
  // buffer[0] is the byte in use, its bits up to BitCursor spent; the stream
  // is read ahead in chunks, and zeros stand for the bytes past its end.
  const int kChunk = 4096;
  const int kNeed = kMaxCodeBytes + 8; // one code plus a word load
  uint8_t buffer[kChunk + 2 * kNeed];
  buffer[0] = static_cast<uint8_t>(InputBits);
  size_t length = 1;                       // bytes in buffer
  size_t bitPos = size_t(BitCursor) + 1;   // next bit in buffer
  int64_t fetched = 0;                     // bytes read from the stream
  int64_t dropped = 0;                     // bytes dropped from the front
  bool ended = false;
  DownIndex path[kMaxDepth];
  for (int i = 0; i < count; ++i) {
    if ((bitPos >> 3) + kNeed > length) {
      size_t keep = bitPos >> 3;
      std::memmove(buffer, buffer + keep, length - keep);
      length -= keep;
      bitPos -= keep * 8;
      dropped += static_cast<int64_t>(keep);
      int room = static_cast<int>(sizeof buffer - length);
      // A short read is not yet the end: only a read that gets nothing is.
      int got = 0;
      while (!ended && got < room) {
        int n = CodedStream->Read(buffer + length + got, room - got);
        if (n <= 0)
          ended = true;
        else
          got += n;
      }
      if (got < room)
        std::memset(buffer + length + got, 0, static_cast<size_t>(room - got));
      fetched += got;
      length = sizeof buffer;
    }
    // The walk notes its slots for the splay.
    unsigned node = kRoot;
    int depth = 0;
    for (;;) {
      uint64_t w = Load64(buffer + (bitPos >> 3)) >> (bitPos & 7);
      int used = 0;
      do {
        unsigned slot = 2 * node + static_cast<unsigned>(w & 1);
        path[depth++] = static_cast<DownIndex>(slot);
        node = ChildNode[slot];
        w >>= 1;
        ++used;
      } while (node < kMaxChar && used < kWordBits);
      bitPos += static_cast<size_t>(used);
      if (node >= kMaxChar)
        break;
    }
    SplayPath(ParentSlot, ChildNode, node, path, depth);
    out[i] = static_cast<uint8_t>(node - kMaxChar);
  }
  // The last byte used becomes the one in use; the stream is put back right
  // behind it.
  size_t last = (bitPos - 1) >> 3;
  BitCursor = static_cast<uint8_t>((bitPos - 1) & 7);
  InputBits = buffer[last];
  int64_t used = dropped + static_cast<int64_t>(last); // stream bytes taken
  if (used > fetched)
    used = fetched;
  if (fetched > used)
    CodedStream->Seek(static_cast<int>(used - fetched), platform::soFromCurrent);
}

uint8_t TRpCompress::GetByte() {
  uint8_t b = 0;
  if (CodedStream->Read(&b, 1) != 1)
    return 0;
  return b;
}
