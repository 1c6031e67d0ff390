/* audio_table.h: the boundary between the layer and an audio module, in C.
**
** As with a display module (display_table.h): plain data and function pointers, each side
** owning its own memory, a version and a size first, later versions appending fields, the
** records of calls back into the layer marked with their own size. The
** module reads the sound through the layer's source as it plays and reports through the
** layer's events, from its own threads.
*/
#ifndef VEK_DRIVERS_AUDIO_TABLE_H
#define VEK_DRIVERS_AUDIO_TABLE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VEK_AUDIO_TABLE_VERSION 1

/* What an output's `open` and `play` give. */
#define VEK_AUDIO_DONE      0 /* opened, or started */
#define VEK_AUDIO_REFUSED   1 /* no output device, or it cannot start the play */
#define VEK_AUDIO_NO_MEMORY 2 /* memory ran out */

/* Frames as a wave file stores them: little-endian samples, channels interleaved. */
typedef struct vek_audio_format {
  int32_t is_float; /* 0: unsigned for 8 bits, signed for 16, 24 and 32; else IEEE 754 */
  int32_t bits;     /* of one sample: 8, 16, 24, 32 or 64 */
  int32_t channels; /* samples in a frame, 1 to 8 */
  int32_t rate;     /* frames per second */
} vek_audio_format;

/* The frames of one sound. `read` fills `bytes`, a whole number of frames, from frame `first`
** on, inside the sound; it gives 0 when they cannot be read. */
typedef struct vek_audio_source {
  uint32_t size; /* sizeof(vek_audio_source) as the layer knows it */
  void* context;
  uint64_t frames; /* whole frames in the sound */
  int32_t (*read)(void* context, uint64_t first, uint8_t* out, size_t bytes);
} vek_audio_source;

/* At most one of these per play, never after `stop` or `close` of its output has returned. */
typedef struct vek_audio_events {
  uint32_t size; /* sizeof(vek_audio_events) as the layer knows it */
  void* context;
  void (*play_ended)(void* context);  /* the device has taken the last frame */
  void (*play_failed)(void* context); /* the device failed or the sound could not be read */
} vek_audio_events;

/* One open output, from the table's `open`. */
typedef struct vek_audio_output {
  void* output; /* the module's own, passed back in every call */
  /* Plays `source` from frame `first` to its end, stopping a play still going first. The
  ** record is copied; its context stays valid until the play has ended or `stop` has
  ** returned. VEK_AUDIO_DONE, or why it did not start. */
  int32_t (*play)(void* output, const vek_audio_source* source, uint64_t first);
  /* Stops at once; the frames of the play that the device had taken. */
  uint64_t (*stop)(void* output);
  /* Stops any play, releases the device, the output and this record. */
  void (*close)(const struct vek_audio_output* output);
} vek_audio_output;

typedef struct vek_audio_table {
  uint32_t version; /* VEK_AUDIO_TABLE_VERSION of the module */
  uint32_t size;    /* sizeof(vek_audio_table) as the module knows it */
  void* driver;     /* the module's own, passed back in every call */
  /* Releases the driver and the table itself; no output may still be open. */
  void (*close)(const struct vek_audio_table* table);

  /* An output for `format` reporting to `events` (copied; its context outlives the output)
  ** into `*output`: VEK_AUDIO_DONE, or why there is none. */
  int32_t (*open)(void* driver, const vek_audio_format* format, const vek_audio_events* events,
                  const vek_audio_output** output);
} vek_audio_table;

/* The entry point of an audio module: a table, or NULL. */
typedef const vek_audio_table* (*vek_audio_module_open_fn)(void);
#define VEK_AUDIO_MODULE_ENTRY "vek_audio_module_open"

#ifdef __cplusplus
}
#endif

#endif
