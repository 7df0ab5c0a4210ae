// The pool: a job handed over under a mutex, its parts claimed through one
// atomic counter by the calling thread and every woken thread alike.
#include "threads/worker_pool.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <exception>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif
#include <pthread.h>
#include <signal.h>

struct worker_pool {
    std::mutex lock;
    std::condition_variable job_posted, job_left;
    // The job of generation `generation`, copied: a thread that wakes
    // late may still read it after the caller's job has returned.
    part_job job{};
    unsigned long generation = 0;
    // Threads that took the current generation's job and have not left it.
    // A new job waits for 0: a late thread still claiming from the old one
    // must not claim from the counter once it is reset.
    int busy = 0;
    bool stopping = false;
    std::atomic<int> next_part{0};
    int workers = 1;
    std::vector<std::thread> threads;
};

int default_workers()
{
    int count = 0;
#ifdef __linux__
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        count = CPU_COUNT(&set);
#endif
    if (count < 1)
        count = (int)std::thread::hardware_concurrency();
    return count < 1 ? 1 : count > MAX_WORKERS ? MAX_WORKERS : count;
}

// Claims and runs parts of the job until none is left.
static void take_parts(worker_pool &pool, const part_job &job)
{
    for (;;) {
        const int part = pool.next_part.fetch_add(1, std::memory_order_relaxed);
        if (part >= job.parts)
            return;
        job.run_part(job.job, part, job.parts);
    }
}

static void serve(worker_pool *pool)
{
    unsigned long seen = 0;
    std::unique_lock<std::mutex> hold(pool->lock);
    for (;;) {
        pool->job_posted.wait(hold, [&] { return pool->stopping || pool->generation != seen; });
        if (pool->stopping)
            return;
        seen = pool->generation;
        const part_job job = pool->job;
        pool->busy++;
        hold.unlock();
        take_parts(*pool, job);
        hold.lock();
        // The mutex also carries the cells this thread wrote to the caller.
        if (--pool->busy == 0)
            pool->job_left.notify_one();
    }
}

static void run_on_pool(void *context, const part_job &job)
{
    worker_pool &pool = *static_cast<worker_pool *>(context);
    {
        std::unique_lock<std::mutex> hold(pool.lock);
        pool.job_left.wait(hold, [&] { return pool.busy == 0; });
        pool.job = job;
        pool.next_part.store(0, std::memory_order_relaxed);
        pool.generation++;
    }
    pool.job_posted.notify_all();
    take_parts(pool, job);
    // Every part is claimed now; those claimed by threads are done once
    // the threads have left the job.
    std::unique_lock<std::mutex> hold(pool.lock);
    pool.job_left.wait(hold, [&] { return pool.busy == 0; });
}

// Stops and joins the threads started so far.
static void end_threads(worker_pool &pool)
{
    {
        std::lock_guard<std::mutex> hold(pool.lock);
        pool.stopping = true;
    }
    pool.job_posted.notify_all();
    for (std::thread &thread : pool.threads)
        thread.join();
    pool.threads.clear();
}

// Starts the threads with every signal blocked, which they keep: a signal
// for the process goes to the thread that set up its handling (the demo's
// stop signals, the recorder's clean-up), never to a worker.
static bool start_threads(worker_pool &pool, int count)
{
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    bool started = true;
    try {
        pool.threads.reserve((size_t)count);
        for (int i = 0; i < count; i++)
            pool.threads.emplace_back(serve, &pool);
    } catch (const std::exception &) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return started;
}

worker_pool *start_pool(int workers)
{
    if (workers < 1 || workers > MAX_WORKERS)
        return nullptr;
    worker_pool *pool = new (std::nothrow) worker_pool;
    if (!pool)
        return nullptr;
    pool->workers = workers;
    if (!start_threads(*pool, workers - 1)) {
        end_threads(*pool);
        delete pool;
        return nullptr;
    }
    return pool;
}

void stop_pool(worker_pool *pool)
{
    if (!pool)
        return;
    end_threads(*pool);
    delete pool;
}

part_runner pool_runner(worker_pool *pool)
{
    return part_runner{run_on_pool, pool, pool->workers};
}
