#pragma once
// Collections of the class layer. An item is created with its collection and
// appends itself to it; it knows its collection and carries an ID that the
// collection hands out from a counter starting at 0 that is never reset, not
// even by Clear. The collection owns its items.
#include <string>
#include <vector>

namespace platform {

class TCollection;

class TCollectionItem {
public:
  explicit TCollectionItem(TCollection* collection);
  virtual ~TCollectionItem();
  TCollectionItem(const TCollectionItem&) = delete;
  TCollectionItem& operator=(const TCollectionItem&) = delete;

  TCollection* Collection() const { return collection_; }
  int ID() const { return id_; }
  // Position in the collection, -1 when the item belongs to none.
  int Index() const;
  virtual std::string GetDisplayName() const { return std::string(); }

private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
  int id_ = 0;
};

class TCollection {
public:
  TCollection() = default;
  virtual ~TCollection();
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  // The item at the index; EListError outside 0..Count()-1.
  TCollectionItem* GetItem(int index) const;
  // Frees the item at the index.
  void Delete(int index);
  // Frees every item, last first. The ID counter keeps running.
  void Clear();
  int NextID() const { return nextId_; }

private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);
  std::vector<TCollectionItem*> items_;
  int nextId_ = 0;
};

// A collection of one item class; Item has a constructor taking TCollection*.
template <class Item>
class TOwnedCollection : public TCollection {
public:
  Item* Add() { return new Item(this); }
  Item* GetItem(int index) const { return static_cast<Item*>(TCollection::GetItem(index)); }
  Item* operator[](int index) const { return GetItem(index); }
};

} // namespace platform

namespace platform {

// An owned collection that knows the object it belongs to.
template <class Item, class Owner>
class TOwnerCollection : public TOwnedCollection<Item> {
public:
  explicit TOwnerCollection(Owner* owner) : owner_(owner) {}
  Owner* GetOwner() const { return owner_; }

private:
  Owner* owner_;
};

} // namespace platform
