// raylattice-record run as a program from a test: its exit status and
// what it wrote on stdout and stderr.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "png_file.h"

struct recorder_run {
    int status = -1;  // the exit status, or -1 when it did not exit
    std::string out, err;
};

// Runs RECORDER_PATH with args in `folder`, its output kept in two files
// there that are removed again.
inline recorder_run run_recorder(const std::string &folder, const std::vector<std::string> &args)
{
    recorder_run result;
    const std::string out_file = folder + "/recorder.stdout", err_file = folder + "/recorder.stderr";
    const pid_t child = fork();
    if (child == 0) {
        std::vector<char *> argv{const_cast<char *>(RECORDER_PATH)};
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        const int o = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || chdir(folder.c_str()) != 0)
            _exit(127);
        dup2(o, 1);
        dup2(e, 2);
        execv(RECORDER_PATH, argv.data());
        _exit(127);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = file_bytes(out_file);
    result.err = file_bytes(err_file);
    unlink(out_file.c_str());
    unlink(err_file.c_str());
    return result;
}
