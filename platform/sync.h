#pragma once
// Re-entrant critical section of the class layer and a scoped holder.
#include <windows.h>

namespace platform {

class TCriticalSection {
public:
  TCriticalSection() { InitializeCriticalSection(&section_); }
  ~TCriticalSection() { DeleteCriticalSection(&section_); }
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;

  void Enter() { EnterCriticalSection(&section_); }
  void Leave() { LeaveCriticalSection(&section_); }

private:
  CRITICAL_SECTION section_;
};

// Holds a critical section from construction to destruction.
class TLockHolder {
public:
  explicit TLockHolder(TCriticalSection& section) : section_(section) { section_.Enter(); }
  ~TLockHolder() { section_.Leave(); }
  TLockHolder(const TLockHolder&) = delete;
  TLockHolder& operator=(const TLockHolder&) = delete;

private:
  TCriticalSection& section_;
};

} // namespace platform
