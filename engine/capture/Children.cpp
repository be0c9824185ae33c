/*
 * Starts child processes with fork and execv, tracks each one by its pid and a pidfd, and relays
 * fixed-size window records from children to a window. StartChild learns of a failed chdir or exec
 * through a close-on-exec pipe. WaitChild, ChildEnded and KillChild each reap the child and reset
 * its pid to 0, so a later call on it returns at once. OpenWindowPipe hands out an inheritable
 * write end, and a detached thread posts each whole record it reads.
 */
#include "engine/capture/Children.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "engine/ipc/Ipc.h"
#include "mervane/EncoderBlocks.h"

namespace mervane {
namespace {

// Returns -1 on failure, which leaves the pidfd empty; WaitChild then skips the message wait and
// only calls waitpid.
int PidFdOpen(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

}  // namespace

ChildProcess StartChild(const std::string& program, const std::vector<std::string>& args,
                        const char* workDir) {
    // The pointers borrow the strings' buffers, which stay valid through execv in the child.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Tells the parent why exec failed; closed by a successful exec.
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {};
    UniqueFd reportRead(ends[0]);
    UniqueFd reportWrite(ends[1]);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Between fork and exec: only calls that are safe there, and no destructors (both ends
        // are close-on-exec, and _exit closes them otherwise).
        const int report = reportWrite.get();
        ipc::DieWithParent(parent);
        if (workDir && ::chdir(workDir) != 0) {
            int error = errno;
            [[maybe_unused]] ssize_t n = ::write(report, &error, sizeof(error));
            ::_exit(127);
        }
        ::execv(program.c_str(), argv.data());
        int error = errno;
        [[maybe_unused]] ssize_t n = ::write(report, &error, sizeof(error));
        ::_exit(127);
    }
    // The parent must drop its write end before reading. After a successful exec no write end is
    // left, so read returns 0 instead of blocking.
    reportWrite.Close();
    if (pid < 0) return {};
    int error = 0;
    ssize_t n;
    do {
        n = ::read(reportRead.get(), &error, sizeof(error));
    } while (n < 0 && errno == EINTR);
    reportRead.Close();
    // Only a whole errno value means failure; 0 bytes (end of file) means exec succeeded.
    if (n == sizeof(error)) {
        ::waitpid(pid, nullptr, 0);
        // Set after waitpid, so that call cannot overwrite it.
        errno = error;
        return {};
    }
    ChildProcess child;
    child.pid = pid;
    child.pidfd = UniqueFd(PidFdOpen(pid));
    if (child.pidfd) ::fcntl(child.pidfd.get(), F_SETFD, FD_CLOEXEC);
    return child;
}

int WaitChild(ChildProcess& child) {
    if (child.pid <= 0) return -1;
    if (child.pidfd) WaitServingSentMessages(child.pidfd.get(), -1);
    int status = -1;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    child.pidfd.Close();
    child.pid = 0;
    return status;
}

bool ChildEnded(ChildProcess& child, int* status) {
    if (child.pid <= 0) return true;
    int s = 0;
    // Returns 0 while the child runs. On -1 (an error), status gets -1 and the child is forgotten
    // anyway.
    const pid_t r = ::waitpid(child.pid, &s, WNOHANG);
    if (r == 0) return false;
    if (status) *status = r == child.pid ? s : -1;
    child.pidfd.Close();
    child.pid = 0;
    return true;
}

void KillChild(ChildProcess& child) {
    if (child.pid <= 0) return;
    ::kill(child.pid, SIGKILL);
    WaitChild(child);
}

int OpenWindowPipe(HWND target) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    // The write end goes to children: not close-on-exec.
    ::fcntl(ends[1], F_SETFD, 0);
    std::thread([readEnd = UniqueFd(ends[0]), target] {
        MervaneWindowRecord record;
        size_t have = 0;
        auto* bytes = reinterpret_cast<uint8_t*>(&record);
        for (;;) {
            // have counts the bytes of a record read so far, so short reads are joined into whole
            // records.
            const ssize_t n = ::read(readEnd.get(), bytes + have, sizeof(record) - have);
            if (n < 0 && errno == EINTR) continue;
            // End of file comes once every write end, in this process and in the children, is
            // closed; the thread then ends and closes the read end.
            if (n <= 0) break;
            have += static_cast<size_t>(n);
            if (have < sizeof(record)) continue;
            have = 0;
            PostMessage(target, record.message, static_cast<WPARAM>(record.wParam),
                        static_cast<LPARAM>(record.lParam));
        }
    }).detach();
    return ends[1];
}

}  // namespace mervane
