/*
 * Scales the width by the done fraction: 200 at step 3 of 4 gives 150.
 */
#include "progressbar.h"

double progressFilledWidth(int width, int position, int count)
{
    if (count <= 0)
        return 0.0;
    return static_cast<double>(width) * position / count;
}
