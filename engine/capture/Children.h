// The encoder processes as the engine starts and watches them, and the pipes through which they
// send window messages.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "engine/platform/Messages.h"
#include "engine/platform/UniqueFd.h"

namespace mervane {

// A started child process. The child dies with the engine's process (even when that is killed)
// and inherits every descriptor that is not close-on-exec.
struct ChildProcess {
    pid_t pid = 0;
    UniqueFd pidfd;  // readable once the child has ended
};

// Starts program with args (argv[0] is the program itself). workDir: null to inherit. On failure
// the returned pid is 0 and errno tells why (exec failures included).
ChildProcess StartChild(const std::string& program, const std::vector<std::string>& args,
                        const char* workDir = nullptr);
// Waits for the child's end, serving messages sent to the calling thread meanwhile; returns its
// exit status as waitpid gives it (-1 when unknown) and forgets the child.
int WaitChild(ChildProcess& child);
// True when the child has ended (it is then reaped and forgotten; status receives its status).
bool ChildEnded(ChildProcess& child, int* status = nullptr);
// Kills the child and waits for it.
void KillChild(ChildProcess& child);

// A window handle for children: the write end of a pipe (inheritable) whose records are posted to
// `target` by a relay thread until every write end is closed. Returns the write end, -1 on failure.
int OpenWindowPipe(HWND target);

}  // namespace mervane
