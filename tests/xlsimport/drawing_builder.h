#pragma once
// Test helpers: Office drawing records (the drawing group with its picture
// store, sheet drawings with their shapes), the OBJ records beside them and
// a flat scan of the picture records of a workbook's drawing group.
#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "record_builder.h"
#include "temp_folder.h"

namespace xlstest {

// One drawing record: version, instance, type, the body (length: the body's
// unless given).
inline Bytes Esc(unsigned version, unsigned instance, unsigned type, const Bytes& body, uint32_t length = ~0u) {
  Body b;
  b.u16(version | (instance << 4)).u16(type).u32(length == ~0u ? static_cast<uint32_t>(body.size()) : length);
  b.b.insert(b.b.end(), body.begin(), body.end());
  return b.b;
}
inline Bytes Join(const std::vector<Bytes>& parts) {
  Bytes all;
  for (const Bytes& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}
inline Bytes Container(unsigned type, const std::vector<Bytes>& children, unsigned instance = 0) {
  return Esc(0xF, instance, type, Join(children));
}

// A UID of 16 bytes, all of one value.
inline Bytes Uid(uint8_t v) { return Bytes(16, v); }

// A bitmap picture record of the picture kind (btWin: 5 JPEG, 6 PNG, 7 DIB;
// instance 0x46A, 0x6E0, 0x7A8, bit 0 for a second UID): UIDs, tag, data.
inline Bytes BitmapBlip(unsigned btWin, unsigned instance, const Bytes& data) {
  Bytes body = Uid(0x11);
  if (instance & 1) {
    const Bytes second = Uid(0x22);
    body.insert(body.end(), second.begin(), second.end());
  }
  body.push_back(0xFF);
  body.insert(body.end(), data.begin(), data.end());
  return Esc(0, instance, 0xF018 + btWin, body);
}

inline Bytes Deflated(const Bytes& data) {
  uLongf n = compressBound(static_cast<uLong>(data.size()));
  Bytes out(n);
  compress(out.data(), &n, data.data(), static_cast<uLong>(data.size()));
  out.resize(n);
  return out;
}

// A metafile picture record (btWin: 2 EMF, 3 WMF; instance 0x3D4, 0x216, bit
// 0 for a second UID): UID(s), the metafile header and the metafile, stored
// deflated or as it is. The stored data may be given (damaged ones).
inline Bytes MetafileBlip(unsigned btWin, unsigned instance, const Bytes& metafile, bool deflate,
                          const Bytes* stored = nullptr) {
  const Bytes data = stored ? *stored : deflate ? Deflated(metafile) : metafile;
  Body b;
  b.b = Uid(0x33);
  if (instance & 1) {
    const Bytes second = Uid(0x44);
    b.b.insert(b.b.end(), second.begin(), second.end());
  }
  b.u32(static_cast<uint32_t>(metafile.size())).u32(0).u32(0).u32(100).u32(80);
  b.u32(25400).u32(20320).u32(static_cast<uint32_t>(data.size())).u8(deflate ? 0 : 0xFE).u8(0xFE);
  b.b.insert(b.b.end(), data.begin(), data.end());
  return Esc(0, instance, 0xF018 + btWin, b.b);
}

// A store entry for the picture record, with a name when one is given.
inline Bytes Bse(unsigned btWin, const Bytes& blip, const std::wstring& name = L"") {
  Body b;
  b.u8(btWin).u8(btWin).b.insert(b.b.end(), 16, 0x55);
  const size_t nameBytes = name.empty() ? 0 : 2 * (name.size() + 1);
  b.u16(0xFF).u32(static_cast<uint32_t>(blip.size())).u32(1).u32(0).u8(0).u8(static_cast<unsigned>(nameBytes));
  b.u8(0).u8(0);
  if (!name.empty())
    b.wide(name).u16(0);
  b.b.insert(b.b.end(), blip.begin(), blip.end());
  return Esc(2, btWin, 0xF007, b.b);
}

// The drawing group: the drawing ids, the store and the default properties.
inline Bytes DrawingGroup(const std::vector<Bytes>& entries) {
  const Bytes dgg = Esc(0, 0, 0xF006, Body().u32(0x0C00).u32(3).u32(4).u32(2).u32(1).u32(2).u32(2).u32(2).b);
  const Bytes opt = Esc(3, 1, 0xF00B, Body().u16(0x00BF).u32(0x00080008).b);
  return Container(0xF000, {dgg, Container(0xF001, entries, static_cast<unsigned>(entries.size())), opt,
                            Esc(0, 4, 0xF11E, Bytes(16, 0))});
}

// The drawing group over an MSODRAWINGGROUP record and CONTINUE records of
// at most piece bytes each.
inline Records DrawingGroupRecords(const Bytes& group, size_t piece = 8224) {
  Records r;
  size_t at = 0;
  do {
    const size_t n = std::min(piece, group.size() - at);
    r.add(at == 0 ? 0x00EB : 0x003C, Bytes(group.begin() + static_cast<long>(at), group.begin() + static_cast<long>(at + n)));
    at += n;
  } while (at < group.size());
  return r;
}

struct Property {
  unsigned id;
  uint32_t op;
};
// Shape properties, complex data after the table.
inline Bytes Opt(const std::vector<Property>& properties, const Bytes& complex = {}) {
  Body b;
  for (const Property& p : properties)
    b.u16(p.id).u32(p.op);
  b.b.insert(b.b.end(), complex.begin(), complex.end());
  return Esc(3, static_cast<unsigned>(properties.size()), 0xF00B, b.b);
}
inline Bytes Sp(unsigned shapeType, uint32_t id) { return Esc(2, shapeType, 0xF00A, Body().u32(id).u32(0x0A00).b); }
inline Bytes ClientAnchor(unsigned col1, unsigned dx1, unsigned row1, unsigned dy1, unsigned col2, unsigned dx2,
                          unsigned row2, unsigned dy2) {
  return Esc(0, 0, 0xF010, Body().u16(2).u16(col1).u16(dx1).u16(row1).u16(dy1).u16(col2).u16(dx2).u16(row2).u16(dy2).b);
}
inline Bytes ClientData() { return Esc(0, 0, 0xF011, {}); }
inline Bytes Shape(const std::vector<Bytes>& records) { return Container(0xF004, records); }

// The start of a sheet drawing: its container (whose length covers shapes in
// later records), the drawing and the group shape.
inline Bytes DrawingStart(const Bytes& firstShape, uint32_t wholeLength = 4096) {
  const Bytes group = Shape({Esc(1, 0, 0xF009, Bytes(16, 0)), Sp(0, 0x400)});
  Bytes inner = Join({Esc(0, 1, 0xF008, Body().u32(3).u32(0x402).b),
                      Esc(0xF, 0, 0xF003, Join({group, firstShape}), wholeLength - 24)});
  return Join({Esc(0xF, 0, 0xF002, {}, wholeLength), inner});
}

// OBJ of a picture (type 8), a chart (5), a comment (0x19, with its note
// structure) or another object.
inline Body ObjRecord(unsigned objectType, unsigned objectId, bool note = false) {
  Body b;
  b.u16(0x0015).u16(0x12).u16(objectType).u16(objectId).u16(0x6011).zeros(12);
  if (note)
    b.u16(0x000D).u16(0x16).zeros(22);
  return b.u16(0).u16(0);
}

// A picture record of a workbook's drawing group: its instance and the
// length of its body.
struct StoredBlip {
  unsigned instance;
  uint32_t length;
};
// The picture records in the drawing group of a record stream, in order.
inline std::vector<StoredBlip> StoredBlips(const Bytes& stream) {
  const std::vector<RawRecord> recs = RecordsOf(stream);
  Bytes group;
  for (size_t i = 0; i < recs.size(); ++i) {
    if (recs[i].id != 0x00EB)
      continue;
    for (size_t k = i; k < recs.size() && (k == i || recs[k].id == 0x003C || recs[k].id == 0x00EB); ++k)
      group.insert(group.end(), recs[k].body.begin(), recs[k].body.end());
    break;
  }
  std::vector<StoredBlip> blips;
  for (size_t p = 0; p + 8 <= group.size();) {
    const unsigned word = group[p] | (group[p + 1] << 8), type = group[p + 2] | (group[p + 3] << 8);
    const uint32_t length = group[p + 4] | (group[p + 5] << 8) | (group[p + 6] << 16) | (uint32_t(group[p + 7]) << 24);
    if ((word & 0xF) == 0xF)
      p += 8; // into the container
    else if (type == 0xF007)
      p += 8 + 36 + group[p + 8 + 33]; // the store entry, then its picture record
    else {
      if (type >= 0xF018 && type <= 0xF117)
        blips.push_back({word >> 4, length});
      p += 8 + length;
    }
  }
  return blips;
}

} // namespace xlstest
