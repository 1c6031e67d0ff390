// media_check.h: whether vek could show a picture file and play a sound file, read with
// the layer's own readers, and what each file is, in plain words.
#pragma once

#include <optional>
#include <string>

#include "drivers/audio.h"

namespace vekctl {

struct FileCheck {
  bool usable = false;  // vek could show (play) it
  std::string text;     // what the file is ("640x480, ..."), or why vek cannot use it
                        // ("is missing (...)", "cannot be read: ...", "is not ...")
};

// The picture at `path`: "640x480, 8 bits per pixel", or why not.
FileCheck CheckPicture(const std::string& path);
// The sound at `path`: "PCM 16-bit, stereo, 44100 Hz, 2.50 s", or why not; `format`
// receives the sound's format when it is usable.
FileCheck CheckSound(const std::string& path, vek::drivers::AudioFormat* format = nullptr);

}  // namespace vekctl
