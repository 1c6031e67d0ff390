// audio_table.cpp: both sides of an audio module's table. A module exports its driver
// through ExportAudio; the layer wraps the table it is given through ImportAudio. Each
// side's C++ objects stay on that side; only the table's plain records cross, and no
// exception does: a call that fails on either side gives its plain failure instead (no
// output, a play not started, a read failed), memory running out in the module's open or
// play coming back to the layer as std::bad_alloc.
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "drivers/audio.h"
#include "drivers/table_sides.h"
#include "kernel/no_throw.h"

namespace vek::drivers {
namespace {

// ---- The module's side ---------------------------------------------------------------------

// The layer's sound, read through the record it gave for the play.
class SourceFromTable final : public AudioSource {
 public:
  vek_audio_source record{};

  std::uint64_t Frames() const override { return record.frames; }
  bool Read(std::uint64_t first, std::span<std::uint8_t> out) override {
    return record.read(record.context, first, out.data(), out.size()) != 0;
  }
};

// The layer's events for an output, through the record it gave at the open.
class EventsFromTable final : public AudioEvents {
 public:
  explicit EventsFromTable(const vek_audio_events& record) : record_(record) {}

  void PlayEnded() override { record_.play_ended(record_.context); }
  void PlayFailed() override { record_.play_failed(record_.context); }

 private:
  const vek_audio_events record_;
};

// An output lent to the layer, with what its plays read and report through; the output
// goes first, so that no play outlives them. The record's `output` is this.
struct ExportedOutput {
  explicit ExportedOutput(const vek_audio_events& layer_events) : events(layer_events) {}

  vek_audio_output record{};
  SourceFromTable source;
  EventsFromTable events;
  std::unique_ptr<AudioOutput> output;
};

AudioOutput& Output(void* exported) { return *static_cast<ExportedOutput*>(exported)->output; }

// What `body` gives (true: done), as the table's result.
template <class F>
std::int32_t Result(F&& body) noexcept {
  try {
    return body() ? VEK_AUDIO_DONE : VEK_AUDIO_REFUSED;
  } catch (const std::bad_alloc&) {
    return VEK_AUDIO_NO_MEMORY;
  } catch (...) {
    return VEK_AUDIO_REFUSED;
  }
}

// The layer's side of a result: whether it was done; memory running out is std::bad_alloc.
bool Done(std::int32_t result) {
  if (result == VEK_AUDIO_NO_MEMORY) throw std::bad_alloc();
  return result == VEK_AUDIO_DONE;
}

const vek_audio_output kExportedOutputCalls = {
    .output = nullptr,
    // The play still going is stopped before its source is replaced.
    .play = [](void* exported, const vek_audio_source* source, std::uint64_t first) -> std::int32_t {
      return Result([&] {
        auto& out = *static_cast<ExportedOutput*>(exported);
        out.output->Stop();
        out.source.record = *source;
        return out.output->Play(out.source, first);
      });
    },
    .stop = [](void* exported) { return NoThrow(std::uint64_t{0}, [&] { return Output(exported).Stop(); }); },
    .close = [](const vek_audio_output* output) { delete static_cast<ExportedOutput*>(output->output); },
};

using Exported = Lent<vek_audio_table, AudioDriver>;

AudioFormat FormatFrom(const vek_audio_format& format) {
  return {.type = format.is_float != 0 ? SampleType::Float : SampleType::Integer,
          .bits = format.bits,
          .channels = format.channels,
          .rate = format.rate};
}

const vek_audio_table kExportedCalls = {
    .version = VEK_AUDIO_TABLE_VERSION,
    .size = sizeof(vek_audio_table),
    .driver = nullptr,
    .close = Exported::Close,
    .open =
        [](void* exported, const vek_audio_format* format, const vek_audio_events* events,
           const vek_audio_output** output) {
          *output = nullptr;
          return Result([&] {
            auto out = std::make_unique<ExportedOutput>(*events);
            out->output = Exported::Of(exported).Open(FormatFrom(*format), out->events);
            if (!out->output) return false;
            out->record = kExportedOutputCalls;
            out->record.output = out.get();
            *output = &out.release()->record;
            return true;
          });
        },
};

// ---- The layer's side ----------------------------------------------------------------------

// An output whose every call goes through a module's record.
class ImportedOutput final : public AudioOutput, Holds<vek_audio_output> {
 public:
  explicit ImportedOutput(const vek_audio_output* output) : Holds(output) {}

  bool Play(AudioSource& source, std::uint64_t first) override {
    const vek_audio_source record = {
        .size = sizeof(vek_audio_source),
        .context = &source,
        .frames = source.Frames(),
        .read = [](void* context, std::uint64_t from, std::uint8_t* out, std::size_t bytes) -> std::int32_t {
          return NoThrow(false, [&] { return static_cast<AudioSource*>(context)->Read(from, {out, bytes}); });
        },
    };
    return Done(record_->play(record_->output, &record, first));
  }
  std::uint64_t Stop() override { return record_->stop(record_->output); }
};

class ImportedAudio final : public AudioDriver, Holds<vek_audio_table> {
 public:
  explicit ImportedAudio(const vek_audio_table* table) : Holds(table) {}

  std::unique_ptr<AudioOutput> Open(const AudioFormat& format, AudioEvents& events) override {
    const vek_audio_format plain = {.is_float = format.type == SampleType::Float,
                                    .bits = format.bits,
                                    .channels = format.channels,
                                    .rate = format.rate};
    const vek_audio_events record = {
        .size = sizeof(vek_audio_events),
        .context = &events,
        .play_ended =
            [](void* context) { NoThrow([&] { static_cast<AudioEvents*>(context)->PlayEnded(); }); },
        .play_failed =
            [](void* context) { NoThrow([&] { static_cast<AudioEvents*>(context)->PlayFailed(); }); },
    };
    const vek_audio_output* output = nullptr;
    if (!Done(record_->open(record_->driver, &plain, &record, &output))) return nullptr;
    return Adopt<ImportedOutput>(output);
  }
};

}  // namespace

const vek_audio_table* ExportAudio(std::unique_ptr<AudioDriver> driver) {
  return Exported::Export(kExportedCalls, std::move(driver));
}

std::unique_ptr<AudioDriver> ImportAudio(const vek_audio_table* table) {
  return Import<ImportedAudio>(table, VEK_AUDIO_TABLE_VERSION);
}

}  // namespace vek::drivers
