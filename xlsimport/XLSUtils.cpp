#include "XLSUtils.h"

#include <cstring>

#include "platform/lists.h"
#include "platform/strutil.h"

namespace xls {

void ReadBiffString(TExcelVersion version, const uint8_t* p, int count, std::string& text) {
  ReadBiffString(version, p, count, static_cast<size_t>(-1), text);
}

void ReadBiffString(TExcelVersion version, const uint8_t* p, int count, size_t available,
                    std::string& text) {
  text.clear();
  if (count <= 0)
    return;
  size_t n = static_cast<size_t>(count);
  if (version == xvExcel97) {
    if (available == 0)
      return;
    const uint8_t option = p[0];
    ++p;
    --available;
    if (option == 0) {
      text.assign(reinterpret_cast<const char*>(p), n < available ? n : available);
    } else {
      if (n > available / 2)
        n = available / 2;
      std::wstring units(n, L'\0');
      for (size_t i = 0; i < n; ++i)
        units[i] = static_cast<wchar_t>(p[2 * i] | (p[2 * i + 1] << 8));
      text = platform::WideToAnsi(units.data(), n);
    }
  } else {
    text.assign(reinterpret_cast<const char*>(p), n < available ? n : available);
  }
}

uint32_t StringHash16(const uint8_t* bytes, size_t count) {
  uint16_t h = 0;
  for (size_t i = 0; i < count; ++i) {
    h = static_cast<uint16_t>((h << 5) | (h >> 11));
    h = static_cast<uint16_t>((h & 0xFF00) | ((h & 0xFF) ^ bytes[i]));
  }
  return h;
}

int ErrorCodeIndex(int code) {
  switch (code) {
  case 0x00: return 1;
  case 0x07: return 2;
  case 0x0F: return 3;
  case 0x17: return 4;
  case 0x1D: return 5;
  case 0x24: return 6;
  case 0x2A: return 7;
  default: return 0;
  }
}

void ErrorCodeText(int code, std::string& text) {
  int index = ErrorCodeIndex(code);
  text = index == 0 ? "#???" : CellErrorNames[index];
}

void CellRefText(int column, int row, bool absColumn, std::string& text, bool absRow) {
  text.clear();
  if (absColumn)
    text += '$';
  if (column < 26) {
    text += static_cast<char>(65 + column);
  } else {
    text += static_cast<char>(64 + column / 26);
    text += static_cast<char>(65 + column % 26);
  }
  if (absRow)
    text += '$';
  text += std::to_string(row + 1);
}

int HexStringToBytes(const std::string& text, std::vector<uint8_t>& buffer) {
  auto value = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c - 'A' + 10; };
  size_t n = text.size() / 2;
  buffer.assign(n, 0);
  for (size_t i = 0; i < n; ++i)
    buffer[i] = static_cast<uint8_t>(16 * value(text[2 * i]) + value(text[2 * i + 1]));
  return static_cast<int>(n);
}

int CharPos(char ch, const std::string& text) {
  size_t pos = text.find(ch);
  return pos == std::string::npos ? -1 : static_cast<int>(pos) + 1;
}

void TStyles::AddStyle(const uint8_t* bytes) {
  Entry e;
  std::memcpy(e.data(), bytes, 4);
  entries_.push_back(e);
}

const TStyles::Entry& TStyles::Get(int index) const {
  if (index < 0 || index >= Count())
    platform::ListIndexError(index);
  return entries_[static_cast<size_t>(index)];
}

void TOptionsDialog::SetUserName(const std::string& name) { userName_ = name.substr(0, 255); }

} // namespace xls

