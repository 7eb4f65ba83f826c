#pragma once
// The message of the error that a call raises, for comparing with the
// texts the reader shows.
#include <functional>
#include <string>

#include "platform/exceptions.h"

namespace xlstest {

inline std::string ExceptionText(const std::function<void()>& f) {
  try {
    f();
  } catch (const platform::Exception& e) {
    return e.Message();
  }
  return "(no exception)";
}

} // namespace xlstest
