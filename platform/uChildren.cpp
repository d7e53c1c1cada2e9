#include "platform/uChildren.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

std::vector<pid_t> ChildrenOfThread(pid_t Thread) {
  std::ifstream listed("/proc/self/task/" + std::to_string(Thread) + "/children");
  if (!listed) return ChildProcesses();
  std::vector<pid_t> children;
  for (pid_t child = 0; listed >> child;) children.push_back(child);
  return children;
}

std::vector<pid_t> ChildProcesses() {
  std::vector<pid_t> children;
  const pid_t self = getpid();
  // Error codes rather than exceptions: this runs on the thread that watches a box at quit.
  std::error_code failed;
  for (std::filesystem::directory_iterator entry("/proc", failed), end; !failed && entry != end;
       entry.increment(failed)) {
    const std::string name = entry->path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry->path() / "stat");
    std::string line;
    // A process may end between the listing and the read: it then has no line.
    if (std::getline(stat, line) && ParentInStat(line) == self) children.push_back(std::stoi(name));
  }
  return children;
}

pid_t ParentInStat(const std::string& StatLine) {
  const size_t nameEnd = StatLine.rfind(')');
  if (nameEnd == std::string::npos) return -1;
  std::istringstream rest(StatLine.substr(nameEnd + 1));
  std::string state;
  long parent = -1;
  if (!(rest >> state >> parent) || parent < 0) return -1;
  return static_cast<pid_t>(parent);
}
