/* command_env.h: the "[NAME=VALUE...] COMMAND..." tail of a benchmark tool's arguments, as the
** environment and argument list to start the command with. */
#ifndef VEK_BENCH_COMMAND_ENV_H
#define VEK_BENCH_COMMAND_ENV_H

#include <stdlib.h>
#include <string.h>

extern char** environ;

/* Points `*command` past the settings at the start of `args` and returns the environment to
** run it in: those settings first, then the inherited ones. NULL when no command follows the
** settings or memory runs out. */
static char** command_environment(char** args, char*** command) {
  int settings = 0;
  while (args[settings] != NULL && strchr(args[settings], '=') != NULL) settings++;
  if (args[settings] == NULL) return NULL;
  size_t inherited = 0;
  while (environ[inherited] != NULL) inherited++;
  char** env = calloc(inherited + settings + 1, sizeof *env);
  if (env == NULL) return NULL;
  memcpy(env, args, settings * sizeof *env);
  memcpy(env + settings, environ, inherited * sizeof *env);
  *command = args + settings;
  return env;
}

#endif
