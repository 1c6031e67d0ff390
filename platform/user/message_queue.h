// message_queue.h: the queue of posted messages.
//
// One queue serves the process: the program has one thread with windows, and other threads
// (the sound's) only post to it. Posting is safe from any thread and makes the queue's wake
// descriptor readable, so a loop waiting in poll() sees it.
#pragma once

#include <windows.h>

#include <deque>
#include <mutex>
#include <optional>

namespace vek::user {

class MessageQueue {
 public:
  static MessageQueue& Get();

  void Post(const MSG& message);
  // The oldest message, taken out of the queue.
  std::optional<MSG> Take();
  // Drops every message for a window that is going away.
  void DropFor(HWND hwnd);
  // Drops everything (tests).
  void Clear();

  // Readable while something was posted since the last Drain().
  int WakeFd() const { return wake_fd_; }
  void Drain();

 private:
  MessageQueue();
  ~MessageQueue();

  std::mutex mutex_;          // guards messages_
  std::deque<MSG> messages_;  // oldest first
  int wake_fd_ = -1;          // an eventfd
};

}  // namespace vek::user
