#pragma once
// Records message boxes instead of showing them, while it lives.
#include <string>
#include <vector>

#include "platform/messages.h"

namespace xlstest {

struct Messages {
  std::vector<std::string> shown;
  Messages() {
    platform::SetShowMessageHook([this](const std::string& t) { shown.push_back(t); });
  }
  ~Messages() { platform::SetShowMessageHook(nullptr); }
};

} // namespace xlstest
