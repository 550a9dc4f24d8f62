// The reset list: every registered routine runs, stage by stage, and a registration ends with
// the object that made it (a library that is unloaded takes its routines along).
#include "platform/host/globalreset.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

std::string g_order;

TEST(GlobalReset, RoutinesRunStageByStageAndLeaveWithTheirRegistration)
{
    g_order.clear();
    {
        const kvhost::GlobalReset later(kvhost::ResetStage::Foundation, [] { g_order += "F"; });
        std::optional<kvhost::GlobalReset> host;
        host.emplace(kvhost::ResetStage::Host, [] { g_order += "H"; });
        const kvhost::GlobalReset platform(kvhost::ResetStage::Platform, [] { g_order += "P"; });
        kvhost::ResetGlobalState();
        EXPECT_EQ(g_order, "HPF") << "the host model first, whatever the registration order";
        host.reset();
        g_order.clear();
        kvhost::ResetGlobalState();
        EXPECT_EQ(g_order, "PF");
    }
    g_order.clear();
    kvhost::ResetGlobalState();
    EXPECT_EQ(g_order, "");
}

}  // namespace
