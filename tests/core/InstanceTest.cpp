// Single-instance registration across real processes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/UniqueFd.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

extern char** environ;

namespace {

// A running probe: its stdin keeps it alive, its stdout reports.
class Probe {
public:
    explicit Probe(std::vector<std::string> args) {
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC)) return;
        mervane::UniqueFd childIn(in[0]);
        stdin_ = mervane::UniqueFd(in[1]);
        if (::pipe2(out, O_CLOEXEC)) return;
        stdout_ = mervane::UniqueFd(out[0]);
        mervane::UniqueFd childOut(out[1]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, childIn.get(), STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, childOut.get(), STDOUT_FILENO);
        std::string path = testing_support::TestProgramPath("instance_probe");
        std::vector<char*> argv{path.data()};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Probe() { Finish(); }

    std::string Line() {
        std::string line;
        char c;
        while (::read(stdout_.get(), &c, 1) == 1 && c != '\n') line += c;
        return line;
    }

    int Finish() {
        stdin_.Close();
        stdout_.Close();
        int status = 0;
        if (pid_ > 0) ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    mervane::UniqueFd stdin_;
    mervane::UniqueFd stdout_;
};

TEST(Instance, LaterProcessesCountOnAndGetTheFirstWindow) {
    testing_support::IsolatedHome home;
    {
        Probe first({"set-window", "4660"});
        EXPECT_EQ(first.Line(), "1 0");
        EXPECT_EQ(first.Line(), "set");
        Probe second({});
        EXPECT_EQ(second.Line(), "2 4660");
        Probe third({});
        EXPECT_EQ(third.Line(), "3 4660");
        EXPECT_EQ(third.Finish(), 0);
        EXPECT_EQ(second.Finish(), 0);
        // The first one still runs, so the block lives on.
        Probe fourth({});
        EXPECT_EQ(fourth.Line(), "4 4660");
    }
    // Everyone has ended: the next start counts from 1 again.
    Probe again({});
    EXPECT_EQ(again.Line(), "1 0");
}

TEST(Instance, SecondStartBeforeTheFirstWindowGetsNoWindow) {
    testing_support::IsolatedHome home;
    Probe first({});
    EXPECT_EQ(first.Line(), "1 0");
    Probe second({});
    EXPECT_EQ(second.Line(), "2 0");
}

TEST(Instance, ManySimultaneousStartsGetDistinctCounts) {
    testing_support::IsolatedHome home;
    std::vector<std::unique_ptr<Probe>> probes;
    for (int i = 0; i < 12; ++i)
        probes.push_back(std::make_unique<Probe>(std::vector<std::string>{}));
    std::vector<bool> seen(13, false);
    for (auto& p : probes) {
        int count = std::stoi(p->Line());
        ASSERT_GE(count, 1);
        ASSERT_LE(count, 12);
        EXPECT_FALSE(seen[count]) << count;
        seen[count] = true;
    }
}

}  // namespace
