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
  DownIndex a = static_cast<DownIndex>(plain + kSuccMax - 1);
  for (;;) {
    UpIndex p = ParentNode[a];
    if (p == kRoot)
      return;
    UpIndex g = ParentNode[p];
    DownIndex u = LeftChild[g];
    if (u == p) {
      u = RightChild[g];
      RightChild[g] = a;
    } else {
      LeftChild[g] = a;
    }
    if (LeftChild[p] == a)
      LeftChild[p] = u;
    else
      RightChild[p] = u;
    ParentNode[a] = g;
    ParentNode[u] = p;
    a = g;
    if (a == kRoot)
      return;
  }
}

void TRpCompress::Compress(CodeType plain) {
  bool stack[257];
  int sp = 0;
  DownIndex a = static_cast<DownIndex>(plain + kMaxChar);
  do {
    UpIndex p = ParentNode[a];
    stack[sp++] = RightChild[p] == a;
    a = p;
  } while (a != kRoot && sp < 257);
  while (sp > 0) {
    if (stack[--sp])
      OutputBits |= BitMask[BitCursor];
    if (BitCursor == 7) {
      uint8_t out = static_cast<uint8_t>(OutputBits);
      CodedStream->WriteBuffer(&out, 1);
      BitCursor = 0;
      OutputBits = 0;
    } else {
      ++BitCursor;
    }
  }
  Splay(plain);
}

void TRpCompress::Expand(uint8_t& b) {
  DownIndex node = kRoot;
  do {
    if (BitCursor == 7) {
      InputBits = GetByte();
      BitCursor = 0;
    } else {
      ++BitCursor;
    }
    node = (InputBits & BitMask[BitCursor]) ? RightChild[node] : LeftChild[node];
  } while (node < kMaxChar);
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
