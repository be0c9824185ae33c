// A machine without a stage that runs assembled action blocks on the global object and keeps
// what they trace and log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flash/avm1/Machine.h"
#include "tests/support/ActionBuilder.h"

namespace avm1_core_test {

using flash::avm1::Machine;
using flash::avm1::Object;
using flash::avm1::Value;
using testing_support::ActionBuilder;
using namespace testing_support;

class CoreTest : public ::testing::Test {
protected:
    explicit CoreTest(flash::avm1::Limits limits = {}) : machine(limits) {
        machine.SetTraceOutput([this](std::string_view line) { traces.emplace_back(line); });
        machine.SetLogOutput([this](std::string_view line) { logs.emplace_back(line); });
    }

    // Runs a block (End is added) and gives the lines it traced.
    std::vector<std::string> Run(ActionBuilder code, int version = 8) {
        machine.SetSwfVersion(version);
        traces.clear();
        code.End();
        const std::vector<uint8_t> bytes = code.Bytes();
        machine.NewFrame();
        machine.RunCodeOn(machine.Global(), bytes);
        return traces;
    }
    // Runs raw bytes as they are.
    std::vector<std::string> RunBytes(const std::vector<uint8_t>& bytes, int version = 8) {
        machine.SetSwfVersion(version);
        traces.clear();
        machine.NewFrame();
        machine.RunCodeOn(machine.Global(), bytes);
        return traces;
    }
    bool Logged(std::string_view part) const {
        for (const std::string& line : logs) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    Machine machine;
    std::vector<std::string> traces;
    std::vector<std::string> logs;
};

}  // namespace avm1_core_test
