#pragma once
// Adaptive prefix coder over a splay tree (semi-splaying after every symbol),
// used for the pages of a compressed report file. One coder per page and
// direction; it works on a stream that it does not own.
#include <cstdint>

#include "platform/streams.h"

typedef uint8_t UpIndex;    // an inner node, 0..255
typedef uint16_t DownIndex; // any node, 0..512
typedef uint16_t CodeType;  // a symbol, 0..256

// The tree is kept as child slots: slot 2i holds the left child of inner
// node i and slot 2i + 1 its right child, so a bit selects a slot without a
// branch. Every node records the slot that holds it (its parent is slot / 2,
// its side slot & 1); the root's entry is 0.
typedef DownIndex TreeSlotArray[513];
typedef DownIndex TreeChildArray[512];

class TRpCompress {
public:
  // compress: true to code symbols into the stream, false to decode them.
  TRpCompress(platform::TStream* stream, bool compress);
  // In compress mode writes the partly filled last byte, if any.
  ~TRpCompress();
  TRpCompress(const TRpCompress&) = delete;
  TRpCompress& operator=(const TRpCompress&) = delete;

  void InitializeSplay();
  void Splay(CodeType plain);
  void Compress(CodeType plain);
  void Expand(uint8_t& b);
  // The next byte of the stream; 0 at its end.
  uint8_t GetByte();

  // Codes count bytes, as count calls of Compress would, writing the whole
  // bytes in a few large writes.
  void CompressBuffer(const void* data, int count);
  // Decodes count bytes, as count calls of Expand would: the stream ends
  // right after the last byte used, however far ahead it was read.
  void ExpandBuffer(void* data, int count);

private:
  platform::TStream* CodedStream;
  bool Encoding;
  uint8_t BitCursor;
  uint16_t OutputBits;
  uint16_t InputBits;
  TreeSlotArray ParentSlot;
  TreeChildArray ChildNode;
};
