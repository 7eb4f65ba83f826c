#pragma once
// Adaptive prefix coder over a splay tree (semi-splaying after every symbol),
// used for the pages of a compressed report file. One coder per page and
// direction; it works on a stream that it does not own.
#include <cstdint>

#include "platform/streams.h"

typedef uint8_t UpIndex;    // an inner node, 0..255
typedef uint16_t DownIndex; // any node, 0..512
typedef uint16_t CodeType;  // a symbol, 0..256

typedef UpIndex TreeUpArray[513];
typedef DownIndex TreeDownArray[256];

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

private:
  platform::TStream* CodedStream;
  bool Encoding;
  uint8_t BitCursor;
  uint16_t OutputBits;
  uint16_t InputBits;
  TreeUpArray ParentNode;
  TreeDownArray LeftChild;
  TreeDownArray RightChild;
};
