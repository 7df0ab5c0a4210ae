// The workers of a platform without threads (WASI): every job runs on the
// calling thread, part after part, so --threads may ask for any number and
// the frames are the same.
#include "threads/worker_pool.h"

int default_workers()
{
    return 1;
}

// One pool for every run: it holds nothing, but a pool it must be, since
// nullptr says that a thread could not be started.
struct worker_pool {
};
static worker_pool the_calling_thread;

worker_pool *start_pool(int)
{
    return &the_calling_thread;
}

void stop_pool(worker_pool *)
{
}

part_runner pool_runner(worker_pool *)
{
    return SERIAL_RUNNER;
}
