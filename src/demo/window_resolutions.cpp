// F7's resolutions in a window of a fixed size.
#include "demo/window_resolutions.h"

#include "demo/demo_options.h"

int next_resolution(int resolution, int factor)
{
    for (int k = resolution + 1; k <= MAX_SHOWN_RESOLUTION && k <= factor; k++)
        if (factor % k == 0)
            return k;
    return 1;
}

int largest_resolution(int factor)
{
    int largest = 1;
    for (int k = next_resolution(1, factor); k != 1; k = next_resolution(k, factor))
        largest = k;
    return largest;
}
