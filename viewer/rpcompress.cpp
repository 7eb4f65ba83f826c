#include "rpcompress.h"

namespace {
const uint8_t BitMask[8] = {1, 2, 4, 8, 16, 32, 64, 128};
const DownIndex kRoot = 0;
const DownIndex kMaxChar = 256;
const DownIndex kSuccMax = kMaxChar + 1;
const DownIndex kTwiceMax = 2 * kMaxChar;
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
  ParentNode[kRoot] = 0;
  for (DownIndex i = 1; i <= kTwiceMax; ++i)
    ParentNode[i] = static_cast<UpIndex>((i - 1) / 2);
  for (DownIndex i = 0; i < kMaxChar; ++i) {
    LeftChild[i] = static_cast<DownIndex>(2 * i + 1);
    RightChild[i] = static_cast<DownIndex>(2 * i + 2);
  }
}

void TRpCompress::Splay(CodeType plain) {
  // Sides are chosen by pointer rather than by branch: the branches depend
  // on the data and mispredict about half the time.
  DownIndex a = static_cast<DownIndex>(plain + kMaxChar);
  for (;;) {
    UpIndex p = ParentNode[a];
    if (p == kRoot)
      return;
    UpIndex g = ParentNode[p];
    // a takes the place of p's sibling u under g ...
    DownIndex* uSide = LeftChild[g] == p ? RightChild : LeftChild;
    DownIndex u = uSide[g];
    uSide[g] = a;
    // ... and u takes a's place under p.
    DownIndex* aSide = LeftChild[p] == a ? LeftChild : RightChild;
    aSide[p] = u;
    ParentNode[a] = g;
    ParentNode[u] = p;
    a = g;
    if (a == kRoot)
      return;
  }
}

void TRpCompress::Compress(CodeType plain) {
  // The code is noted leaf to root and emitted root first. Cursor and bits
  // are kept in locals: the tree's byte array may alias any member.
  bool stack[257];
  int sp = 0;
  DownIndex a = static_cast<DownIndex>(plain + kMaxChar);
  do {
    UpIndex p = ParentNode[a];
    stack[sp++] = RightChild[p] == a;
    a = p;
  } while (a != kRoot && sp < 257);
  uint8_t cursor = BitCursor;
  uint16_t bits = OutputBits;
  while (sp > 0) {
    if (stack[--sp])
      bits |= BitMask[cursor];
    if (cursor == 7) {
      uint8_t out = static_cast<uint8_t>(bits);
      CodedStream->WriteBuffer(&out, 1);
      cursor = 0;
      bits = 0;
    } else {
      ++cursor;
    }
  }
  BitCursor = cursor;
  OutputBits = bits;
  Splay(plain);
}

void TRpCompress::Expand(uint8_t& b) {
  DownIndex node = kRoot;
  uint8_t cursor = BitCursor;
  uint16_t bits = InputBits;
  do {
    if (cursor == 7) {
      bits = GetByte();
      cursor = 0;
    } else {
      ++cursor;
    }
    const DownIndex* side = (bits & BitMask[cursor]) ? RightChild : LeftChild;
    node = side[node];
  } while (node < kMaxChar);
  BitCursor = cursor;
  InputBits = bits;
  CodeType c = static_cast<CodeType>(node - kMaxChar);
  Splay(c);
  b = static_cast<uint8_t>(c);
}

uint8_t TRpCompress::GetByte() {
  uint8_t b = 0;
  if (CodedStream->Read(&b, 1) != 1)
    return 0;
  return b;
}
