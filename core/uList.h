// cList: a doubly linked list of untyped item references with one built-in cursor.
// The list owns its nodes, never the items. Walking idiom:
//   First(); while (!Eof()) { use Current(); then Next(), or free the item and Delete(); }
// Deleting the last node of a list of two or more steps the cursor back onto the already
// visited predecessor with Eof still false: walkers must tolerate that one revisit.
// Not thread-safe; the owner serialises access.
#pragma once

#include <memory>
#include <vector>

struct TData {
  void* Data = nullptr;
  TData* Next = nullptr;
  TData* Prev = nullptr;
};
using PData = TData*;

class cList {
 public:
  cList() = default;
  ~cList();
  cList(const cList&) = delete;
  cList& operator=(const cList&) = delete;

  void First();
  void Next();
  void Add(void* Data);
  void Delete();
  void* Current() const { return fCurrent ? fCurrent->Data : nullptr; }
  void SetCurrent(void* Data);
  bool Eof() const { return fEof; }
  int Count();
  bool IsEmpty() const { return fRoot == nullptr; }
  bool MoveToP(const void* Value);
  bool MoveToI(int Index);

 private:
  PData NewNode();
  void FreeNode(PData Node);

  PData fRoot = nullptr;
  PData fLast = nullptr;
  PData fCurrent = nullptr;
  bool fEof = true;

  // Nodes come from blocks the list keeps; a deleted node is reused by the next Add, so a
  // list that lives long (one particle node per birth) allocates only when it grows.
  std::vector<std::unique_ptr<TData[]>> fBlocks;
  size_t fBlockUsed = 0;
  PData fFreeNodes = nullptr;
};
