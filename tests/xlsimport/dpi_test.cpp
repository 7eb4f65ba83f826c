// The sheet dialog's label at 96 and 120 dots per inch: the whole text
// "Select the sheet:" fits its label on one line above the sheet list. The
// program runs in a prefix of its own, whose screen resolution it sets before
// each start of the worker that shows the dialog.
#include <gtest/gtest.h>

#include <sstream>

#include "worker_runner.h"

using namespace xlstest;

namespace {

void SetDpi(DWORD dpi) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
  RegCloseKey(key);
}

} // namespace

TEST(XlsDialogDpi, LabelShowsItsWholeTextAt96And120Dpi) {
  const std::string book = XLS_FIXTURES "/import/xlwt_three.xls";
  long height96 = 0;
  for (DWORD dpi : {96u, 120u}) {
    SetDpi(dpi);
    std::istringstream out(WorkerOutput("--label \"" + book + "\""));
    std::string kind;
    long textW = 0, textH = 0, labelW = 0, labelH = 0, labelBottom = 0, listTop = 0, clientW = 0;
    out >> kind >> textW >> textH >> labelW >> labelH >> labelBottom >> listTop >> clientW;
    ASSERT_EQ(kind, "label") << dpi;
    EXPECT_LE(textW, labelW) << dpi << " dpi";
    EXPECT_LE(textH, labelH) << dpi << " dpi";
    EXPECT_LE(labelBottom, listTop) << dpi << " dpi";
    EXPECT_LE(8 + labelW, clientW) << dpi << " dpi";
    if (dpi == 96)
      height96 = textH;
    else
      EXPECT_GT(textH, height96); // the larger font is in use
  }
  SetDpi(96);
}
