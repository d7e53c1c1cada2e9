#include "platform/uChildren.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

TEST(Children, ParentIsReadPastAnyName) {
  struct TCase {
    const char* Line;
    pid_t Parent;
  };
  const TCase cases[] = {
      {"4242 (sparkfall) S 17 4242 17 0 -1", 17},
      {"4242 (a (b) c) ) R 1 4242", 1},  // a name may hold blanks and parentheses
      {"4242 (x) Z", -1},
      {"", -1},
      {"4242 sparkfall S 17", -1},
  };
  for (const TCase& c : cases) EXPECT_EQ(ParentInStat(c.Line), c.Parent) << c.Line;
}

// A child waiting to be ended is found both ways: in the thread's own list and by reading
// /proc, the way used where the kernel keeps no such list.
TEST(Children, AWaitingChildIsFound) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pause();
    _exit(0);
  }
  const auto has = [child](const std::vector<pid_t>& Found) {
    return std::find(Found.begin(), Found.end(), child) != Found.end();
  };
  EXPECT_TRUE(has(ChildProcesses()));
  EXPECT_TRUE(has(ChildrenOfThread(static_cast<pid_t>(syscall(SYS_gettid)))));
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_FALSE(has(ChildProcesses()));
}
