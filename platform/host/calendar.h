// The one calendar step of the program: a count of days since 1 January 1970 and the civil date
// it falls on (proleptic Gregorian, any year), both ways. File times, DOS date-times, the date
// texts and the archive headers' Unix times all go through it.
#pragma once

#include <cstdint>

namespace kvhost {

struct CivilDate {
    int year;
    int month;  // 1-12
    int day;    // 1-31
};

CivilDate CivilFromDays(std::int64_t days);
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day);

}  // namespace kvhost
