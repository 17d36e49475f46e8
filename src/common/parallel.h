#pragma once
// Independent work items done on a few threads and handed back in order. Each item's work runs
// on a worker thread with that worker's own scratch and writes what it leaves into a slot of its
// own; the calling thread takes the items one after another in increasing order, as a single
// thread would have done them, and does everything that must happen in order there (console
// and listing lines, files, pauses, the results of earlier items that later ones depend on).
#include <time.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace lunvo {

// The threads a run's stages may work on: up to `count`, and one for small work; a forced
// count even for small work. A run takes LUNVO_THREADS, or else the CPUs the process may use
// (allowed_cpus); tests and the benchmark force counts. Every count gives the same output.
struct Threads {
  int count = 1;
  bool forced = false;

  Threads() = default;
  Threads(int count, bool forced) : count(count), forced(forced) {}
  // A count asked for by a test or the benchmark: `requested` > 0 forces that many; 0 takes up
  // to the CPUs the process may use, as a run does by default.
  Threads(int requested);  // not explicit: such callers give their counts as numbers
};

// What a setting of the user's asks for: a count of threads, a whole number of 1 or more
// written in decimal digits alone; or a whole number too large to be a count (above the largest
// int); or, for any other text, no count.
struct ThreadSetting {
  enum class Reading { kCount, kNoCount, kTooLarge };
  Reading reading = Reading::kNoCount;
  int count = 0;  // for kCount
};
ThreadSetting thread_count_setting(std::string_view text);

// Worker threads for `items` work items: as many as `threads` allows, never more than the
// items, and one for a run whose work is small (`work` estimates one item's work in
// multiply-adds) unless the count is forced. A run with pauses between its items always works
// on one thread: the next item must not be done before the answer to the pause.
int worker_threads(Threads threads, int items, double work, bool pauses);

// The work of all items together below which a run stays on one thread: starting the workers
// would cost more than they save.
inline constexpr double kParallelWork = 4.0e6;

// Does items 1..count: work(worker, item) on `threads` threads (worker 0 .. threads - 1; one
// item at a time per worker), and take(item) on the calling thread in item order, each as soon
// as its item is done. Item i may be worked on only once item i - ahead has been taken, so
// `ahead` slots, slot (i - 1) % ahead for item i, hold everything items leave. An exception from
// an item's work is thrown from here when its turn to be taken comes; one from take ends the
// remaining work (the items being worked on finish first) and goes on up. With one thread
// everything runs on the calling thread: work(0, i), then take(i), item after item.
void run_in_order(int threads, int count, int ahead, const std::function<void(int worker, int item)>& work,
                  const std::function<void(int item)>& take);

// The slots of run_in_order: item i leaves what it leaves in slot (i - 1) % ahead(). Four per
// worker, so that a worker seldom waits for the calling thread to take an earlier item; one on
// a single thread.
template <class Slot>
class Slots {
 public:
  explicit Slots(int threads) : slots_(static_cast<std::size_t>(threads > 1 ? 4 * threads : 1)) {}
  Slot& operator[](int item) { return slots_[static_cast<std::size_t>(item - 1) % slots_.size()]; }
  int ahead() const { return static_cast<int>(slots_.size()); }

 private:
  std::vector<Slot> slots_;
};

// The scratch of workers 1 .. threads - 1 (worker 0, the calling thread, has the caller's own):
// each made the first time its worker needs it and kept in `own`, which the caller holds for
// the rest of the run. Each worker touches only its own element.
template <class Scratch>
class WorkerScratch {
 public:
  WorkerScratch(std::vector<std::unique_ptr<Scratch>>& own, int threads) : own_(own) {
    if (threads > 1 && own_.size() < static_cast<std::size_t>(threads - 1))
      own_.resize(static_cast<std::size_t>(threads - 1));
  }
  Scratch& of(int worker) {
    std::unique_ptr<Scratch>& mine = own_[static_cast<std::size_t>(worker - 1)];
    if (!mine) mine = std::make_unique<Scratch>();
    return *mine;
  }

 private:
  std::vector<std::unique_ptr<Scratch>>& own_;
};

// Runs work(member) for members 0 .. members - 1 at the same time, each on a thread of its own
// (member 0 on the calling thread), and returns once all are done. The members may wait for one
// another at a Barrier, so the work must not throw: an exception ends the program.
void run_together(int members, const std::function<void(int member)>& work);

// The processor time of the thread that made it, which other threads can read while it lives:
// a thread that has had much less of it than the time that passed has been waiting for a
// processor busy with other work.
class ThreadTime {
 public:
  ThreadTime();
  // Nanoseconds; -1 when the system cannot tell.
  long long ns() const;

 private:
  clockid_t clock_{};
  bool known_ = false;
};

// Holds each of `members` threads that arrives until the last one arrives, then lets them all
// go on; ready at once for the next round. Whatever a member wrote before arriving is seen by
// every member after it. A member waits by spinning a short while, then by sleeping.
class Barrier {
 public:
  explicit Barrier(int members) : members_(members) {}
  void arrive_and_wait() { arrive_and_wait(nullptr); }
  // The same, and the last member to arrive runs `last` before letting the others go: what it
  // writes there is seen by every member after the round, so all of them can take the same
  // decision from it.
  void arrive_and_wait(const std::function<void()>& last) { arrive_and_wait(&last); }

 private:
  void arrive_and_wait(const std::function<void()>* last);

  const int members_;
  std::atomic<int> arrived_{0};
  std::atomic<unsigned> round_{0};
};

}  // namespace lunvo
