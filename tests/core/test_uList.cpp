#include <gtest/gtest.h>

#include <vector>

#include "core/uList.h"

namespace {
int A = 1, B = 2, C = 3;

std::vector<void*> Items(cList& l) {
  std::vector<void*> out;
  for (l.First(); !l.Eof(); l.Next()) out.push_back(l.Current());
  return out;
}
}  // namespace

TEST(List, EmptyListIsInert) {
  cList l;
  EXPECT_TRUE(l.IsEmpty());
  EXPECT_TRUE(l.Eof());
  l.Next();
  l.Delete();
  EXPECT_EQ(l.Current(), nullptr);
  EXPECT_EQ(l.Count(), 0);
  EXPECT_FALSE(l.MoveToI(0));
}

TEST(List, NextPastTheEndKeepsTheLastItem) {
  cList l;
  l.Add(&A);
  l.Add(&B);
  l.First();
  l.Next();
  l.Next();
  EXPECT_TRUE(l.Eof());
  EXPECT_EQ(l.Current(), &B);
  l.Next();
  EXPECT_EQ(l.Current(), &B);
  l.Add(&C);  // appends, cursor on the new node, Eof cleared
  EXPECT_FALSE(l.Eof());
  EXPECT_EQ(l.Current(), &C);
  EXPECT_EQ(Items(l), (std::vector<void*>{&A, &B, &C}));
}

TEST(List, DeleteCursorRules) {
  {  // deleting the only node empties the list
    cList l;
    l.Add(&A);
    l.First();
    l.Delete();
    EXPECT_TRUE(l.IsEmpty());
    EXPECT_TRUE(l.Eof());
    EXPECT_EQ(l.Current(), nullptr);
    l.Add(&B);
    EXPECT_EQ(Items(l), (std::vector<void*>{&B}));
  }
  {  // deleting the first moves to its successor, which becomes the first
    cList l;
    l.Add(&A), l.Add(&B), l.Add(&C);
    l.First();
    l.Delete();
    EXPECT_EQ(l.Current(), &B);
    EXPECT_FALSE(l.Eof());
    EXPECT_EQ(Items(l), (std::vector<void*>{&B, &C}));
  }
  {  // deleting the last steps back onto the visited predecessor, Eof still false
    cList l;
    l.Add(&A), l.Add(&B), l.Add(&C);
    l.First(), l.Next(), l.Next();
    l.Delete();
    EXPECT_EQ(l.Current(), &B);
    EXPECT_FALSE(l.Eof());
    l.Next();
    EXPECT_TRUE(l.Eof());
  }
  {  // deleting a middle node moves to the successor
    cList l;
    l.Add(&A), l.Add(&B), l.Add(&C);
    l.First(), l.Next();
    l.Delete();
    EXPECT_EQ(l.Current(), &C);
    EXPECT_EQ(Items(l), (std::vector<void*>{&A, &C}));
  }
}

TEST(List, PurgeWalkRevisitsButKeepsOrder) {
  int v[6] = {0, 1, 0, 1, 1, 0};  // delete the zeros, the last one included
  cList l;
  for (int& x : v) l.Add(&x);
  int visits = 0;
  l.First();
  while (!l.Eof()) {
    ++visits;
    if (*static_cast<int*>(l.Current()) == 0)
      l.Delete();
    else
      l.Next();
  }
  EXPECT_EQ(visits, 7);  // six nodes plus the revisit after deleting the last
  EXPECT_EQ(Items(l), (std::vector<void*>{&v[1], &v[3], &v[4]}));
}

TEST(List, CountAndMoves) {
  cList l;
  l.Add(&A), l.Add(&B), l.Add(&A);
  EXPECT_EQ(l.Count(), 3);
  EXPECT_TRUE(l.Eof());
  EXPECT_EQ(l.Current(), &A);
  EXPECT_TRUE(l.MoveToI(0));
  EXPECT_EQ(l.Current(), &A);
  EXPECT_FALSE(l.MoveToI(3));
  EXPECT_FALSE(l.MoveToI(-1));
  EXPECT_TRUE(l.Eof());
  EXPECT_TRUE(l.MoveToP(&A));
  l.Next();
  EXPECT_EQ(l.Current(), &B);  // the earlier of the two nodes holding A was chosen
  EXPECT_FALSE(l.MoveToP(&C));
  l.SetCurrent(&C);
  EXPECT_EQ(Items(l), (std::vector<void*>{&A, &B, &C}));
}

TEST(List, ReusesDeletedNodes) {
  cList l;
  std::vector<int> v(10000);
  for (int& x : v) l.Add(&x);
  l.First();
  while (!l.Eof()) l.Delete();
  for (int& x : v) l.Add(&x);
  EXPECT_EQ(l.Count(), 10000);
}
