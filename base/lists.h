// The editor's one general container: a circular, doubly linked list of
// untyped pointers with a built-in cursor.
//
// The header is part of the ring (its `ring` node takes the place of a node),
// so walking needs no special case at either end; with the cursor on the
// header the list stands "before the first and after the last" element.
// Callers rely on exactly where the cursor stands after every call, so each
// operation documents it. Elements are compared by pointer only, except by
// ListSortByName, which reads them as NUL-terminated texts.
#pragma once

#include <cstddef>
#include <cstdint>

// Node flag bit 0: the list does not own the data (ListAppend).
constexpr uint16_t LIST_NOT_OWNED = 0x0001;

struct ListNode {
  void* data = nullptr;
  ListNode* prev = nullptr;
  ListNode* next = nullptr;
  uint16_t flags = 0;
};

// In the header node, `ring.data` is the saved cursor, `ring.prev` the last
// node and `ring.next` the first. ListCurrent on the header thus yields the
// saved cursor, as callers of old expect.
struct List {
  ListNode ring;
  ListNode* cursor = nullptr;
  List* self = nullptr;  // validity marker: equals the header's address while alive
};

// Never null: running out of memory here is fatal (toolkit string 32001).
List* ListCreate();
// 1 when appended, 0 on allocation failure or an invalid handle.
int ListAppendCopy(List* list, const void* source, size_t byteCount);
int ListAppend(List* list, void* item);
// Links a node after the last one; flag is the node's ownership flag.
int ListInsert(List* list, void* item, uint16_t flag);

void* ListFirst(List* list);
void* ListLast(List* list);
void* ListNext(List* list);
void* ListPrev(List* list);
void* ListNth(List* list, int32_t index);
int32_t ListCount(List* list);
int ListFind(List* list, const void* item);
// No validity check: only after a successful positioning.
void* ListCurrent(List* list);
void ListSaveCursor(List* list);
void ListRestoreCursor(List* list);
void ListRemove(List* list, const void* item);
void ListRemoveAt(List* list, int32_t index);
// direction >= 1 ascending, < 0 descending, 0 leaves the order alone.
void ListSortByName(List* list, int direction);
// compare(later, earlier) < 0 means "later belongs before earlier" when ascending.
using ListCompare = int (*)(const void* later, const void* earlier);
void ListSort(List* list, ListCompare compare, int direction);
int ListDestroy(List* list);

// ---- process-wide state -------------------------------------------------

struct ListState {
  // Test hook: number of allocations still allowed before they fail (-1: no limit).
  int32_t allocationsLeft = -1;
};
ListState& ListGlobals();
void ResetListState();
