// The undo history's own count of its memory against what it really holds:
// this program replaces operator new with one that keeps the bytes asked
// for, so the test sees every block the history keeps, spare capacity
// included. The count may be larger (it adds the allocator's overhead),
// never smaller, or the budget would not hold against the heap.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <random>

#include "editor/reset.h"
#include "editor/undo.h"
#include "map/map34.h"
#include "map/map34adj.h"
#include "map/map34til.h"
#include "tests/support/tilesets.h"

namespace {

// Bytes asked for and not yet given back. Each block carries its size in a
// header of 16 bytes, which keeps the alignment malloc gives.
size_t gLiveBytes = 0;
constexpr size_t kHeader = 16;

// Kept out of line: inlined into a delete, the compiler would take the
// header read for a read before the object and the free for a mismatch.
[[gnu::noinline]] void* Allocate(std::size_t n) noexcept {
  void* p = std::malloc(n + kHeader);
  if (!p) return nullptr;
  *static_cast<std::size_t*>(p) = n;
  gLiveBytes += n;
  return static_cast<char*>(p) + kHeader;
}

[[gnu::noinline]] void Release(void* p) noexcept {
  if (!p) return;
  char* block = static_cast<char*>(p) - kHeader;
  gLiveBytes -= *reinterpret_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t n) {
  if (void* p = Allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = Allocate(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace {

class UndoHeapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEditorLayer();
    ASSERT_TRUE(InstallTilesetImage(0, MakeTilesetImage(TILESET_HEIGHT_BLEND, 45), "hills.til"));
    ASSERT_GT(CreateMapGrid(70, 70), 0u);
    for (int x = 0; x < MapColumns(); ++x)
      for (int y = -4; y <= MapRows() + 3; ++y) StoreCellTerrain(x, y, MakeTerrain(0, 0, 0));
    // The working copy a step is compared with is the history's too, but
    // it is one map whatever the history holds: it is left out.
    BeginUndoStep();
    EndUndoStep();
    baseline_ = gLiveBytes;
  }
  void TearDown() override { ResetEditorLayer(); }

  // What the history holds beyond the empty one.
  size_t Held() const { return gLiveBytes > baseline_ ? gLiveBytes - baseline_ : 0; }

  size_t baseline_ = 0;
};

// Drags of every length (vectors that would grow in steps leave the most
// spare room at odd sizes), then undo, redo, a new branch, a cut budget and
// a change of the comment: the count stays at or above what is held.
TEST_F(UndoHeapTest, CountNeverFallsBelowWhatTheHistoryHolds) {
  std::mt19937 rng(5);
  auto drag = [&](int length) {
    int x = 2 + static_cast<int>(rng() % 60), y = static_cast<int>(rng() % 64);
    int level = 1 + static_cast<int>(rng() % 4);
    BeginUndoStep();
    for (int i = 0; i < length && x + i < MapColumns() - 1; ++i)
      SetCell(x + i, y, WithHeightLevel(GetCell(x + i, y), level), 1, 0);
    EndUndoStep();
  };
  // Nothing of the test framework may allocate before the two are taken.
  auto check = [&](const char* after) {
    const size_t held = Held(), counted = UndoHistoryBytes();
    EXPECT_GE(counted, held) << "after " << after << ", " << UndoStepCount() << " steps";
  };
  for (int length : {1, 2, 3, 5, 12, 33, 60}) {
    drag(length);
    check("a drag");
  }
  for (int i = 0; i < 150; ++i) drag(1 + i % 13);
  check("many drags");
  for (int i = 0; i < 70; ++i) ASSERT_TRUE(Undo());
  check("undo");
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(Redo());
  check("redo");
  drag(7);
  check("a new step after undo");
  SetUndoBudget(UndoHistoryBytes() / 4);
  check("a cut budget");
  BeginUndoStep();
  SetMapComment("a comment");
  EndUndoStep();
  check("a new comment");
  ClearUndoHistory();
  EXPECT_EQ(UndoHistoryBytes(), 0u);
}

}  // namespace
