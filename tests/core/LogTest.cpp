#include "engine/core/Log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/core/LoggedRun.h"

namespace mervane {
namespace {

using testing_support::IsolatedHome;
using testing_support::LogFilePath;
using testing_support::ReadText;
using testing_support::RunInChild;
using testing_support::RunLogged;

TEST(Log, StartsWithTheTimeBetweenTwoRulesAndAnEmptyLine) {
    IsolatedHome home;
    RunLogged(home, [] {});
    std::string log = ReadText(LogFilePath(home));
    std::regex header(
        "={44}\n[0-9]{4}/[0-9]{1,2}/[0-9]{1,2} [0-9]{1,2}:[0-9]{1,2}:[0-9]{1,2}\\.[0-9]{3}\n"
        "={44}\n\n");
    EXPECT_TRUE(std::regex_match(log, header)) << log;
}

TEST(Log, PrefixesByLevel) {
    IsolatedHome home;
    std::string log = RunLogged(home, [] {
        LogMessage(kLogError, "error %d\n", 1);
        LogMessage(kLogInfo, "info %s\n", "x");
        LogMessage(kLogWarning, "warn\n");
        LogMessage(kLogPlain, "plain\n");
        LogRaw("raw\n");
        LogFailedCall(0x80004005L, "pFlash->Play()", "Flash.cpp", 412);
    });
    EXPECT_EQ(log,
              " *** error 1\n"
              "     info x\n"
              "  *  warn\n"
              "     plain\n"
              "raw\n"
              " *** Failed(0x80004005) on pFlash->Play(), FILE:Flash.cpp, LINE:412\n");
}

TEST(Log, LongMessagesAreCutAt4096Bytes) {
    IsolatedHome home;
    std::string log = RunLogged(home, [] {
        std::string text(5000, 'a');
        LogMessage(kLogError, "%s", text.c_str());
        LogRaw("%s", text.c_str());
        LogRaw("|end");
    });
    ASSERT_EQ(log.size(), 4096u + 4096u + 4u);
    EXPECT_EQ(log.substr(0, 5), " *** ");
    EXPECT_EQ(log.substr(5, 4091), std::string(4091, 'a'));
    EXPECT_EQ(log.substr(4096, 4096), std::string(4096, 'a'));
    EXPECT_EQ(log.substr(8192), "|end");
}

TEST(Log, MessagesFromManyThreadsStayWhole) {
    IsolatedHome home;
    std::string log = RunLogged(home, [] {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([t] {
                std::string filler(300 + t * 100, static_cast<char>('a' + t));
                for (int i = 0; i < 300; ++i) LogMessage(kLogInfo, "%d:%d:%s\n", t, i, filler.c_str());
            });
        }
        for (auto& th : threads) th.join();
    });
    std::istringstream lines(log);
    std::string line;
    std::set<std::string> seen;
    while (std::getline(lines, line)) {
        ASSERT_EQ(line.substr(0, 5), "     ");
        int t = line[5] - '0';
        ASSERT_TRUE(t >= 0 && t < 4) << line;
        size_t second = line.find(':', 7);
        ASSERT_NE(second, std::string::npos);
        EXPECT_EQ(line.substr(second + 1), std::string(300 + t * 100, static_cast<char>('a' + t)));
        seen.insert(line.substr(5, second - 5));
    }
    EXPECT_EQ(seen.size(), 1200u);
}

TEST(Log, IsRecreatedAtEveryStartAndInheritable) {
    IsolatedHome home;
    RunLogged(home, [] { LogRaw("first run\n"); });
    int code = RunInChild([&] {
        OpenLog();
        OpenLog();  // only the first call does anything
        int fd = LogDescriptor();
        if (fd < 0) return 1;
        if (::fcntl(fd, F_GETFD) & FD_CLOEXEC) return 2;
        struct stat log, out, err;
        if (::fstat(fd, &log) || ::fstat(STDOUT_FILENO, &out) || ::fstat(STDERR_FILENO, &err))
            return 3;
        if (log.st_ino != out.st_ino || log.st_ino != err.st_ino) return 4;
        LogRaw("second run\n");
        return 0;
    });
    EXPECT_EQ(code, 0);
    std::string log = testing_support::LogBody(ReadText(LogFilePath(home)));
    EXPECT_EQ(log, "second run\n");
}

TEST(Log, NothingHappensWithoutALog) {
    IsolatedHome home;
    int code = RunInChild([] {
        LogMessage(kLogError, "lost\n");
        return LogDescriptor() == -1 ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(std::filesystem::exists(LogFilePath(home)));
}

}  // namespace
}  // namespace mervane
