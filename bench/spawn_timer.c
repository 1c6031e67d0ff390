/* spawn_timer.c: times whole processes. Runs each command in turn, round after round, so
** that the machine's drift hits them all alike, and prints each command's median wall time
** in microseconds, one line per command. Each round runs the commands in an order of its
** own (shuffled, the same for every run of the tool), so that no command always follows
** the same one: a process runs faster after a small one than after a large one.
**
** Usage: spawn_timer ROUNDS -- [NAME=VALUE...] COMMAND... [-- [NAME=VALUE...] COMMAND...]
** Settings before a command are added to the environment of that command only, so that no
** wrapper process is timed with it.
*/
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

static int compare(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

/* A linear congruential generator (Knuth's MMIX constants): the orders of the rounds. */
static unsigned next_random(unsigned long long* state) {
  *state = *state * 6364136223846793005ULL + 1442695040888963407ULL;
  return (unsigned)(*state >> 33);
}

static double now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

int main(int argc, char** argv) {
  enum { MAX_COMMANDS = 8 };
  char** commands[MAX_COMMANDS];
  char** environments[MAX_COMMANDS];
  int count = 0;

  if (argc < 4 || strcmp(argv[2], "--") != 0) {
    fprintf(stderr, "usage: %s ROUNDS -- COMMAND... [-- COMMAND...]\n", argv[0]);
    return 2;
  }
  const int rounds = atoi(argv[1]);
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "--") == 0) {
      argv[i] = NULL;
      if (count == MAX_COMMANDS || i + 1 >= argc) return 2;
      commands[count++] = &argv[i + 1];
    }
  }

  size_t inherited = 0;
  while (environ[inherited] != NULL) inherited++;
  for (int c = 0; c < count; c++) {
    int settings = 0;
    while (commands[c][settings] != NULL && strchr(commands[c][settings], '=') != NULL) settings++;
    if (commands[c][settings] == NULL) return 2;
    char** env = calloc(inherited + settings + 1, sizeof *env);
    if (env == NULL) return 1;
    memcpy(env, commands[c], settings * sizeof *env);
    memcpy(env + settings, environ, inherited * sizeof *env);
    environments[c] = env;
    commands[c] += settings;
  }

  double* times = calloc((size_t)rounds * count, sizeof *times);
  if (times == NULL) return 1;
  unsigned long long seed = 1;
  for (int r = 0; r < rounds; r++) {
    int order[MAX_COMMANDS];
    for (int c = 0; c < count; c++) order[c] = c;
    for (int c = count - 1; c > 0; c--) {
      const int other = (int)(next_random(&seed) % (unsigned)(c + 1));
      const int kept = order[c];
      order[c] = order[other];
      order[other] = kept;
    }
    for (int turn = 0; turn < count; turn++) {
      const int c = order[turn];
      pid_t pid;
      int status;
      const double start = now_us();
      if (posix_spawn(&pid, commands[c][0], NULL, NULL, commands[c], environments[c]) != 0) {
        perror(commands[c][0]);
        return 1;
      }
      waitpid(pid, &status, 0);
      times[c * rounds + r] = now_us() - start;
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "%s did not exit with 0\n", commands[c][0]);
        return 1;
      }
    }
  }
  for (int c = 0; c < count; c++) {
    qsort(times + c * rounds, rounds, sizeof *times, compare);
    printf("%.1f\n", times[c * rounds + rounds / 2]);
  }
  return 0;
}
