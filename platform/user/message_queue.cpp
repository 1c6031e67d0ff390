// message_queue.cpp: the queue of posted messages and its wake descriptor.
#include "user/message_queue.h"

#include <sys/eventfd.h>

#include <cstdint>

#include "kernel/system_calls.h"

namespace vek::user {

MessageQueue& MessageQueue::Get() {
  static MessageQueue queue;
  return queue;
}

MessageQueue::MessageQueue() : wake_fd_(os::Eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

MessageQueue::~MessageQueue() {
  if (wake_fd_ >= 0) os::Close(wake_fd_);
}

void MessageQueue::Post(const MSG& message) {
  {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
  }
  const std::uint64_t one = 1;
  // A full counter already wakes the reader; nothing else can go wrong with an eventfd.
  [[maybe_unused]] ssize_t n = os::Write(wake_fd_, &one, sizeof one);
}

std::optional<MSG> MessageQueue::Take() {
  std::lock_guard lock(mutex_);
  if (messages_.empty()) return std::nullopt;
  const MSG oldest = messages_.front();
  messages_.pop_front();
  return oldest;
}

void MessageQueue::DropFor(HWND hwnd) {
  std::lock_guard lock(mutex_);
  std::erase_if(messages_, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

void MessageQueue::Clear() {
  std::lock_guard lock(mutex_);
  messages_.clear();
}

void MessageQueue::Drain() {
  std::uint64_t count = 0;
  [[maybe_unused]] ssize_t n = os::Read(wake_fd_, &count, sizeof count);
}

}  // namespace vek::user
