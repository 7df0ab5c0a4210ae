// The recorder's temporary files: ".raylattice-record.XXXXXX" in the
// folder of the output, whatever the output is called, so that a name
// that is valid for the output is never too long for its temporary file.
// While the run lasts the file is locked (flock), which is how a later
// run tells a file left by a killed run from one still being written.
#pragma once

#include <string>

// Creates a temporary file in `folder`, locked and noted for removal on a
// signal; returns its descriptor and its path, or -1 with errno set.
int create_temp_file(const std::string &folder, std::string &path);

// Removes from `folder` the temporary files of earlier runs that were
// ended by SIGKILL or a crash: regular files of this naming pattern,
// owned by this user, not written for an hour and not locked by a live
// run.  Anything else is left alone.
void remove_stale_temp_files(const std::string &folder);
