/* The peak memory of a command to the page: the largest resident set of the
 * command, or of any process it starts, read from /proc/PID/smaps_rollup (a
 * walk of the page tables) at every point where it can shrink: the entry of
 * each munmap, mremap, madvise, brk, mmap, execve, exit and exit_group, and
 * the exit itself. A seccomp filter stops the command at those calls alone,
 * so that it runs at nearly its own speed.
 *
 * The kernel's own high-water mark, which `/usr/bin/time -v` reports as the
 * maximum resident set, sums per-CPU counters that it folds in 32 pages at a
 * time here, so it moves in steps of 128 KiB: a program that touches 8 pages
 * more can show 128 KiB more, one that touches 16 more none. This one also
 * tells the anonymous memory (heap, stack, buffers) from the pages of the
 * files mapped in (the program's own code and data).
 *
 *   peak_memory OUTPUT COMMAND [ARGUMENT...]
 *
 * runs COMMAND with this program's standard input, output and error, traced,
 * and writes "RSS ANONYMOUS FILE" (KiB, at the moment the resident set was
 * largest) to OUTPUT. It exits with the command's exit code, or 128 and the
 * signal that ended it. */
#include <errno.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

struct Peak {
  long rss;
  long anonymous;
};

static struct Peak g_peak;

/* The resident set of `pid` now, kept when it is the largest yet. */
static void Sample(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/smaps_rollup", (int)pid);
  FILE* f = fopen(path, "r");
  if (f == NULL) {
    return;
  }
  char line[256];
  long rss = -1;
  long anonymous = 0;
  while (fgets(line, sizeof line, f) != NULL) {
    long kib;
    if (sscanf(line, "Rss: %ld kB", &kib) == 1) {
      rss = kib;
    } else if (sscanf(line, "Anonymous: %ld kB", &kib) == 1) {
      anonymous = kib;
    }
  }
  fclose(f);
  if (rss > g_peak.rss) {
    g_peak.rss = rss;
    g_peak.anonymous = anonymous;
  }
}

/* The system calls at whose entry the resident set can be at its largest:
 * those that give memory back, and the ends of a process and of its image.
 * The filter hands each to the tracer and lets every other one pass. */
static int StopAtTheCallsThatMayShrink(void) {
#define STOP_AT(nr) \
  BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, (nr), 0, 1), BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE)
  struct sock_filter code[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      STOP_AT(SYS_munmap),
      STOP_AT(SYS_mremap),
      STOP_AT(SYS_madvise),
      STOP_AT(SYS_brk),
      STOP_AT(SYS_mmap),
      STOP_AT(SYS_execve),
      STOP_AT(SYS_exit),
      STOP_AT(SYS_exit_group),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
#undef STOP_AT
  struct sock_fprog program = {(unsigned short)(sizeof code / sizeof code[0]), code};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
    return -1;
  }
  return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program);
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: peak_memory OUTPUT COMMAND [ARGUMENT...]\n");
    return 2;
  }
  const pid_t child = fork();
  if (child < 0) {
    perror("peak_memory: fork");
    return 2;
  }
  if (child == 0) {
    ptrace(PTRACE_TRACEME, 0, NULL, NULL);
    raise(SIGSTOP);
    if (StopAtTheCallsThatMayShrink() != 0) {
      fprintf(stderr, "peak_memory: no seccomp filter: %s\n", strerror(errno));
      _exit(127);
    }
    execvp(argv[2], argv + 2);
    fprintf(stderr, "peak_memory: %s: %s\n", argv[2], strerror(errno));
    _exit(127);
  }
  int status;
  if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
    fprintf(stderr, "peak_memory: the command did not stop to be traced\n");
    return 2;
  }
  ptrace(PTRACE_SETOPTIONS, child, NULL,
         (void*)(long)(PTRACE_O_TRACESECCOMP | PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC |
                       PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK | PTRACE_O_TRACECLONE |
                       PTRACE_O_EXITKILL));
  ptrace(PTRACE_CONT, child, NULL, NULL);
  /* Before its exec the child is a copy of this program: not measured. */
  int started = 0;
  int code = 0;
  for (;;) {
    const pid_t pid = waitpid(-1, &status, __WALL);
    if (pid < 0) {
      if (errno == EINTR) {
        continue;
      }
      break; /* no traced process is left */
    }
    if (WIFEXITED(status) || WIFSIGNALED(status)) {
      if (pid == child) {
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      continue;
    }
    if (!WIFSTOPPED(status)) {
      continue;
    }
    const int signal = WSTOPSIG(status);
    const int event = status >> 16;
    int pass = 0;
    if (signal == SIGTRAP && event != 0) {
      if (event == PTRACE_EVENT_EXEC && pid == child) {
        started = 1;
      } else if ((event == PTRACE_EVENT_SECCOMP || event == PTRACE_EVENT_EXIT) && started) {
        Sample(pid);
      }
    } else if (signal != SIGSTOP) {
      pass = signal; /* the process's own signal, delivered */
    }
    ptrace(PTRACE_CONT, pid, NULL, (void*)(long)pass);
  }
  FILE* out = fopen(argv[1], "w");
  if (out == NULL) {
    perror(argv[1]);
    return 2;
  }
  fprintf(out, "%ld %ld %ld\n", g_peak.rss, g_peak.anonymous, g_peak.rss - g_peak.anonymous);
  fclose(out);
  return code;
}
