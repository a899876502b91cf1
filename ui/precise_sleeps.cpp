#include "ui/precise_sleeps.h"

#ifdef __linux__
#include <sys/prctl.h>
#endif

void Ask_For_Precise_Sleeps() {
#ifdef __linux__
    // A nanosecond of slack: the least the call takes. Refused only on kernels without it.
    prctl(PR_SET_TIMERSLACK, 1UL);
#endif
}
