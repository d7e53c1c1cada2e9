// The child processes of this program, for ending them when it must end: a message box runs
// in one.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The children the kernel lists for one of this program's threads, or, where it keeps no
// such list (a kernel built without it), every process whose parent is this program.
std::vector<pid_t> ChildrenOfThread(pid_t Thread);

// Every process whose parent is this program, found by reading /proc.
std::vector<pid_t> ChildProcesses();

// The parent named in a /proc/<pid>/stat line ("pid (name) state ppid ..."; the name may hold
// blanks and parentheses), or -1 if the line is not one.
pid_t ParentInStat(const std::string& StatLine);
