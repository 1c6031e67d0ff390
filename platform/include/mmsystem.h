/* mmsystem.h: the Media Control Interface of the layer's Win32 subset: the "waveaudio"
** device opened on a wave file, played with a completion notification, and closed.
**
** Divided into: types; commands; flags; notifications; error codes; parameter blocks;
** wave format tags; the function. Include it after windows.h.
*/
#ifndef VEK_MMSYSTEM_H
#define VEK_MMSYSTEM_H

#include "windef.h"

/* ---- Types ------------------------------------------------------------------------------ */

typedef DWORD MCIERROR;   /* 0, or one of the MCIERR_* codes */
typedef UINT MCIDEVICEID; /* a small nonzero number naming an open device */

/* ---- Commands --------------------------------------------------------------------------- */

/* The layer carries out these three; any other command fails as unsupported. */
#define MCI_OPEN  0x0803
#define MCI_CLOSE 0x0804
#define MCI_PLAY  0x0806

/* ---- Flags ------------------------------------------------------------------------------ */

#define MCI_NOTIFY 0x00000001
#define MCI_WAIT   0x00000002
#define MCI_FROM   0x00000004
#define MCI_TO     0x00000008

#define MCI_OPEN_SHAREABLE  0x00000100
#define MCI_OPEN_ELEMENT    0x00000200
#define MCI_OPEN_ALIAS      0x00000400
#define MCI_OPEN_ELEMENT_ID 0x00000800
#define MCI_OPEN_TYPE_ID    0x00001000
#define MCI_OPEN_TYPE       0x00002000

/* ---- Notifications ---------------------------------------------------------------------- */

/* Posted to the window in dwCallback: wParam the code below, lParam the device identifier. */
#define MM_MCINOTIFY 0x03B9

#define MCI_NOTIFY_SUCCESSFUL 0x0001
#define MCI_NOTIFY_SUPERSEDED 0x0002
#define MCI_NOTIFY_ABORTED    0x0004
#define MCI_NOTIFY_FAILURE    0x0008

/* ---- Error codes ------------------------------------------------------------------------ */

#define MCIERR_BASE                   256
#define MCIERR_INVALID_DEVICE_ID      (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_KEYWORD   (MCIERR_BASE + 3)
#define MCIERR_UNRECOGNIZED_COMMAND   (MCIERR_BASE + 5)
#define MCIERR_HARDWARE               (MCIERR_BASE + 6)
#define MCIERR_INVALID_DEVICE_NAME    (MCIERR_BASE + 7)
#define MCIERR_OUT_OF_MEMORY          (MCIERR_BASE + 8)
#define MCIERR_DEVICE_OPEN            (MCIERR_BASE + 9)
#define MCIERR_CANNOT_LOAD_DRIVER     (MCIERR_BASE + 10)
#define MCIERR_DRIVER_INTERNAL        (MCIERR_BASE + 16)
#define MCIERR_MISSING_PARAMETER      (MCIERR_BASE + 17)
#define MCIERR_UNSUPPORTED_FUNCTION   (MCIERR_BASE + 18)
#define MCIERR_FILE_NOT_FOUND         (MCIERR_BASE + 19)
#define MCIERR_DEVICE_NOT_READY       (MCIERR_BASE + 20)
#define MCIERR_INTERNAL               (MCIERR_BASE + 21)
#define MCIERR_DRIVER                 (MCIERR_BASE + 22)
#define MCIERR_OUTOFRANGE             (MCIERR_BASE + 26)
#define MCIERR_FLAGS_NOT_COMPATIBLE   (MCIERR_BASE + 28)
#define MCIERR_DEVICE_TYPE_REQUIRED   (MCIERR_BASE + 31)
#define MCIERR_INVALID_FILE           (MCIERR_BASE + 40)
#define MCIERR_NULL_PARAMETER_BLOCK   (MCIERR_BASE + 41)
#define MCIERR_FILENAME_REQUIRED      (MCIERR_BASE + 48)
#define MCIERR_WAVE_OUTPUTSINUSE      (MCIERR_BASE + 64)
#define MCIERR_WAVE_OUTPUTSUNSUITABLE (MCIERR_BASE + 70)
#define MCIERR_FILE_READ              (MCIERR_BASE + 92)

/* ---- Parameter blocks ------------------------------------------------------------------- */

/* MCI_OPEN. */
typedef struct tagMCI_OPEN_PARMSA {
  DWORD_PTR dwCallback;    /* window for MCI_NOTIFY */
  MCIDEVICEID wDeviceID;   /* set on success: the identifier of the opened device */
  LPCSTR lpstrDeviceType;  /* the device type's name (MCI_OPEN_TYPE) */
  LPCSTR lpstrElementName; /* the file to open on it (MCI_OPEN_ELEMENT) */
  LPCSTR lpstrAlias;       /* a name for the device (MCI_OPEN_ALIAS) */
} MCI_OPEN_PARMSA, *PMCI_OPEN_PARMSA, *LPMCI_OPEN_PARMSA;
typedef MCI_OPEN_PARMSA MCI_OPEN_PARMS;
typedef LPMCI_OPEN_PARMSA LPMCI_OPEN_PARMS;

/* MCI_PLAY. */
typedef struct tagMCI_PLAY_PARMS {
  DWORD_PTR dwCallback; /* window for MCI_NOTIFY */
  DWORD dwFrom;         /* start position (MCI_FROM) */
  DWORD dwTo;           /* end position (MCI_TO) */
} MCI_PLAY_PARMS, *PMCI_PLAY_PARMS, *LPMCI_PLAY_PARMS;

VEK_STATIC_ASSERT(sizeof(MCIDEVICEID) == 4, "MCIDEVICEID is 32 bits");
VEK_STATIC_ASSERT(sizeof(void*) != 8 || sizeof(MCI_OPEN_PARMSA) == 40,
                  "MCI_OPEN_PARMSA is 40 bytes in a 64-bit process");
VEK_STATIC_ASSERT(sizeof(void*) != 8 || offsetof(MCI_OPEN_PARMSA, wDeviceID) == 8,
                  "wDeviceID follows the callback");
VEK_STATIC_ASSERT(sizeof(void*) != 8 || sizeof(MCI_PLAY_PARMS) == 16,
                  "MCI_PLAY_PARMS is 16 bytes in a 64-bit process");

/* ---- Wave format tags ------------------------------------------------------------------- */

#define WAVE_FORMAT_PCM        0x0001
#define WAVE_FORMAT_IEEE_FLOAT 0x0003
#define WAVE_FORMAT_EXTENSIBLE 0xFFFE

/* ---- The function ----------------------------------------------------------------------- */

/* Sends a command to a device (0 for MCI_OPEN); returns 0 or an MCIERR_* code. */
WINBASEAPI MCIERROR WINAPI mciSendCommandA(MCIDEVICEID IDDevice, UINT uMsg, DWORD_PTR fdwCommand,
                                           DWORD_PTR dwParam);

#endif
