// mci.cpp: mciSendCommandA and the table of open devices.
//
// Only the "waveaudio" device exists, opened by type name on a wave file. Each command
// checks its flags against what it carries out: a flag it knows but does not do fails as
// unsupported, never silently. Identifiers are the smallest free numbers from 1, as the
// platform hands them out; a closed identifier may name a later device. Memory running out
// anywhere in a command is MCIERR_OUT_OF_MEMORY, and the tables stay as they were.
#include <mmsystem.h>
#include <strings.h>

#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "mci/testing.h"
#include "mci/wave_device.h"

namespace vek::mci {
namespace {

struct OpenDevice {
  std::mutex commands;                 // one command at a time on the device
  std::unique_ptr<WaveDevice> device;  // the device itself
};

struct DeviceTable {
  std::mutex mutex;                                         // guards `open`
  std::map<MCIDEVICEID, std::shared_ptr<OpenDevice>> open;  // by identifier
};

DeviceTable& Devices() {
  static DeviceTable table;
  return table;
}

std::shared_ptr<OpenDevice> FindDevice(MCIDEVICEID id) {
  DeviceTable& table = Devices();
  std::lock_guard lock(table.mutex);
  auto it = table.open.find(id);
  return it == table.open.end() ? nullptr : it->second;
}

MCIERROR OpenCommand(DWORD_PTR flags, MCI_OPEN_PARMSA* parms) {
  if (!parms) return MCIERR_NULL_PARAMETER_BLOCK;
  // Opening by type identifier, by an element identifier, shared or under an alias, and a
  // notification of the open itself are not carried out.
  constexpr DWORD_PTR kDone = MCI_OPEN_TYPE | MCI_OPEN_ELEMENT | MCI_WAIT;
  if (flags & ~kDone) return MCIERR_UNSUPPORTED_FUNCTION;
  if (!(flags & MCI_OPEN_TYPE) || !parms->lpstrDeviceType) return MCIERR_DEVICE_TYPE_REQUIRED;
  if (strcasecmp(parms->lpstrDeviceType, "waveaudio") != 0) return MCIERR_INVALID_DEVICE_NAME;
  if (!(flags & MCI_OPEN_ELEMENT) || !parms->lpstrElementName) return MCIERR_FILENAME_REQUIRED;

  DeviceTable& table = Devices();
  auto entry = std::make_shared<OpenDevice>();
  MCIDEVICEID id = 1;
  {
    // The identifier is taken while the file is read, so that no other open gets it; the
    // device's commands wait until the open is over.
    std::lock_guard lock(table.mutex);
    while (table.open.count(id)) ++id;
    entry->device = std::make_unique<WaveDevice>(id);
    table.open.emplace(id, entry);
    entry->commands.lock();
  }
  MCIERROR error;
  try {
    error = entry->device->Open(parms->lpstrElementName);
  } catch (const std::bad_alloc&) {
    error = MCIERR_OUT_OF_MEMORY;
  }
  if (error) entry->device.reset();
  entry->commands.unlock();
  if (error) {
    std::lock_guard lock(table.mutex);
    auto it = table.open.find(id);
    if (it != table.open.end() && it->second == entry) table.open.erase(it);
    return error;
  }
  parms->wDeviceID = id;
  return 0;
}

MCIERROR PlayCommand(WaveDevice& device, DWORD_PTR flags, const MCI_PLAY_PARMS* parms) {
  // Positions (MCI_FROM, MCI_TO) need time formats, which the device does not keep.
  if (flags & ~static_cast<DWORD_PTR>(MCI_NOTIFY | MCI_WAIT)) return MCIERR_UNSUPPORTED_FUNCTION;
  std::optional<HWND> notify;
  if (flags & MCI_NOTIFY) {
    if (!parms) return MCIERR_NULL_PARAMETER_BLOCK;
    notify = reinterpret_cast<HWND>(parms->dwCallback);
  }
  return device.Play(notify, flags & MCI_WAIT);
}

MCIERROR CloseCommand(MCIDEVICEID id, DWORD_PTR flags) {
  // A notification of the close itself is not carried out.
  if (flags & ~static_cast<DWORD_PTR>(MCI_WAIT)) return MCIERR_UNSUPPORTED_FUNCTION;
  std::shared_ptr<OpenDevice> entry;
  {
    DeviceTable& table = Devices();
    std::lock_guard lock(table.mutex);
    auto it = table.open.find(id);
    if (it == table.open.end()) return MCIERR_INVALID_DEVICE_ID;
    entry = std::move(it->second);
    table.open.erase(it);
  }
  std::lock_guard lock(entry->commands);
  entry->device.reset();
  return 0;
}

// Command numbers lie in 0x0800 to 0x0FFF; anything else is not a command at all.
bool IsCommand(UINT number) { return number >= 0x0800 && number <= 0x0FFF; }

}  // namespace
}  // namespace vek::mci

namespace vek::testing {

std::size_t OpenSoundDevices() {
  mci::DeviceTable& table = mci::Devices();
  std::lock_guard lock(table.mutex);
  return table.open.size();
}

}  // namespace vek::testing

namespace vek::mci {
namespace {

MCIERROR SendCommand(MCIDEVICEID IDDevice, UINT uMsg, DWORD_PTR fdwCommand, DWORD_PTR dwParam) {
  if (!IsCommand(uMsg)) return MCIERR_UNRECOGNIZED_COMMAND;
  if (uMsg == MCI_OPEN) return OpenCommand(fdwCommand, reinterpret_cast<MCI_OPEN_PARMSA*>(dwParam));
  if (uMsg == MCI_CLOSE) return CloseCommand(IDDevice, fdwCommand);

  std::shared_ptr<OpenDevice> entry = FindDevice(IDDevice);
  if (!entry) return MCIERR_INVALID_DEVICE_ID;
  // The device carries out nothing else.
  if (uMsg != MCI_PLAY) return MCIERR_UNSUPPORTED_FUNCTION;
  std::lock_guard lock(entry->commands);
  // The device was closed while this command waited for it.
  if (!entry->device) return MCIERR_INVALID_DEVICE_ID;
  return PlayCommand(*entry->device, fdwCommand, reinterpret_cast<const MCI_PLAY_PARMS*>(dwParam));
}

}  // namespace
}  // namespace vek::mci

MCIERROR WINAPI mciSendCommandA(MCIDEVICEID IDDevice, UINT uMsg, DWORD_PTR fdwCommand, DWORD_PTR dwParam) {
  try {
    return vek::mci::SendCommand(IDDevice, uMsg, fdwCommand, dwParam);
  } catch (const std::bad_alloc&) {
    return MCIERR_OUT_OF_MEMORY;
  }
}
