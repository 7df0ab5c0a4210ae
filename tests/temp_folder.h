// A fresh folder for one test, its name holding a space as a user's may,
// removed with all it holds (one level deep) when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

// The names in a folder but . and .., in no order.
inline std::vector<std::string> folder_names(const std::string &path)
{
    std::vector<std::string> found;
    if (DIR *d = opendir(path.c_str())) {
        while (dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                found.push_back(e->d_name);
        closedir(d);
    }
    return found;
}

struct temp_folder {
    std::string path;

    temp_folder()
    {
        const char *tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/raylattice test.XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        EXPECT_NE(mkdtemp(name.data()), nullptr) << pattern;
        path = name.data();
    }

    ~temp_folder()
    {
        for (const std::string &name : names())
            unlink((path + "/" + name).c_str());
        rmdir(path.c_str());
    }

    std::string operator/(const std::string &name) const { return path + "/" + name; }

    // The names in the folder, in no order.
    std::vector<std::string> names() const { return folder_names(path); }
};
