// Items done on several threads are taken in order, each with what its own work left, while
// the slots are reused; a failure surfaces at its item's turn and a failure while taking ends
// the work.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/parallel.h"

namespace lunvo {
namespace {

struct Case {
  int threads;
  int ahead;
};
std::string name_of(const Case& c) {
  return "Threads" + std::to_string(c.threads) + "Ahead" + std::to_string(c.ahead);
}
void PrintTo(const Case& c, std::ostream* os) { *os << name_of(c); }

class InOrder : public ::testing::TestWithParam<Case> {};

TEST_P(InOrder, TakesEveryItemInOrderWithWhatItsOwnWorkLeft) {
  const Case c = GetParam();
  const int count = 500;
  std::vector<long> slots(static_cast<std::size_t>(c.ahead));
  std::vector<int> taken;
  run_in_order(
      c.threads, count, c.ahead,
      [&](int, int item) {
        long v = item;
        for (int i = 0; i < (item % 7) * 1000; ++i) v = (v * 31 + i) % 1000003;  // uneven work
        slots[static_cast<std::size_t>((item - 1) % c.ahead)] = item * 1000000L + v % 1000;
      },
      [&](int item) {
        long v = item;
        for (int i = 0; i < (item % 7) * 1000; ++i) v = (v * 31 + i) % 1000003;
        EXPECT_EQ(slots[static_cast<std::size_t>((item - 1) % c.ahead)], item * 1000000L + v % 1000) << item;
        taken.push_back(item);
      });
  ASSERT_EQ(taken.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) EXPECT_EQ(taken[static_cast<std::size_t>(i)], i + 1);
}

INSTANTIATE_TEST_SUITE_P(Threads, InOrder, ::testing::Values(Case{1, 1}, Case{8, 1}, Case{8, 3}, Case{3, 32}),
                         [](const ::testing::TestParamInfo<Case>& info) { return name_of(info.param); });

// The failing items sleep before they throw, so that the calling thread, done with the items
// before them, is asleep waiting for item 40 when its work fails: the failure must wake it. The
// run is watched from a thread of its own, so that a calling thread never woken fails the test
// instead of hanging it.
TEST(InOrder, AFailedItemIsThrownAtItsTurnAfterTheItemsBeforeIt) {
  for (int threads : {1, 8}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    struct Outcome {
      std::vector<int> taken;
      std::string thrown;
    };
    const auto outcome = std::make_shared<Outcome>();
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread([threads, outcome, finished = std::move(finished)]() mutable {
      try {
        run_in_order(
            threads, 100, 16,
            [](int, int item) {
              if (item == 40 || item == 60) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                throw std::runtime_error("item " + std::to_string(item));
              }
            },
            [&](int item) { outcome->taken.push_back(item); });
      } catch (const std::runtime_error& e) {
        outcome->thrown = e.what();
      }
      finished.set_value();
    }).detach();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the calling thread was not woken for the failed item";
    EXPECT_EQ(outcome->thrown, "item 40");
    EXPECT_EQ(outcome->taken.size(), 39u);
  }
}

TEST(InOrder, AFailureWhileTakingEndsTheWork) {
  for (int threads : {1, 8}) {
    std::vector<char> worked(1001, 0);
    EXPECT_THROW(run_in_order(
                     threads, 1000, 8, [&](int, int item) { worked[static_cast<std::size_t>(item)] = 1; },
                     [](int item) {
                       if (item == 10) throw std::runtime_error("stop");
                     }),
                 std::runtime_error);
    // No item beyond the slots' reach of the failed one was worked on.
    for (int item = 18; item <= 1000; ++item) EXPECT_EQ(worked[static_cast<std::size_t>(item)], 0) << item;
  }
}

// Members run together: each round every member writes its own slot, and after the barrier
// every member sees every slot of that round, never an older or a newer one.
TEST(Together, EveryMemberSeesWhatAllWroteBeforeTheBarrier) {
  for (const int members : {1, 2, 3, 8}) {
    Barrier barrier(members);
    std::vector<std::atomic<int>> slot(static_cast<std::size_t>(members));
    std::vector<int> ran(static_cast<std::size_t>(members), 0);
    std::atomic<int> wrong{0};
    run_together(members, [&](int m) {
      ++ran[static_cast<std::size_t>(m)];
      for (int round = 1; round <= 500; ++round) {
        slot[static_cast<std::size_t>(m)].store(round, std::memory_order_relaxed);
        barrier.arrive_and_wait();
        for (const std::atomic<int>& s : slot)
          if (s.load(std::memory_order_relaxed) != round) ++wrong;
        barrier.arrive_and_wait();
      }
    });
    EXPECT_EQ(wrong.load(), 0) << members;
    EXPECT_EQ(ran, std::vector<int>(static_cast<std::size_t>(members), 1)) << members;
  }
}

}  // namespace
}  // namespace lunvo
