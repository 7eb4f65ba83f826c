#pragma once
// Export filters: the base class of filters that turn a report into another
// file format, and the library of filter classes that builds the file-type
// list of the save dialog (the report file first, then one type a filter).
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class TRpExportFilter {
public:
  explicit TRpExportFilter(const std::string& fileName);
  virtual ~TRpExportFilter();

  virtual std::string GetDescription();
  // The file extension without the dot.
  virtual std::string GetExtension();
  // The name shown in the save dialog.
  virtual std::string GetFilterName();
  virtual std::string GetVendorName();
  virtual bool GetStreaming();
  virtual void Start(int width, int height, HFONT font);
  virtual void EndPage();
  virtual void Finish();
  virtual void NewPage();
  virtual void TextOut(long double x, long double y, HFONT font, COLORREF colour, int alignment,
                       const std::string& text);

  bool Active() const { return active_; }
  const std::string& FileName() const { return fileName_; }
  void* Owner() const { return owner_; }

protected:
  bool active_ = false;
  std::string fileName_;
  void* owner_ = nullptr;
};

// A filter class: makes a filter of that class for a file name.
using TRpExportFilterClass = TRpExportFilter* (*)(const std::string& fileName);

template <class T>
TRpExportFilter* RpExportFilterCreate(const std::string& fileName) {
  return new T(fileName);
}

class TRpExportFilterLibraryEntry {
public:
  TRpExportFilterLibraryEntry(TRpExportFilterClass filterClass, std::string name,
                              std::string extension)
      : FilterClass(filterClass), Name(std::move(name)), Extension(std::move(extension)) {}

  TRpExportFilterClass FilterClass;
  std::string Name;
  std::string Extension;
};

class TRpExportFilterLibrary {
public:
  TRpExportFilterLibrary() = default;
  ~TRpExportFilterLibrary();
  TRpExportFilterLibrary(const TRpExportFilterLibrary&) = delete;
  TRpExportFilterLibrary& operator=(const TRpExportFilterLibrary&) = delete;

  // Appends an entry named after a probe filter of the class (a class added
  // twice has two entries).
  void AddFilter(TRpExportFilterClass filterClass);
  // Removes the first entry whose name equals the probe filter's name.
  void RemoveFilter(TRpExportFilterClass filterClass);
  // "Report file(*.RPF)|*.RPF", then "|name (*.EXT)|*.EXT" for each entry.
  std::string GetSaveDialogFilter() const;

  // The entry of save-dialog file type n is at n - 2.
  int Count() const { return static_cast<int>(entries_.size()); }
  const TRpExportFilterLibraryEntry& Entry(int index) const;

private:
  std::vector<std::unique_ptr<TRpExportFilterLibraryEntry>> entries_;
};

// The one export filter library of the program.
extern TRpExportFilterLibrary RpExportFilterLibrary;
