/*
 * Keeps untyped pointers in a ring of malloc'd nodes closed by a header node. Appending links a
 * node in just before the header, and the positioning calls move the single cursor stored in the
 * list, so two walks over the same list disturb each other. The flag set when a node is linked
 * decides whether its data is freed with it. Allocations draw on one process-wide counter, which
 * lets a test make a chosen one fail.
 */
#include "base/lists.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/fatal.h"
#include "base/hooks.h"

namespace {

ListState g_state;

void* Allocate(size_t bytes) {
  // Zero means fail now, and a negative count is never lowered. With 1 left, ListAppendCopy gets
  // its copy but not its node, which exercises its cleanup path.
  if (g_state.allocationsLeft == 0) return nullptr;
  if (g_state.allocationsLeft > 0) --g_state.allocationsLeft;
  // malloc(0) may legally return null; a zero-byte copy is still a valid element.
  return std::malloc(bytes ? bytes : 1);
}

// A bytewise copy of a List fails this test too, because its self still holds the address of the
// original.
bool Valid(const List* list) { return list && list->self == list; }

ListNode* Header(List* list) { return &list->ring; }

void FreeNode(ListNode* node) {
  // Data without the flag must come from malloc, since it is released with free here.
  if (!(node->flags & LIST_NOT_OWNED)) std::free(node->data);
  std::free(node);
}

// The cursor and the saved cursor never keep pointing at a freed node: they
// step back to the node before it, so the usual "remove the current element,
// then ListNext" walk still yields the element that followed.
void Unlink(List* list, ListNode* node) {
  // When the first node goes, the cursor lands on the header, whose next is the new first element.
  if (list->cursor == node) list->cursor = node->prev;
  if (list->ring.data == node) list->ring.data = node->prev;
  node->prev->next = node->next;
  node->next->prev = node->prev;
}

// Case-insensitive order that folds only A-Z, other bytes compared unsigned.
int CompareNames(const void* later, const void* earlier) {
  const unsigned char* p = static_cast<const unsigned char*>(later);
  const unsigned char* q = static_cast<const unsigned char*>(earlier);
  for (;; ++p, ++q) {
    unsigned c = *p, d = *q;
    if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
    if (d >= 'A' && d <= 'Z') d += 'a' - 'A';
    // Equal bytes that are both zero end the loop with 0. A shorter name sorts first: "Tree"
    // against "TREE2" folds equal for four letters, then gives 0 - 50 = -50.
    if (c != d || c == 0) return static_cast<int>(c) - static_cast<int>(d);
  }
}

template <typename Compare>
void ExchangeSort(List* list, Compare compare, int direction) {
  if (!Valid(list)) return;
  ListNode* head = Header(list);
  if (head->next == head || head->next->next == head) return;
  if (direction == 0) return;
  bool exchanged = true;
  // Passes repeat until one makes no exchange. Ascending 3,1,2 becomes 1,3,2 and then 1,2,3 in the
  // first pass; the second finds nothing to do. Equal elements are not exchanged, which keeps
  // their order and lets the loop end.
  while (exchanged) {
    exchanged = false;
    for (ListNode* a = head->next; a->next != head; a = a->next) {
      ListNode* b = a->next;
      int r = compare(b->data, a->data);
      if ((direction >= 1 && r < 0) || (direction < 0 && r > 0)) {
        // The nodes stay in place and only the data pointers move, so after a sort the cursor has
        // the same position but perhaps another element.
        void* t = a->data;
        a->data = b->data;
        b->data = t;
        exchanged = true;
      }
    }
  }
}

}  // namespace

ListState& ListGlobals() { return g_state; }
void ResetListState() { g_state = ListState{}; }

List* ListCreate() {
  List* list = static_cast<List*>(Allocate(sizeof(List)));
  if (!list) {
    // The toolkit installs its string 32001 as gHooks.outOfMemoryText.
    const char* text = gHooks.outOfMemoryText();
    // FatalExit does not return, so the quiet call below is reached only when there is no text.
    if (text) FatalExit("%s", text);
    FatalExit(nullptr);
  }
  new (list) List();
  list->ring.data = nullptr;
  // A ring that points to itself is the empty list; insertion and walking rely on these links
  // never being null.
  list->ring.prev = list->ring.next = Header(list);
  list->ring.flags = 0;
  list->cursor = Header(list);
  list->self = list;
  return list;
}

int ListInsert(List* list, void* item, uint16_t flag) {
  if (!Valid(list)) return 0;
  ListNode* node = static_cast<ListNode*>(Allocate(sizeof(ListNode)));
  if (!node) return 0;
  ListNode* last = list->ring.prev;
  node->data = item;
  node->prev = last;
  // In an empty list last is the header itself, and the same four links still come out right.
  // last->next must be read here, before the next line overwrites it. The cursor does not move.
  node->next = last->next;
  last->next = node;
  node->next->prev = node;
  node->flags = flag;
  return 1;
}

int ListAppendCopy(List* list, const void* source, size_t byteCount) {
  if (!Valid(list)) return 0;
  void* copy = Allocate(byteCount);
  if (!copy) return 0;
  if (byteCount) std::memcpy(copy, source, byteCount);
  // Flag 0 hands the copy to the list. If no node could be made, nothing owns the copy and it must
  // be freed here.
  if (!ListInsert(list, copy, 0)) {
    std::free(copy);
    return 0;
  }
  return 1;
}

int ListAppend(List* list, void* item) { return ListInsert(list, item, LIST_NOT_OWNED); }

void* ListFirst(List* list) {
  if (!Valid(list)) return nullptr;
  list->cursor = list->ring.next;
  return list->cursor == Header(list) ? nullptr : list->cursor->data;
}

void* ListLast(List* list) {
  if (!Valid(list)) return nullptr;
  list->cursor = list->ring.prev;
  return list->cursor == Header(list) ? nullptr : list->cursor->data;
}

void* ListNext(List* list) {
  if (!Valid(list)) return nullptr;
  ListNode* n = list->cursor->next;
  // At the end the cursor stays on the last element, so a further call returns null again instead
  // of starting over.
  if (n == Header(list)) return nullptr;
  list->cursor = n;
  return n->data;
}

void* ListPrev(List* list) {
  if (!Valid(list)) return nullptr;
  ListNode* n = list->cursor->prev;
  if (n == Header(list)) return nullptr;
  list->cursor = n;
  return n->data;
}

void* ListNth(List* list, int32_t index) {
  if (!Valid(list)) return nullptr;
  ListNode* head = Header(list);
  list->cursor = head;
  if (index < 0) return nullptr;
  // The 64-bit counter keeps ++i from overflowing at the largest index. Index 0 takes one step,
  // from the header to the first node.
  for (int64_t i = 0; i <= index; ++i) {
    list->cursor = list->cursor->next;
    if (list->cursor == head) return nullptr;
  }
  return list->cursor->data;
}

int32_t ListCount(List* list) {
  if (!Valid(list)) return 0;
  int32_t n = 0;
  for (ListNode* p = list->ring.next; p != Header(list); p = p->next) ++n;
  // Counting in the middle of a walk restarts it: the following ListNext yields the first element.
  list->cursor = Header(list);
  return n;
}

int ListFind(List* list, const void* item) {
  if (!Valid(list)) return 0;
  for (ListNode* p = list->ring.next; p != Header(list); p = p->next) {
    if (p->data == item) {
      list->cursor = p;
      return 1;
    }
  }
  list->cursor = Header(list);
  return 0;
}

void* ListCurrent(List* list) { return list->cursor->data; }

void ListSaveCursor(List* list) { list->ring.data = list->cursor; }

void ListRestoreCursor(List* list) {
  // Null until the first save, and then the cursor stays put. The saved position is not cleared,
  // so it can be restored repeatedly.
  if (list->ring.data) list->cursor = static_cast<ListNode*>(list->ring.data);
}

void ListRemove(List* list, const void* item) {
  if (!Valid(list)) return;
  for (ListNode* p = list->ring.next; p != Header(list); p = p->next) {
    if (p->data == item) {
      Unlink(list, p);
      FreeNode(p);
      return;
    }
  }
}

void ListRemoveAt(List* list, int32_t index) {
  if (!Valid(list) || index < 0) return;
  ListNode* p = Header(list);
  // Counts like ListNth but with a local pointer, so the cursor moves only if it stood on the
  // removed node.
  for (int64_t i = 0; i <= index; ++i) {
    p = p->next;
    if (p == Header(list)) return;
  }
  Unlink(list, p);
  FreeNode(p);
}

void ListSortByName(List* list, int direction) { ExchangeSort(list, CompareNames, direction); }

void ListSort(List* list, ListCompare compare, int direction) {
  if (!compare) return;
  ExchangeSort(list, compare, direction);
}

int ListDestroy(List* list) {
  if (!Valid(list)) return 0;
  ListNode* p = list->ring.next;
  while (p != Header(list)) {
    ListNode* next = p->next;
    FreeNode(p);
    p = next;
  }
  list->self = nullptr;
  std::free(list);
  return 1;
}
