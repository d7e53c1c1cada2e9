// For the tests of what a user may and may not do to files: a check run in a child process,
// as an unprivileged user when the tests run as root.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

// Runs Check in a child process and returns what it returns ("" when all was well). As root,
// the child first becomes the unprivileged user "nobody", since root may write any file and
// what a user may not write could not be checked otherwise. Limits the child sets stay its own.
constexpr uid_t Nobody = 65534;
inline std::string InChild(bool AsNobody, const std::function<std::string()>& Check) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(out[0]);
    std::string result;
    if (AsNobody && geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(Nobody) != 0 || setuid(Nobody) != 0))
      result = "cannot become nobody";
    if (result.empty()) result = Check();
    if (write(out[1], result.data(), result.size()) < 0) _exit(2);
    _exit(0);
  }
  close(out[1]);
  std::string result;
  char buf[512];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) result.append(buf, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return "child ended by a signal";
  return result;
}
