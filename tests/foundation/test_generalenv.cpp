// Environment look-up and expansion. The DOS environment is taken once per run, so the variables
// are set before anything reads it.
#include "foundation/general.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class EnvSetup : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("KVWINDIR", "D:\\WINDOWS\\", 1);
        setenv("KVTEMP", "C:\\TMP", 1);
        setenv("KVSELF", "%KVSELF%x", 1);
        setenv("KVOTHER", "%KVTEMP%", 1);
        setenv("KVEMPTY", "", 1);
        setenv("KVLONG", std::string(600, 'v').c_str(), 1);
    }
};

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new EnvSetup);

std::string Expand(const std::string& in, int size = 259)
{
    char buf[1100];
    std::memset(buf, '\x7f', sizeof buf);
    std::strcpy(buf, in.c_str());
    ExpandEnvironmentVars(buf, size);
    return buf;
}

} // namespace

TEST(GeneralEnv, LookUpIgnoresCaseAndNeedsTheWholeName)
{
    ASSERT_NE(GetEnvironmentVar("kvtemp"), nullptr);
    EXPECT_STREQ(GetEnvironmentVar("kvtemp"), "C:\\TMP");
    EXPECT_EQ(GetEnvironmentVar("KVTEM"), nullptr);
    EXPECT_EQ(GetEnvironmentVar("KVNOSUCH"), nullptr);
}

TEST(GeneralEnv, Expansion)
{
    struct Row {
        const char* in;
        const char* out;
    };
    const Row rows[] = {
        {"%KVWINDIR%\\SYSTEM", "D:\\WINDOWS\\SYSTEM"},       // one of the two backslashes goes
        {"%KVTEMP%\\a;%kvtemp%\\b", "C:\\TMP\\a;C:\\TMP\\b"},
        {"x%%KVTEMP%", "x%%KVTEMP%"},                       // "%%" stops at once
        {"%KVNOSUCH%\\%KVTEMP%", "%KVNOSUCH%\\%KVTEMP%"},   // an unknown variable stops
        {"%KVEMPTY%%KVTEMP%", "%KVEMPTY%%KVTEMP%"},         // so does an empty one
        {"%KVTEMP%\\%KVNOSUCH%", "C:\\TMP\\%KVNOSUCH%"},
        {"no reference", "no reference"},
        {"50% off", "50% off"},
        // What a value brings in is expanded in turn.
        {"%KVOTHER%\\a", "C:\\TMP\\a"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(Expand(r.in), r.out);
    }
}

// A variable whose value names itself grows by one round per substitution until the rounds run out.
TEST(GeneralEnv, SelfReferenceEnds)
{
    EXPECT_EQ(Expand("%KVSELF%!"), "%KVSELF%" + std::string(64, 'x') + "!");
}

TEST(GeneralEnv, ResultIsCutToSize)
{
    EXPECT_EQ(Expand("%KVTEMP%\\file", 8), "C:\\TMP\\f");
    EXPECT_EQ(Expand("%KVLONG%%KVLONG%", 1050).size(), 1023u);
}
