/*
 * Keeps object pointers in an array sized by the limit and filled up to the count, and holds them
 * in order where a comparison exists. Lists grow through CollectionAtInsert, which enlarges the
 * array or refuses the item. A sorted insert first finds its place by binary search; for bulk
 * building, SortedCollect appends and marks where the unsorted part begins, and
 * SortedSortCollected then orders everything at once. The search needs an ordered list, so inserts
 * finish a pending sort first.
 */
#include "foundation/collections.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

// ---- TCollection ----

TCollection::TCollection(int ALimit, int ADelta) : delta_(ADelta)
{
    CollectionSetLimit(ALimit);
}

TCollection::~TCollection()
{
    // By now the descendant part is gone and the base CollectionFreeItem runs, so a descendant
    // with its own way of freeing must empty the list in its own destructor.
    CollectionFreeAll();
    CollectionSetLimit(0);
}

TObject* TCollection::CollectionAt(int Index) const
{
    if (Index < 0 || Index >= count_)
        return nullptr;
    return items_[Index];
}

void TCollection::CollectionAtPut(int Index, TObject* Item)
{
    if (Index < 0 || Index >= count_)
        return;
    items_[Index] = Item;
}

void TCollection::CollectionAtDelete(int Index)
{
    if (Index < 0 || Index >= count_)
        return;
    std::move(items_.begin() + Index + 1, items_.begin() + count_, items_.begin() + Index);
    --count_;
    items_[count_] = nullptr;
}

void TCollection::CollectionAtFree(int Index)
{
    TObject* item = CollectionAt(Index);
    CollectionAtDelete(Index);
    if (item != nullptr)
        CollectionFreeItem(item);
}

bool TCollection::CollectionAtInsert(int Index, TObject* Item)
{
    if (Index < 0 || Index > count_)
        return false;
    if (count_ == limit_) {
        // The sum is formed in 64 bits, since near INT_MAX the limit plus the step would overflow
        // an int before the ceiling could cap it.
        CollectionSetLimit(static_cast<int>(std::min<long long>(static_cast<long long>(limit_) + delta_, ceiling_)));
        // Each growth raises the next step to the capacity reached, so a list grows 10, 20,
        // 40, 80 ... and the number of reallocations stays logarithmic.
        if (limit_ > delta_)
            delta_ = limit_;
        if (count_ >= limit_)
            return false;
    }
    std::move_backward(items_.begin() + Index, items_.begin() + count_,
                       items_.begin() + count_ + 1);
    items_[Index] = Item;
    ++count_;
    return true;
}

void TCollection::CollectionError(int Code, int /*Info*/)
{
    std::fprintf(stderr, "Runtime error %d\n", 212 - Code);
    std::_Exit(212 - Code);
}

void TCollection::CollectionFreeItem(TObject* Item)
{
    delete Item;
}

int TCollection::CollectionIndexOf(const TObject* Item) const
{
    for (int i = 0; i < count_; ++i)
        if (items_[i] == Item)
            return i;
    return -1;
}

int TCollection::CollectionInsert(TObject* Item)
{
    if (!CollectionAtInsert(count_, Item))
        return -1;
    return count_ - 1;
}

void TCollection::CollectionDelete(const TObject* Item)
{
    CollectionAtDelete(CollectionIndexOf(Item));
}

void TCollection::CollectionFree(TObject* Item)
{
    // Removal comes first because a sorted list finds the item by reading its key, which a
    // destroyed item no longer has.
    CollectionDelete(Item);
    CollectionFreeItem(Item);
}

void TCollection::CollectionFreeAll()
{
    for (int i = count_ - 1; i >= 0; --i) {
        TObject* item = items_[i];
        items_[i] = nullptr;
        CollectionFreeItem(item);
    }
    count_ = 0;
}

void TCollection::CollectionSetLimit(int ALimit)
{
    ALimit = std::min(std::max(ALimit, count_), ceiling_);
    if (ALimit == limit_)
        return;
    std::vector<TObject*> fresh(static_cast<size_t>(ALimit), nullptr);
    std::copy(items_.begin(), items_.begin() + count_, fresh.begin());
    items_ = std::move(fresh);
    limit_ = ALimit;
}

void TCollection::CollectionExchange(int I, int J)
{
    std::swap(items_[I], items_[J]);
}

// ---- TSortedCollection ----

TSortedCollection::TSortedCollection(int ALimit, int ADelta) : TCollection(ALimit, ADelta) {}

const void* TSortedCollection::SortedKeyOf(const TObject* Item) const
{
    return Item;
}

bool TSortedCollection::SortedSearch(const void* Key, int& Index, int Start, int End) const
{
    int l = Start < 0 ? 0 : Start;
    int h = std::min(End, count_ - 1);
    bool found = false;
    // Within the range, items before l sort before Key and those after h do not, so l ends at the
    // first item not before Key. In 3, 5, 5, 8 the key 6 ends at index 3; the key 5 with
    // Duplicates is met at index 1, and the search goes on to the left to make sure it is the
    // first.
    while (l <= h) {
        const int m = static_cast<int>((static_cast<unsigned>(l) + static_cast<unsigned>(h)) / 2);
        const int r = SortedCompare(SortedKeyOf(items_[m]), Key);
        if (r < 0) {
            l = m + 1;
        } else {
            h = m - 1;
            if (r == 0) {
                found = true;
                // Without Duplicates one match is enough: l = m with h = m - 1 ends the loop at
                // once.
                if (!Duplicates)
                    l = m;
            }
        }
    }
    Index = l;
    return found;
}

bool TSortedCollection::SortedSearchAll(const void* Key, int& Index) const
{
    return SortedSearch(Key, Index, 0, count_ - 1);
}

int TSortedCollection::SortedIndexOf(const TObject* Item) const
{
    int i = 0;
    if (!SortedSearchAll(SortedKeyOf(Item), i))
        return -1;
    // Equal items stand together, so the scan starts at the first of them and compares pointers.
    // Without Duplicates the equal key alone decides.
    if (Duplicates)
        while (i < count_ && items_[i] != Item)
            ++i;
    return i < count_ ? i : -1;
}

int TSortedCollection::SortedInsert(TObject* Item)
{
    if (SortPending())
        SortedSortCollected();
    int i = 0;
    if (SortedSearchAll(SortedKeyOf(Item), i) && !Duplicates)
        return -1;
    return CollectionAtInsert(i, Item) ? i : -1;
}

bool TSortedCollection::SortedInsertRange(TObject* Item, int Start, int End)
{
    if (SortPending())
        SortedSortCollected();
    int i = 0;
    // An equal item outside Start .. End goes unnoticed, so the caller must pass a range that
    // holds the key's place.
    if (SortedSearch(SortedKeyOf(Item), i, Start, End) && !Duplicates)
        return false;
    return CollectionAtInsert(i, Item);
}

bool TSortedCollection::SortedCollect(TObject* Item)
{
    const int at = count_;
    if (!CollectionAtInsert(at, Item))
        return false;
    // A list emptied since the last collected item starts its collected part anew.
    if (collectedFrom_ < 0 || collectedFrom_ > at)
        collectedFrom_ = at;
    return true;
}

std::int64_t TSortedCollection::SortTie(int Index, bool forward) const
{
    if (collectedFrom_ < 0 || Index < collectedFrom_)
        return Index;
    // With collectedFrom_ at 3, items 3, 4 and 5 get -1, -2 and -3: below every index of the
    // ordered part, the newest lowest. Forward gives them 3, 4 and 5 again.
    const std::int64_t t = Index - collectedFrom_;
    return forward ? collectedFrom_ + t : -1 - t;
}

// The items' own comparison decides, the tie keeps equal items as inserts would leave them. A
// merge sort: it never reads outside the list, even for a comparison that is not a strict order.
int TSortedCollection::SortedSortCollected()
{
    if (!SortPending())
        return 0;
    std::vector<SortSlot> sortedSlots(static_cast<size_t>(count_));
    for (int i = 0; i < count_; ++i)
        sortedSlots[static_cast<size_t>(i)] = {items_[static_cast<size_t>(i)], SortTie(i, false)};
    auto compare = [this](const SortSlot& a, const SortSlot& b) {
        return SortedCompare(SortedKeyOf(a.item), SortedKeyOf(b.item));
    };
    std::stable_sort(sortedSlots.begin(), sortedSlots.end(), [&](const SortSlot& a, const SortSlot& b) {
        const int r = compare(a, b);
        return r != 0 ? r < 0 : a.tie < b.tie;
    });
    // An item A already in order, with equal A2 and A3 collected after it, sorts as A3, A2, A;
    // without Duplicates TakeSorted frees the first two, keeps A and returns 2.
    return TakeSorted(sortedSlots, [&](const SortSlot& a, const SortSlot& b) { return compare(a, b) == 0; });
}
