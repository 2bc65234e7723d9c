/* Preloaded into the program by the tests and the tour so that a run is
   reproducible: time() answers the value of FIXED_TIME (seconds) instead of
   the clock. Without FIXED_TIME it answers the real time. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>

time_t time(time_t *out)
{
    const char *fixed = getenv("FIXED_TIME");
    time_t now;
    if (fixed) {
        now = (time_t)strtoll(fixed, NULL, 10);
    } else {
        time_t (*real)(time_t *) = (time_t (*)(time_t *))dlsym(RTLD_NEXT, "time");
        now = real ? real(NULL) : (time_t)-1;
    }
    if (out)
        *out = now;
    return now;
}
