/* device_writes.c: an LD_PRELOAD shim that notes when a sound back end took sound from
** SDL. Each call that hands samples to a device (PulseAudio's pa_stream_write, ALSA's
** snd_pcm_writei, PipeWire's pw_stream_queue_buffer, and fwrite for SDL's disk driver) is
** timed as it returns, on the kernel's monotonic clock read by a raw system call (so that
** a preloaded clock cannot move it); when the samples are not all silence, the time in
** nanoseconds is appended as a line to the file named by VEK_DEVICE_LOG. The last line of a
** run is when the device took the sound's last frame, for a sound with no silent sample.
**
** PipeWire's stream is different: SDL queues a buffer from the server's cycle, and the
** server has taken it when a later cycle dequeues the next one; so a sounding buffer's
** time is that of the next pw_stream_dequeue_buffer. SDL opens PipeWire's library itself
** and looks its functions up by name, so the shim hands SDL its own two functions from
** dlsym.
*/
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

static int sounding(const void* data, size_t bytes) {
  const unsigned char* p = data;
  for (size_t i = 0; i < bytes; i++)
    if (p[i] != 0) return 1;
  return 0;
}

/* Notes the time now, when the samples taken were not all silence. */
static void note(int sound) {
  if (!sound) return;
  struct timespec t;
  syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &t);
  static int log_fd = -2;
  if (log_fd == -2) {
    const char* path = getenv("VEK_DEVICE_LOG");
    log_fd = path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
  }
  if (log_fd < 0) return;
  char line[32];
  const int n = snprintf(line, sizeof line, "%lld\n", (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
  if (write(log_fd, line, (size_t)n) < 0) return;
}

/* dlsym's answers are object pointers; ISO C has no conversion between them and function
** pointers, so the bits are copied (POSIX promises they are the same). */
static void bind(void* slot, void* found) { memcpy(slot, &found, sizeof found); }

static void* as_object(void (*function)(void)) {
  void* object;
  memcpy(&object, &function, sizeof object);
  return object;
}

/* The library a back end's function lives in, already loaded by SDL. */
static void* real(const char* library, const char* name) {
  void* handle = dlopen(library, RTLD_NOLOAD | RTLD_LAZY);
  return handle ? dlsym(handle, name) : NULL;
}

typedef struct pa_stream pa_stream;
int pa_stream_write(pa_stream* s, const void* data, size_t bytes, void (*free_cb)(void*), int64_t offset,
                    int seek) {
  static int (*f)(pa_stream*, const void*, size_t, void (*)(void*), int64_t, int);
  if (!f) bind(&f, real("libpulse.so.0", "pa_stream_write"));
  const int result = f(s, data, bytes, free_cb, offset, seek);
  if (result == 0) note(sounding(data, bytes));
  return result;
}

typedef struct snd_pcm snd_pcm_t;
long snd_pcm_frames_to_bytes(snd_pcm_t* pcm, long frames);
long snd_pcm_writei(snd_pcm_t* pcm, const void* buffer, unsigned long frames) {
  static long (*f)(snd_pcm_t*, const void*, unsigned long);
  static long (*to_bytes)(snd_pcm_t*, long);
  if (!f) bind(&f, real("libasound.so.2", "snd_pcm_writei"));
  if (!to_bytes) bind(&to_bytes, real("libasound.so.2", "snd_pcm_frames_to_bytes"));
  const long taken = f(pcm, buffer, frames);
  if (taken > 0) note(sounding(buffer, (size_t)to_bytes(pcm, taken)));
  return taken;
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
  static size_t (*f)(const void*, size_t, size_t, FILE*);
  if (!f) bind(&f, dlsym(RTLD_NEXT, "fwrite"));
  const size_t written = f(data, size, count, stream);
  if (stream != stdout && stream != stderr) note(sounding(data, written * size));
  return written;
}

/* PipeWire's buffers, as far as the shim reads them. */
struct spa_chunk {
  uint32_t offset;
  uint32_t size;
  int32_t stride;
  int32_t flags;
};
struct spa_data {
  uint32_t type;
  uint32_t flags;
  int64_t fd;
  uint32_t mapoffset;
  uint32_t maxsize;
  void* data;
  struct spa_chunk* chunk;
};
struct spa_buffer {
  uint32_t n_metas;
  uint32_t n_datas;
  void* metas;
  struct spa_data* datas;
};
struct pw_buffer {
  struct spa_buffer* buffer;
  void* user_data;
  uint64_t size;
};

static int (*real_queue_buffer)(void*, struct pw_buffer*);
static struct pw_buffer* (*real_dequeue_buffer)(void*);
static int queued_sound; /* a sounding buffer was queued and not yet taken */

static struct pw_buffer* dequeue_buffer(void* stream) {
  struct pw_buffer* buffer = real_dequeue_buffer(stream);
  if (buffer) {
    note(queued_sound);
    queued_sound = 0;
  }
  return buffer;
}

static int queue_buffer(void* stream, struct pw_buffer* buffer) {
  /* Looked at before it is queued: once queued, the buffer is the server's. */
  int sound = 0;
  if (buffer && buffer->buffer && buffer->buffer->n_datas > 0) {
    const struct spa_data* d = &buffer->buffer->datas[0];
    if (d->data && d->chunk) sound = sounding((const char*)d->data + d->chunk->offset, d->chunk->size);
  }
  const int result = real_queue_buffer(stream, buffer);
  if (result >= 0) queued_sound = sound;
  return result;
}

void* dlsym(void* handle, const char* name) {
  static void* (*f)(void*, const char*);
  if (!f) bind(&f, dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.34"));
  if (!f) bind(&f, dlvsym(RTLD_NEXT, "dlsym", "GLIBC_2.2.5"));
  void* found = f(handle, name);
  if (found && strcmp(name, "pw_stream_queue_buffer") == 0) {
    bind(&real_queue_buffer, found);
    return as_object((void (*)(void))queue_buffer);
  }
  if (found && strcmp(name, "pw_stream_dequeue_buffer") == 0) {
    bind(&real_dequeue_buffer, found);
    return as_object((void (*)(void))dequeue_buffer);
  }
  return found;
}
