// The floor of a start-up run: wuk's ten pauses and nothing else. Whatever a
// run of wuk takes beyond this program's time is the program's own work.
#include "pauses.h"

int main() {
    bench::make_start_up_pauses();
    return 0;
}
