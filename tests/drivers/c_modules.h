/* c_modules.h: a display and an audio module written in C, built by the C compiler, as a
** module from elsewhere would be; what the layer asked of them is recorded here. */
#ifndef VEK_TESTS_C_MODULES_H
#define VEK_TESTS_C_MODULES_H

#include "drivers/audio_table.h"
#include "drivers/display_table.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct c_display_record {
  int closes;             /* tables released */
  uint64_t presented_to;  /* the window of the last present */
  int32_t width, height;  /* its surface's size */
  uint32_t corner;        /* its last pixel */
  uint64_t first_drawn;   /* its first word of drawn bits */
  uint32_t palette_count; /* colours of the last palette */
  uint8_t palette_red;    /* the red of its last colour */
} c_display_record;

extern c_display_record c_display;
extern int c_audio_closes;

/* A display of 640 x 480 whose windows are all 7; its dispatch reports window 7 exposed,
** then key 0x1B with alt, then the connection lost. `version` and `size` go into the table. */
const vek_display_table* c_display_open(uint32_t version, uint32_t size);
/* An audio module without an output device. */
const vek_audio_table* c_audio_open(uint32_t version, uint32_t size);

#ifdef __cplusplus
}
#endif

#endif
