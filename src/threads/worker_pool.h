// The workers of a run: threads started once, before the first frame,
// that carry out the core's split work (core/part_runner.h) beside the
// thread that asks for it.  No thread starts and nothing is allocated
// per job.
#pragma once

#include "core/part_runner.h"

// The most workers --threads takes: beyond this many a frame's bands of
// columns grow too thin to pay for the hand-over.
enum { MAX_WORKERS = 64 };

struct worker_pool;

// The workers the platform offers this process: the processors it may run
// on, 1 to MAX_WORKERS.
int default_workers();

// A pool of `workers` workers, 1 to MAX_WORKERS: the calling thread and
// workers - 1 threads started here (none for 1).  nullptr when a thread
// cannot be started; none is left running then.
worker_pool *start_pool(int workers);

// Ends the threads and frees the pool; no job may be running.  nullptr is
// ignored.
void stop_pool(worker_pool *pool);

// The runner over the pool's workers, for run_state::runner.  A job runs
// one at a time: the runner is called from one thread only.
part_runner pool_runner(worker_pool *pool);
