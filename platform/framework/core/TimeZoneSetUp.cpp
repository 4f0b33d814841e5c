#include "platform/framework/core/TimeZoneSetUp.h"

#include <cstdlib>
#include <ctime>

void SetUpTimeZone()
{
    // ":/etc/localtime" is the zone the C library reads when TZ is unset; Qt reads it the same way.
    setenv("TZ", ":/etc/localtime", 0);
    tzset();
}
