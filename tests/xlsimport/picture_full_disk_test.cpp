// Picture files on a disk that fills up: the temporary folder on a small
// tmpfs (the one tests/tablelib/run_full_disk.sh mounts and names in
// TABLELIB_FULL_DISK), filled up to a few pages of room. A read that runs
// out of room fails and leaves only whole files of the pictures it stored,
// which go when the workbook does; no import leaves a file behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "../full_disk.h"
#include "XLSWorkbook.h"
#include "dialog_answer.h"
#include "drawing_builder.h"
#include "main.h"

using namespace xls;
using namespace xlstest;

namespace {

// Each stored picture's file bytes, by picture id.
std::map<int, Bytes> Files(TXLSWorkbook& book) {
  std::map<int, Bytes> files;
  for (int i = 0; i < book.Pictures().Count(); ++i)
    files[book.Pictures()[i]->PictureId] = ReadAll(book.Pictures()[i]->GetFilename());
  return files;
}

} // namespace

TEST(XlsPictureFullDisk, NoPartFileStays) {
  const char* root = getenv("TABLELIB_FULL_DISK");
  ASSERT_NE(root, nullptr) << "TABLELIB_FULL_DISK names no folder";
  const std::string workbook = XLS_FIXTURES "/pictures/poi_pictures.xls";
  // The files of a read with room enough, on the ordinary temporary folder.
  std::map<int, Bytes> whole;
  {
    PrivateTempFolder roomy("roomy");
    TXLSWorkbook book;
    book.Filename = workbook;
    book.Read();
    whole = Files(book);
  }
  ASSERT_GT(whole.size(), 3u);
  const std::string folder = std::string(root) + "\\pictures\\";
  CreateDirectoryA(folder.c_str(), nullptr);
  SetEnvironmentVariableA("TMP", folder.c_str());
  SetEnvironmentVariableA("TEMP", folder.c_str());
  SheetDialogAnswerer answer(GetCurrentThreadId());
  bool failed = false, read = false;
  for (uint64_t room = 0; room <= 96 * 1024 && !read; room += 4096) {
    SCOPED_TRACE("room " + std::to_string(room));
    DeleteFileA((folder + "xlst_filler").c_str());
    ASSERT_TRUE(FillDisk(folder, folder + "xlst_filler", room));
    auto left = [&] {
      std::vector<std::string> names;
      WIN32_FIND_DATAA d;
      HANDLE h = FindFirstFileA((folder + "*").c_str(), &d);
      if (h != INVALID_HANDLE_VALUE) {
        do {
          if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && std::string(d.cFileName) != "xlst_filler")
            names.push_back(folder + d.cFileName);
        } while (FindNextFileA(h, &d));
        FindClose(h);
      }
      std::sort(names.begin(), names.end());
      return names;
    };
    {
      TXLSWorkbook book;
      book.Filename = workbook;
      try {
        book.Read();
        read = true;
      } catch (const std::exception&) {
        failed = true;
      }
      // Only the stored pictures' files are there, each whole.
      std::vector<std::string> stored;
      for (int i = 0; i < book.Pictures().Count(); ++i)
        stored.push_back(book.Pictures()[i]->GetFilename());
      std::sort(stored.begin(), stored.end());
      EXPECT_EQ(left(), stored);
      for (const auto& [id, bytes] : Files(book))
        EXPECT_EQ(bytes, whole[id]) << "picture " << id;
      if (read) {
        EXPECT_EQ(Files(book), whole);
      }
    }
    EXPECT_TRUE(left().empty());
    // Through the exports: whatever the answer, nothing stays after closing.
    const int32_t rc = ImpOpenFile(nullptr, workbook.c_str());
    EXPECT_TRUE(rc == 0 || rc == 1);
    if (rc == 1) {
      EXPECT_TRUE(left().empty());
    }
    ImpCloseFile();
    EXPECT_TRUE(left().empty());
  }
  EXPECT_TRUE(failed) << "the disk never ran out of room";
  EXPECT_TRUE(read) << "the disk never had room enough";
  answer.Stop();
  DeleteFileA((folder + "xlst_filler").c_str());
  RemoveDirectoryA(folder.c_str());
}
