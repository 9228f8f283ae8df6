/*
 * Starts a child with fork and execve, drains its two output pipes side by side, then reaps it and
 * translates its status. Arguments and environment are laid out before the fork, so the child has
 * only system calls left to make. A failed pipe or fork throws in the caller, while a failed
 * directory change, identity change or exec inside the child appears as exit code 126 or 127.
 */
#include "tests/support/process_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace testing_support {
namespace {

// Removals come before additions, so a name in both env_unset and env_set ends up set. Inherited
// entries without '=' are dropped.
std::vector<std::string> BuildEnvironment(const ProcessOptions& options) {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    if (eq != std::string::npos)
      env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& name : options.env_unset)
    env.erase(name);
  for (const auto& [name, value] : options.env_set)
    env[name] = value;
  std::vector<std::string> flat;
  for (const auto& [name, value] : env)
    flat.push_back(name + "=" + value);
  return flat;
}

// The result points into the given strings and ends with the null that execve expects. The strings
// must outlive it and stay unchanged, hence the named locals in RunProcess.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings)
    pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ProcessResult RunProcess(const ProcessOptions& options) {
  if (options.argv.empty())
    throw std::invalid_argument("RunProcess: empty argv");
  std::vector<std::string> args = options.argv;
  std::vector<std::string> env = BuildEnvironment(options);
  std::vector<char*> argp = Pointers(args);
  std::vector<char*> envp = Pointers(env);

  int out_pipe[2], err_pipe[2];
  // Close-on-exec keeps the original pipe ends out of the new program. The copies dup2 makes on 1
  // and 2 do not inherit the flag and stay open.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));

  pid_t pid = fork();
  if (pid < 0)
    throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // The child: standard input from /dev/null, so no report ever waits for a key.
    int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0)
      dup2(null_fd, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // A session of its own: no controlling terminal, and a process group
    // that the deadline can kill whole.
    setsid();
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0)
      _exit(126);
    if (options.address_space_limit != 0) {
      rlimit limit{options.address_space_limit, options.address_space_limit};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (options.file_size_limit != 0) {
      rlimit limit{options.file_size_limit, options.file_size_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.umask >= 0)
      ::umask(static_cast<mode_t>(options.umask));
    // The group changes before the user, because after giving up root the process may no longer
    // change its groups.
    if (options.group_id >= 0 &&
        (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.group_id)) != 0))
      _exit(126);
    if (options.user_id >= 0 && setuid(static_cast<uid_t>(options.user_id)) != 0)
      _exit(126);
    // execve does not search PATH, so argv[0] must be a usable path. It returns only on failure,
    // and _exit then avoids running the parent's exit handlers and flushing its buffers a second
    // time.
    execve(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  // While the parent still held these write ends, its reads would never meet end of file and the
  // loop would run to the deadline.
  close(out_pipe[1]);
  close(err_pipe[1]);

  ProcessResult result;
  auto deadline = std::chrono::steady_clock::now() + options.deadline;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  if (options.stderr_reader_closed) {
    close(err_pipe[0]);
    // poll ignores a negative descriptor, so the slot can stay in the array; only standard output
    // is then waited for.
    fds[1].fd = -1;
    open_count = 1;
  }
  while (open_count > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) {
      result.hung = true;
      // The minus sign addresses the whole process group that setsid created, so the child's own
      // children die as well. Output read so far stays in the result.
      kill(-pid, SIGKILL);
      break;
    }
    // Waits at most a second at a time: 5000 ms left gives a wait of 1000, 400 ms left gives 400.
    // The cap also keeps the value within an int.
    int ready = poll(fds, 2, static_cast<int>(left < 1000 ? left : 1000));
    if (ready < 0 && errno != EINTR)
      break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up may arrive with data still in the pipe, so it leads to a read as well; the
      // stream is closed only once read returns 0 or a real error.
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
        continue;
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0)
      close(f.fd);

  int status = 0;
  rusage usage{};
  // A signal to the parent can interrupt the wait, which is then repeated. wait4 is used because
  // it also returns the child's resource usage, the source of max_resident_kb.
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.max_resident_kb = usage.ru_maxrss;
  result.exited = WIFEXITED(status);
  if (result.exited)
    result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status))
    result.term_signal = WTERMSIG(status);
  return result;
}

std::string Describe(const ProcessResult& result) {
  // Tested first because a child killed at the deadline also carries a signal number and would
  // otherwise read as "signal 9".
  if (result.hung)
    return "hung";
  if (result.term_signal != 0)
    return "signal " + std::to_string(result.term_signal);
  return "exit " + std::to_string(result.exit_code);
}

}  // namespace testing_support
