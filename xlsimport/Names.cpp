#include "Names.h"

#include "XLSResourceStrings.h"
#include "platform/exceptions.h"

namespace xls {

int32_t TNameDefs::AddSupBook() { return supBooks_++; }

void TNameDefs::AddExternName() {
  if (supBooks_ == 0)
    throw platform::Exception(SNoSupBook);
}

void TNameDefs::CheckUserName(const std::string& name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) > ' ')
      return;
  throw platform::Exception(SNameMissing);
}

} // namespace xls
