/*
 * Implements the workbook link over public fields that a test sets directly. Version, the boolean
 * texts and ShowFormulas are returned as stored. Formulas decode to a text naming their byte count
 * and cell, without reading the tokens. Each print-titles call is appended to printTitles as
 * "sheet:r1,r2,c1,c2".
 */
#pragma once
// A stand-in for the workbook object that owns the sheets in these tests.
#include <string>
#include <vector>

#include "WorkbookLink.h"

namespace xlstest {

struct FakeWorkbook : xls::TWorkbookLink {
  xls::TExcelVersion version = xls::xvExcel97;
  std::string strTrue = "TRUE", strFalse = "FALSE";
  bool showFormulas = false;
  std::vector<std::string> printTitles;

  xls::TExcelVersion GetVersion() const override { return version; }
  const std::string& GetStrTRUE() const override { return strTrue; }
  const std::string& GetStrFALSE() const override { return strFalse; }
  bool GetShowFormulas() const override { return showFormulas; }
  // E.g. 5 bytes at column 2, row 3 give "formula(5 bytes at 2,3)", so a test can see which cell
  // and length were passed.
  std::string DecodeFormula(const uint8_t* tokens, int length, int column, int row) override {
    return "formula(" + std::to_string(length) + " bytes at " + std::to_string(column) + "," + std::to_string(row) + ")";
  }
  void SetPrintTitles(int sheet, int r1, int r2, int c1, int c2) override {
    printTitles.push_back(std::to_string(sheet) + ":" + std::to_string(r1) + "," + std::to_string(r2) + "," +
                          std::to_string(c1) + "," + std::to_string(c2));
  }
};

} // namespace xlstest
