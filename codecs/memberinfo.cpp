// Time conversion shared by the ARJ and LZH header readers.
#include "codecs/memberinfo.h"

namespace kvcodecs {

namespace {

constexpr std::uint32_t kSecondsPerDay = 86400;

// Days from 1970-01-01 to a civil date (proleptic Gregorian), and back.
void CivilFromDays(std::int64_t days, int& year, unsigned& month, unsigned& day) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(days - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = doy - (153 * mp + 2) / 5 + 1;
  month = mp < 10 ? mp + 3 : mp - 9;
  year = static_cast<int>(yoe + era * 400) + (month <= 2 ? 1 : 0);
}

}  // namespace

DWORD UnixTimeToDosDateTime(std::uint32_t seconds) {
  int year;
  unsigned month, day;
  CivilFromDays(seconds / kSecondsPerDay, year, month, day);
  const std::uint32_t timeOfDay = seconds % kSecondsPerDay;
  unsigned hour = timeOfDay / 3600, minute = timeOfDay / 60 % 60, second = timeOfDay % 60;
  if (year < 1980) {
    year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  } else if (year > 2107) {
    year = 2107, month = 12, day = 31, hour = 23, minute = 59, second = 58;
  }
  const DWORD date = (static_cast<DWORD>(year - 1980) << 9) | (month << 5) | day;
  const DWORD time = (hour << 11) | (minute << 5) | (second / 2);
  return (date << 16) | time;
}

}  // namespace kvcodecs
