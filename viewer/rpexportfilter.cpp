/*
 * The base export filter writes nothing: Start and Finish only raise and clear the Active flag,
 * and subclasses override the rest. The library keeps one entry per registered filter class,
 * taking its name and extension from a short-lived probe filter, and turns the entries into the
 * save dialog's file-type list.
 */
#include "rpexportfilter.h"

#include "platform/exceptions.h"

TRpExportFilter::TRpExportFilter(const std::string& fileName) : fileName_(fileName) {}

TRpExportFilter::~TRpExportFilter() = default;

std::string TRpExportFilter::GetDescription() { return "Abstract non-working export filter"; }

std::string TRpExportFilter::GetExtension() { return std::string(); }

std::string TRpExportFilter::GetFilterName() { return "Abstract filter"; }

std::string TRpExportFilter::GetVendorName() { return "KVL/ZQ report pack"; }

bool TRpExportFilter::GetStreaming() { return false; }

void TRpExportFilter::Start(int, int, HFONT) { active_ = true; }

void TRpExportFilter::EndPage() {}

void TRpExportFilter::Finish() { active_ = false; }

void TRpExportFilter::NewPage() {}

void TRpExportFilter::TextOut(long double, long double, HFONT, COLORREF, int,
                              const std::string&) {}

// Entries are added and removed by filter registration and read by the preview's save dialog.
TRpExportFilterLibrary RpExportFilterLibrary;

TRpExportFilterLibrary::~TRpExportFilterLibrary() {
  // Entries go in list order.
  for (auto& entry : entries_)
    entry.reset();
}

void TRpExportFilterLibrary::AddFilter(TRpExportFilterClass filterClass) {
  // The probe gets an empty file name and lives only long enough to report its name and extension.
  std::unique_ptr<TRpExportFilter> probe(filterClass(std::string()));
  auto entry = std::make_unique<TRpExportFilterLibraryEntry>(filterClass, probe->GetFilterName(),
                                                             probe->GetExtension());
  probe.reset();
  entries_.push_back(std::move(entry));
}

void TRpExportFilterLibrary::RemoveFilter(TRpExportFilterClass filterClass) {
  std::unique_ptr<TRpExportFilter> probe(filterClass(std::string()));
  const std::string name = probe->GetFilterName();
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    // Matching is by name, so removing a class drops the first entry of any class whose filter
    // reports the same name.
    if ((*it)->Name == name) {
      entries_.erase(it);
      break;
    }
  }
}

std::string TRpExportFilterLibrary::GetSaveDialogFilter() const {
  // The report file is file type 1, so entry i is file type i + 2.
  std::string result = std::string("Report file") + "(*." + "RPF" + ")|*." + "RPF";
  for (const auto& entry : entries_)
    result += "|" + entry->Name + " (*." + entry->Extension + ")|*." + entry->Extension;
  return result;
}

const TRpExportFilterLibraryEntry& TRpExportFilterLibrary::Entry(int index) const {
  // An index outside 0..Count() - 1 throws ERpError naming the index.
  if (index < 0 || index >= Count())
    throw platform::ERpError("List index out of bounds (" + std::to_string(index) + ")");
  return *entries_[static_cast<size_t>(index)];
}
