#include "platform/plChildGuard.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// The child's status, or -1 when it did not end normally.
int waitFor(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

// A forked child that opens files of its own and forks again: the
// grandchild must leave the files that took the program's pipe numbers
// alone (neither a stray id written into them nor closed).
TEST(ChildGuard, AChildForkingInTurnKeepsItsOwnFiles) {
  plChildGuardCloseOnFork("/nonexistent-guard-prefix/");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int own[2];
    if (::pipe(own) != 0) ::_exit(10);
    const pid_t grandchild = ::fork();
    if (grandchild < 0) ::_exit(11);
    if (grandchild == 0) ::_exit(0);
    if (waitFor(grandchild) != 0) ::_exit(12);
    // Nothing was written into the pipe, and both its ends are still open.
    const char mark = 'k';
    if (::write(own[1], &mark, 1) != 1) ::_exit(13);  // closed
    char got[8] = {};
    if (::read(own[0], got, sizeof got) != 1 || got[0] != mark) ::_exit(14);  // stray bytes
    ::_exit(0);
  }
  EXPECT_EQ(waitFor(child), 0) << "13: the child's pipe was closed by its own child; "
                                  "14: its own child wrote into it";
}
