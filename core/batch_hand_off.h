// Items made on one thread and taken on another, a batch at a time and in
// order: the maker goes on while the taker works on the batch before. A
// failure of the taker reaches the maker at its next Add or at Finish, and
// the taker takes nothing more.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kp {

template <class Item>
class BatchHandOff {
 public:
  using Take = std::function<void(const Item&)>;

  // Starts the taker's thread: std::system_error when there is none to be
  // had, and then the caller takes the items itself.
  BatchHandOff(Take take, std::size_t batch) : take_(std::move(take)), batch_(batch) {
    filling_.reserve(batch_);
    taker_ = std::thread([this] { Run(); });
  }
  // Without Finish (the maker failed): what was handed over is dropped.
  ~BatchHandOff() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
      dropped_ = true;
    }
    changed_.notify_all();
    if (taker_.joinable()) taker_.join();
  }
  BatchHandOff(const BatchHandOff&) = delete;
  BatchHandOff& operator=(const BatchHandOff&) = delete;

  void Add(const Item& item) {
    filling_.push_back(item);
    if (filling_.size() >= batch_) Hand();
  }

  // Waits until every item is taken and ends the taker's thread; rethrows
  // the taker's failure.
  void Finish() {
    if (!filling_.empty()) Hand();
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return (!full_ && !busy_) || error_; });
      stop_ = true;
    }
    changed_.notify_all();
    taker_.join();
    if (error_) std::rethrow_exception(error_);
  }

 private:
  void Hand() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !full_ || error_; });
    if (error_) std::rethrow_exception(error_);
    std::swap(filling_, handed_);
    full_ = true;
    filling_.clear();
    lock.unlock();
    changed_.notify_all();
  }

  void Run() {
    std::vector<Item> working;
    working.reserve(batch_);
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return full_ || stop_; });
        if (dropped_ || !full_) return;
        std::swap(working, handed_);
        full_ = false;
        busy_ = true;
      }
      changed_.notify_all();
      try {
        for (const Item& item : working) take_(item);
      } catch (...) {
        {
          const std::lock_guard lock(mutex_);
          error_ = std::current_exception();
          busy_ = false;
        }
        changed_.notify_all();
        return;
      }
      working.clear();
      {
        const std::lock_guard lock(mutex_);
        busy_ = false;
      }
      changed_.notify_all();
    }
  }

  Take take_;
  std::size_t batch_;
  std::vector<Item> filling_;  // the maker's
  // Shared, under the mutex.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Item> handed_;
  bool full_ = false;  // handed_ waits for the taker
  bool busy_ = false;  // the taker works on a batch
  bool stop_ = false;
  bool dropped_ = false;
  std::exception_ptr error_;
  std::thread taker_;  // last: started when the rest is in place
};

}  // namespace kp
