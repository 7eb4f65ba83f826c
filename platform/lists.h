#pragma once
// Lists of the class layer: an owning object list and a string list with one
// object per entry. A bad index raises EListError "List index out of bounds (%d)".
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/exceptions.h"

namespace platform {

[[noreturn]] void ListIndexError(long long index);

// Owns its items: deleting, clearing or destroying the list frees them.
template <class T>
class TObjectList {
public:
  TObjectList() = default;
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  T* Add(T* item) {
    items_.emplace_back(item);
    return item;
  }
  T* Get(int index) const {
    Check(index);
    return items_[static_cast<size_t>(index)].get();
  }
  T* operator[](int index) const { return Get(index); }
  void Delete(int index) {
    Check(index);
    items_.erase(items_.begin() + index);
  }
  void Clear() { items_.clear(); }

private:
  void Check(int index) const {
    if (index < 0 || index >= Count())
      ListIndexError(index);
  }
  std::vector<std::unique_ptr<T>> items_;
};

// Strings, each with an object (an integer or a pointer cast to one).
class TStringList {
public:
  using Object = std::intptr_t;

  int Count() const { return static_cast<int>(entries_.size()); }
  int Add(std::string text, Object object = 0) {
    entries_.push_back({std::move(text), object});
    return Count() - 1;
  }
  const std::string& Strings(int index) const { return At(index).text; }
  Object Objects(int index) const { return At(index).object; }
  void SetString(int index, std::string text) { At(index).text = std::move(text); }
  void SetObject(int index, Object object) { At(index).object = object; }
  // First entry whose string equals the text exactly, -1 when none does.
  int IndexOf(const std::string& text) const {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].text == text)
        return static_cast<int>(i);
    return -1;
  }
  void Delete(int index) {
    At(index);
    entries_.erase(entries_.begin() + index);
  }
  void Clear() { entries_.clear(); }

private:
  struct Entry {
    std::string text;
    Object object;
  };
  Entry& At(int index) {
    if (index < 0 || index >= Count())
      ListIndexError(index);
    return entries_[static_cast<size_t>(index)];
  }
  const Entry& At(int index) const { return const_cast<TStringList*>(this)->At(index); }
  std::vector<Entry> entries_;
};

} // namespace platform
