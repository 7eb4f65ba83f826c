/*
 * Reads the expected workbook contents, one line per record: a "sheet" line (index, row count, hex
 * name) starts a new ExpectedSheet, and each "cell" line (row, column, hex text) adds to the most
 * recent sheet and raises its maxCol. Texts are stored as hex, so spaces and any byte value
 * survive the whitespace-split parsing.
 */
#pragma once
// The expected field texts that gen_expected.py wrote with xlrd.
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace xlstest {

struct ExpectedSheet {
  int rows = 0;
  std::string name;
  std::map<std::pair<int, int>, std::string> cells; // (row, column) -> ANSI text
  int maxCol = 0;
};

// Two hex digits per character, e.g. "4142" gives "AB"; a trailing odd digit is ignored.
inline std::string FromHex(const std::string& h) {
  std::string s;
  for (size_t i = 0; i + 1 < h.size(); i += 2)
    s += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return s;
}

inline std::vector<ExpectedSheet> ReadExpected(const std::string& path) {
  std::ifstream in(path);
  std::vector<ExpectedSheet> sheets;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string kind;
    ls >> kind;
    if (kind == "sheet") {
      int index;
      std::string name;
      ExpectedSheet s;
      ls >> index >> s.rows >> name;
      s.name = FromHex(name);
      sheets.push_back(s);
    } else if (kind == "cell") {
      int row, col;
      std::string text;
      ls >> row >> col >> text;
      sheets.back().cells[{row, col}] = FromHex(text);
      sheets.back().maxCol = std::max(sheets.back().maxCol, col);
    }
  }
  return sheets;
}

} // namespace xlstest
