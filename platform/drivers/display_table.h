/* display_table.h: the boundary between the layer and a display module, in C.
**
** A module hands the layer a table of function pointers; only plain data crosses it, and each
** side allocates and frees its own memory, so a module built by another compiler or against
** another C++ runtime still works. The table starts with its version and its size: a later
** version only appends fields, and the four fields up to `close` stay where they are in every
** version. The layer takes a table of its own version or later, and closes any other. The
** records of calls back into the layer (the events) carry their own size, so that a later
** module can tell what an earlier layer gives; the plain records keep their layout in every
** version, a change to one being a new function.
*/
#ifndef VEK_DRIVERS_DISPLAY_TABLE_H
#define VEK_DRIVERS_DISPLAY_TABLE_H

#include <stdint.h>

#include "windef.h"
#include "wingdi.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VEK_DISPLAY_TABLE_VERSION 1

/* What a window has drawn, lent to the module for one call. */
typedef struct vek_surface {
  int32_t width;          /* pixels */
  int32_t height;         /* pixels */
  const uint32_t* pixels; /* width * height of 0x00RRGGBB, row by row from the top */
  const uint64_t* drawn;  /* (width * height + 63) / 64 words: bit i % 64 of word i / 64 is
                             set where pixel i was drawn; bits past the last pixel are clear */
} vek_surface;

typedef struct vek_window_request {
  RECT bounds;    /* outer rectangle in screen coordinates */
  DWORD style;    /* WS_* */
  DWORD ex_style; /* WS_EX_* */
} vek_window_request;

/* What a display reports, called only from `dispatch` on the caller's thread; `window` is the
** module's own name for a window, never 0. */
typedef struct vek_display_events {
  uint32_t size; /* sizeof(vek_display_events) as the layer knows it */
  void* context;
  void (*exposed)(void* context, uint64_t window);
  void (*activated)(void* context, uint64_t window, int32_t active);
  void (*close_requested)(void* context, uint64_t window);
  void (*key_pressed)(void* context, uint64_t window, uint32_t virtual_key, int32_t alt);
  void (*connection_lost)(void* context);
  void (*clicked)(void* context, uint64_t window, POINT at); /* at: window coordinates */
} vek_display_events;

typedef struct vek_display_table {
  uint32_t version; /* VEK_DISPLAY_TABLE_VERSION of the module */
  uint32_t size;    /* sizeof(vek_display_table) as the module knows it */
  void* driver;     /* the module's own, passed back in every call */
  /* Releases the driver and the table itself. */
  void (*close)(const struct vek_display_table* table);

  SIZE (*screen_size)(void* driver);
  int32_t (*work_area)(void* driver, RECT* area); /* 0 when there is none to give */
  int32_t (*bits_per_pixel)(void* driver);
  /* On a palette display, the system palette from index 0; `colors` is read during the call. */
  void (*set_palette)(void* driver, const PALETTEENTRY* colors, uint32_t count);
  uint64_t (*create_window)(void* driver, const vek_window_request* request); /* 0 when it cannot */
  void (*move_window)(void* driver, uint64_t window, const RECT* bounds);
  void (*show_window)(void* driver, uint64_t window, int32_t foreground);
  void (*hide_window)(void* driver, uint64_t window);
  void (*present)(void* driver, uint64_t window, const vek_surface* surface);
  void (*destroy_window)(void* driver, uint64_t window);
  /* A descriptor readable while events wait, or -1. */
  int32_t (*event_fd)(void* driver);
  /* Delivers every pending event to `events`; returns without waiting. */
  void (*dispatch)(void* driver, const vek_display_events* events);
} vek_display_table;

/* The entry point of a display module: a table for the default display, or NULL. */
typedef const vek_display_table* (*vek_display_module_open_fn)(void);
#define VEK_DISPLAY_MODULE_ENTRY "vek_display_module_open"

#ifdef __cplusplus
}
#endif

#endif
