#include "common/parallel.h"

#include <pthread.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/cpus.h"

namespace lunvo {

Threads::Threads(int requested) : count(requested > 0 ? requested : allowed_cpus()), forced(requested > 0) {}

ThreadSetting thread_count_setting(std::string_view text) {
  using Reading = ThreadSetting::Reading;
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return {};
  int count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error == std::errc::result_out_of_range) return {Reading::kTooLarge, 0};
  if (error != std::errc() || end != text.data() + text.size() || count < 1) return {};
  return {Reading::kCount, count};
}

int worker_threads(Threads threads, int items, double work, bool pauses) {
  if (pauses || items < 2) return 1;
  if (!threads.forced && work * static_cast<double>(items) < kParallelWork) return 1;
  return std::clamp(threads.count, 1, items);
}

namespace {

// What the workers and the calling thread share; every field is guarded by `lock`.
struct Shared {
  std::mutex lock;
  std::condition_variable item_done;   // a worker finished an item
  std::condition_variable slot_freed;  // the calling thread took an item, or the work stops
  int next = 1;                        // the next item to be handed out
  int taken = 0;                       // items taken, in order
  int awaited = 0;                     // the item the calling thread sleeps for (0: none)
  int idle = 0;                        // workers asleep until a slot is freed
  bool stop = false;
  std::vector<char> done;              // per slot: its item is done
  std::vector<std::exception_ptr> failure;  // per slot: what its item's work threw
};

// Ends the workers when the calling thread leaves, normally or by an exception.
struct Joiner {
  Shared& shared;
  std::vector<std::thread>& threads;
  ~Joiner() {
    {
      std::lock_guard<std::mutex> g(shared.lock);
      shared.stop = true;
    }
    shared.slot_freed.notify_all();
    for (std::thread& t : threads) t.join();
  }
};

}  // namespace

void run_in_order(int threads, int count, int ahead, const std::function<void(int worker, int item)>& work,
                  const std::function<void(int item)>& take) {
  if (threads <= 1 || count <= 1) {
    for (int item = 1; item <= count; ++item) {
      work(0, item);
      take(item);
    }
    return;
  }
  if (ahead < 1) throw std::logic_error("run_in_order: no slots");
  Shared shared;
  shared.done.assign(static_cast<std::size_t>(ahead), 0);
  shared.failure.assign(static_cast<std::size_t>(ahead), nullptr);
  const auto slot = [ahead](int item) { return static_cast<std::size_t>((item - 1) % ahead); };

  auto worker = [&](int w) {
    for (;;) {
      int item = 0;
      {
        std::unique_lock<std::mutex> g(shared.lock);
        const auto ready = [&] { return shared.stop || shared.next > count || shared.next - shared.taken <= ahead; };
        if (!ready()) {
          ++shared.idle;
          shared.slot_freed.wait(g, ready);
          --shared.idle;
        }
        if (shared.stop || shared.next > count) return;
        item = shared.next++;
      }
      std::exception_ptr failure;
      try {
        work(w, item);
      } catch (...) {
        failure = std::current_exception();
      }
      bool awaited = false;
      {
        std::lock_guard<std::mutex> g(shared.lock);
        shared.done[slot(item)] = 1;
        shared.failure[slot(item)] = failure;
        awaited = shared.awaited == item;
      }
      // Only the item the calling thread sleeps for wakes it: a wake-up costs a system call,
      // and on a busy machine the wait for a processor after it.
      if (awaited) shared.item_done.notify_one();
    }
  };

  std::vector<std::thread> pool;
  Joiner joiner{shared, pool};
  pool.reserve(static_cast<std::size_t>(threads));
  for (int w = 0; w < threads; ++w) pool.emplace_back(worker, w);

  for (int item = 1; item <= count; ++item) {
    std::exception_ptr failure;
    {
      std::unique_lock<std::mutex> g(shared.lock);
      if (shared.done[slot(item)] == 0) {
        shared.awaited = item;
        shared.item_done.wait(g, [&] { return shared.done[slot(item)] != 0; });
        shared.awaited = 0;
      }
      failure = shared.failure[slot(item)];
    }
    if (failure) std::rethrow_exception(failure);
    take(item);
    // The slot freed lets one more item be handed out: one idle worker is woken for it.
    bool idle = false;
    {
      std::lock_guard<std::mutex> g(shared.lock);
      shared.done[slot(item)] = 0;
      shared.failure[slot(item)] = nullptr;
      shared.taken = item;
      idle = shared.idle > 0;
    }
    if (idle) shared.slot_freed.notify_one();
  }
}

void run_together(int members, const std::function<void(int member)>& work) {
  const auto member = [&work](int m) noexcept { work(m); };
  if (members <= 1) {
    member(0);
    return;
  }
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(members - 1));
  for (int m = 1; m < members; ++m) pool.emplace_back(member, m);
  member(0);
  for (std::thread& t : pool) t.join();
}

ThreadTime::ThreadTime() { known_ = pthread_getcpuclockid(pthread_self(), &clock_) == 0; }

long long ThreadTime::ns() const {
  timespec t{};
  if (!known_ || clock_gettime(clock_, &t) != 0) return -1;
  return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

void Barrier::arrive_and_wait(const std::function<void()>* last) {
  const unsigned round = round_.load(std::memory_order_acquire);
  if (arrived_.fetch_add(1, std::memory_order_acq_rel) + 1 == members_) {
    if (last && *last) (*last)();
    arrived_.store(0, std::memory_order_relaxed);
    round_.fetch_add(1, std::memory_order_release);
    round_.notify_all();
    return;
  }
  // The rounds of a large kernel are short, and waking a sleeping thread takes longer than
  // most of them: a member spins for up to 2 ms, giving its processor to other threads now and
  // then (on a busy machine, maybe the one awaited), and only then sleeps.
  const auto start = std::chrono::steady_clock::now();
  for (unsigned spin = 1;; ++spin) {
    if (round_.load(std::memory_order_acquire) != round) return;
    if (spin % 64 == 0) {
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(2)) break;
      std::this_thread::yield();
    } else {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  }
  while (round_.load(std::memory_order_acquire) == round) round_.wait(round, std::memory_order_acquire);
}

}  // namespace lunvo
