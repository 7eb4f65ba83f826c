// Helpers of the benchmark programs: elapsed seconds and the committed
// memory of the process.
#pragma once

#include <windows.h>

#include <chrono>

inline double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Committed private memory of the process, from its address space.
inline double CommittedKB() {
  SIZE_T total = 0;
  MEMORY_BASIC_INFORMATION mbi;
  for (char* p = nullptr; VirtualQuery(p, &mbi, sizeof mbi) == sizeof mbi;
       p = static_cast<char*>(mbi.BaseAddress) + mbi.RegionSize) {
    if (mbi.State == MEM_COMMIT && mbi.Type == MEM_PRIVATE) total += mbi.RegionSize;
    if (static_cast<char*>(mbi.BaseAddress) + mbi.RegionSize < p) break;
  }
  return total / 1024.0;
}
