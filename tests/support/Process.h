// Running a program of the build from a test and collecting what it printed.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
};

// Runs argv[0] (a path) with the arguments, the current environment and stdin closed.
ProcessResult RunProcess(const std::vector<std::string>& argv);

// A program built into the binary folder (REELWRIGHT_BIN from ctest, else ../bin).
std::string BinPath(const std::string& name);
// A test-side program built beside the tests (REELWRIGHT_TESTS from ctest, else ".").
std::string TestProgramPath(const std::string& name);

// Runs body in a forked child and returns its exit code (-1 on a signal). For code that may
// run only once per process or ends the process.
int RunInChild(const std::function<int()>& body);

}  // namespace testing_support
