// Work split into parts that each write only cells of their own, and the
// runner a run holds to carry the parts out.  The core has no threads: a
// front end that has them hands the run a runner over its own workers,
// and without one every part runs here, in order.  Since no two parts
// touch the same cell and no part reads what another writes, the result
// is the same whatever runs the parts, in whatever order.
#pragma once

// Part p of a job is run_part(job, p, parts), for p from 0 to parts - 1.
struct part_job {
    void (*run_part)(const void *job, int part, int parts);
    const void *job;
    int parts;
};

// Runs every part of the job exactly once, on any of its workers, and
// returns when all have returned.  workers: how many parts can run at
// once, for a split to choose its number of parts from.
struct part_runner {
    void (*run)(void *context, const part_job &job);
    void *context;
    int workers;
};

// No workers: run_parts takes every part on the calling thread, in order.
inline constexpr part_runner SERIAL_RUNNER{nullptr, nullptr, 1};

void run_parts(const part_runner &runner, const part_job &job);

// The first of the n units of work of part p of parts: parts take
// consecutive runs of units, sizes differing by one at most.
inline int part_start(int units, int part, int parts)
{
    return (int)((long long)units * part / parts);
}
