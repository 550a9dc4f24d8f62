// Runs tests of this program again under another font set of tests/fonts (fontworld.cpp picks it
// from KV_TEST_FONT_SET when the program starts, so a set of its own needs a run of its own).
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "toolrun.h"

namespace kvtest {

// What the run of the tests that filter names printed; status its exit status.
inline std::string RunUnderFontSet(const std::string& set, const std::string& filter, int* status)
{
    return ToolOutput("KV_TEST_FONT_SET=" + set + " /proc/" + std::to_string(getpid()) + "/exe --gtest_filter='" +
                          filter + "' 2>&1",
                      status);
}

// Expects the run of the tests filter names under set to pass, and to have run count of them.
inline void ExpectPassesUnderFontSet(const std::string& set, const std::string& filter, int count = 1)
{
    SCOPED_TRACE(set);
    int status = -1;
    const std::string out = RunUnderFontSet(set, filter, &status);
    EXPECT_EQ(status, 0) << out;
    const std::string passed = "[  PASSED  ] " + std::to_string(count) + (count == 1 ? " test." : " tests.");
    EXPECT_NE(out.find(passed), std::string::npos) << out;
}

}  // namespace kvtest
