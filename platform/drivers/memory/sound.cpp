// sound.cpp: the virtual sound card: its driver, its outputs and the test's controls.
#include "drivers/memory/sound.h"

#include <algorithm>
#include <memory>
#include <thread>

namespace vek::drivers {

// One output on the card. Its play is the frames it was given and how far the device got.
class MemoryOutput final : public AudioOutput {
 public:
  MemoryOutput(std::shared_ptr<testing::SoundCard> card, const AudioFormat& format, AudioEvents& events)
      : card_(std::move(card)), format_(format), events_(events) {
    std::lock_guard lock(card_->mutex_);
    card_->outputs_.push_back(this);
    card_->format_ = format;
  }
  ~MemoryOutput() override {
    Stop();
    std::lock_guard lock(card_->mutex_);
    std::erase(card_->outputs_, this);
  }

  bool Play(AudioSource& source, std::uint64_t first) override {
    Stop();
    std::lock_guard lock(card_->mutex_);
    if (card_->refuse_) return false;
    source_ = &source;
    first_ = first;
    done_ = 0;
    playing_ = true;
    return true;
  }

  std::uint64_t Stop() override {
    // An event being delivered finishes before the play counts as stopped.
    std::lock_guard events(card_->events_);
    std::lock_guard lock(card_->mutex_);
    playing_ = false;
    return done_;
  }

 private:
  friend class testing::SoundCard;

  std::shared_ptr<testing::SoundCard> card_;  // the card it is open on
  AudioFormat format_;                        // of its frames
  AudioEvents& events_;                       // where its events go
  AudioSource* source_ = nullptr;             // the play's sound
  std::uint64_t first_ = 0;                   // the frame it started at
  std::uint64_t done_ = 0;                    // frames of it played
  bool playing_ = false;                      // a play is in progress
};

namespace {

class MemorySoundDriver final : public AudioDriver {
 public:
  MemorySoundDriver(std::shared_ptr<testing::SoundCard> card, bool present)
      : card_(std::move(card)), present_(present) {}

  std::unique_ptr<AudioOutput> Open(const AudioFormat& format, AudioEvents& events) override {
    if (!present_) return nullptr;
    return std::make_unique<MemoryOutput>(card_, format, events);
  }

 private:
  std::shared_ptr<testing::SoundCard> card_;  // the card its outputs play on
  bool present_ = true;                       // the card has an output device
};

}  // namespace
}  // namespace vek::drivers

namespace vek::testing {

using drivers::MemoryOutput;

std::size_t SoundCard::OpenOutputs() const {
  std::lock_guard lock(mutex_);
  return outputs_.size();
}

drivers::AudioFormat SoundCard::Format() const {
  std::lock_guard lock(mutex_);
  return format_;
}

bool SoundCard::Playing() const {
  std::lock_guard lock(mutex_);
  return Current() != nullptr;
}

std::vector<std::uint8_t> SoundCard::Played() const {
  std::lock_guard lock(mutex_);
  return played_;
}

bool SoundCard::Advance(std::uint64_t frames) {
  {
    std::lock_guard lock(mutex_);
    MemoryOutput* output = Current();
    if (!output) return true;
    const std::uint64_t at = output->first_ + output->done_;
    const std::uint64_t count = std::min(output->source_->Frames() - at, frames);
    std::vector<std::uint8_t> run(static_cast<std::size_t>(count) *
                                  static_cast<std::size_t>(output->format_.FrameBytes()));
    if (output->source_->Read(at, run)) {
      played_.insert(played_.end(), run.begin(), run.end());
      output->done_ += count;
      return true;
    }
  }
  // The sound could not be read: the device fails, as a real one does.
  Report(false);
  return false;
}

void SoundCard::FinishPlay() {
  if (Advance(UINT64_MAX)) Report(true);
}

void SoundCard::BreakPlay() { Report(false); }

void SoundCard::RefusePlays(bool refuse) {
  std::lock_guard lock(mutex_);
  refuse_ = refuse;
}

MemoryOutput* SoundCard::Current() const {
  for (auto it = outputs_.rbegin(); it != outputs_.rend(); ++it)
    if ((*it)->playing_) return *it;
  return nullptr;
}

void SoundCard::Report(bool ended) {
  std::lock_guard events(events_);
  drivers::AudioEvents* target = nullptr;
  {
    std::lock_guard lock(mutex_);
    MemoryOutput* output = Current();
    if (!output) return;
    output->playing_ = false;
    target = &output->events_;
  }
  // The card's own audio thread delivers the event.
  std::thread([target, ended] { ended ? target->PlayEnded() : target->PlayFailed(); }).join();
}

SoundCard& InstallSoundCard(bool present) {
  auto card = std::make_shared<SoundCard>();
  SoundCard& result = *card;
  drivers::InstallAudio(std::make_unique<drivers::MemorySoundDriver>(std::move(card), present));
  return result;
}

}  // namespace vek::testing
