// The runner without workers.
#include "core/part_runner.h"

// Hands the job over only if the runner has a function and several workers, otherwise loops here.
void run_parts(const part_runner &runner, const part_job &job)
{
    if (runner.run && runner.workers > 1) {
        runner.run(runner.context, job);
        return;
    }
    for (int part = 0; part < job.parts; part++)
        job.run_part(job.job, part, job.parts);
}
