// The calendar step: days since 1970 and civil dates, both ways, across eras and leap days.
#include "platform/host/calendar.h"

#include <gtest/gtest.h>

namespace {

// Checks each pinned day count against its civil date in both directions, so two conversions that
// are wrong in matching ways cannot pass as a round trip.
TEST(Calendar, DaysAndDatesBothWays)
{
    struct Row {
        std::int64_t days;
        int year, month, day;
    };
    // Neighbouring rows pin the edges: 11016 to 11017 steps from 29 February to 1 March 2000, and
    // -719468 lies 306 days before 1 January of year 1.
    const Row rows[] = {
        {0, 1970, 1, 1},         {-1, 1969, 12, 31},      {3652, 1980, 1, 1},
        {11016, 2000, 2, 29},    {11017, 2000, 3, 1},     {-25567, 1900, 1, 1},
        {-719162, 1, 1, 1},      {2932896, 9999, 12, 31}, {-134774, 1601, 1, 1},
        {47846, 2100, 12, 31},   {49307, 2104, 12, 31},   {-719468, 0, 3, 1},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const kvhost::CivilDate d = kvhost::CivilFromDays(rows[i].days);
        EXPECT_EQ(d.year, rows[i].year);
        EXPECT_EQ(d.month, rows[i].month);
        EXPECT_EQ(d.day, rows[i].day);
        // Takes the row's date, not d, so a wrong CivilFromDays cannot affect this check.
        EXPECT_EQ(kvhost::DaysFromCivil(rows[i].year, static_cast<unsigned>(rows[i].month),
                                        static_cast<unsigned>(rows[i].day)),
                  rows[i].days);
    }
}

}  // namespace
