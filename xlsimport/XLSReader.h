#pragma once
// Reads a workbook file into a TXLSWorkbook: the record loop, the dispatch
// of records to their handlers, sheets at BOF and EOF, and the cell records.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "XLSStream.h"
#include "XLSUtils.h"
#include "platform/lists.h"

namespace xls {

class TXLSWorkbook;
class TSheet;
class TAnchorObject;
class TXLSPicture;
class TMSOReadGroup;
class TMSOReadDrawing;

class TXLSReader {
public:
  explicit TXLSReader(TXLSWorkbook& owner);
  ~TXLSReader();
  TXLSReader(const TXLSReader&) = delete;
  TXLSReader& operator=(const TXLSReader&) = delete;

  void ClearState();
  // Reads the owner's Filename into the (cleared) owner.
  void ReadWorkbook();

  static double DecodeRK(uint32_t value);

  using Handler = void (TXLSReader::*)();
  struct Dispatch {
    uint16_t id;
    uint16_t minLength; // shorter records are skipped
    Handler handler;
  };
  // The dispatch table, one entry per record id.
  static const Dispatch* FindDispatch(uint16_t id);

private:
  struct SharedFormula {
    uint16_t row1, row2;
    uint8_t col1, col2;
    std::vector<uint8_t> tokens;
  };

  TSheet& Sheet();
  TRecordView Body() const { return TRecordView(buffer_.data(), length_); }
  bool CellHeader(uint16_t& row, uint16_t& col, int32_t& xf, bool biff2 = false);
  void OnBOF();
  // A sheet without DIMENSIONS ends at the last row that holds a cell.
  void LastRowsFromCells();
  // Every 100th record.
  void Progress();

public:
  // Handlers, named by the dispatch table.
  void ReadPast() {}
  void ReadEOF();
  void ReadBoundSheet();
  void ReadDimensions();
  void ReadCodepage();
  void ReadFilePass();
  void ReadSSTRecord();
  void ReadFont();
  void ReadFormat();
  void ReadXF();
  void ReadStyle();
  void ReadColInfo();
  void ReadName();
  void ReadSupBook();
  void ReadExternName();
  void ReadExternCount();
  void ReadExternSheet();
  // Comments (Note.cpp) and data validations (Validate.cpp).
  void ReadObj();
  void ReadTXO() {}
  void ReadNote();
  void ReadDVal();
  // Drawings and pictures (MSORead.cpp).
  void ReadMSODrawingGroup();
  void ReadMSODrawing();
  void ReadMSODrawingSelection() {}
  // What the drawing readers find: a stored picture, copied into the
  // workbook's store; a placed picture, linked to the stored picture of the
  // id, or the anchor of a chart or control shape, on the current sheet.
  void AddStorePicture(TXLSPicture& picture);
  void AddDrawingObject(TAnchorObject& object, int32_t id);
  void ReadBlank();
  void ReadMulBlank();
  void ReadNumber();
  void ReadRK();
  void ReadMulRK();
  void ReadLabel();
  void ReadRString();
  void ReadLabelSST();
  void ReadBoolErr();
  void ReadBoolErrBIFF2();
  void ReadIntegerBIFF2();
  void ReadNumberBIFF2();
  void ReadLabelBIFF2();
  void ReadFormulaRecord();
  void ReadFormulaBIFF34();
  void ReadRow();
  // Workbook and sheet settings (SettingsRecs.cpp).
  void ReadCalcMode();
  void ReadPrecision();
  void ReadWindowProtect();
  void ReadDateMode();
  void ReadWindow1();
  void ReadBackup();
  void ReadWriteAccess();
  void ReadSaveRecalc();
  void ReadCountry();
  void ReadHideObj();
  void ReadBookBool();
  void ReadProt4Rev();
  void ReadRefreshAll();
  void ReadCalcCount();
  void ReadRefMode();
  void ReadDelta();
  void ReadIteration();
  void ReadHeader();
  void ReadFooter();
  void ReadVerticalPageBreaks();
  void ReadHorizontalPageBreaks();
  void ReadLeftMargin();
  void ReadRightMargin();
  void ReadTopMargin();
  void ReadBottomMargin();
  void ReadPrintHeaders();
  void ReadPrintGridlines();
  void ReadPane();
  void ReadDefColWidth();
  void ReadGuts();
  void ReadWsBool();
  void ReadGridSet();
  void ReadHCenter();
  void ReadVCenter();
  void ReadScl();
  void ReadSetup();
  void ReadMergedCells();
  void ReadHLink();
  void ReadDefaultRowHeight();
  void ReadWindow2();

private:
  void ReadFormulaResult(uint16_t col, uint16_t row, int tokenLength, const uint8_t* tokens, const uint8_t* result,
                         int32_t xf);
  // The STRING record after a formula, with its CONTINUE records; false when
  // the next record is none.
  bool ReadStringResult(std::string& text);
  void StoreSharedFormula(uint16_t length);
  // The tokens of the covering shared formula at offset 22 of the buffer;
  // their length, or -1 when none applies.
  int ApplySharedFormula(uint16_t col, uint16_t row);
  void ClearSharedFormulas() { shared_.clear(); }
  // Reads the next record into the buffer when it has the id, else leaves
  // the stream where it was. Such a record longer than the buffer is
  // stepped over and reads as empty.
  bool ReadFollowing(uint16_t id);
  // The records of a comment after its OBJ (its text box, TXO and text).
  void ReadNoteObject(int32_t objectId);
  // Appends the characters of the CONTINUE record in the buffer, at most
  // want of them; tells how many.
  size_t ReadTXOTextPart(std::string& text, size_t want);
  void ReadDV();
  // A DV text at the cursor, which moves past it.
  void ReadDVString(const TRecordView& body, size_t& at, std::string& text);

  TXLSWorkbook& owner_;
  TXLSStream stream_;
  std::vector<uint8_t> buffer_;
  uint32_t length_ = 0; // bytes of the current record in the buffer
  TBIFFHeader header_ = {};
  int32_t currentSheet_ = -1;
  // The sheet at sheetIndex_, looked up once (sheets are not removed while reading).
  TSheet* sheet_ = nullptr;
  int32_t sheetIndex_ = -1;
  bool inSheet_ = false; // inside a worksheet (or other sheet) substream
  platform::TStringList sheetNames_;
  int32_t sheetNameIndex_ = -1;
  std::vector<bool> dimensioned_; // by sheet index: a DIMENSIONS record was read
  std::vector<SharedFormula> shared_;
  int progressTick_ = 0;
  bool done_ = false;
  std::unique_ptr<TMSOReadGroup> group_;
  std::unique_ptr<TMSOReadDrawing> drawing_;
  // The anchor that sheet drawings' client anchors are read into.
  std::unique_ptr<TAnchorObject> scratchAnchor_;
};

} // namespace xls
