// Pictures: the store and placed pictures as models, drawing records built
// by hand, the temporary picture files and their life, and workbooks written
// by WriteExcel, Apache POI, LibreOffice and Gnumeric that hold every
// picture as the writer placed it, in files equal to the images given to the
// writer.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "XLSWorkbook.h"
#include "book_builder.h"
#include "compound_layout.h"
#include "dialog_answer.h"
#include "drawing_builder.h"
#include "exception_text.h"
#include "expected.h"
#include "main.h"
#include "robust_util.h"
#include "platform/messages.h"

using namespace xls;
using namespace xlstest;

namespace {

const std::string kPictures = XLS_FIXTURES "/pictures/";
const std::string kImages = kPictures + "images/";

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The bytes of a gzip file.
Bytes Gunzipped(const Bytes& gz) {
  z_stream z = {};
  Bytes out;
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
    return out;
  z.next_in = const_cast<Bytef*>(gz.data());
  z.avail_in = static_cast<uInt>(gz.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    uint8_t chunk[65536];
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
  }
  inflateEnd(&z);
  EXPECT_EQ(rc, Z_STREAM_END);
  return out;
}

// An image given to the writers; the large ones are kept gzipped.
Bytes Image(const std::string& name) {
  return Exists(kImages + name) ? ReadAll(kImages + name) : Gunzipped(ReadAll(kImages + name + ".gz"));
}

// What the picture file of an image given to a writer holds: the image; a
// Windows metafile without the placeable header that writers drop.
Bytes FileBytes(const std::string& image) {
  Bytes b = Image(image);
  if (b.size() > 22 && b[0] == 0xD7 && b[1] == 0xCD && b[2] == 0xC6 && b[3] == 0x9A)
    b.erase(b.begin(), b.begin() + 22);
  return b;
}

TPictureType TypeOf(const std::string& image) {
  const std::string ext = image.substr(image.rfind('.') + 1);
  return ext == "png" ? ptPNG : ext == "jpg" ? ptJPEG : ext == "bmp" ? ptDIB : ptWMF;
}

std::string Extension(TPictureType type) {
  return type == ptPNG ? "png" : type == ptJPEG ? "jpg" : type == ptDIB ? "bmp" : "emf";
}

// Bytes of a recognisable pattern.
Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i)
    b[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return b;
}

// A DIB: header of the size, bits per pixel, colours used (0: all), the
// compression, then the palette this says and a few pixel bytes.
Bytes Dib(uint32_t headerSize, unsigned bits, uint32_t used, uint32_t compression, size_t paletteBytes) {
  Body b;
  if (headerSize == 12) {
    b.u32(12).u16(4).u16(3).u16(1).u16(bits);
  } else {
    b.u32(headerSize).u32(4).u32(3).u16(1).u16(bits).u32(compression).u32(48).u32(2835).u32(2835).u32(used).u32(0);
    b.zeros(headerSize - 40);
  }
  b.b.insert(b.b.end(), paletteBytes, 0x5A);
  const Bytes pixels = Pattern(48, 9);
  b.b.insert(b.b.end(), pixels.begin(), pixels.end());
  return b.b;
}

// The bitmap file of a DIB whose pixels start at the offset.
Bytes BitmapFile(const Bytes& dib, uint32_t pixels) {
  Body b;
  b.u8('B').u8('M').u32(static_cast<uint32_t>(14 + dib.size())).u32(0).u32(pixels);
  b.b.insert(b.b.end(), dib.begin(), dib.end());
  return b.b;
}

TXLSWorkbook& ReadInto(TXLSWorkbook& book, const std::string& path) {
  book.Filename = path;
  book.Read();
  return book;
}

// A workbook with the drawing group records in its globals and the sheets.
std::string PictureBook(const Records& group, const std::vector<SheetSpec>& sheets, bool biff8 = true) {
  return WriteBook(biff8, sheets, group);
}

Records OneCell() {
  Records r;
  r.add(0x0203, Cell(0, 0).f64(7));
  return r;
}

// ---- the store built by hand ----

struct StoreCase {
  std::string what;
  Bytes entry;      // the store entry
  bool picture;     // makes a picture
  TPictureType type;
  int32_t size;     // the picture's Size
  Bytes file;       // what its file (or memory) holds
  std::array<uint8_t, 16> uid;
};

// The metafile picture record with its stated size or its stored length
// changed (fields of its metafile header).
Bytes WithSize(Bytes blip, uint32_t size) {
  PutU32(blip, 8 + 16, size);
  return blip;
}
Bytes WithStored(Bytes blip, uint32_t stored) {
  PutU32(blip, 8 + 16 + 28, stored);
  return blip;
}

std::vector<StoreCase> StoreCases() {
  const Bytes jpeg = Pattern(700, 1), jpeg2 = Pattern(333, 2), png = Pattern(512, 3), wide = Pattern(90, 4);
  const Bytes dib8 = Dib(40, 8, 0, 0, 1024), dib24 = Dib(40, 24, 0, 0, 0);
  const Bytes emf = Image("drawing.emf"), wmf = Image("drawing.wmf");
  const std::array<uint8_t, 16> none = {}, meta = [] {
    std::array<uint8_t, 16> u;
    u.fill(0x33);
    return u;
  }();
  const Bytes emfBlip = MetafileBlip(2, 0x3D4, emf, true), wmfBlip = MetafileBlip(3, 0x217, wmf, false);
  const Bytes namedBlip = MetafileBlip(2, 0x3D5, emf, true);
  // Stated longer than the record holds: the bytes there are.
  const Bytes overlong = WithSize(MetafileBlip(3, 0x216, wmf, false), static_cast<uint32_t>(wmf.size() + 5000));
  const auto emfSize = static_cast<int32_t>(emf.size()), wmfSize = static_cast<int32_t>(wmf.size());
  return {
      {"JPEG", Bse(5, BitmapBlip(5, 0x46A, jpeg)), true, ptJPEG, 700, jpeg, none},
      {"a PICT record makes none", Bse(4, MetafileBlip(4, 0x542, wide, false)), false, ptUndefined, 0, {}, none},
      {"JPEG after a second UID", Bse(5, BitmapBlip(5, 0x46B, jpeg2)), true, ptJPEG, 333, jpeg2, none},
      {"PNG after a second UID", Bse(6, BitmapBlip(6, 0x6E1, png)), true, ptPNG, 512, png, none},
      {"DIB of 8 bits", Bse(7, BitmapBlip(7, 0x7A8, dib8)), true, ptDIB, static_cast<int32_t>(dib8.size()),
       BitmapFile(dib8, 14 + 40 + 1024), none},
      {"DIB after a second UID", Bse(7, BitmapBlip(7, 0x7A9, dib24)), true, ptDIB,
       static_cast<int32_t>(dib24.size()), BitmapFile(dib24, 54), none},
      {"EMF deflated", Bse(2, emfBlip), true, ptWMF, emfSize, emf, meta},
      {"WMF as it is, after a second UID", Bse(3, wmfBlip), true, ptWMF, wmfSize, wmf, meta},
      {"a TIFF record makes none", Bse(0x11, BitmapBlip(0x11, 0x6E4, wide)), false, ptUndefined, 0, {}, none},
      {"an entry with a name", Bse(2, namedBlip, L"Chart Picture"), true, ptWMF, emfSize, emf, meta},
      {"WMF as it is, stated beyond its record", Bse(3, overlong), true, ptWMF, wmfSize, wmf, meta},
      {"JPEG with instance bit 11", Bse(5, BitmapBlip(5, 0xC6A, wide)), true, ptJPEG, 90, wide, none},
  };
}

Bytes StoreGroup(const std::vector<StoreCase>& cases) {
  std::vector<Bytes> entries;
  for (const StoreCase& c : cases)
    entries.push_back(c.entry);
  return DrawingGroup(entries);
}

// The store holds the pictures of the cases that make one, with the ids of
// their entries, and their bytes in files or in memory.
// Names count on from the store's earlier pictures (named from 0 in a fresh
// workbook).
void ExpectStore(TXLSWorkbook& book, const std::vector<StoreCase>& cases, const PrivateTempFolder& temp,
                 bool inMemory, const std::string& what, int earlier = 0) {
  TXLSPictures& store = book.Pictures();
  int n = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const StoreCase& c = cases[i];
    if (!c.picture)
      continue;
    ASSERT_LT(n, store.Count()) << what << ": " << c.what;
    const TXLSPicture* p = store[n];
    const std::string name = what + ": " + c.what;
    EXPECT_EQ(p->Name, "XLSPicture " + std::to_string(earlier + n)) << name;
    EXPECT_EQ(p->PictureId, static_cast<int32_t>(i + 1)) << name;
    EXPECT_EQ(p->GetPictureType(), c.type) << name;
    EXPECT_EQ(p->GetSize(), c.size) << name;
    // The size is the count of the bytes held (a bitmap file's header aside).
    EXPECT_EQ(p->GetSize(), static_cast<int32_t>(c.file.size()) - (c.type == ptDIB ? 14 : 0)) << name;
    EXPECT_EQ(p->UID(), c.uid) << name;
    EXPECT_EQ(p->UseCount, 0) << name;
    if (inMemory) {
      EXPECT_TRUE(p->GetFilename().empty()) << name;
      EXPECT_FALSE(p->Temporary) << name;
      // In memory a DIB has no file header.
      const Bytes want = c.type == ptDIB ? Bytes(c.file.begin() + 14, c.file.end()) : c.file;
      EXPECT_EQ(p->MemoryData(), want) << name;
    } else {
      const std::string& f = p->GetFilename();
      EXPECT_TRUE(p->Temporary) << name;
      EXPECT_TRUE(p->MemoryData().empty()) << name;
      EXPECT_EQ(f.substr(0, temp.Path().size() + 3), temp.Path() + "XLS") << name << " " << f;
      EXPECT_EQ(f.substr(f.size() - 4), "." + Extension(c.type)) << name << " " << f;
      EXPECT_EQ(f.find('\\', temp.Path().size()), std::string::npos) << name << " " << f;
      EXPECT_EQ(ReadAll(f), c.file) << name;
    }
    ++n;
  }
  EXPECT_EQ(store.Count(), n) << what;
}

} // namespace

// ---- models ----

TEST(XlsPictures, StoreNamesIdsAndCopies) {
  TXLSPictures store;
  for (int i = 0; i < 3; ++i)
    store.Add();
  EXPECT_EQ(store[2]->Name, "XLSPicture 2");
  EXPECT_EQ(store[2]->GetDisplayName(), "XLSPicture 2");
  EXPECT_EQ(store[0]->PictureId, 1);
  EXPECT_EQ(store.FindByPictureId(3), store[2]);
  EXPECT_EQ(store.FindByPictureId(4), nullptr);
  store[1]->PictureId = 3; // the first with the id is found
  EXPECT_EQ(store.FindByPictureId(3), store[1]);

  TXLSPicture source;
  const Bytes bytes = Pattern(40, 5);
  source.SetMemoryData(bytes.data(), 40);
  source.SetPictureType(ptPNG);
  source.SetUIDByte(0, 0xAB);
  source.SetUIDByte(15, 0xCD);
  source.SetUIDByte(16, 0xEE); // beyond the UID: nothing
  source.PictureId = 9;
  source.UseCount = 2;
  source.Width = 5;
  source.SetSize(1234); // the published setter changes nothing
  EXPECT_EQ(source.GetSize(), 40);
  TXLSPicture* copy = store[0];
  copy->AssignPicture(source);
  source.SetMemoryData(bytes.data(), 3);
  EXPECT_EQ(copy->MemoryData(), bytes); // a copy of its own
  EXPECT_EQ(copy->GetSize(), 40);
  EXPECT_EQ(copy->GetPictureType(), ptPNG);
  EXPECT_EQ(copy->UID()[0], 0xAB);
  EXPECT_EQ(copy->UID()[15], 0xCD);
  EXPECT_EQ(std::vector<int>({copy->PictureId, copy->UseCount, copy->Width}), std::vector<int>({9, 2, 0}));
  EXPECT_EQ(copy->Name, "XLSPicture 0");
  // Bytes in a file leave none in memory.
  copy->SetFileData("C:\\pictures\\a.png", 77);
  EXPECT_TRUE(copy->MemoryData().empty());
  EXPECT_EQ(copy->GetFilename(), "C:\\pictures\\a.png");
  EXPECT_EQ(copy->GetSize(), 77);
}

TEST(XlsPictures, FilesNamedByTheirExtension) {
  PrivateTempFolder temp("byname");
  std::vector<std::string> shown;
  platform::SetShowMessageHook([&](const std::string& text) { shown.push_back(text); });
  const Bytes bytes = Pattern(100, 3);
  for (const char* name : {"a.JPEG", "b.jpg", "c.Png", "d.bmp", "e.gif", "noext"}) {
    WriteFile(temp.Path() + name, bytes);
  }
  struct Case {
    std::string file;
    TPictureType type;
    int32_t size;
    std::string message;
  } cases[] = {
      {"a.JPEG", ptJPEG, 100, ""},
      {"b.jpg", ptJPEG, 100, ""},
      {"c.Png", ptPNG, 100, ""},
      {"d.bmp", ptDIB, 86, ""},
      {"e.gif", ptUndefined, 0, "Unknown picture file type \"gif\""},
      {"noext", ptUndefined, 0, "Unknown picture file type \"\""},
      {"missing.png", ptUndefined, 0, "Can not find file \"" + temp.Path() + "missing.png\""},
  };
  for (const Case& c : cases) {
    TXLSPicture p;
    p.SetFileData("old.png", 5);
    p.SetPictureType(ptPNG);
    shown.clear();
    p.SetFilename(temp.Path() + c.file);
    EXPECT_EQ(p.GetPictureType(), c.type) << c.file;
    EXPECT_EQ(p.GetSize(), c.size) << c.file;
    EXPECT_EQ(p.GetFilename(), c.message.empty() ? temp.Path() + c.file : "") << c.file;
    EXPECT_EQ(shown, c.message.empty() ? std::vector<std::string>() : std::vector<std::string>{c.message}) << c.file;
  }
  TXLSPicture p;
  p.SetFileData("x.png", 5);
  p.SetFilename("");
  EXPECT_EQ(p.GetFilename(), "");
  EXPECT_EQ(p.GetSize(), 0);
  platform::SetShowMessageHook(nullptr);
}

TEST(XlsSheetPictures, ZoomPlaceAndLinks) {
  std::vector<std::string> boxes;
  platform::SetMessageDialogHook([&](const std::string& text, const std::string&, UINT flags) {
    boxes.push_back(text + ((flags & MB_ICONERROR) ? " (error)" : ""));
    return IDOK;
  });
  TXLSPictures store;
  TXLSPicture* a = store.Add();
  TXLSPicture* b = store.Add();
  a->SetFileData("C:\\Temp\\XLS1.png", 3);
  b->SetFileData("C:\\Temp\\XLS2.jpg", 3);
  TSheetPictures placed(nullptr, &store);
  TSheetPicture* p = placed.Add();
  EXPECT_EQ(p->Name, "SheetPicture 0");
  EXPECT_EQ(p->GetZoom(), 100);
  for (int z : {0, 1000, -5})
    p->SetZoom(z);
  EXPECT_EQ(p->GetZoom(), 100);
  p->SetZoom(999);
  EXPECT_EQ(p->GetZoom(), 999);
  p->SetZoom(1);
  EXPECT_EQ(p->GetZoom(), 1);
  EXPECT_EQ(boxes, std::vector<std::string>(3, "Value can be between 1% - 999% (error)"));

  p->Col2 = 3;
  p->SetCol(5);
  EXPECT_EQ(std::vector<int>({p->GetCol(), p->Col2}), std::vector<int>({5, 7}));
  p->SetCol(2);
  EXPECT_EQ(std::vector<int>({p->GetCol(), p->Col2}), std::vector<int>({2, 7}));
  p->Row2 = 10;
  p->SetRow(10);
  EXPECT_EQ(std::vector<int>({p->GetRow(), p->Row2}), std::vector<int>({10, 12}));

  // Linked by file name, any letter case; a new name drops the old link.
  p->SetPictureName("c:\\temp\\xls2.JPG");
  EXPECT_EQ(p->GetXLSPicture(), b);
  EXPECT_EQ(b->UseCount, 1);
  p->SetPictureName("C:\\Temp\\XLS1.png");
  EXPECT_EQ(p->GetXLSPicture(), a);
  EXPECT_EQ(std::vector<int>({a->UseCount, b->UseCount}), std::vector<int>({1, 0}));
  p->SetPictureName("none.png");
  EXPECT_EQ(p->GetXLSPicture(), nullptr);
  EXPECT_EQ(p->GetPictureName(), "none.png");
  EXPECT_EQ(a->UseCount, 0);
  // A placement outside a collection links nothing.
  TSheetPicture alone;
  alone.SetPictureName("C:\\Temp\\XLS1.png");
  EXPECT_EQ(alone.GetXLSPicture(), nullptr);

  // A copy shows the same picture and counts as a placement; a freed
  // placement no longer counts.
  p->SetPictureName("C:\\Temp\\XLS1.png");
  p->Row1Offset = 77;
  TSheetPicture* q = placed.Add();
  q->AssignPicture(*p);
  EXPECT_EQ(q->GetXLSPicture(), a);
  EXPECT_EQ(std::vector<int>({q->Row1Offset, q->GetZoom(), a->UseCount}), std::vector<int>({77, 1, 2}));
  EXPECT_EQ(q->Name, "SheetPicture 0");
  q->SetPictureName("C:\\Temp\\XLS1.png");
  EXPECT_EQ(a->UseCount, 2);
  placed.Delete(0);
  EXPECT_EQ(a->UseCount, 1);
  placed.Clear();
  EXPECT_EQ(a->UseCount, 0);
  platform::SetMessageDialogHook(nullptr);

  // A workbook links its sheets' placements by their picture names again
  // (after the pictures they name joined the store).
  TXLSWorkbook book;
  TSheetPicture* named = book.Sheets().GetItem(0)->SheetPictures().Add();
  named->SetPictureName("D:\\later.PNG");
  EXPECT_EQ(named->GetXLSPicture(), nullptr);
  TXLSPicture* later = book.Pictures().Add();
  later->SetFileData("d:\\LATER.png", 9);
  book.Loaded();
  EXPECT_EQ(named->GetXLSPicture(), later);
  EXPECT_EQ(later->UseCount, 1);
}

// A bitmap file's pixels start after the DIB's header and its palette,
// whatever their sizes.
TEST(XlsPictures, BitmapHeaderFindsThePixels) {
  struct Case {
    const char* what;
    Bytes dib;
    uint32_t pixels;
  } cases[] = {
      {"24 bits", Dib(40, 24, 0, 0, 0), 54},
      {"8 bits, whole palette", Dib(40, 8, 0, 0, 1024), 14 + 40 + 1024},
      {"8 bits, 16 colours used", Dib(40, 8, 16, 0, 64), 14 + 40 + 64},
      {"4 bits", Dib(40, 4, 0, 0, 64), 14 + 40 + 64},
      {"1 bit", Dib(40, 1, 0, 0, 8), 14 + 40 + 8},
      {"24 bits with 2 colours listed", Dib(40, 24, 2, 0, 8), 14 + 40 + 8},
      {"16 bits with colour masks", Dib(40, 16, 0, 3, 12), 14 + 40 + 12},
      {"version 5 header, 8 bits", Dib(124, 8, 0, 0, 1024), 14 + 124 + 1024},
      {"version 4 header with masks inside", Dib(108, 32, 0, 3, 0), 14 + 108},
      {"core header, 8 bits", Dib(12, 8, 0, 0, 768), 14 + 12 + 768},
      {"a palette beyond the data", Dib(40, 8, 0xFFFFFFFF, 0, 0), 14 + 40 + 48},
      {"a header beyond the data", Body().u32(0x7FFFFFFF).b, 18},
  };
  for (const Case& c : cases) {
    const std::array<uint8_t, 14> h = BitmapFileHeader(c.dib.data(), c.dib.size());
    const Bytes want = BitmapFile(c.dib, c.pixels);
    EXPECT_EQ(Bytes(h.begin(), h.end()), Bytes(want.begin(), want.begin() + 14)) << c.what;
  }
}

// ---- drawing records built by hand ----

TEST(XlsDrawingGroup, KindsIdsSizesAndFiles) {
  PrivateTempFolder temp("kinds");
  const std::vector<StoreCase> cases = StoreCases();
  const Bytes group = StoreGroup(cases);
  // One long record, records of a few hundred bytes, and further
  // MSODRAWINGGROUP records in place of CONTINUE.
  Records split = DrawingGroupRecords(group, group.size() / 3 + 1);
  Records again;
  for (const RawRecord& r : RecordsOf(DrawingGroupRecords(group, 700).bytes))
    again.add(0x00EB, r.body);
  const std::pair<const char*, Records> layouts[] = {
      {"one record", DrawingGroupRecords(group, 65535)}, {"three records", split}, {"MSODRAWINGGROUP pieces", again}};
  for (const auto& [what, records] : layouts) {
    const std::string path = PictureBook(records, {{"S", OneCell()}});
    std::vector<std::string> files;
    {
      TXLSWorkbook book;
      ReadInto(book, path);
      ExpectStore(book, cases, temp, false, what);
      EXPECT_EQ(book.Sheets().GetItem(0)->CellAsText(0, 0), "7") << what;
      files = temp.Files();
      EXPECT_EQ(files.size(), static_cast<size_t>(book.Pictures().Count())) << what;
    }
    EXPECT_TRUE(temp.Files().empty()) << what << ": freeing the workbook deletes its files";
    DeleteFileA(path.c_str());
  }
}

TEST(XlsDrawingGroup, InMemoryKeptAndReadAgain) {
  PrivateTempFolder temp("options");
  const std::vector<StoreCase> cases = StoreCases();
  const std::string path = PictureBook(DrawingGroupRecords(StoreGroup(cases)), {{"S", OneCell()}});
  {
    TXLSWorkbook book;
    book.PictureOptions = (1 << poInMemory) | (1 << poDeleteTempFiles);
    ReadInto(book, path);
    ExpectStore(book, cases, temp, true, "in memory");
    EXPECT_TRUE(temp.Files().empty());
  }
  // Without poDeleteTempFiles the files outlive the workbook.
  std::vector<std::string> kept;
  {
    TXLSWorkbook book;
    book.PictureOptions = 0;
    ReadInto(book, path);
    for (int i = 0; i < book.Pictures().Count(); ++i)
      kept.push_back(book.Pictures()[i]->GetFilename());
  }
  ASSERT_FALSE(kept.empty());
  for (const std::string& f : kept) {
    EXPECT_TRUE(Exists(f)) << f;
    DeleteFileA(f.c_str());
  }
  // A second read deletes the first read's files before it writes its own.
  {
    TXLSWorkbook book;
    ReadInto(book, path);
    std::set<std::string> first;
    for (int i = 0; i < book.Pictures().Count(); ++i)
      first.insert(book.Pictures()[i]->GetFilename());
    ReadInto(book, path);
    ExpectStore(book, cases, temp, false, "read again", static_cast<int>(first.size()));
    EXPECT_EQ(temp.Files().size(), first.size());
    for (int i = 0; i < book.Pictures().Count(); ++i)
      first.erase(book.Pictures()[i]->GetFilename());
    for (const std::string& f : first)
      EXPECT_FALSE(Exists(f)) << f;
  }
  DeleteFileA(path.c_str());

  // A BIFF5 workbook's drawing group is not read.
  const std::string biff5 = PictureBook(DrawingGroupRecords(StoreGroup(cases), 2000), {{"S", OneCell()}}, false);
  TXLSWorkbook old;
  ReadInto(old, biff5);
  EXPECT_EQ(old.Pictures().Count(), 0);
  EXPECT_EQ(old.Sheets().GetItem(0)->CellAsText(0, 0), "7");
  EXPECT_TRUE(temp.Files().empty());
  DeleteFileA(biff5.c_str());
}

// Records whose lengths, counts or data are wrong: the walk reads nothing
// beyond the data it has, keeps what came before, and a picture whose data
// cannot be taken leaves no file.
TEST(XlsDrawingGroup, DamagedRecordsStayInTheirData) {
  PrivateTempFolder temp("damaged");
  const Bytes jpeg = Pattern(300, 8), emf = Image("drawing.emf");
  Bytes broken = Deflated(emf);
  broken[broken.size() / 2] ^= 0x5A;
  broken[broken.size() / 2 + 1] ^= 0xA5;
  Bytes cut = Deflated(emf);
  cut.resize(cut.size() / 2);
  Bytes shortSize = MetafileBlip(2, 0x3D4, emf, true);
  shortSize[8 + 16] = 10; // the metafile said to be 10 bytes long
  shortSize[8 + 17] = shortSize[8 + 18] = 0;
  const Bytes jpegBse = Bse(5, BitmapBlip(5, 0x46A, jpeg));
  struct Case {
    const char* what;
    Bytes group;
    std::vector<std::pair<int, Bytes>> pictures; // id, file
  } cases[] = {
      {"a damaged deflate stream",
       DrawingGroup({Bse(2, MetafileBlip(2, 0x3D4, emf, true, &broken)), jpegBse}), {{2, jpeg}}},
      {"a deflate stream cut short",
       DrawingGroup({Bse(2, MetafileBlip(2, 0x3D4, emf, true, &cut)), jpegBse}), {{2, jpeg}}},
      {"a metafile longer than it says", DrawingGroup({Bse(2, shortSize), jpegBse}), {{2, jpeg}}},
      {"a metafile header cut short",
       DrawingGroup({Bse(2, Esc(0, 0x3D4, 0xF01A, Join({Uid(1), Bytes(10, 0)}))), jpegBse}), {{2, jpeg}}},
      {"a record type out of range ends the walk",
       Join({Esc(0, 0, 0xF007, Bytes(36, 0)), BitmapBlip(5, 0x46A, jpeg), Esc(0, 0, 0xE007, Bytes(40, 1)), jpegBse}),
       {{1, jpeg}}},
      {"an unknown type ends the walk", Join({jpegBse, Esc(0, 0, 0xF11B, Bytes(4, 0)), jpegBse}), {{1, jpeg}}},
      {"a picture record longer than the data keeps what there is",
       Join({Esc(0, 0, 0xF007, Bytes(36, 0)), Esc(0, 0x46A, 0xF01D, Join({Uid(1), {0xFF}, jpeg}), 0x7FFFFFF0)}),
       {{1, jpeg}}},
      {"a store entry longer than the data", Esc(2, 5, 0xF007, Bytes(20, 0), 0xFFFFFFFF), {}},
      {"a drawing id table counted beyond the data",
       Join({Esc(0, 0, 0xF006, Body().u32(0).u32(0xFFFFFFFF).b), jpegBse}), {}},
      {"a drawing id table counted as none", Join({Esc(0, 0, 0xF006, Body().u32(0).u32(0).b), jpegBse}), {{1, jpeg}}},
      {"a bitmap record without data", Join({Bse(5, Esc(0, 0x46A, 0xF01D, Uid(1))), jpegBse}), {{2, jpeg}}},
      {"a header cut short", Join({jpegBse, Bytes{0x00, 0x00, 0x07, 0xF0}}), {{1, jpeg}}},
  };
  for (const Case& c : cases) {
    const std::string path = PictureBook(DrawingGroupRecords(c.group), {{"S", OneCell()}});
    {
      TXLSWorkbook book;
      ASSERT_NO_THROW(ReadInto(book, path)) << c.what;
      EXPECT_EQ(book.Sheets().GetItem(0)->CellAsText(0, 0), "7") << c.what;
      ASSERT_EQ(book.Pictures().Count(), static_cast<int>(c.pictures.size())) << c.what;
      for (size_t i = 0; i < c.pictures.size(); ++i) {
        EXPECT_EQ(book.Pictures()[static_cast<int>(i)]->PictureId, c.pictures[i].first) << c.what;
        EXPECT_EQ(ReadAll(book.Pictures()[static_cast<int>(i)]->GetFilename()), c.pictures[i].second) << c.what;
      }
      EXPECT_EQ(temp.Files().size(), c.pictures.size()) << c.what;
    }
    EXPECT_TRUE(temp.Files().empty()) << c.what;
    DeleteFileA(path.c_str());
  }
}

namespace {

uint64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d))
    return 0;
  return (static_cast<uint64_t>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

} // namespace

// A deflated metafile is inflated only when it states at most 1032 times its
// compressed bytes (what deflate can make of them) plus 16, whatever its
// size; any other gets no file and no picture, in a file or in memory, and
// the open goes on with the cells and the other pictures as they are. A
// metafile kept is as large as its Size.
TEST(XlsDrawingGroup, MetafilesInflateWithinTheBound) {
  PrivateTempFolder temp("bound");
  constexpr uint32_t kLimit = 16u << 20;
  const Bytes emf = Image("drawing.emf"), blank = Image("blank.emf"), jpeg = Pattern(300, 8);
  const Bytes jpegBse = Bse(5, BitmapBlip(5, 0x46A, jpeg));
  // A real 64 MiB: the metafile and zeros, about 1030 to 1.
  Bytes huge = emf;
  huge.resize(64u << 20);
  // The largest size its compressed bytes may state; it inflates to less.
  const Bytes emfBlip = MetafileBlip(2, 0x3D4, emf, true);
  const uint32_t atRatio = static_cast<uint32_t>(1032 * Deflated(emf).size() + 16);
  // 16 MiB, one byte in 64 drawn at random: deflated to about a 27th.
  Bytes atLimit(kLimit);
  std::copy(emf.begin(), emf.end(), atLimit.begin());
  std::minstd_rand rng(5);
  for (size_t i = emf.size(); i < atLimit.size(); i += 64)
    atLimit[i] = static_cast<uint8_t>(1 + rng() % 255);
  const Bytes limitBlip = MetafileBlip(2, 0x3D4, atLimit, true), blankBlip = MetafileBlip(2, 0x3D4, blank, true);
  ASSERT_GT(blank.size(), 900 * Deflated(blank).size());
  struct Case {
    const char* what;
    Bytes blip;
    const Bytes* kept; // the metafile's file, or none
  } cases[] = {
      {"64 MiB deflated to a thousandth", MetafileBlip(2, 0x3D4, huge, true), &huge},
      {"a near-blank bitmap's metafile, 978 to 1", blankBlip, &blank},
      {"exactly 1032 times its compressed bytes and 16", WithSize(emfBlip, atRatio), &emf},
      {"one byte beyond 1032 times and 16", WithSize(emfBlip, atRatio + 1), nullptr},
      {"16 MiB", limitBlip, &atLimit},
      {"stating a byte more than the 16 MiB it holds", WithSize(limitBlip, kLimit + 1), &atLimit},
      {"a small metafile stating 64 MiB", WithSize(emfBlip, 64u << 20), nullptr},
      {"a stored length beyond its bytes raises no bound", WithStored(WithSize(emfBlip, atRatio + 1), 0xFFFFFFFF),
       nullptr},
      {"a stored length of 0", WithStored(MetafileBlip(2, 0x3D4, emf, true), 0), nullptr},
  };
  Records cells;
  cells.add(0x0203, Cell(0, 0).f64(7));
  cells.add(0x0203, Cell(2, 1).f64(-2.5));
  cells.add(0x0203, Cell(3, 0).f64(1e20));
  int32_t rc = -1;
  const std::string plain = PictureBook(DrawingGroupRecords(DrawingGroup({jpegBse})), {{"S", cells}});
  const std::vector<std::string> fields = ImportFields(plain, rc);
  ASSERT_EQ(rc, 0);
  ASSERT_EQ(fields.size(), 4u);
  DeleteFileA(plain.c_str());
  Watchdog watchdog(20000);
  int input = 0;
  for (const Case& c : cases) {
    const std::string path = PictureBook(DrawingGroupRecords(DrawingGroup({Bse(2, c.blip), jpegBse})), {{"S", cells}});
    const size_t count = c.kept ? 2 : 1;
    // Through the exports: picture files in the temporary folder.
    watchdog.Start(input++);
    ASSERT_EQ(ImpOpenFile(nullptr, path.c_str()), 0) << c.what;
    const double seconds = watchdog.Stop();
    if (!c.kept) {
      EXPECT_LT(seconds, 2.0) << c.what;
    }
    EXPECT_EQ(temp.Files().size(), count) << c.what;
    TXLSPictures& store = ImportWorkbook()->Pictures();
    ASSERT_EQ(store.Count(), static_cast<int>(count)) << c.what;
    if (c.kept) {
      EXPECT_EQ(store[0]->PictureId, 1) << c.what;
      EXPECT_EQ(store[0]->GetPictureType(), ptWMF) << c.what;
      EXPECT_EQ(store[0]->GetSize(), static_cast<int32_t>(c.kept->size())) << c.what;
      EXPECT_EQ(FileSize(store[0]->GetFilename()), c.kept->size()) << c.what;
      EXPECT_TRUE(ReadAll(store[0]->GetFilename()) == *c.kept) << c.what;
    }
    EXPECT_EQ(store[static_cast<int>(count) - 1]->PictureId, 2) << c.what;
    EXPECT_EQ(ReadAll(store[static_cast<int>(count) - 1]->GetFilename()), jpeg) << c.what;
    EXPECT_EQ(ImportedRows(), fields) << c.what;
    ImpCloseFile();
    EXPECT_TRUE(temp.Files().empty()) << c.what;
    // In memory: no file, and no bytes for a metafile beyond the bound.
    {
      TXLSWorkbook book;
      book.PictureOptions = (1 << poInMemory) | (1 << poDeleteTempFiles);
      watchdog.Start(input++);
      ASSERT_NO_THROW(ReadInto(book, path)) << c.what;
      watchdog.Stop();
      ASSERT_EQ(book.Pictures().Count(), static_cast<int>(count)) << c.what;
      if (c.kept) {
        EXPECT_EQ(book.Pictures()[0]->GetSize(), static_cast<int32_t>(c.kept->size())) << c.what;
        EXPECT_TRUE(book.Pictures()[0]->MemoryData() == *c.kept) << c.what;
      }
      EXPECT_EQ(book.Pictures()[static_cast<int>(count) - 1]->MemoryData(), jpeg) << c.what;
      EXPECT_EQ(book.Sheets().GetItem(0)->CellAsText(1, 2), "-2.5") << c.what;
      EXPECT_TRUE(temp.Files().empty()) << c.what;
    }
    DeleteFileA(path.c_str());
  }
}

// One workbook's deflated metafiles inflate to 256 MiB together at most,
// counted by the sizes they state: those up to that total get their files
// (or memory), a metafile beyond it none, whatever its size; other pictures
// do not count. Each read of a workbook counts anew.
TEST(XlsDrawingGroup, WorkbookMetafilesInflateWithinTheirTotal) {
  PrivateTempFolder temp("total");
  constexpr uint64_t kTotal = 256u << 20;
  const Bytes emf = Image("drawing.emf"), jpeg = Pattern(300, 8);
  // 16 MiB: the metafile, zeros, and a byte in every 4 KiB drawn at random.
  Bytes big(16u << 20);
  std::copy(emf.begin(), emf.end(), big.begin());
  std::minstd_rand rng(11);
  for (size_t i = emf.size(); i < big.size(); i += 4096)
    big[i] = static_cast<uint8_t>(1 + rng() % 255);
  const Bytes bigBse = Bse(2, MetafileBlip(2, 0x3D4, big, true)), jpegBse = Bse(5, BitmapBlip(5, 0x46A, jpeg));
  // Ids 1-16: 256 MiB in all; 17: one small metafile more; 18: a JPEG;
  // 19: another 16 MiB.
  std::vector<Bytes> entries(16, bigBse);
  entries.push_back(Bse(2, MetafileBlip(2, 0x3D4, emf, true)));
  entries.push_back(jpegBse);
  entries.push_back(bigBse);
  Records cells;
  cells.add(0x0203, Cell(0, 0).f64(7));
  cells.add(0x0203, Cell(4, 2).f64(-2.5));
  int32_t rc = -1;
  const std::string plain = PictureBook(DrawingGroupRecords(DrawingGroup({jpegBse})), {{"S", cells}});
  const std::vector<std::string> fields = ImportFields(plain, rc);
  ASSERT_EQ(rc, 0);
  DeleteFileA(plain.c_str());
  const std::string path = PictureBook(DrawingGroupRecords(DrawingGroup(entries)), {{"S", cells}});
  std::vector<int32_t> ids;
  for (int32_t id = 1; id <= 16; ++id)
    ids.push_back(id);
  ids.push_back(18);
  Watchdog watchdog(60000);
  // Through the exports: the picture files.
  watchdog.Start(0);
  ASSERT_EQ(ImpOpenFile(nullptr, path.c_str()), 0);
  watchdog.Stop();
  uint64_t metafiles = 0;
  for (const std::string& f : temp.Files())
    metafiles += f.size() > 4 && f.substr(f.size() - 4) == ".emf" ? FileSize(temp.Path() + f) : 0;
  EXPECT_EQ(metafiles, kTotal);
  EXPECT_EQ(temp.Files().size(), ids.size());
  TXLSPictures& store = ImportWorkbook()->Pictures();
  ASSERT_EQ(store.Count(), static_cast<int>(ids.size()));
  for (size_t i = 0; i < ids.size(); ++i)
    EXPECT_EQ(store[static_cast<int>(i)]->PictureId, ids[i]) << i;
  EXPECT_TRUE(ReadAll(store[0]->GetFilename()) == big);
  EXPECT_TRUE(ReadAll(store[15]->GetFilename()) == big);
  EXPECT_EQ(ReadAll(store[16]->GetFilename()), jpeg);
  EXPECT_EQ(ImportedRows(), fields);
  ImpCloseFile();
  EXPECT_TRUE(temp.Files().empty());
  // In memory, in a workbook object of its own.
  {
    TXLSWorkbook book;
    book.PictureOptions = (1 << poInMemory) | (1 << poDeleteTempFiles);
    watchdog.Start(1);
    ASSERT_NO_THROW(ReadInto(book, path));
    watchdog.Stop();
    ASSERT_EQ(book.Pictures().Count(), static_cast<int>(ids.size()));
    uint64_t held = 0;
    for (size_t i = 0; i < ids.size(); ++i) {
      EXPECT_EQ(book.Pictures()[static_cast<int>(i)]->PictureId, ids[i]) << i;
      held += book.Pictures()[static_cast<int>(i)]->MemoryData().size();
    }
    EXPECT_EQ(held, kTotal + jpeg.size());
    EXPECT_TRUE(book.Pictures()[15]->MemoryData() == big);
    EXPECT_EQ(book.Sheets().GetItem(0)->CellAsText(2, 4), "-2.5");
    EXPECT_TRUE(temp.Files().empty());
  }
  DeleteFileA(path.c_str());
}

namespace {

// The records of a comment: its shape, OBJ, text box, TXO, text, runs.
void AddCommentShape(Records& r, unsigned objectId) {
  r.add(0x00EC, Shape({Sp(202, 0x410), Opt({{0x0080, 0}, {0x00BF, 0x00080008}}), ClientAnchor(3, 0, 0, 0, 5, 0, 3, 0),
                       ClientData()}));
  r.add(0x005D, ObjRecord(0x19, objectId, true));
  r.add(0x00EC, Esc(0, 0, 0xF00D, {}));
  r.add(0x01B6, Body().u16(0x0212).u16(0).zeros(6).u16(1).u16(16).zeros(4));
  r.add(0x003C, Body().u8(0).str("c"));
  r.add(0x003C, Body().zeros(8).u16(1).zeros(6));
}

Bytes PictureShape(int32_t id, const std::vector<Bytes>& more = {}) {
  std::vector<Bytes> records = {Sp(75, 0x401), Opt({{0x4104, static_cast<uint32_t>(id)}, {0x01BF, 0x00010000}})};
  records.insert(records.end(), more.begin(), more.end());
  return Shape(records);
}

std::vector<int> AnchorOf(const TAnchorObject& a) {
  return {a.Col1, a.Col1Offset, a.Row1, a.Row1Offset, a.Col2, a.Col2Offset, a.Row2, a.Row2Offset};
}

} // namespace

TEST(XlsSheetDrawing, PlacedPicturesChartsAndComments) {
  PrivateTempFolder temp("sheet");
  const Bytes jpeg = Pattern(200, 1), png = Pattern(150, 2);
  const Records group =
      DrawingGroupRecords(DrawingGroup({Bse(5, BitmapBlip(5, 0x46A, jpeg)), Bse(6, BitmapBlip(6, 0x6E0, png))}));
  // The name comes after a complex property of 6 bytes.
  const Bytes nameData = Join({Body().wide(L"ab").u16(0).b, Body().wide(L"Photo").u16(0).b});
  Records first;
  first.add(0x00EC, DrawingStart(PictureShape(2, {ClientAnchor(1, 10, 2, 20, 3, 30, 4, 40), ClientData()})));
  first.add(0x005D, ObjRecord(8, 1));
  first.add(0x00EC, Shape({Sp(75, 0x402), Opt({{0xC380, 6}, {0x4104, 1}, {0xC105, 12}}, nameData),
                           ClientAnchor(5, 0, 6, 0, 7, 512, 9, 128), ClientData()}));
  first.add(0x005D, ObjRecord(8, 2));
  // A chart's shape: its anchor, no records.
  first.add(0x00EC, Shape({Sp(201, 0x403), Opt({{0x007F, 0x01040104}}), ClientAnchor(0, 100, 10, 50, 4, 0, 20, 0),
                           ClientData()}));
  first.add(0x005D, ObjRecord(5, 3));
  // A picture whose id names no stored picture.
  first.add(0x00EC, PictureShape(9, {ClientAnchor(8, 0, 8, 0, 9, 0, 9, 0), ClientData()}));
  first.add(0x005D, ObjRecord(8, 4));
  AddCommentShape(first, 5);
  // A shape whose anchor lies in the next record: each record is walked by
  // itself, so the anchor comes without the shape's picture.
  first.add(0x00EC, Esc(0xF, 0, 0xF004, Join({Sp(75, 0x406), Opt({{0x4104, 1}})}), 100));
  first.add(0x00EC, Join({ClientAnchor(11, 1, 12, 2, 13, 3, 14, 4), ClientData()}));
  first.add(0x005D, ObjRecord(8, 6));
  first.add(0x001C, Body().u16(0).u16(3).u16(0).u16(5).u16(0).u8(0).u8(0));
  first.add(0x0203, Cell(30, 0).f64(42));
  Records second;
  second.add(0x00EC, DrawingStart(PictureShape(1, {ClientAnchor(2, 0, 2, 0, 4, 0, 6, 0), ClientData()})));
  second.add(0x005D, ObjRecord(8, 1));
  second.add(0x0203, Cell(0, 0).f64(7));
  const std::string path = PictureBook(group, {{"Pictures", first}, {"Second", second}});
  TXLSWorkbook book;
  ReadInto(book, path);
  TXLSPictures& store = book.Pictures();
  ASSERT_EQ(store.Count(), 2);
  TSheet* sheet = book.Sheets().GetItem(0);
  TSheetPictures& placed = sheet->SheetPictures();
  ASSERT_EQ(placed.Count(), 3);
  struct Want {
    std::vector<int> anchor;
    TXLSPicture* picture;
    std::string name;
  } want[] = {
      {{1, 10, 2, 20, 3, 30, 4, 40}, store[1], ""},
      {{5, 0, 6, 0, 7, 512, 9, 128}, store[0], "Photo"},
      {{8, 0, 8, 0, 9, 0, 9, 0}, nullptr, ""},
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(AnchorOf(*placed[i]), want[i].anchor) << i;
    EXPECT_EQ(placed[i]->GetXLSPicture(), want[i].picture) << i;
    EXPECT_EQ(placed[i]->Name, want[i].name) << i;
    EXPECT_TRUE(placed[i]->Anchored) << i;
    EXPECT_EQ(placed[i]->GetZoom(), 100) << i;
  }
  ASSERT_EQ(sheet->InFileCharts().Count(), 1);
  EXPECT_EQ(AnchorOf(sheet->InFileCharts().Get(0)->Records().Anchor()),
            std::vector<int>({0, 100, 10, 50, 4, 0, 20, 0}));
  EXPECT_EQ(sheet->InFileCharts().Get(0)->Records().Count(), 0);
  EXPECT_FALSE(sheet->InFileCharts().Get(0)->Records().Anchor().Anchored);
  ASSERT_EQ(sheet->Notes().Count(), 1);
  EXPECT_EQ(sheet->Notes()[0]->GetCellCol(), 3);
  EXPECT_EQ(sheet->CellAsText(0, 30), "42");
  TSheet* other = book.Sheets().GetItem(1);
  ASSERT_EQ(other->SheetPictures().Count(), 1);
  EXPECT_EQ(other->SheetPictures()[0]->GetXLSPicture(), store[0]);
  EXPECT_EQ(other->CellAsText(0, 0), "7");
  EXPECT_EQ(std::vector<int>({store[0]->UseCount, store[1]->UseCount}), std::vector<int>({2, 1}));
  // Placed pictures go with their sheet, and their links with them.
  other->Clear();
  EXPECT_EQ(store[0]->UseCount, 1);
  book.Clear();
  EXPECT_EQ(book.Pictures().Count(), 0);
  EXPECT_EQ(book.Sheets().GetItem(0)->SheetPictures().Count(), 0);
  EXPECT_TRUE(temp.Files().empty());
  DeleteFileA(path.c_str());
}

// ---- the temporary files ----

// Files of the names the plug-in would choose that someone else made are
// neither replaced nor deleted: the pictures take the next free names.
TEST(XlsPictureFiles, OthersFilesAreNeverReplaced) {
  PrivateTempFolder temp("clash");
  const Bytes jpeg = Pattern(64, 1), png = Pattern(80, 2);
  const std::string path = PictureBook(
      DrawingGroupRecords(DrawingGroup({Bse(5, BitmapBlip(5, 0x46A, jpeg)), Bse(6, BitmapBlip(6, 0x6E0, png))})),
      {{"S", OneCell()}});
  // The system's unique part follows the clock: the names of a few hundred
  // milliseconds ahead are taken, and the workbook is read when the clock
  // is among them.
  auto unique = [&] {
    char name[MAX_PATH];
    const UINT u = GetTempFileNameA(temp.Path().c_str(), "XLS", 0, name);
    DeleteFileA(name);
    return u;
  };
  auto after = [](UINT from, unsigned steps) { return (from - 1 + steps) % 0xFFFF + 1; };
  auto distance = [](UINT from, UINT to) { return (to + 0xFFFF - from) % 0xFFFF; };
  const UINT start = unique();
  ASSERT_NE(start, 0u);
  const unsigned ahead = 3000, window = 400;
  std::set<std::string> others;
  const Bytes theirs = {'t', 'h', 'e', 'i', 'r', 's'};
  auto named = [&](UINT number, const char* ext) {
    char name[MAX_PATH];
    GetTempFileNameA(temp.Path().c_str(), "XLS", number, name);
    std::string base(name);
    return base.substr(0, base.size() - 4) + ext;
  };
  for (unsigned i = 0; i < window; ++i) {
    for (const char* ext : {".jpg", ".png"}) {
      WriteFile(named(after(start, ahead + i), ext), theirs);
      others.insert(named(after(start, ahead + i), ext));
    }
  }
  ASSERT_LT(distance(start, unique()), ahead) << "the names were made too slowly to be met";
  while (distance(start, unique()) < ahead)
    Sleep(1);
  {
    TXLSWorkbook book;
    ReadInto(book, path);
    ASSERT_EQ(book.Pictures().Count(), 2);
    EXPECT_EQ(ReadAll(book.Pictures()[0]->GetFilename()), jpeg);
    EXPECT_EQ(ReadAll(book.Pictures()[1]->GetFilename()), png);
    // Both met names taken and went on to the first free one.
    EXPECT_EQ(book.Pictures()[0]->GetFilename(), named(after(start, ahead + window), ".jpg"));
    EXPECT_EQ(book.Pictures()[1]->GetFilename(), named(after(start, ahead + window), ".png"));
  }
  // Theirs are all there as they were, and nothing else.
  EXPECT_EQ(temp.Files().size(), others.size());
  for (const std::string& f : others)
    ASSERT_EQ(ReadAll(f), theirs) << f;
  DeleteFileA(path.c_str());
}

// Without a temporary folder no picture file can be made: the import fails
// and writes nothing, in the current folder or anywhere.
TEST(XlsPictureFiles, NoTemporaryFolderNoFileAnywhere) {
  PrivateTempFolder temp("here");
  const std::string path = PictureBook(DrawingGroupRecords(DrawingGroup({Bse(6, BitmapBlip(6, 0x6E0, Pattern(50, 1)))})),
                                       {{"S", OneCell()}});
  char old[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, old);
  ASSERT_TRUE(SetCurrentDirectoryA(temp.Path().c_str()));
  SetEnvironmentVariableA("TMP", (temp.Path() + "missing\\").c_str());
  SetEnvironmentVariableA("TEMP", (temp.Path() + "missing\\").c_str());
  TXLSWorkbook book;
  const std::string error = ExceptionText([&] { ReadInto(book, path); });
  EXPECT_NE(error.find("Cannot create file " + temp.Path() + "missing\\XLS*.png"), std::string::npos) << error;
  EXPECT_EQ(book.Pictures().Count(), 0);
  EXPECT_EQ(ImpOpenFile(nullptr, path.c_str()), 1);
  ImpCloseFile();
  SetCurrentDirectoryA(old);
  EXPECT_TRUE(temp.Files().empty());
  DeleteFileA(path.c_str());
}

// ---- workbooks written by other programs ----

namespace {

struct Placed {
  int sheet;
  std::vector<int> anchor;
  std::string image;
};

std::vector<Placed> ReadPlaced(const std::string& path) {
  std::vector<Placed> placed;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string kind;
    Placed p;
    p.anchor.resize(8);
    ls >> kind >> p.sheet;
    for (int& v : p.anchor)
      ls >> v;
    ls >> p.image;
    if (kind == "placed")
      placed.push_back(p);
  }
  return placed;
}

// (libreoffice_bitmaps: LibreOffice's metafiles of a large bitmap each,
// deflated about 127 and 978 to 1; poi_metafiles: POI's of 17 and 60 MB.)
const char* const kWriters[] = {"writeexcel",          "poi",      "poi_metafiles", "libreoffice",
                                "libreoffice_bitmaps", "gnumeric"};

// Gnumeric stores a picture anew for each of its placements; the others
// store the same picture once.
bool StoresOnce(const std::string& writer) { return writer != "gnumeric"; }

} // namespace

TEST(PictureWorkbooks, HoldEveryPictureAsItsWriterPlacedIt) {
  PrivateTempFolder temp("peers");
  for (const char* writer : kWriters) {
    const std::string base = kPictures + writer + "_pictures";
    const std::vector<Placed> placed = ReadPlaced(base + ".pictures");
    ASSERT_FALSE(placed.empty()) << writer;
    const std::vector<StoredBlip> blips = StoredBlips(ReadStream(base + ".xls", L"Workbook"));
    TXLSWorkbook book, inMemory;
    inMemory.PictureOptions = (1 << poInMemory) | (1 << poDeleteTempFiles);
    ASSERT_NO_THROW(ReadInto(book, base + ".xls")) << writer;
    ASSERT_NO_THROW(ReadInto(inMemory, base + ".xls")) << writer;
    TXLSPictures& store = book.Pictures();
    ASSERT_EQ(store.Count(), static_cast<int>(blips.size())) << writer;
    ASSERT_EQ(inMemory.Pictures().Count(), store.Count()) << writer;
    std::map<const TXLSPicture*, int> uses;
    std::map<int, int> next; // placement index by sheet
    for (const Placed& p : placed) {
      const std::string what = std::string(writer) + " sheet " + std::to_string(p.sheet) + " " + p.image;
      TSheetPictures& list = book.Sheets().GetItem(p.sheet)->SheetPictures();
      const int i = next[p.sheet]++;
      ASSERT_LT(i, list.Count()) << what;
      const TSheetPicture* sp = list[i];
      EXPECT_EQ(AnchorOf(*sp), p.anchor) << what;
      EXPECT_TRUE(sp->Anchored) << what;
      const TXLSPicture* picture = sp->GetXLSPicture();
      ASSERT_NE(picture, nullptr) << what;
      ++uses[picture];
      EXPECT_EQ(picture->GetPictureType(), TypeOf(p.image)) << what;
      const Bytes file = FileBytes(p.image);
      EXPECT_TRUE(ReadAll(picture->GetFilename()) == file) << what;
      // The size counts the bytes held: the image's (a DIB without the
      // bitmap file header), in a file or in memory.
      const Bytes held = TypeOf(p.image) == ptDIB ? Bytes(file.begin() + 14, file.end()) : file;
      EXPECT_EQ(picture->GetSize(), static_cast<int32_t>(held.size())) << what;
      const TXLSPicture* memory = inMemory.Pictures().FindByPictureId(picture->PictureId);
      ASSERT_NE(memory, nullptr) << what;
      EXPECT_TRUE(memory->MemoryData() == held) << what;
      EXPECT_EQ(memory->GetSize(), static_cast<int32_t>(held.size())) << what;
    }
    for (int s = 0; s < book.Sheets().Count(); ++s)
      EXPECT_EQ(book.Sheets().GetItem(s)->SheetPictures().Count(), next[s]) << writer << " sheet " << s;
    // Every stored picture is placed, each as often as its use count says;
    // the picture placed twice is stored once where its writer does so.
    for (int i = 0; i < store.Count(); ++i) {
      EXPECT_EQ(store[i]->PictureId, i + 1) << writer;
      EXPECT_EQ(store[i]->UseCount, uses[store[i]]) << writer << " picture " << i;
      EXPECT_GT(store[i]->UseCount, 0) << writer << " picture " << i;
    }
    bool twice = false;
    for (const auto& [picture, count] : uses)
      twice |= count > 1;
    EXPECT_EQ(twice, StoresOnce(writer)) << writer << ": a picture placed twice is stored once";
  }
}

namespace {

// Every field of the chosen sheet, for the fixture's expected sheet.
void ExpectFields(const ExpectedSheet& sheet, const std::string& what) {
  for (int row = 0; row < sheet.rows; ++row) {
    ASSERT_EQ(ImpReadRecord(), 0) << what << " row " << row;
    for (int col = 0; col <= sheet.maxCol + 1; ++col) {
      double v;
      auto it = sheet.cells.find({row, col});
      EXPECT_EQ(std::string(ImpGetField(col, nullptr, &v, 1)), it == sheet.cells.end() ? "" : it->second)
          << what << " row " << row << " col " << col;
    }
  }
  EXPECT_EQ(ImpReadRecord(), 1) << what;
}

} // namespace

// Through the exports: the cells are those xlrd reads and those of the
// same workbook without pictures; the picture files exist while the
// workbook is open and are gone after ImpCloseFile, and after an open that
// fails once they were written.
TEST(PictureWorkbooks, ImportTheirCellsAndLeaveNoFile) {
  PrivateTempFolder temp("import");
  SheetDialogAnswerer answer(GetCurrentThreadId());
  const std::string one = TempPath("onesheet.xls");
  for (const char* writer : kWriters) {
    for (const char* suffix : {"_pictures", "_pictures_plain"}) {
      const std::string name = std::string(writer) + suffix;
      const bool pictures = std::string(suffix) == "_pictures";
      ASSERT_EQ(ImpOpenFile(nullptr, (kPictures + name + ".xls").c_str()), 0) << name;
      const size_t files = temp.Files().size();
      EXPECT_EQ(files, static_cast<size_t>(ImportWorkbook()->Pictures().Count())) << name;
      EXPECT_EQ(files > 0, pictures) << name;
      ImpCloseFile();
      EXPECT_TRUE(temp.Files().empty()) << name;
      // Each sheet's fields, in a workbook of that sheet alone (the drawing
      // group stays in its globals): the same for both twins.
      const std::vector<ExpectedSheet> sheets = ReadExpected(kPictures + name + ".expected");
      const std::vector<Bytes> books = SingleSheetBooks(ReadStream(kPictures + name + ".xls", L"Workbook"));
      // (Bytes after the last sheet, such as WriteExcel's zero padding, make
      // no sheet.)
      ASSERT_GE(books.size(), sheets.size()) << name;
      for (size_t s = 0; s < sheets.size(); ++s) {
        WriteCompound(one, {{L"Workbook", books[s]}});
        ASSERT_EQ(ImpOpenFile(nullptr, one.c_str()), 0) << name << " sheet " << s;
        EXPECT_EQ(temp.Files().empty(), !pictures) << name;
        ExpectFields(sheets[s], name + " sheet " + std::to_string(s));
        ImpCloseFile();
        EXPECT_TRUE(temp.Files().empty()) << name;
      }
      if (!pictures)
        continue;
      // A record that fails the read after the pictures were written: the
      // open answers 1 and leaves no file.
      std::vector<RawRecord> recs = RecordsOf(books[0]);
      size_t at = 0;
      while (at < recs.size() && recs[at].id != 0x00EC)
        ++at;
      ASSERT_LT(at, recs.size()) << writer;
      recs.insert(recs.begin() + static_cast<long>(at), RawRecord{0x002F, Bytes(6, 0)});
      WriteCompound(one, {{L"Workbook", StreamOf(recs)}});
      {
        TXLSWorkbook probe;
        EXPECT_NE(ExceptionText([&] { ReadInto(probe, one); }).find("File is password protected"), std::string::npos);
        EXPECT_GT(probe.Pictures().Count(), 0) << writer;
      }
      EXPECT_TRUE(temp.Files().empty()) << writer;
      EXPECT_EQ(ImpOpenFile(nullptr, one.c_str()), 1) << writer;
      EXPECT_TRUE(temp.Files().empty()) << writer;
      ImpCloseFile();
      EXPECT_TRUE(temp.Files().empty()) << writer;
    }
  }
  DeleteFileA(one.c_str());
  answer.Stop();
}
