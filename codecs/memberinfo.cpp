// Time conversion shared by the ARJ and LZH header readers.
#include "codecs/memberinfo.h"

#include "platform/host/calendar.h"

namespace kvcodecs {

namespace {

constexpr std::uint32_t kSecondsPerDay = 86400;

}  // namespace

DWORD UnixTimeToDosDateTime(std::uint32_t seconds) {
  const kvhost::CivilDate civil = kvhost::CivilFromDays(seconds / kSecondsPerDay);
  int year = civil.year;
  unsigned month = static_cast<unsigned>(civil.month), day = static_cast<unsigned>(civil.day);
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
