#pragma once
// Shared set-up of the listing tests: fresh program globals, message boxes recorded instead of
// shown, and the end of the program turned into an exception the test can catch.

#include "platform/platform.h"
#include "support/globals/program_globals.h"
#include "ui/message_box.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace pricewren::testing {

struct ProgramEnded {
    int code;
};

inline std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(PRICEWREN_CATALOG_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        setUpGlobals();
        messages.clear();
        ui::setMessageHook(
            [this](const ui::MessageRecord& m) { messages.push_back(m); });
        platform::setEndProgramHook([](int code) { throw ProgramEnded{code}; });
    }
    void TearDown() override {
        ui::setMessageHook(nullptr);
        platform::setEndProgramHook(nullptr);
        tearDownGlobals();
    }

    std::vector<ui::MessageRecord> messages;
};

} // namespace pricewren::testing
