#include "Validate.h"

#include <algorithm>

#include "XLSReader.h"
#include "XLSResourceStrings.h"
#include "XLSWorkbook.h"
#include "platform/exceptions.h"

namespace xls {

TDataValidation::TDataValidation(platform::TCollection* collection) : TCollectionItem(collection), areas_(this) {}

void TDataValidation::SetTokens(std::vector<uint8_t>& target, const uint8_t* bytes, int32_t n) {
  if (n > 0 && bytes)
    target.assign(bytes, bytes + n);
  else
    target.clear();
}

std::string TDataValidation::Expression(const std::vector<uint8_t>& tokens) const {
  if (tokens.empty())
    return std::string();
  static const TFormulaNameLookup none;
  auto* owner = static_cast<const TDataValidations*>(Collection());
  const int n = static_cast<int>(tokens.size());
  // Relative references count from the first cell of the first area.
  const TArea* first = areas_.Count() > 0 ? areas_[0] : nullptr;
  return DecodeFormulaText(xvExcel97, tokens.data(), n, first ? first->Col1 : 0, first ? first->Row1 : 0,
                           owner ? owner->NameLookup() : none, n);
}

// ---- the validation records of a sheet ----

void TXLSReader::ReadDVal() {
  // The count of DV records that follow; only those that are there are read.
  for (uint32_t n = Body().U32(14); n > 0 && ReadFollowing(0x01BE); --n)
    ReadDV();
}

void TXLSReader::ReadDV() {
  TRecordView r = Body();
  TDataValidation* dv = Sheet().Validations().Add();
  const uint32_t flags = r.U32(0);
  dv->ValidationType = static_cast<TValidationType>(flags & 0xF);
  dv->ValidationStyle = static_cast<TValidationStyle>((flags >> 4) & 7);
  dv->ValidationOperator = static_cast<TValidationOperator>((flags >> 20) & 0xF);
  size_t at = 4;
  ReadDVString(r, at, dv->InputTitle);
  ReadDVString(r, at, dv->ErrorTitle);
  ReadDVString(r, at, dv->InputMsg);
  ReadDVString(r, at, dv->ErrorMsg);
  // Each formula: token length, two unused bytes, the tokens.
  for (int k = 0; k < 2; ++k) {
    const size_t length = r.U16(at);
    at += 4;
    const int32_t n = static_cast<int32_t>(std::min(length, r.Available(at)));
    if (k == 0)
      dv->SetExpression1Tokens(r.At(at), n);
    else
      dv->SetExpression2Tokens(r.At(at), n);
    at += length;
  }
  size_t count = r.U16(at);
  if (count > 4095)
    count = 0;
  at += 2;
  for (size_t i = 0; i < count && r.Available(at) >= 8; ++i, at += 8) {
    TArea* area = dv->Areas().Add();
    area->Row1 = r.U16(at);
    area->Row2 = r.U16(at + 2);
    area->Col1 = r.U16(at + 4);
    area->Col2 = r.U16(at + 6);
  }
}

void TXLSReader::ReadDVString(const TRecordView& body, size_t& at, std::string& text) {
  // A character count, an option byte (there also for an empty text), the
  // characters; UTF-16 texts are kept as their bytes.
  const size_t count = body.U16(at);
  const uint8_t option = body.U8(at + 2);
  at += 3;
  text.clear();
  if (count == 0)
    return;
  if (option > 1)
    throw platform::Exception(SUnhandledDVString);
  const size_t bytes = option == 1 ? 2 * count : count;
  text.assign(reinterpret_cast<const char*>(body.At(at)), std::min(bytes, body.Available(at)));
  at += bytes;
}

} // namespace xls
