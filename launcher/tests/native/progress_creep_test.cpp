#include "progress_creep.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressCreep, ThreeVersionsOneFolderCreepsUpToItsShare) {
  qol::ProgressCreep creep;
  EXPECT_EQ(creep.Step(1, 3), 3313);  // n differs from the start value 0: the creep starts over
  EXPECT_EQ(creep.Step(1, 3), 3326);
  int position = 0;
  for (int pass = 0; pass < 400; ++pass)
    position = creep.Step(1, 3);
  EXPECT_EQ(position, 6600);  // never past the staged version's share
}

TEST(ProgressCreep, NewFolderRestartsTheCreep) {
  qol::ProgressCreep creep;
  creep.Step(0, 4);
  creep.Step(0, 4);
  EXPECT_EQ(creep.Step(0, 4), 30);
  EXPECT_EQ(creep.Step(1, 4), 2510);
  EXPECT_EQ(creep.Step(1, 4), 2520);
}

TEST(ProgressCreep, MoreFoldersThanTheCountStaysFull) {
  qol::ProgressCreep creep;
  EXPECT_EQ(creep.Step(4, 3), 10000);
  EXPECT_EQ(creep.Step(4, 3), 10000);
  EXPECT_EQ(creep.Step(2, 1), 10000);
}

struct TotalCase {
  int total;
  int firstPosition;
  int creepCap;  // creep share of one version
};

TEST(ProgressCreep, PerVersionCreepByTotal) {
  const TotalCase cases[] = {
      {1, 40, 10000},  // 0.4 % a second up to the whole bar
      {4, 10, 2500},
      {50, 0, 200},  // 40 / 50 is 0: the bar moves only when a folder appears
  };
  for (const auto& c : cases) {
    qol::ProgressCreep creep;
    EXPECT_EQ(creep.Step(0, c.total), c.firstPosition) << "total " << c.total;
    int position = 0;
    for (int pass = 0; pass < 300; ++pass)
      position = creep.Step(0, c.total);
    EXPECT_EQ(position, c.total == 50 ? 0 : c.creepCap) << "total " << c.total;
  }
}

TEST(ProgressCreep, CountBelowOneIsOne) {
  EXPECT_EQ(qol::NormaliseVersionTotal(0), 1);
  EXPECT_EQ(qol::NormaliseVersionTotal(-7), 1);
  EXPECT_EQ(qol::NormaliseVersionTotal(3), 3);
}

}  // namespace
