/*
 * Keeps the two-way link between items and their collection. Inserting sets an item's collection
 * and its next ID, and removing clears the link. An item's destructor calls back into the
 * collection, so deleting an item through Delete, Clear or plain delete leaves items_ consistent.
 */
#include "platform/collections.h"

#include <algorithm>

#include "platform/lists.h"

namespace platform {

TCollectionItem::TCollectionItem(TCollection* collection) {
  if (collection)
    collection->InsertItem(this);
}

TCollectionItem::~TCollectionItem() {
  if (collection_)
    collection_->RemoveItem(this);
}

int TCollectionItem::Index() const {
  if (!collection_)
    return -1;
  const auto& items = collection_->items_;
  // Linear search, so Index costs time in proportion to Count.
  auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

TCollection::~TCollection() { Clear(); }

TCollectionItem* TCollection::GetItem(int index) const {
  if (index < 0 || index >= Count())
    ListIndexError(index);
  return items_[static_cast<size_t>(index)];
}

void TCollection::Delete(int index) { delete GetItem(index); }

void TCollection::Clear() {
  while (!items_.empty()) {
    TCollectionItem* last = items_.back();
    items_.pop_back();
    // Clearing the link first keeps the item's destructor from calling RemoveItem on the vector
    // being emptied.
    last->collection_ = nullptr;
    delete last;
  }
}

void TCollection::InsertItem(TCollectionItem* item) {
  items_.push_back(item);
  item->collection_ = this;
  item->id_ = nextId_++;
}

void TCollection::RemoveItem(TCollectionItem* item) {
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it != items_.end())
    items_.erase(it);
  item->collection_ = nullptr;
}

} // namespace platform
