/*
 * Exercises the list calls on a list that the fixture creates, storing pointers to the fixture's
 * own ints. Traversal works through one cursor kept inside the list, so results depend on the
 * calls made before: counting, finding and walking all move it, and the tests read its position
 * back with ListCurrent or the next ListNext. Base-layer state is reset around each test, because
 * some tests set the allocation countdown and hooks by hand.
 */
#include "base/lists.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/hooks.h"
#include "base/reset.h"
#include "tests/support/fatal_throw.h"

namespace {

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetBaseLayer(); }
  // The list is destroyed before the reset, while the base layer is still in the state the test
  // used.
  void TearDown() override {
    if (list) ListDestroy(list);
    ResetBaseLayer();
  }
  // Stores the pointers themselves, so the ints must outlive the list. A failed ASSERT_EQ returns
  // from Fill, not from the calling test.
  void Fill(const std::vector<int*>& items) {
    for (int* p : items) ASSERT_EQ(ListAppend(list, p), 1);
  }
  // Collects the data pointers from first to last. It moves the shared cursor and leaves it on the
  // last element, so a caller in mid-walk must save its position first.
  std::vector<void*> Walk() {
    std::vector<void*> out;
    for (void* p = ListFirst(list); p; p = ListNext(list)) out.push_back(p);
    return out;
  }
  // Runs in the fixture's constructor, before SetUp, so the list has to stay usable across the
  // reset made there.
  List* list = ListCreate();
  int a = 1, b = 2, c = 3;
};

TEST_F(ListTest, FreshListIsEmptyAndCursorRestsOnHeader) {
  EXPECT_EQ(list->self, list);
  EXPECT_EQ(list->cursor, &list->ring);
  EXPECT_EQ(ListNext(list), nullptr);
  EXPECT_EQ(list->cursor, &list->ring);
  EXPECT_EQ(ListPrev(list), nullptr);
  EXPECT_EQ(ListFirst(list), nullptr);
  EXPECT_EQ(ListLast(list), nullptr);
  EXPECT_EQ(ListCount(list), 0);
  EXPECT_EQ(ListNth(list, 0), nullptr);
}

// Running off either end returns null but keeps the cursor on the end element, so a step back from
// the end yields b, not c again.
TEST_F(ListTest, CursorStopsAtBothEnds) {
  Fill({&a, &b, &c});
  EXPECT_EQ(Walk(), (std::vector<void*>{&a, &b, &c}));
  // After the last element the cursor stays on it.
  EXPECT_EQ(ListNext(list), nullptr);
  EXPECT_EQ(ListCurrent(list), &c);
  EXPECT_EQ(ListPrev(list), &b);
  EXPECT_EQ(ListPrev(list), &a);
  EXPECT_EQ(ListPrev(list), nullptr);
  EXPECT_EQ(ListCurrent(list), &a);
  EXPECT_EQ(ListLast(list), &c);
}

TEST_F(ListTest, CountFindAndNthLeaveTheCursorWhereCallersExpect) {
  Fill({&a, &b, &c});
  EXPECT_EQ(ListCount(list), 3);
  EXPECT_EQ(ListNext(list), &a);  // count leaves the cursor on the header

  EXPECT_EQ(ListNth(list, 0), &a);
  EXPECT_EQ(ListNth(list, 2), &c);
  // Index 3 is one past the end. The failed lookup parks the cursor on the header, which is why
  // the next ListNext yields a.
  EXPECT_EQ(ListNth(list, 3), nullptr);
  EXPECT_EQ(ListNext(list), &a);
  EXPECT_EQ(ListNth(list, -1), nullptr);

  // A hit leaves the cursor on the found node; a miss returns it to the header, so the following
  // ListNext starts over at a.
  EXPECT_EQ(ListFind(list, &b), 1);
  EXPECT_EQ(ListCurrent(list), &b);
  int absent = 9;
  EXPECT_EQ(ListFind(list, &absent), 0);
  EXPECT_EQ(ListNext(list), &a);
}

TEST_F(ListTest, SavedCursorSurvivesAnInnerWalk) {
  Fill({&a, &b, &c});
  // First and next put the cursor on b. The inner walk ends on c, so getting b back proves that
  // the position was restored.
  ListFirst(list);
  ListNext(list);
  ListSaveCursor(list);
  EXPECT_EQ(Walk().size(), 3u);
  ListRestoreCursor(list);
  EXPECT_EQ(ListCurrent(list), &b);
  EXPECT_EQ(ListNext(list), &c);

  // Nothing saved yet: restoring does nothing.
  List* other = ListCreate();
  ListRestoreCursor(other);
  EXPECT_EQ(other->cursor, &other->ring);
  ListDestroy(other);
}

TEST_F(ListTest, RemoveFreesOnlyOwnedData) {
  Fill({&a});
  const char text[] = "copy";
  ASSERT_EQ(ListAppendCopy(list, text, sizeof text), 1);
  // Appending reports success but not the new address, so the copy is reached by moving the cursor
  // to the tail.
  ListLast(list);
  char* copy = static_cast<char*>(ListCurrent(list));
  EXPECT_NE(copy, text);
  EXPECT_STREQ(copy, "copy");
  // Under ASan a wrong free (of &a) or a leak of the copy fails the run.
  ListRemove(list, &a);
  ListRemove(list, copy);
  EXPECT_EQ(ListCount(list), 0);
  EXPECT_EQ(a, 1);
}

TEST_F(ListTest, RemoveAtCountsFromZeroAndIgnoresOutOfRange) {
  Fill({&a, &b, &c});
  // With three elements the valid indexes are 0 to 2, so 3 is the first one out of range.
  ListRemoveAt(list, 3);
  ListRemoveAt(list, -1);
  EXPECT_EQ(ListCount(list), 3);
  ListRemoveAt(list, 1);
  EXPECT_EQ(Walk(), (std::vector<void*>{&a, &c}));
}

// Removing b while the cursor is on it must leave the cursor where the next ListNext gives c,
// neither skipping c nor ending the loop.
TEST_F(ListTest, RemovingTheCurrentNodeKeepsTheWalkGoing) {
  Fill({&a, &b, &c});
  std::vector<void*> seen;
  for (void* p = ListFirst(list); p; p = ListNext(list)) {
    seen.push_back(p);
    if (p == &b) ListRemove(list, p);
  }
  EXPECT_EQ(seen, (std::vector<void*>{&a, &b, &c}));
  EXPECT_EQ(Walk(), (std::vector<void*>{&a, &c}));
}

TEST_F(ListTest, InvalidHandleDoesNothing) {
  List fake;  // self is not its own address
  EXPECT_EQ(ListAppend(&fake, &a), 0);
  EXPECT_EQ(ListFirst(&fake), nullptr);
  EXPECT_EQ(ListCount(&fake), 0);
  EXPECT_EQ(ListFind(&fake, &a), 0);
  EXPECT_EQ(ListDestroy(&fake), 0);
  // There is no return value to check; the call just has to come back without following the fake's
  // links.
  ListSortByName(&fake, 1);
}

// The sign of the direction picks the order and its size is ignored, so 5 sorts like 1. Zero keeps
// the insertion order.
TEST_F(ListTest, SortByNameFoldsOnlyAsciiLetters) {
  struct Case {
    int direction;
    std::vector<std::string> expect;
  } cases[] = {
      {1, {"Alpha", "beta", "gamma"}},
      {5, {"Alpha", "beta", "gamma"}},
      {-1, {"gamma", "beta", "Alpha"}},
      {0, {"beta", "Alpha", "gamma"}},
  };
  for (const Case& k : cases) {
    List* l = ListCreate();
    for (const char* s : {"beta", "Alpha", "gamma"}) ListAppendCopy(l, s, std::strlen(s) + 1);
    // The cursor is put on the second node before sorting. Afterwards that node holds the second
    // string of the result, so sorting exchanges the data and leaves the nodes in place.
    ListNth(l, 1);
    ListSortByName(l, k.direction);
    EXPECT_STREQ(static_cast<char*>(ListCurrent(l)), k.expect[1].c_str()) << "cursor node unmoved";
    std::vector<std::string> got;
    for (void* p = ListFirst(l); p; p = ListNext(l)) got.emplace_back(static_cast<char*>(p));
    EXPECT_EQ(got, k.expect) << "direction " << k.direction;
    ListDestroy(l);
  }
  // '_' (0x5F) lies between upper and lower case: folding must not touch it.
  List* l = ListCreate();
  // Folding to lower case gives a = 0x61 and B = 0x62, both above 0x5F, hence "_aB". Setting bit
  // 0x20 on every character would turn '_' into 0x7F and sort it last.
  for (const char* s : {"a", "_", "B"}) ListAppendCopy(l, s, 2);
  ListSortByName(l, 1);
  std::string order;
  for (void* p = ListFirst(l); p; p = ListNext(l)) order += static_cast<char*>(p);
  EXPECT_EQ(order, "_aB");
  ListDestroy(l);
}

TEST_F(ListTest, SortWithCallerCompare) {
  int v[] = {5, 1, 4, 1};
  Fill({&v[0], &v[1], &v[2], &v[3]});
  // The callback gets the later element first, so a positive result with direction 1 means the
  // pair is already in order.
  ListSort(
      list,
      [](const void* later, const void* earlier) {
        return *static_cast<const int*>(later) - *static_cast<const int*>(earlier);
      },
      1);
  std::vector<int> got;
  for (void* p = ListFirst(list); p; p = ListNext(list)) got.push_back(*static_cast<int*>(p));
  EXPECT_EQ(got, (std::vector<int>{1, 1, 4, 5}));
}

TEST_F(ListTest, AllocationFailuresLeaveTheListUnchanged) {
  Fill({&a});
  // Zero makes the next list allocation fail, so both append calls must report 0.
  ListGlobals().allocationsLeft = 0;
  EXPECT_EQ(ListAppend(list, &b), 0);
  EXPECT_EQ(ListAppendCopy(list, "x", 2), 0);
  ListGlobals().allocationsLeft = 1;  // the copy succeeds, the node does not
  EXPECT_EQ(ListAppendCopy(list, "x", 2), 0);
  ListGlobals().allocationsLeft = -1;
  EXPECT_EQ(Walk(), (std::vector<void*>{&a}));
}

TEST_F(ListTest, HeaderAllocationFailureIsFatalWithTheToolkitText) {
  // Makes the fatal path throw, so the test can catch it and read the text and status. The
  // fixture's own list already exists by now, so the countdown hits the second ListCreate.
  ThrowFatalEnds();
  gHooks.outOfMemoryText = [] { return "Out of memory"; };
  ListGlobals().allocationsLeft = 0;
  try {
    ListCreate();
    FAIL() << "ListCreate returned";
  } catch (const FatalThrown& e) {
    EXPECT_EQ(e.text, "Out of memory");
    EXPECT_EQ(e.status, 1);
  }
  SetFatalEndAction(nullptr);
  ResetFatalState();
}

}  // namespace
