/*
 * A doubly linked list of untyped item pointers whose nodes come from fixed blocks of 4096 and a
 * free list; Add and Delete go through NewNode and FreeNode, and First, Next, Count, MoveToP and
 * MoveToI all move the one shared cursor, so a walk must not be interleaved with any of them.
 */
#include "core/uList.h"

namespace {
constexpr size_t BlockSize = 4096;
}

cList::~cList() {
  // Deleting at the root moves the cursor onto the new root, so this always removes the first node
  // until Eof turns true; items are not freed.
  First();
  while (!fEof) Delete();
}

PData cList::NewNode() {
  if (fFreeNodes) {
    PData node = fFreeNodes;
    // A freed node's Next is the free-list link.
    fFreeNodes = node->Next;
    return node;
  }
  if (fBlocks.empty() || fBlockUsed == BlockSize) {
    fBlocks.push_back(std::make_unique<TData[]>(BlockSize));
    fBlockUsed = 0;
  }
  // Each block is its own array, so growing fBlocks never moves a node already handed out.
  return &fBlocks.back()[fBlockUsed++];
}

void cList::FreeNode(PData Node) {
  Node->Data = nullptr;
  Node->Prev = nullptr;
  Node->Next = fFreeNodes;
  fFreeNodes = Node;
}

void cList::First() {
  fCurrent = fRoot;
  fEof = fRoot == nullptr;
}

void cList::Next() {
  if (!fCurrent) return;
  if (fCurrent->Next)
    fCurrent = fCurrent->Next;
  else
    fEof = true;
}

void cList::Add(void* Data) {
  PData node = NewNode();  // allocate first: a failure leaves the list unchanged
  *node = TData{Data, nullptr, fLast};
  if (fLast)
    fLast->Next = node;
  else
    fRoot = node;
  fLast = node;
  fCurrent = node;
  fEof = false;
}

void cList::Delete() {
  PData node = fCurrent;
  if (!node) return;
  if (node == fRoot) {
    fRoot = node->Next;
    if (fRoot)
      fRoot->Prev = nullptr;
    else
      fLast = nullptr;
    fCurrent = fRoot;
    if (!fRoot) fEof = true;
  } else if (node == fLast) {
    fLast = node->Prev;
    fLast->Next = nullptr;
    // Steps back onto the already visited node, leaving fEof as it was.
    fCurrent = fLast;
  } else {
    node->Prev->Next = node->Next;
    node->Next->Prev = node->Prev;
    fCurrent = node->Next;
    fEof = false;
  }
  FreeNode(node);
}

void cList::SetCurrent(void* Data) {
  if (fCurrent) fCurrent->Data = Data;
}

int cList::Count() {
  int n = 0;
  First();
  while (!fEof) {
    ++n;
    Next();
  }
  return n;
}

bool cList::MoveToP(const void* Value) {
  First();
  while (!fEof) {
    if (fCurrent->Data == Value) return true;
    Next();
  }
  return false;
}

bool cList::MoveToI(int Index) {
  First();
  for (int i = 0; !fEof; ++i) {
    // A negative Index never matches, so it returns false with the cursor past the end.
    if (i == Index) return true;
    Next();
  }
  return false;
}
