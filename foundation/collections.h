// The program's own list types: TCollection keeps object pointers in one array, TSortedCollection
// keeps them ordered by a virtual comparison and finds them by binary search.
//
// A collection owns its items: removing an item "with freeing" destroys it through its virtual
// destructor. An item that a list refuses (index out of range, list full, equal key without
// Duplicates) is not stored and stays the caller's.
#pragma once

#include <vector>

// The root of every object kept in a collection is the class library's TObject.
#include "platform/vcl/object.h"

// The hard limit of one collection: 16380 pointers of 4 bytes filled the largest heap block
// (65,520 bytes) the program allocates for a list.
constexpr int MaxCollectionSize = 16380;

class TCollection : public TObject {
public:
    // CollectionInit: no array, Count 0, then CollectionSetLimit(ALimit).
    TCollection(int ALimit, int ADelta);
    // CollectionDone: frees every item, then the array.
    ~TCollection() override;

    int Count() const { return count_; }
    int Limit() const { return limit_; }
    int Delta() const { return delta_; }
    // The most items this list holds: MaxCollectionSize, unless its owner lifts it (panel lists,
    // listings and selection copies hold every entry there is).
    int MaxItems = MaxCollectionSize;

    // The item at Index; nil outside 0 .. Count - 1.
    TObject* CollectionAt(int Index) const;
    // Replaces the pointer at Index (nothing outside the range); the old item is not freed.
    void CollectionAtPut(int Index, TObject* Item);
    // Removes the pointer at Index without freeing the item (nothing outside the range).
    void CollectionAtDelete(int Index);
    // Removes the item at Index and frees it.
    virtual void CollectionAtFree(int Index);
    // Inserts at 0 <= Index <= Count; false (item not stored) out of range or when full.
    [[nodiscard]] virtual bool CollectionAtInsert(int Index, TObject* Item);
    // Ends the program with run-time error 212 - Code; no operation of the lists calls it.
    [[noreturn]] virtual void CollectionError(int Code, int Info);
    // Destroys an item through its virtual destructor; nil is ignored.
    virtual void CollectionFreeItem(TObject* Item);
    // Linear search for the same pointer: its index, or -1.
    virtual int CollectionIndexOf(const TObject* Item) const;
    // Appends: the new index, or -1 when the item was refused.
    [[nodiscard]] virtual int CollectionInsert(TObject* Item);
    // Removes the item's pointer (nothing when absent); the item is not freed.
    void CollectionDelete(const TObject* Item);
    // Removes the item and destroys it, even when it was not in the list.
    void CollectionFree(TObject* Item);
    // Destroys every item, the last one first; Limit and the array stay.
    void CollectionFreeAll();
    // Resizes the array to max(ALimit, Count), at most MaxCollectionSize.
    void CollectionSetLimit(int ALimit);
    // Swaps two pointers; both indexes must be below Count.
    void CollectionExchange(int I, int J);

protected:
    std::vector<TObject*> items_;  // Limit slots; slots from Count on are nil
    int count_ = 0;
    int limit_ = 0;
    int delta_ = 0;
};

class TSortedCollection : public TCollection {
public:
    // SortedCollectionInit: Duplicates is false.
    TSortedCollection(int ALimit, int ADelta);

    bool Duplicates = false;

    // Negative when Key1 sorts before Key2, 0 when equal, positive after. Key1 is always the key
    // of a list item, Key2 the key searched for or inserted.
    virtual int SortedCompare(const void* Key1, const void* Key2) const = 0;
    // The key of an item: the item itself unless a descendant says otherwise.
    virtual const void* SortedKeyOf(const TObject* Item) const;

    // Binary search among the items Start .. End: whether an equal item exists; Index is where
    // Key belongs (with Duplicates the first of the equal items).
    bool SortedSearch(const void* Key, int& Index, int Start, int End) const;
    bool SortedSearchAll(const void* Key, int& Index) const;
    int SortedIndexOf(const TObject* Item) const;
    // The index the item was stored at, or -1 (equal key without Duplicates, or list full).
    [[nodiscard]] int SortedInsert(TObject* Item);
    // Like SortedInsert, but the position is searched only among the items Start .. End.
    [[nodiscard]] virtual bool SortedInsertRange(TObject* Item, int Start, int End);

    int CollectionIndexOf(const TObject* Item) const override { return SortedIndexOf(Item); }
    [[nodiscard]] int CollectionInsert(TObject* Item) override { return SortedInsert(Item); }
};
