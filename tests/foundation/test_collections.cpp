// The program's list types: limits, growth, out-of-range indexes and the sorted search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/collections.h"

namespace {

// Ids in the order their items were destroyed. Items on the stack or in a pool add theirs too, so
// each test starts by clearing it.
std::vector<int> g_destroyed;

// The key decides the sort order and the id tells items with equal keys apart, which is what the
// duplicate tests rely on.
class Item : public TObject {
public:
    explicit Item(int key = 0, int id = 0) : key(key), id(id) {}
    ~Item() override { g_destroyed.push_back(id); }
    int key;
    int id;
};

class IntList : public TSortedCollection {
public:
    using TSortedCollection::TSortedCollection;
    // The list passes untyped pointers, so whatever is put into an IntList must be an Item.
    int SortedCompare(const void* a, const void* b) const override
    {
        const int ka = static_cast<const Item*>(a)->key;
        const int kb = static_cast<const Item*>(b)->key;
        return ka < kb ? -1 : (ka > kb ? 1 : 0);
    }
};

int Id(const TCollection& c, int i) { return static_cast<Item*>(c.CollectionAt(i))->id; }

class Collections : public ::testing::Test {
protected:
    void SetUp() override { g_destroyed.clear(); }
};

TEST_F(Collections, OutOfRangeIndexesAreNoErrors)
{
    TCollection c(5, 5);
    ASSERT_EQ(c.CollectionInsert(new Item(1, 1)), 0);
    EXPECT_EQ(c.CollectionAt(-1), nullptr);
    EXPECT_EQ(c.CollectionAt(c.Count()), nullptr);
    // Count() is one past the last item, so this call and the next one have nothing to act on and
    // must leave the list as it is.
    c.CollectionAtDelete(c.Count());
    c.CollectionAtFree(7);
    EXPECT_EQ(c.Count(), 1);
    Item x(0, 99);
    // Valid insert positions run from 0 to Count(), where Count() appends. One further is refused,
    // and x stays with the test.
    EXPECT_FALSE(c.CollectionAtInsert(c.Count() + 1, &x));
    EXPECT_EQ(c.Count(), 1);
    Item* y = new Item(0, 2);
    EXPECT_TRUE(c.CollectionAtInsert(c.Count(), y));
    EXPECT_EQ(c.CollectionAt(1), y);
}

TEST_F(Collections, ListWithoutRoomOrStepAcceptsNothing)
{
    // With no room at the start and a step of 0 the list can never grow, so each kind of insert
    // has to report failure.
    TCollection c(0, 0);
    Item x(0);
    EXPECT_FALSE(c.CollectionAtInsert(0, &x));
    EXPECT_EQ(c.CollectionInsert(&x), -1);
    IntList s(0, 0);
    EXPECT_EQ(s.SortedInsert(&x), -1);
    EXPECT_EQ(s.Count(), 0);
}

// The eleventh item raises the limit by the step, from 10 to 20. At the twenty-first the step has
// risen to the current limit, 20, so the result is 40 and not 30.
TEST_F(Collections, GrowthStepRisesToTheCapacity)
{
    TCollection c(10, 10);
    for (int i = 0; i < 10; ++i)
        ASSERT_GE(c.CollectionInsert(new Item(i)), 0);
    EXPECT_EQ(c.Limit(), 10);
    ASSERT_GE(c.CollectionInsert(new Item(10)), 0);
    EXPECT_EQ(c.Limit(), 20);
    for (int i = 11; i < 21; ++i)
        ASSERT_GE(c.CollectionInsert(new Item(i)), 0);
    EXPECT_EQ(c.Limit(), 40);
}

TEST_F(Collections, FullListRefusesTheNextItemAndReportsIt)
{
    TCollection c(50, 100);
    // One item more than the list can hold. The pool is declared after c and so destroyed before
    // it, which is why the list must be emptied before the test ends.
    std::vector<Item> pool(MaxCollectionSize + 1);
    for (int i = 0; i < MaxCollectionSize; ++i)
        ASSERT_EQ(c.CollectionInsert(&pool[i]), i);
    EXPECT_EQ(c.CollectionInsert(&pool[MaxCollectionSize]), -1);
    EXPECT_EQ(c.Count(), MaxCollectionSize);
    while (c.Count() > 0)
        c.CollectionAtDelete(c.Count() - 1);  // the pool owns the items
}

// A limit that is too large is cut to MaxCollectionSize, and one below the number of items is
// raised to it, so shrinking to 0 keeps all five.
TEST_F(Collections, SetLimitIsBoundedByCountAndTheHardLimit)
{
    TCollection c(5, 5);
    c.CollectionSetLimit(20000);
    EXPECT_EQ(c.Limit(), MaxCollectionSize);
    for (int i = 0; i < 5; ++i)
        ASSERT_GE(c.CollectionInsert(new Item(i)), 0);
    c.CollectionSetLimit(0);
    EXPECT_EQ(c.Limit(), 5);
}

TEST_F(Collections, SortedListWithoutDuplicatesRefusesAnEqualKey)
{
    IntList s(4, 4);
    ASSERT_EQ(s.SortedInsert(new Item(5, 1)), 0);
    Item same(5, 2);
    // A refused item is not taken over: the object on the stack stays with the test. The insert
    // limited to a range refuses it as well.
    EXPECT_EQ(s.SortedInsert(&same), -1);
    EXPECT_FALSE(s.SortedInsertRange(&same, 0, s.Count() - 1));
    EXPECT_EQ(s.Count(), 1);
    // Without Duplicates the index of another object with an equal key is found.
    EXPECT_EQ(s.SortedIndexOf(&same), 0);
}

TEST_F(Collections, DuplicatesGoBeforeTheirEqualsAndIndexOfFindsTheObject)
{
    IntList s(4, 4);
    s.Duplicates = true;
    Item* x = new Item(7, 1);
    Item* y = new Item(7, 2);
    Item* z = new Item(7, 3);
    ASSERT_GE(s.SortedInsert(new Item(9, 9)), 0);
    ASSERT_GE(s.SortedInsert(x), 0);
    ASSERT_GE(s.SortedInsert(y), 0);
    ASSERT_GE(s.SortedInsert(z), 0);
    // The items with key 7 went in as 1, 2, 3 and stand as 3, 2, 1, each new one before its
    // equals, with key 9 last. The search for y must give its own place, 1, and not the first
    // equal key at 0.
    EXPECT_EQ(Id(s, 0), 3);
    EXPECT_EQ(Id(s, 1), 2);
    EXPECT_EQ(Id(s, 2), 1);
    EXPECT_EQ(Id(s, 3), 9);
    EXPECT_EQ(s.SortedIndexOf(y), 1);
}

TEST_F(Collections, SearchRangeIsClampedAndAnEmptyRangeAnswersStart)
{
    IntList s(4, 4);
    for (int k : {10, 20, 30})
        ASSERT_GE(s.SortedInsert(new Item(k)), 0);
    Item key(10);
    int index = -1;
    // The start of -5 is treated as 0, so the key 10 is found at index 0.
    EXPECT_TRUE(s.SortedSearch(&key, index, -5, 2));
    EXPECT_EQ(index, 0);
    Item key30(30);
    // The range from 2 to 1 is empty, so 30 is not found although it stands at index 2; the answer
    // is the start of the range.
    EXPECT_FALSE(s.SortedSearch(&key30, index, 2, 1));
    EXPECT_EQ(index, 2);
    Item key25(25);
    // A failed search gives the place where the key would go: 25 belongs between 20 and 30, at
    // index 2.
    EXPECT_FALSE(s.SortedSearchAll(&key25, index));
    EXPECT_EQ(index, 2);
}

TEST_F(Collections, FreeDestroysAnItemThatIsNotInTheList)
{
    TCollection c(4, 4);
    ASSERT_GE(c.CollectionInsert(new Item(0, 1)), 0);
    // The new item was never inserted, yet it is destroyed, and the item in the list is left
    // alone.
    c.CollectionFree(new Item(0, 42));
    EXPECT_EQ(g_destroyed, std::vector<int>{42});
    EXPECT_EQ(c.Count(), 1);
}

TEST_F(Collections, FreeAllDestroysTheLastItemFirstAndKeepsTheArray)
{
    TCollection c(4, 4);
    for (int i = 1; i <= 3; ++i)
        ASSERT_GE(c.CollectionInsert(new Item(0, i)), 0);
    c.CollectionFreeAll();
    EXPECT_EQ(g_destroyed, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(c.Count(), 0);
    // The items are gone but the room for four remains.
    EXPECT_EQ(c.Limit(), 4);
}

TEST_F(Collections, DeleteMovesTheTailAndLeavesTheItem)
{
    TCollection c(4, 4);
    // These items live on the stack, so only the calls that remove without destroying may be used
    // on them.
    Item a(0, 1), b(0, 2), d(0, 3);
    ASSERT_GE(c.CollectionInsert(&a), 0);
    ASSERT_GE(c.CollectionInsert(&b), 0);
    ASSERT_GE(c.CollectionInsert(&d), 0);
    c.CollectionDelete(&b);
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(c.CollectionAt(1), &d);
    EXPECT_TRUE(g_destroyed.empty());
    c.CollectionExchange(0, 1);
    EXPECT_EQ(c.CollectionAt(0), &d);
    // Both remaining items are taken out before a, b and d go out of scope, which happens before c
    // is destroyed.
    c.CollectionAtDelete(0);
    c.CollectionAtDelete(0);
}

}  // namespace

namespace {

class CollectedLists : public ::testing::Test {
protected:
    void SetUp() override { g_destroyed.clear(); }
};

std::vector<int> Ids(const TCollection& c)
{
    std::vector<int> ids;
    for (int i = 0; i < c.Count(); ++i)
        ids.push_back(Id(c, i));
    return ids;
}

}  // namespace

// Collecting items and sorting them once must give the same list as inserting them one by one.
// With Duplicates, ids 1, 2, 3 of key 7 become 3, 2, 1, and the late item 4 goes before them.
// Without it, 1 stays while 3 and then 2 are destroyed.
TEST_F(CollectedLists, SortingOnceLeavesEqualItemsAsInsertsWould)
{
    struct Row {
        bool duplicates;
        bool insertFirst;  // the first item goes in by SortedInsert, the rest are collected
        std::vector<int> ids;
        std::vector<int> destroyed;
        const char* note;
    };
    const Row rows[] = {
        {true, false, {4, 3, 2, 1, 5}, {}, "equal keys stand newest first"},
        {false, false, {1, 5}, {3, 2}, "without Duplicates the first collected stays, the later are freed"},
        {true, true, {4, 3, 2, 1, 5}, {}, "collected items go before an equal inserted one"},
        {false, true, {1, 5}, {3, 2}, "and are freed when it was there first"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.note);
        g_destroyed.clear();
        IntList s(2, 2);
        s.Duplicates = r.duplicates;
        const int keys[] = {7, 7, 7, 9};
        const int ids[] = {1, 2, 3, 5};
        for (int i = 0; i < 4; ++i) {
            Item* item = new Item(keys[i], ids[i]);
            if (i == 0 && r.insertFirst)
                ASSERT_EQ(s.SortedInsert(item), 0);
            else
                ASSERT_TRUE(s.SortedCollect(item));
        }
        // Item 4 is another equal key: it goes in after the sort, by SortedInsert.
        Item* late = new Item(7, 4);
        s.SortedSortCollected();
        EXPECT_FALSE(s.SortPending());
        // A refused insert leaves the item with the caller, so the test deletes it; that adds id 4
        // to the end of g_destroyed.
        if (s.SortedInsert(late) < 0)
            delete late;
        EXPECT_EQ(Ids(s), r.ids);
        std::vector<int> destroyed = g_destroyed;
        if (!r.duplicates)
            destroyed.pop_back();  // the refused late item, freed by the test
        EXPECT_EQ(destroyed, r.destroyed);
    }
}

TEST_F(CollectedLists, AnUnboundedListGrowsPastTheHardLimit)
{
    TCollection c(10, 10);
    // This lifts the ceiling from MaxCollectionSize to MaxUnboundedSize, so twice the usual
    // maximum fits and a limit of 100000 is accepted uncut.
    c.CollectionUnbounded();
    EXPECT_EQ(c.Ceiling(), MaxUnboundedSize);
    std::vector<Item> pool(MaxCollectionSize * 2);
    for (int i = 0; i < MaxCollectionSize * 2; ++i)
        ASSERT_EQ(c.CollectionInsert(&pool[i]), i);
    c.CollectionSetLimit(100000);
    EXPECT_EQ(c.Limit(), 100000);
    EXPECT_EQ(c.CollectionAt(MaxCollectionSize + 1), &pool[MaxCollectionSize + 1]);
    while (c.Count() > 0)
        c.CollectionAtDelete(c.Count() - 1);  // the pool owns the items
}
