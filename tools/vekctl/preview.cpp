// preview.cpp: the popup of one entry, now. The entry's paths are read by the program's
// ReadEntryFiles (or, for today's entry, its SelectTodaysEntry) on a private copy of the
// hive, so no gate runs and the day stamp is not written; then the program's own dialog
// comes up as WinMain opens it.
#include "preview.h"

#include <windows.h>

#include <string>

#include "devices.h"
#include "dry_run.h"
#include "failure.h"
#include "media_check.h"
#include "popup/popup_dialog.h"
#include "run/settings.h"
#include "time_text.h"

namespace vekctl {
int Preview(std::optional<int> number) {
  std::string entry;
  {
    DryRun run;
    const Decision d = number ? run.Entry(*number) : run.Choose(Now());
    if (!d.shows) {
      if (!number && !d.entry) {
        throw Failure{
            "no entry is chosen for today (see vekctl status); name one: vekctl "
            "preview N",
            1};
      }
      throw Failure{
          "entry " + d.entry.value_or("?") +
              (d.entry_key != ERROR_SUCCESS ? " does not exist" : " lacks its picture or sound path"),
          1};
    }
    entry = *d.entry;
  }
  // The copy is gone; PicturePath and SoundPath keep what the program read.
  vek::drivers::AudioFormat format;
  const FileCheck picture = CheckPicture(PicturePath);
  const FileCheck sound = CheckSound(SoundPath, &format);
  if (!picture.usable) throw Failure{"entry " + entry + "'s picture " + PicturePath + " " + picture.text, 1};
  if (!sound.usable) throw Failure{"entry " + entry + "'s sound " + SoundPath + " " + sound.text, 1};
  const Reach display = ProbeDisplay();
  if (!display.ok) throw Failure{"cannot show the popup: " + display.text, 1};
  const Reach device = ProbeSoundDevice(format);
  if (!device.ok) throw Failure{"cannot play the sound: " + device.text, 1};

  if (DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(101), nullptr, PopupDialogProc, 0) == -1) {
    throw Failure{"the popup could not be opened on the display", 1};
  }
  return 0;
}

}  // namespace vekctl
