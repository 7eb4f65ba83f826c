#pragma once
// Data-validation rules of a sheet: what a cell may hold, the prompt and
// error texts, the two formulas as BIFF8 tokens and the areas they cover.
#include <cstdint>
#include <string>
#include <vector>

#include "DecodeFormula.h"
#include "platform/collections.h"

namespace xls {

class TSheet;
class TDataValidation;

enum TValidationType : uint8_t { vtAny, vtInteger, vtNumber, vtList, vtDate, vtTime, vtTextLength, vtCustom };
enum TValidationStyle : uint8_t { vsStop, vsWarning, vsInfo };
enum TValidationOperator : uint8_t {
  voBetween, voNotBetween, voEqual, voNotEqual, voGreater, voLess, voGreateEqual, voLessEqual,
};

class TArea : public platform::TCollectionItem {
public:
  explicit TArea(platform::TCollection* collection) : TCollectionItem(collection) {}
  uint16_t Row1 = 0, Row2 = 0, Col1 = 0, Col2 = 0;
};

class TAreas : public platform::TOwnerCollection<TArea, TDataValidation> {
public:
  using TOwnerCollection::TOwnerCollection;
};

class TDataValidation : public platform::TCollectionItem {
public:
  explicit TDataValidation(platform::TCollection* collection);

  // The formula text of each expression; empty without tokens. Relative
  // references are shown from the first cell of the first area.
  std::string GetExpression1() const { return Expression(expression1_); }
  std::string GetExpression2() const { return Expression(expression2_); }
  // A copy of n token bytes replaces the expression's tokens.
  void SetExpression1Tokens(const uint8_t* bytes, int32_t n) { SetTokens(expression1_, bytes, n); }
  void SetExpression2Tokens(const uint8_t* bytes, int32_t n) { SetTokens(expression2_, bytes, n); }
  void FreeExpression1() { expression1_.clear(); }
  void FreeExpression2() { expression2_.clear(); }
  const std::vector<uint8_t>& Expression1Tokens() const { return expression1_; }
  const std::vector<uint8_t>& Expression2Tokens() const { return expression2_; }

  TAreas& Areas() { return areas_; }
  const TAreas& Areas() const { return areas_; }

  std::string InputTitle, ErrorTitle, InputMsg, ErrorMsg;
  TValidationType ValidationType = vtAny;
  TValidationStyle ValidationStyle = vsStop;
  TValidationOperator ValidationOperator = voBetween;

private:
  std::string Expression(const std::vector<uint8_t>& tokens) const;
  static void SetTokens(std::vector<uint8_t>& target, const uint8_t* bytes, int32_t n);
  std::vector<uint8_t> expression1_, expression2_;
  TAreas areas_;
};

class TDataValidations : public platform::TOwnerCollection<TDataValidation, TSheet> {
public:
  // The lookup turns the names and sheets of the formulas into text.
  TDataValidations(TSheet* owner, TFormulaNameLookup lookup) : TOwnerCollection(owner), lookup_(std::move(lookup)) {}
  const TFormulaNameLookup& NameLookup() const { return lookup_; }

private:
  TFormulaNameLookup lookup_;
};

} // namespace xls
