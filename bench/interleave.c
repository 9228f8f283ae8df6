/* Times commands run by run in turn: one run of each command, then one of
 * each again, the order rotated every pass so that each command is as often
 * first as last. hyperfine runs all the runs of one command before the
 * next's, so a drift of the machine's speed over a few seconds lands on one
 * command of a ratio and not the other; here it lands on all of them.
 *
 *   interleave [-o FILE] [-i] WARMUP RUNS JSON COMMAND...
 *
 * Each COMMAND is split at spaces and started without a shell, its standard
 * output and error going to /dev/null, as `hyperfine -N` does; with -o its
 * standard output goes to FILE instead, emptied for every run, for a command
 * that does less when it sees /dev/null (`grep -c` stops at the first match).
 * JSON is written in the shape of hyperfine's export (results: command, mean,
 * median, min, max, user, system, times; seconds), so the report reads both
 * alike. A command that fails ends the timing with exit 1; with -i an exit
 * code other than 0 counts as a run (a check that reports problems), and
 * only a death by signal ends it. */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

extern char** environ;

struct Command {
  const char* text;
  char* argv[64];
  double* times;
  double user;
  double system;
};

static void Split(struct Command* c, const char* text) {
  char* copy = strdup(text);
  int n = 0;
  for (char* word = strtok(copy, " "); word != NULL && n < 63; word = strtok(NULL, " ")) {
    c->argv[n++] = word;
  }
  c->argv[n] = NULL;
  c->text = text;
}

static const char* g_output = "/dev/null";
static int g_any_exit_code = 0;

static double Seconds(const struct timeval* t) {
  return (double)t->tv_sec + (double)t->tv_usec / 1e6;
}

/* One run: wall time in seconds; user and system time added to the command's. */
static double Run(struct Command* c) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, g_output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  struct timespec start, end;
  pid_t pid;
  int status = 0;
  struct rusage usage;
  clock_gettime(CLOCK_MONOTONIC, &start);
  if (posix_spawnp(&pid, c->argv[0], &files, NULL, c->argv, environ) != 0) {
    fprintf(stderr, "interleave: cannot start %s\n", c->text);
    exit(1);
  }
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      (WEXITSTATUS(status) != 0 && !g_any_exit_code)) {
    fprintf(stderr, "interleave: %s failed\n", c->text);
    exit(1);
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  posix_spawn_file_actions_destroy(&files);
  c->user += Seconds(&usage.ru_utime);
  c->system += Seconds(&usage.ru_stime);
  return (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
}

static int ByValue(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static void JsonString(FILE* out, const char* s) {
  fputc('"', out);
  for (; *s; ++s) {
    if (*s == '"' || *s == '\\') {
      fputc('\\', out);
    }
    fputc(*s, out);
  }
  fputc('"', out);
}

int main(int argc, char** argv) {
  while (argc > 1 && argv[1][0] == '-') {
    if (strcmp(argv[1], "-o") == 0 && argc > 2) {
      g_output = argv[2];
      argv += 2;
      argc -= 2;
    } else if (strcmp(argv[1], "-i") == 0) {
      g_any_exit_code = 1;
      argv += 1;
      argc -= 1;
    } else {
      break;
    }
  }
  if (argc < 5) {
    fprintf(stderr, "usage: interleave [-o FILE] [-i] WARMUP RUNS JSON COMMAND...\n");
    return 2;
  }
  const int warmup = atoi(argv[1]);
  const int runs = atoi(argv[2]);
  const int count = argc - 4;
  if (runs <= 0 || warmup < 0) {
    fprintf(stderr, "interleave: WARMUP must be 0 or more and RUNS 1 or more\n");
    return 2;
  }
  struct Command* commands = calloc((size_t)count, sizeof *commands);
  for (int i = 0; i < count; ++i) {
    Split(&commands[i], argv[4 + i]);
    commands[i].times = calloc((size_t)runs, sizeof(double));
  }
  for (int pass = 0; pass < warmup; ++pass) {
    for (int i = 0; i < count; ++i) {
      Run(&commands[i]);
    }
  }
  for (int i = 0; i < count; ++i) {
    commands[i].user = commands[i].system = 0;
  }
  for (int pass = 0; pass < runs; ++pass) {
    for (int k = 0; k < count; ++k) {
      struct Command* c = &commands[(pass + k) % count];
      c->times[pass] = Run(c);
    }
  }
  FILE* out = fopen(argv[3], "w");
  if (out == NULL) {
    fprintf(stderr, "interleave: cannot write %s\n", argv[3]);
    return 1;
  }
  fputs("{\"results\": [", out);
  for (int i = 0; i < count; ++i) {
    struct Command* c = &commands[i];
    double* sorted = malloc((size_t)runs * sizeof(double));
    memcpy(sorted, c->times, (size_t)runs * sizeof(double));
    qsort(sorted, (size_t)runs, sizeof(double), ByValue);
    double sum = 0;
    for (int r = 0; r < runs; ++r) {
      sum += sorted[r];
    }
    const double median =
        runs % 2 ? sorted[runs / 2] : (sorted[runs / 2 - 1] + sorted[runs / 2]) / 2;
    fprintf(out, "%s\n {\"command\": ", i ? "," : "");
    JsonString(out, c->text);
    fprintf(out,
            ", \"mean\": %.9f, \"median\": %.9f, \"min\": %.9f, \"max\": %.9f, "
            "\"user\": %.9f, \"system\": %.9f, \"times\": [",
            sum / runs, median, sorted[0], sorted[runs - 1], c->user / runs, c->system / runs);
    for (int r = 0; r < runs; ++r) {
      fprintf(out, "%s%.9f", r ? ", " : "", c->times[r]);
    }
    fputs("]}", out);
    free(sorted);
  }
  fputs("\n]}\n", out);
  return fclose(out) == 0 ? 0 : 1;
}
