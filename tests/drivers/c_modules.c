/* c_modules.c: the modules of c_modules.h. */
#include "c_modules.h"

#include <stdlib.h>

/* Implements two fake driver modules as tables of C function pointers, which a caller obtains from
   the two open functions. No callback reads its driver argument; what the tests check goes into
   two globals instead, so a test resets these before each case. Each table is allocated on the
   heap and released through its own close entry, which also counts the release. */
c_display_record c_display;
int c_audio_closes;

static void display_close(const vek_display_table* table) {
  ++c_display.closes;
  free((void*)table);
}
static SIZE screen_size(void* driver) {
  SIZE size = {640, 480};
  (void)driver;
  return size;
}
static int32_t work_area(void* driver, RECT* area) {
  (void)driver, (void)area;
  return 0;
}
static int32_t bits_per_pixel(void* driver) {
  (void)driver;
  return 32;
}
static void set_palette(void* driver, const PALETTEENTRY* colors, uint32_t count) {
  (void)driver;
  c_display.palette_count = count;
  /* An empty palette records 0, as count - 1 would wrap around and index far outside the array.
     With two colours the red comes from colors[1]. */
  c_display.palette_red = count ? colors[count - 1].peRed : 0;
}
static uint64_t create_window(void* driver, const vek_window_request* request) {
  (void)driver, (void)request;
  return 7;
}
static void move_window(void* driver, uint64_t window, const RECT* bounds) {
  (void)driver, (void)window, (void)bounds;
}
static void show_window(void* driver, uint64_t window, int32_t foreground) {
  (void)driver, (void)window, (void)foreground;
}
static void window_only(void* driver, uint64_t window) { (void)driver, (void)window; }
static void present(void* driver, uint64_t window, const vek_surface* surface) {
  (void)driver;
  c_display.presented_to = window;
  c_display.width = surface->width;
  c_display.height = surface->height;
  /* Takes rows as packed without padding and the surface as not empty: 3 x 2 reads pixels[5]. */
  c_display.corner = surface->pixels[surface->width * surface->height - 1];
  c_display.first_drawn = surface->drawn[0];
}
static int32_t event_fd(void* driver) {
  (void)driver;
  return -1;
}
static void dispatch(void* driver, const vek_display_events* events) {
  (void)driver;
  /* The context goes back unchanged with each event, and the test compares the events in this
     order. */
  events->exposed(events->context, 7);
  events->key_pressed(events->context, 7, 0x1B, 1);
  events->connection_lost(events->context);
}

const vek_display_table* c_display_open(uint32_t version, uint32_t size) {
  vek_display_table* table = calloc(1, sizeof *table);
  if (table == NULL) return NULL;
  /* Both values are stored unchecked, and the allocation stays sizeof *table whatever size says,
     so a test can pose as another version. */
  table->version = version;
  table->size = size;
  table->close = display_close;
  table->screen_size = screen_size;
  table->work_area = work_area;
  table->bits_per_pixel = bits_per_pixel;
  table->set_palette = set_palette;
  table->create_window = create_window;
  table->move_window = move_window;
  table->show_window = show_window;
  table->hide_window = window_only;
  table->present = present;
  table->destroy_window = window_only;
  table->event_fd = event_fd;
  table->dispatch = dispatch;
  return table;
}

static void audio_close(const vek_audio_table* table) {
  ++c_audio_closes;
  free((void*)table);
}
static int32_t open_output(void* driver, const vek_audio_format* format, const vek_audio_events* events,
                           const vek_audio_output** output) {
  (void)driver, (void)format, (void)events;
  *output = NULL;
  /* The refusal comes with a null output, so there is nothing to close. */
  return VEK_AUDIO_REFUSED;
}

const vek_audio_table* c_audio_open(uint32_t version, uint32_t size) {
  vek_audio_table* table = calloc(1, sizeof *table);
  if (table == NULL) return NULL;
  table->version = version;
  table->size = size;
  table->close = audio_close;
  table->open = open_output;
  return table;
}
