// The workers where the platform has no threads (the WASI recorder): the
// program's own thread alone, whatever --threads asks, which casts the
// same frames as any number of workers would.
#include "threads/worker_pool.h"

struct worker_pool {
    int workers;
};

static worker_pool the_pool{1};

int default_workers()
{
    return 1;
}

worker_pool *start_pool(int workers)
{
    return workers >= 1 && workers <= MAX_WORKERS ? &the_pool : nullptr;
}

void stop_pool(worker_pool *)
{
}

part_runner pool_runner(worker_pool *)
{
    return SERIAL_RUNNER;
}
