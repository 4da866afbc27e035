// The hand-off of items from the thread that makes them to the one that
// takes them: order, a failure of the taker, and an end without Finish.
#include "core/batch_hand_off.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kp {
namespace {

TEST(BatchHandOff, EveryItemIsTakenInOrderOnAnotherThread) {
  // Batches that fill exactly, and a last one left part full.
  for (const int count : {0, 1, 7, 64, 1000}) {
    std::vector<int> taken;
    std::atomic<bool> elsewhere = true;
    const std::thread::id maker = std::this_thread::get_id();
    BatchHandOff<int> handOff(
        [&](const int& item) {
          if (std::this_thread::get_id() == maker) elsewhere = false;
          taken.push_back(item);
        },
        8);
    std::vector<int> made;
    for (int i = 0; i < count; ++i) {
      handOff.Add(i * 3);
      made.push_back(i * 3);
    }
    handOff.Finish();
    EXPECT_EQ(taken, made) << count;
    EXPECT_TRUE(elsewhere) << count;
  }
}

TEST(BatchHandOff, TheTakersFailureReachesTheMakerAndNothingMoreIsTaken) {
  std::vector<int> taken;
  BatchHandOff<int> handOff(
      [&](const int& item) {
        if (item == 5) throw std::runtime_error("disk full");
        taken.push_back(item);
      },
      4);
  bool thrown = false;
  try {
    for (int i = 0; i < 100; ++i) handOff.Add(i);
    handOff.Finish();
  } catch (const std::runtime_error& e) {
    thrown = true;
    EXPECT_STREQ(e.what(), "disk full");
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(taken, (std::vector<int>{0, 1, 2, 3, 4}));
  // A failure in the last batch is told by Finish.
  BatchHandOff<int> last([](const int&) { throw std::runtime_error("late"); }, 4);
  last.Add(1);
  EXPECT_THROW(last.Finish(), std::runtime_error);
}

TEST(BatchHandOff, LeftWithoutFinishItEndsItsThread) {
  std::atomic<int> taken = 0;
  {
    BatchHandOff<int> handOff([&](const int&) { ++taken; }, 2);
    for (int i = 0; i < 9; ++i) handOff.Add(i);
  }  // as when the maker fails: no hang, at most what was handed over is taken
  EXPECT_LE(taken.load(), 8);
}

}  // namespace
}  // namespace kp
