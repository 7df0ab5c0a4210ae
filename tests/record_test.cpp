// raylattice-record run as a program: its frames against the core's own,
// its GIF and PNG files read back through giflib and libpng, and its
// answers to bad input.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <gif_lib.h>
#include <png.h>
#include <pty.h>
#include <signal.h>
#include <sched.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/composition.h"
#include "core/frame_loop.h"
#include "core/quality.h"
#include "core/raylattice.h"
#include "core/screen_colours.h"
#include "core/views.h"
#include "png_file.h"
#include "temp_folder.h"

namespace {

const size_t FRAME_BYTES = 320 * 200;
typedef std::vector<uint8_t> frame;

// The exit statuses of both programs: a bad command line, whose message
// points to --help, and a run that fails for any other reason.
enum { RUN_FAILED = 1, USAGE = 2 };

// A fresh directory per test, removed with what is left in it.
class recorder : public ::testing::Test {
protected:
    std::string dir;
    std::string err;  // what the last run printed on stderr
    std::string out;  // and on stdout

    void SetUp() override
    {
        char pattern[] = "/tmp/record_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }

    void TearDown() override { remove_tree(dir); }

    static void remove_tree(const std::string &path)
    {
        struct stat status;
        if (lstat(path.c_str(), &status) != 0)
            return;
        if (S_ISDIR(status.st_mode)) {
            for (const std::string &name : list(path))
                remove_tree(path + "/" + name);
            rmdir(path.c_str());
        } else {
            unlink(path.c_str());
        }
    }

    static std::vector<std::string> list(const std::string &path) { return folder_names(path); }

    std::string path(const std::string &name) const { return dir + "/" + name; }

    // How many unnamed files (O_TMPFILE) in dir a running recorder holds
    // open: /proc shows each as "DIR/#INODE (deleted)", once per descriptor.
    size_t unnamed_files_of(pid_t child) const
    {
        const std::string fds = "/proc/" + std::to_string(child) + "/fd";
        std::vector<std::string> files;
        for (const std::string &fd : list(fds)) {
            char target[4096];
            const ssize_t length = readlink((fds + "/" + fd).c_str(), target, sizeof target - 1);
            const std::string deleted = " (deleted)";
            if (length <= 0)
                continue;
            const std::string shown(target, (size_t)length);
            if (shown.rfind(dir + "/#", 0) == 0 && shown.size() > deleted.size() &&
                shown.compare(shown.size() - deleted.size(), deleted.size(), deleted) == 0 &&
                std::find(files.begin(), files.end(), shown) == files.end())
                files.push_back(shown);
        }
        return files.size();
    }

    // Between the cases of a table: an empty folder again.
    void clear_folder() const
    {
        for (const std::string &name : list(dir))
            remove_tree(path(name));
    }

    static std::string slurp(const std::string &file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // What a test changes in the recorder's process before it starts:
    // limits, signal dispositions, the user.
    typedef std::function<void()> child_setup;

    // Starts the recorder in dir with stderr captured and stdout captured
    // too, or sent to `stdout_fd` when it is given (-2: closed).
    pid_t start(const std::vector<std::string> &args, const child_setup &setup = {}, int stdout_fd = -1)
    {
        const std::string err_file = capture_file("stderr");
        const std::string out_file = capture_file("stdout");
        // Run from a descriptor opened before the setup, so that a child
        // that gave up root can start it wherever the build folder is.
        const int program = open(RECORDER_PATH, O_RDONLY | O_CLOEXEC);
        const pid_t child = fork();
        if (child == 0) {
            std::vector<char *> argv;
            argv.push_back(const_cast<char *>(RECORDER_PATH));
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            const int e = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int o = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (e < 0 || o < 0 || chdir(dir.c_str()) != 0)
                _exit(127);
            dup2(e, 2);
            if (stdout_fd == -2)
                close(1);
            else
                dup2(stdout_fd >= 0 ? stdout_fd : o, 1);
            // No core files in the test folder from SIGQUIT.
            const rlimit no_core = {0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            if (setup)
                setup();
            fexecve(program, argv.data(), environ);
            _exit(127);
        }
        close(program);
        return child;
    }

    // Waits for the recorder; returns its exit status, or -1 when it did
    // not exit normally (then `signalled` says by what).
    int finish(pid_t child)
    {
        int status = 0;
        waitpid(child, &status, 0);
        signalled = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        err = slurp(capture_file("stderr"));
        out = slurp(capture_file("stdout"));
        unlink(capture_file("stderr").c_str());
        unlink(capture_file("stdout").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int run(const std::vector<std::string> &args, const child_setup &setup = {}, int stdout_fd = -1)
    {
        return finish(start(args, setup, stdout_fd));
    }

    int signalled = 0;

    std::string capture_file(const char *what) const
    {
        return dir + "/../" + basename_of(dir) + "." + what;
    }

    static std::string basename_of(const std::string &p) { return p.substr(p.rfind('/') + 1); }

    // Frames of `frame_bytes` each: 64,000 at resolution 1.
    std::vector<frame> read_raw(const std::string &name, size_t frame_bytes = FRAME_BYTES) const
    {
        const std::string bytes = slurp(path(name));
        EXPECT_EQ(bytes.size() % frame_bytes, 0u);
        std::vector<frame> frames;
        for (size_t at = 0; at + frame_bytes <= bytes.size(); at += frame_bytes)
            frames.emplace_back(bytes.begin() + at, bytes.begin() + at + frame_bytes);
        return frames;
    }
};

uint64_t fnv1a(const frame &f)
{
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : f)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

// As on a file system without O_TMPFILE: an open that asks for it fails
// with EOPNOTSUPP, so the recorder falls back to named temporary files.
// In the child, before the recorder starts; exits with 124 if the filter
// cannot be installed.
void without_unnamed_files()
{
    // O_TMPFILE's own bit; the O_DIRECTORY that comes with it is in every
    // opendir.
    const unsigned tmpfile_bit = 020000000;
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 0, 5),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 3),
        // The low half of the flags, on a little-endian machine.
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, tmpfile_bit, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program = {(unsigned short)(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        _exit(124);
}

// Whether without_unnamed_files works here and hides O_TMPFILE.
bool can_hide_unnamed_files()
{
    const pid_t child = fork();
    if (child == 0) {
        without_unnamed_files();
        const int fd = open("/tmp", O_TMPFILE | O_WRONLY, 0600);
        _exit(fd < 0 && errno == EOPNOTSUPP ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The two ways the recorder keeps a file until it is complete.
enum temp_kind { UNNAMED_TEMP, NAMED_TEMP };
const temp_kind temp_kinds[] = {UNNAMED_TEMP, NAMED_TEMP};
const char *const temp_kind_names[] = {"unnamed temporary file", "named temporary file"};

// Keys for the reference run, given per frame range.
struct held {
    int first, last;
    key_mask keys;
};

key_mask keys_of(const char *names)
{
    key_mask k = 0;
    k |= strstr(names, "F1") ? KEY_BIT_F1 : 0;
    k |= strstr(names, "F2") ? KEY_BIT_F2 : 0;
    k |= strstr(names, "F3") ? KEY_BIT_F3 : 0;
    k |= strstr(names, "BACKSPACE") ? KEY_BIT_BACKSPACE : 0;
    k |= strstr(names, "PLUS") ? KEY_BIT_PLUS_PAD : 0;
    k |= strstr(names, "MINUS") ? KEY_BIT_MINUS_PAD : 0;
    k |= strstr(names, "ESC") ? KEY_BIT_ESC : 0;
    return k;
}

key_mask keys_at_frame(const std::vector<held> &script, int f)
{
    key_mask k = 0;
    for (const held &h : script)
        if (f >= h.first && f <= h.last)
            k |= h.keys;
    return k;
}

// A frame to draw into whose pixels nobody reads.
uint8_t *const *scratch_rows()
{
    static uint8_t pixels[200][320];
    static uint8_t *rows[200];
    for (int y = 0; y < 200; y++)
        rows[y] = pixels[y];
    return rows;
}

// The demo's frames straight from the core, from a clean start, in the
// given view, at resolution K and step S (the recorder's F7 keeps K).
std::vector<frame> reference_frames(int frames, const std::vector<held> &script, int view = VIEW_LATTICE,
                                    int fill = FILL_DEMO, int threshold = DEFAULT_REFINE, int resolution = 1,
                                    int step = LATTICE_STEP)
{
    static run_state run;
    start_run(run, resolution);
    run.min_resolution = resolution;
    set_shape(run, resolution, step);
    run.view = view;
    run.fill = fill;
    run.threshold = threshold;
    const frame_shape &shape = run.shape;
    std::vector<uint8_t> pixels((size_t)shape.width * shape.height);
    std::vector<uint8_t *> rows(shape.height);
    for (int y = 0; y < shape.height; y++)
        rows[y] = pixels.data() + (size_t)y * shape.width;

    std::vector<frame> shown;
    for (int f = 0; f < frames; f++) {
        step_frame(run, rows.data());
        shown.push_back(pixels);
        if (apply_keys(run, keys_at_frame(script, f)).end)
            break;
    }
    return shown;
}

struct script_case {
    const char *name;
    int frames;
    int from, every;
    const char *script;
    std::vector<held> keys;
};

const script_case script_cases[] = {
    {"no keys", 24, 0, 1, "", {}},
    {"every scene, speed and thumbnail, ended by ESC", 60, 0, 1,
     "0:F3;10-19:PLUS_PAD;20:BACKSPACE;25:F2;26-29:MINUS_PAD;32:F1;40:ESC",
     {{0, 0, keys_of("F3")},
      {10, 19, keys_of("PLUS")},
      {20, 20, keys_of("BACKSPACE")},
      {25, 25, keys_of("F2")},
      {26, 29, keys_of("MINUS")},
      {32, 32, keys_of("F1")},
      {40, 40, keys_of("ESC")}}},
    // F2 with keypad minus leaves speed 255; F3 wins over F2; overlapping
    // entries add up; BACKSPACE held for three frames ends switched.
    {"several keys per entry and overlapping entries", 30, 0, 1,
     " 2 : F2 , MINUS_PAD ; 6:F2,F3;8-10:BACKSPACE;9-12:PLUS_PAD;11:MINUS_PAD",
     {{2, 2, keys_of("F2 MINUS")},
      {6, 6, keys_of("F2 F3")},
      {8, 10, keys_of("BACKSPACE")},
      {9, 12, keys_of("PLUS")},
      {11, 11, keys_of("MINUS")}}},
    {"ESC at the first frame", 50, 0, 1, "0:ESC", {{0, 0, keys_of("ESC")}}},
    {"from frame 5, every third frame, keys past the end", 40, 5, 3, "4:F2;5-9:PLUS_PAD;300:F3",
     {{4, 4, keys_of("F2")}, {5, 9, keys_of("PLUS")}}},
    {"keys past the longest recording", 12, 0, 1, "1:F3;10000:F1;5-2147483647:PLUS_PAD",
     {{1, 1, keys_of("F3")}, {5, 11, keys_of("PLUS")}}},
    // ';' and a line end separate entries alike, and empty entries are
    // skipped wherever they are.
    {"empty entries: ';;', a ';' at the end of a line and of the script", 12, 0, 1,
     ";1:F2;;3:F3;\n;\n5-6:PLUS_PAD;",
     {{1, 1, keys_of("F2")}, {3, 3, keys_of("F3")}, {5, 6, keys_of("PLUS")}}},
    // A script file passed as --keys "$(cat keys.txt)".
    {"one entry per line, LF and CRLF, blank lines", 20, 0, 1,
     "2:F2\n\n3-6:PLUS_PAD\r\n 8:BACKSPACE ; 9:F3\r\n\r\n12:F1,MINUS_PAD\r",
     {{2, 2, keys_of("F2")},
      {3, 6, keys_of("PLUS")},
      {8, 8, keys_of("BACKSPACE")},
      {9, 9, keys_of("F3")},
      {12, 12, keys_of("F1 MINUS")}}},
};

TEST_F(recorder, raw_frames_equal_the_cores_frames_for_a_key_script)
{
    for (const script_case &c : script_cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run({"--frames", std::to_string(c.frames), "--from", std::to_string(c.from),
                       "--every", std::to_string(c.every), "--keys", c.script, "--raw", "r.raw"}),
                  0)
            << err;
        const std::vector<frame> recorded = read_raw("r.raw");
        const std::vector<frame> reference = reference_frames(c.frames, c.keys);
        ASSERT_EQ(recorded.size(), (reference.size() - c.from + c.every - 1) / c.every);
        for (size_t i = 0; i < recorded.size(); i++) {
            const size_t f = c.from + i * c.every;
            EXPECT_EQ(fnv1a(recorded[i]), fnv1a(reference[f])) << "frame " << f;
        }
    }
}

// --keys @FILE and @- read the script from a file or the standard input,
// as the parser would take it from the argument, beyond the 128 KiB an
// argument may hold; a file that cannot be read is one line and status 2.
struct key_file_case {
    const char *name;
    std::string text;        // of keys.txt, or of the standard input for @-
    const char *arg;         // the value of --keys
    std::vector<held> keys;  // when it is read
    const char *says;        // the refusal, or null
};

// Over 128 KiB of entries that all press keypad plus at frames 5 and 6.
std::string long_script()
{
    std::string text = "2:F2\r\n";
    while (text.size() <= 140000)
        text += "5-6:PLUS_PAD;";
    return text + "\n";
}

const key_file_case key_file_cases[] = {
    {"a file of more than 128 KiB", long_script(), "@keys.txt", {{2, 2, keys_of("F2")}, {5, 6, keys_of("PLUS")}},
     nullptr},
    {"the standard input", "1:F3\n4:BACKSPACE\n", "@-", {{1, 1, keys_of("F3")}, {4, 4, keys_of("BACKSPACE")}},
     nullptr},
    {"an empty file", "", "@keys.txt", {}, nullptr},
    {"a file that does not exist", "", "@missing.txt", {},
     "raylattice-record: cannot read the key script missing.txt: No such file or directory (see --help)\n"},
    {"a folder", "", "@.", {}, "raylattice-record: cannot read the key script .: Is a directory (see --help)\n"},
    {"no file name", "", "@", {},
     "raylattice-record: --keys @ needs a file name, or - for the standard input (see --help)\n"},
    {"a NUL byte", std::string("1:F3\n\0" "2:F1\n", 10), "@keys.txt", {},
     "raylattice-record: the key script keys.txt holds a NUL byte: it is not text (see --help)\n"},
    {"a NUL byte on the standard input", std::string("\0", 1), "@-", {},
     "raylattice-record: the key script on the standard input holds a NUL byte: it is not text (see --help)\n"},
    {"a bad entry in the file", "1:F3\n2:F9\n", "@keys.txt", {},
     "raylattice-record: unknown key 'F9' (the keys are F1 F2 F3 BACKSPACE PLUS_PAD MINUS_PAD ESC F4 F5 SLASH_PAD ASTERISK F7 F8) (see --help)\n"},
};

TEST_F(recorder, key_script_from_a_file_or_the_standard_input)
{
    for (const key_file_case &c : key_file_cases) {
        SCOPED_TRACE(c.name);
        { std::ofstream(path("keys.txt"), std::ios::binary) << c.text; }
        const int input = open(path("keys.txt").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(input, 0);
        const int status = run({"--frames", "8", "--keys", c.arg, "--raw", "r.raw"}, [input] { dup2(input, 0); });
        close(input);
        if (c.says) {
            EXPECT_EQ(status, USAGE);
            EXPECT_EQ(err, c.says);
            EXPECT_EQ(list(dir), std::vector<std::string>{"keys.txt"});
        } else {
            ASSERT_EQ(status, 0) << err;
            EXPECT_TRUE(read_raw("r.raw") == reference_frames(8, c.keys)) << "other frames";
        }
        clear_folder();
    }
}

// The 8-bit colour table entry of grey level `level`: what the window
// shows for it (screen_colours_test pins the table to the library's).
uint8_t grey_8bit(int level)
{
    return screen_component((uint8_t)level);
}

// What the picture should hold: the crop of a raw frame, each pixel
// repeated zoom times, optionally one index per grey level.
struct picture_case {
    const char *name;
    std::vector<std::string> args;
    int x, y, width, height, zoom;
    bool levels;
};

const picture_case picture_cases[] = {
    {"whole frame", {}, 0, 0, 320, 200, 1, false},
    {"grey levels", {"--levels"}, 0, 0, 320, 200, 1, true},
    {"thumbnail corner zoomed", {"--crop", "0,0,40,25", "--zoom", "4"}, 0, 0, 40, 25, 4, false},
    {"odd crop at the far corner", {"--crop", "313,190,7,10", "--zoom", "3", "--levels"},
     313, 190, 7, 10, 3, true},
};

frame expected_picture(const frame &f, const picture_case &c)
{
    frame p;
    for (int y = 0; y < c.height * c.zoom; y++)
        for (int x = 0; x < c.width * c.zoom; x++) {
            const uint8_t index = f[(c.y + y / c.zoom) * 320 + c.x + x / c.zoom];
            p.push_back(c.levels ? index >> 2 : index);
        }
    return p;
}

void expect_grey_table(const std::vector<uint8_t> &rgb, bool levels)
{
    const int count = levels ? 64 : 256;
    ASSERT_EQ(rgb.size(), (size_t)count * 3);
    for (int k = 0; k < count; k++) {
        const uint8_t grey = grey_8bit(levels ? k : k >> 2);
        EXPECT_EQ(rgb[k * 3], grey) << "entry " << k;
        EXPECT_EQ(rgb[k * 3 + 1], grey) << "entry " << k;
        EXPECT_EQ(rgb[k * 3 + 2], grey) << "entry " << k;
    }
}

struct decoded_gif {
    std::vector<uint8_t> colours;
    std::vector<std::vector<uint8_t>> image_colours;  // each image's own table, or none
    int width = 0, height = 0;
    std::vector<frame> images;
    std::vector<int> delays;
    bool loops = false;
};

decoded_gif read_gif(const std::string &file)
{
    decoded_gif d;
    int error = 0;
    GifFileType *gif = DGifOpenFileName(file.c_str(), &error);
    EXPECT_NE(gif, nullptr) << GifErrorString(error);
    if (!gif)
        return d;
    EXPECT_EQ(DGifSlurp(gif), GIF_OK);
    d.width = gif->SWidth;
    d.height = gif->SHeight;
    if (gif->SColorMap)
        for (int k = 0; k < gif->SColorMap->ColorCount; k++) {
            const GifColorType &c = gif->SColorMap->Colors[k];
            d.colours.insert(d.colours.end(), {c.Red, c.Green, c.Blue});
        }
    for (int i = 0; i < gif->ImageCount; i++) {
        const SavedImage &image = gif->SavedImages[i];
        EXPECT_EQ(image.ImageDesc.Width, d.width);
        EXPECT_EQ(image.ImageDesc.Height, d.height);
        d.images.emplace_back(image.RasterBits,
                              image.RasterBits + image.ImageDesc.Width * image.ImageDesc.Height);
        d.image_colours.emplace_back();
        if (const ColorMapObject *own = image.ImageDesc.ColorMap)
            for (int k = 0; k < own->ColorCount; k++)
                d.image_colours.back().insert(d.image_colours.back().end(),
                                              {own->Colors[k].Red, own->Colors[k].Green, own->Colors[k].Blue});
        GraphicsControlBlock control;
        d.delays.push_back(DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK
                               ? control.DelayTime
                               : -1);
        for (int e = 0; e < image.ExtensionBlockCount; e++) {
            const ExtensionBlock &b = image.ExtensionBlocks[e];
            if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0)
                d.loops = true;
        }
    }
    DGifCloseFile(gif, &error);
    return d;
}

TEST_F(recorder, gif_decodes_to_the_recorded_indices_and_the_grey_palette)
{
    for (const picture_case &c : picture_cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--frames", "9", "--every", "2", "--keys",
                                         "1:F3;3-4:PLUS_PAD;5:BACKSPACE", "--delay", "7",
                                         "-o", "a.gif", "--raw", "a.raw"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_EQ(run(args), 0) << err;
        const std::vector<frame> raw = read_raw("a.raw");
        const decoded_gif gif = read_gif(path("a.gif"));
        EXPECT_EQ(gif.width, c.width * c.zoom);
        EXPECT_EQ(gif.height, c.height * c.zoom);
        expect_grey_table(gif.colours, c.levels);
        EXPECT_TRUE(gif.loops);
        ASSERT_EQ(raw.size(), 5u);
        ASSERT_EQ(gif.images.size(), raw.size());
        for (size_t i = 0; i < raw.size(); i++) {
            EXPECT_EQ(gif.images[i], expected_picture(raw[i], c)) << "image " << i;
            EXPECT_EQ(gif.delays[i], 7) << "image " << i;
        }
    }
}

TEST_F(recorder, png_decodes_to_the_recorded_frame_and_the_grey_palette)
{
    for (const picture_case &c : picture_cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--frames", "12", "--frame", "7", "--keys", "2:F2;3-6:PLUS_PAD",
                                         "-o", "s.png", "--raw", "s.raw"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_EQ(run(args), 0) << err;
        const std::vector<frame> raw = read_raw("s.raw");
        ASSERT_EQ(raw.size(), 12u);
        const decoded_png png = read_png(path("s.png"));
        EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png.bit_depth, 8);
        EXPECT_EQ(png.width, c.width * c.zoom);
        EXPECT_EQ(png.height, c.height * c.zoom);
        expect_grey_table(png.colours, c.levels);
        EXPECT_EQ(png.pixels, expected_picture(raw[7], c));
    }
}

// --resolution K and --step S: raw frames of K*K*64,000 bytes and a PNG
// of the frame's size, both the core's frames at that shape; a script's
// F8 steps S, its F7 keeps K.
TEST_F(recorder, frames_at_a_resolution_and_a_step_are_the_cores)
{
    const struct {
        int resolution, step;
        const char *script;
        std::vector<held> keys;
    } cases[] = {
        {2, 16, "0:F7;1:F3,F8", {{0, 0, KEY_BIT_F7}, {1, 1, keys_of("F3") | KEY_BIT_F8}}},
        {3, 4, "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE("K " + std::to_string(c.resolution) + ", S " + std::to_string(c.step));
        ASSERT_EQ(run({"--frames", "3", "--frame", "2", "--resolution", std::to_string(c.resolution), "--step",
                       std::to_string(c.step), "--keys", c.script, "-o", "k.png", "--raw", "k.raw"}),
                  0)
            << err;
        const size_t bytes = (size_t)c.resolution * c.resolution * FRAME_BYTES;
        const std::vector<frame> raw = read_raw("k.raw", bytes);
        EXPECT_EQ(slurp(path("k.raw")).size(), 3 * bytes);
        EXPECT_TRUE(raw == reference_frames(3, c.keys, VIEW_LATTICE, FILL_DEMO, DEFAULT_REFINE, c.resolution, c.step));
        const decoded_png png = read_png(path("k.png"));
        EXPECT_EQ(png.width, 320 * c.resolution);
        EXPECT_EQ(png.height, 200 * c.resolution);
        ASSERT_EQ(raw.size(), 3u);
        EXPECT_EQ(png.pixels, raw[2]);
    }
}

TEST_F(recorder, png_without_frames_runs_up_to_its_frame)
{
    ASSERT_EQ(run({"--frame", "5", "--keys", "0:F3", "-o", "s.png"}), 0) << err;
    const decoded_png png = read_png(path("s.png"));
    const std::vector<frame> reference = reference_frames(6, {{0, 0, keys_of("F3")}});
    EXPECT_EQ(png.pixels, reference[5]);
}

TEST_F(recorder, finished_output_replaces_an_old_file_with_the_usual_permissions)
{
    { std::ofstream(path("a.gif")) << "old"; }
    ASSERT_EQ(run({"--frames", "2", "-o", "a.gif"}), 0) << err;
    EXPECT_EQ(slurp(path("a.gif")).substr(0, 6), "GIF89a");
    struct stat status;
    ASSERT_EQ(stat(path("a.gif").c_str(), &status), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
    EXPECT_EQ(list(dir).size(), 1u);
}

// Every view in raw frames, the exact and error views also as GIF and PNG:
// the same frames as the core draws, the error view's GIF and PNG with its
// own 8-colour table.
TEST_F(recorder, every_output_shows_the_chosen_view)
{
    struct view_case {
        const char *name;
        int view;
    };
    const view_case views[] = {
        {"lattice", VIEW_LATTICE}, {"exact", VIEW_EXACT}, {"error", VIEW_ERROR}};
    const std::vector<held> script = {{1, 1, keys_of("F3")}, {3, 3, keys_of("F2 BACKSPACE")}};
    for (const view_case &v : views) {
        SCOPED_TRACE(v.name);
        ASSERT_EQ(run({"--frames", "5", "--keys", "1:F3;3:F2,BACKSPACE", "--view", v.name, "-o",
                       "v.gif", "--raw", "v.raw"}),
                  0)
            << err;
        const std::vector<frame> raw = read_raw("v.raw");
        const std::vector<frame> reference = reference_frames(5, script, v.view);
        ASSERT_EQ(raw.size(), reference.size());
        for (size_t f = 0; f < raw.size(); f++)
            EXPECT_EQ(fnv1a(raw[f]), fnv1a(reference[f])) << "frame " << f;
        if (v.view != VIEW_LATTICE) {
            EXPECT_NE(fnv1a(raw[2]), fnv1a(reference_frames(3, script)[2]));
        }

        ASSERT_EQ(run({"--frame", "4", "--keys", "1:F3;3:F2,BACKSPACE", "--view", v.name, "-o", "v.png"}), 0)
            << err;
        const decoded_gif gif = read_gif(path("v.gif"));
        const decoded_png png = read_png(path("v.png"));
        ASSERT_EQ(gif.images.size(), raw.size());
        for (size_t f = 0; f < raw.size(); f++)
            EXPECT_EQ(gif.images[f], raw[f]) << "GIF image " << f;
        EXPECT_EQ(png.pixels, raw[4]);
        if (v.view != VIEW_ERROR) {
            expect_grey_table(gif.colours, false);
            expect_grey_table(png.colours, false);
            continue;
        }
        // The error palette's 6-bit colours (0,0,36), (0,44,0), (63,60,0)
        // and (63,0,0) as the window shows them.
        const uint8_t table[8][3] = {{0, 0, 0}, {0, 0, 146}, {0, 178, 0}, {255, 243, 0}, {255, 0, 0}};
        const std::vector<uint8_t> error_table(&table[0][0], &table[0][0] + sizeof table);
        EXPECT_EQ(gif.colours, error_table);
        EXPECT_EQ(png.colours, error_table);
    }
}

// F4 in the script changes the view, and with it the colours: each GIF
// image shows the colours of its own view, as the PNG of that frame does.
TEST_F(recorder, gif_frames_keep_the_colours_of_their_view)
{
    for (const bool levels : {false, true}) {
        SCOPED_TRACE(levels ? "--levels" : "256 colours");
        std::vector<std::string> gif_args = {"--frames", "5", "--keys", "0:F4;2:F4", "-o", "k.gif"};
        if (levels)
            gif_args.push_back("--levels");
        ASSERT_EQ(run(gif_args), 0) << err;
        const decoded_gif gif = read_gif(path("k.gif"));
        ASSERT_EQ(gif.images.size(), 5u);
        // Frame 0 the lattice view, 1 and 2 the exact view, 3 and 4 the error view.
        for (int f = 0; f < 5; f++) {
            SCOPED_TRACE("frame " + std::to_string(f));
            std::vector<std::string> png_args = {"--frame", std::to_string(f), "--keys", "0:F4;2:F4", "-o", "k.png"};
            if (levels)
                png_args.push_back("--levels");
            ASSERT_EQ(run(png_args), 0) << err;
            const decoded_png png = read_png(path("k.png"));
            const std::vector<uint8_t> &table =
                gif.image_colours[f].empty() ? gif.colours : gif.image_colours[f];
            ASSERT_EQ(gif.images[f].size(), png.pixels.size());
            for (size_t p = 0; p < png.pixels.size(); p += 97) {
                const int g = gif.images[f][p], q = png.pixels[p];
                ASSERT_LT(g * 3 + 2, (int)table.size());
                ASSERT_LT(q * 3 + 2, (int)png.colours.size());
                for (int c = 0; c < 3; c++)
                    ASSERT_EQ(table[g * 3 + c], png.colours[q * 3 + c]) << "pixel " << p;
            }
        }
    }
}

// The figures of the first 60 frames of the tunnel, pinned.
// The split casts write the same bytes on any number of threads: the
// exact and error views and the sharp fill in every scene, against one
// thread (the frames other tests hold to the core's) and against the
// default, the processors of the machine.
TEST_F(recorder, frames_are_the_same_on_any_number_of_threads)
{
    struct picture_case {
        const char *name;
        std::vector<std::string> args;
    };
    const picture_case pictures[] = {
        {"exact view", {"--view", "exact"}},
        {"error view", {"--view", "error"}},
        {"sharp fill", {"--fill", "sharp"}},
        {"sharp fill's error view at T 4", {"--fill", "sharp", "--refine", "4", "--view", "error"}},
    };
    // Two frames of each scene, the sphere's last two from its start.
    const std::vector<std::string> frames = {"--frames", "6", "--keys", "1:F2;3:F3", "--raw", "t.raw"};
    for (const picture_case &p : pictures) {
        SCOPED_TRACE(p.name);
        std::vector<std::string> one = frames;
        one.insert(one.end(), p.args.begin(), p.args.end());
        std::vector<std::string> threads = one;
        threads.insert(threads.end(), {"--threads", "1"});
        ASSERT_EQ(run(threads), 0) << err;
        const std::string serial = slurp(path("t.raw"));
        ASSERT_EQ(serial.size(), 6 * FRAME_BYTES);
        for (const char *count : {"4", "7", ""}) {
            SCOPED_TRACE(count[0] ? count : "the default");
            threads = one;
            if (count[0])
                threads.insert(threads.end(), {"--threads", count});
            ASSERT_EQ(run(threads), 0) << err;
            EXPECT_TRUE(slurp(path("t.raw")) == serial);
        }
    }
}

TEST_F(recorder, quality_of_the_tunnel_as_the_demo_starts)
{
    ASSERT_EQ(run({"--frames", "60", "--quality"}), 0) << err;
    EXPECT_EQ(out, "tunnel frames=60 wrong_texel=87.4734% wrong_grey=55.8326% p50=2 p90=11 p99=135\n");
    EXPECT_TRUE(err.empty()) << err;
    EXPECT_TRUE(list(dir).empty());
}

// The figures as the core gives them for the frames of each scene, in the
// order tunnel, sphere, planes whatever the order the scenes were visited
// in; a scene never cast has no line; the view and the outputs change no
// figure and the figures change no output.
TEST_F(recorder, quality_counts_each_frame_for_the_scene_that_cast_it)
{
    struct quality_case {
        const char *name;
        int frames;
        const char *script;
        std::vector<held> keys;
        std::vector<std::string> more_args;
    };
    const quality_case cases[] = {
        {"planes before the sphere", 6, "0:F3;2:F2", {{0, 0, keys_of("F3")}, {2, 2, keys_of("F2")}}, {}},
        {"ended by ESC, in the error view, with a GIF", 20, "1:F2;3:ESC",
         {{1, 1, keys_of("F2")}, {3, 3, keys_of("ESC")}}, {"--view", "error", "-o", "q.gif"}},
        {"the tunnel alone, with raw frames", 2, "", {}, {"--raw", "q.raw"}},
    };
    static quality_totals totals[4];
    for (const quality_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--frames", std::to_string(c.frames), "--keys", c.script, "--quality"};
        args.insert(args.end(), c.more_args.begin(), c.more_args.end());
        ASSERT_EQ(run(args), 0) << err;

        for (quality_totals &t : totals)
            clear_quality(t);
        static run_state run;
        start_run(run);
        run.exact_every_frame = true;
        for (int f = 0; f < c.frames; f++) {
            step_frame(run, scratch_rows());
            add_quality_frame(totals[run.scene->id], run.grids.lattice, run.grids.exact);
            if (apply_keys(run, keys_at_frame(c.keys, f)).end)
                break;
        }
        std::string expected;
        for (int scene = SCENE_TUNNEL; scene <= SCENE_PLANES; scene++)
            if (totals[scene].frames)
                expected += quality_line(scene_table[scene].name, totals[scene]) + "\n";
        EXPECT_EQ(out, expected);
        if (!c.more_args.empty()) {
            const std::string file = c.more_args.back();
            if (file == "q.raw") {
                EXPECT_EQ(read_raw("q.raw"), reference_frames(c.frames, c.keys));
            } else {
                const decoded_gif gif = read_gif(path(file));
                ASSERT_EQ(gif.images.size(), 4u);
                EXPECT_EQ(gif.images[3], reference_frames(4, c.keys, VIEW_ERROR)[3]);
            }
        }
    }
}

// --fill and --refine reach every output and the figures, whose line then
// ends with the mean rays a frame; the demo's fill, named or not, records
// what it always did.
TEST_F(recorder, fill_and_refine_reach_the_outputs_and_the_figures)
{
    struct fill_case {
        const char *name;
        std::vector<std::string> args;
        int fill, threshold;
    };
    const fill_case cases[] = {
        {"sharp at the default T", {"--fill", "sharp"}, FILL_SHARP, DEFAULT_REFINE},
        {"sharp without refinement", {"--fill", "sharp", "--refine", "none"}, FILL_SHARP, REFINE_NONE},
        {"sharp at T = 4, in the error view", {"--refine", "4", "--fill", "sharp", "--view", "error"}, FILL_SHARP, 4},
        {"the demo's fill named", {"--fill", "demo", "--view", "exact"}, FILL_DEMO, DEFAULT_REFINE},
    };
    const std::vector<held> script = {{1, 1, keys_of("F3")}, {3, 3, keys_of("F2")}};
    static quality_totals totals[4];
    for (const fill_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--frames", "5", "--keys", "1:F3;3:F2", "--quality", "--raw", "f.raw"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ASSERT_EQ(run(args), 0) << err;
        const int view = c.args.back() == "error" ? VIEW_ERROR : c.args.back() == "exact" ? VIEW_EXACT : VIEW_LATTICE;
        EXPECT_EQ(read_raw("f.raw"), reference_frames(5, script, view, c.fill, c.threshold));

        for (quality_totals &t : totals)
            clear_quality(t);
        int64_t rays[4] = {};
        static run_state run;
        start_run(run);
        run.fill = c.fill;
        run.threshold = c.threshold;
        run.exact_every_frame = true;
        for (int f = 0; f < 5; f++) {
            const long cast = step_frame(run, scratch_rows());
            add_quality_frame(totals[run.scene->id], run.grids.lattice, run.grids.exact);
            rays[run.scene->id] += cast;
            apply_keys(run, keys_at_frame(script, f));
        }
        // Frames 0-1 tunnel, 2-3 planes, 4 sphere.
        std::string expected;
        for (int scene = SCENE_TUNNEL; scene <= SCENE_PLANES; scene++) {
            expected += quality_line(scene_table[scene].name, totals[scene]);
            if (c.fill == FILL_SHARP)
                expected += " rays=" + std::to_string((rays[scene] + totals[scene].frames / 2) / totals[scene].frames);
            expected += "\n";
        }
        EXPECT_EQ(out, expected);
        if (c.threshold == REFINE_NONE) {
            EXPECT_NE(out.find(" rays=1066\n"), std::string::npos) << out;
        }
    }
}

struct bad_case {
    const char *name;
    std::vector<std::string> args;
    const char *says = nullptr;  // the message, or a part of it that matters
    int status = USAGE;          // or RUN_FAILED: the command line is good, the run is not
};

const bad_case bad_cases[] = {
    {"no arguments", {}},
    {"unknown key", {"--frames", "5", "--keys", "0:F9", "-o", "out.gif"}},
    {"key name in lower case", {"--frames", "5", "--keys", "0:esc", "-o", "out.gif"}},
    {"range ending before it starts", {"--frames", "20", "--keys", "10-5:F1", "-o", "out.gif"}},
    {"negative frame", {"--frames", "20", "--keys", "-1:F1", "-o", "out.gif"},
     "raylattice-record: '-1' is not a frame number or a range FIRST-LAST (see --help)\n"},
    {"open range", {"--frames", "20", "--keys", "3-:F1", "-o", "out.gif"},
     "raylattice-record: '3-' is not a frame number or a range FIRST-LAST (see --help)\n"},
    {"byte-order mark before a key script", {"--frames", "20", "--keys", "\xef\xbb\xbf" "0:F1", "-o", "out.gif"},
     "raylattice-record: '\\xef\\xbb\\xbf0' is not a frame number (see --help)\n"},
    {"frame that is not a number", {"--frames", "20", "--keys", "x:F1", "-o", "out.gif"}},
    {"frame number too large for any recording", {"--frames", "20", "--keys", "2147483648:F1", "-o", "out.gif"}},
    {"entry without a colon", {"--frames", "20", "--keys", "3", "-o", "out.gif"}},
    {"entry without a key", {"--frames", "20", "--keys", "3:", "-o", "out.gif"}},
    {"empty key in a list", {"--frames", "20", "--keys", "3:F1,,F2", "-o", "out.gif"}},
    {"zero frames", {"--frames", "0", "-o", "out.gif"}},
    {"too many frames", {"--frames", "10000001", "-o", "out.gif"}},
    {"frames not a number", {"--frames", "ten", "-o", "out.gif"}},
    {"frames with a sign", {"--frames", "+5", "-o", "out.gif"}},
    {"frames without a value", {"-o", "out.gif", "--frames"}},
    {"frames given twice", {"--frames", "5", "--frames", "6", "-o", "out.gif"},
     "raylattice-record: --frames is given twice (see --help)\n"},
    {"keys given twice", {"--frames", "5", "--keys", "0:F1", "--keys", "1:F2", "-o", "out.gif"}},
    {"missing --frames for a GIF", {"-o", "out.gif"}},
    {"missing output", {"--frames", "5"}},
    {"missing --frame for a PNG", {"--frames", "5", "-o", "out.png"},
     "raylattice-record: --frame F is missing: which frame goes into out.png (see --help)\n"},
    {"--frame for a GIF", {"--frames", "5", "--frame", "2", "-o", "out.gif"}},
    {"--frame past --frames", {"--frames", "10", "--frame", "10", "-o", "out.png"}},
    {"--frame after ESC", {"--frame", "5", "--keys", "2:ESC", "-o", "out.png"},
     "raylattice-record: --frame 5 is outside the recording, which has frames 0 to 2 (see --help)\n"},
    {"every zero", {"--frames", "5", "--every", "0", "-o", "out.gif"}},
    {"--every with a PNG alone", {"--frame", "3", "--every", "2", "-o", "out.png"},
     "raylattice-record: --every goes with -o OUT.gif or --raw OUT.raw only (see --help)\n"},
    {"--from with a PNG alone", {"--frame", "3", "--from", "2", "-o", "out.png"},
     "raylattice-record: --from goes with -o OUT.gif or --raw OUT.raw only (see --help)\n"},
    {"--every with --quality alone", {"--frames", "3", "--every", "2", "--quality"},
     "raylattice-record: --every goes with -o OUT.gif or --raw OUT.raw only (see --help)\n"},
    {"--from with --quality alone", {"--frames", "3", "--from", "1", "--quality"},
     "raylattice-record: --from goes with -o OUT.gif or --raw OUT.raw only (see --help)\n"},
    {"--from after ESC", {"--frames", "9", "--keys", "3:ESC", "--from", "4", "-o", "out.gif"}},
    {"--delay with a PNG", {"--frame", "3", "--delay", "5", "-o", "out.png"}},
    {"--zoom with raw alone", {"--frames", "3", "--zoom", "2", "--raw", "out.raw"},
     "raylattice-record: --zoom goes with -o OUT.gif or -o OUT.png only (see --help)\n"},
    {"--levels with --quality alone", {"--frames", "3", "--levels", "--quality"},
     "raylattice-record: --levels goes with -o OUT.gif or -o OUT.png only (see --help)\n"},
    {"zoom too large", {"--frames", "3", "--zoom", "17", "-o", "out.gif"}},
    {"whole frame zoomed past the largest picture", {"--frames", "3", "--zoom", "13", "-o", "out.gif"},
     "raylattice-record: --zoom 13 makes a picture of 4160x2600 pixels; a side may have at most 4096 (see --help)\n"},
    {"crop zoomed past the largest picture", {"--frames", "3", "--crop", "10,0,300,200", "--zoom", "14", "-o", "out.gif"},
     "raylattice-record: --crop 10,0,300,200 and --zoom 14 make a picture of 4200x2800 pixels; a side may have at most "
     "4096 (see --help)\n"},
    {"crop outside the view", {"--frames", "3", "--crop", "300,0,40,25", "-o", "out.gif"}},
    {"crop of no width", {"--frames", "3", "--crop", "0,0,0,25", "-o", "out.gif"}},
    {"crop with three numbers", {"--frames", "3", "--crop", "0,0,40", "-o", "out.gif"}},
    {"unknown extension", {"--frames", "3", "-o", "out.bmp"}},
    {"no extension", {"--frames", "3", "-o", "out"}},
    {"unknown option", {"--frames", "3", "--fast", "-o", "out.gif"},
     "raylattice-record: unknown option '--fast' (see --help)\n"},
    {"stray argument", {"--frames", "3", "-o", "out.gif", "extra"}},
    {"same file twice", {"--frames", "3", "-o", "out.gif", "--raw", "out.gif"}},
    {"directory that does not exist", {"--frames", "3", "-o", "missing/out.gif"}, nullptr, RUN_FAILED},
    {"directory under a plain file", {"--frames", "3", "-o", "plain/out.gif"}, nullptr, RUN_FAILED},
    {"output that is a directory", {"--frames", "3", "-o", "folder.gif"}, nullptr, RUN_FAILED},
    // The GIF's temporary file is open by the time the raw file fails.
    {"second output cannot be written", {"--frames", "3", "-o", "out.gif", "--raw", "missing/r.raw"}, nullptr, RUN_FAILED},
    {"empty raw path", {"--frames", "3", "-o", "out.gif", "--raw", ""},
     "raylattice-record: --raw needs a file name, not '' (see --help)\n"},
    {"empty -o path", {"--frames", "3", "-o", ""}},
    {"raw path ending in a slash", {"--frames", "3", "--raw", "missing/"}, nullptr, RUN_FAILED},
    {"raw path that is the current folder", {"--frames", "3", "--raw", "."}, nullptr, RUN_FAILED},
    {"same new file by two paths", {"--frames", "3", "-o", "out.gif", "--raw", "./out.gif"}},
    {"same new file through a folder and back", {"--frames", "3", "-o", "out.gif", "--raw", "folder.gif/../out.gif"}},
    {"same new file through a link", {"--frames", "3", "-o", "out.gif", "--raw", "link.raw"}},
    {"same existing file by two paths", {"--frames", "3", "-o", "old.gif", "--raw", "./old.gif"}},
    {"same existing file by a hard link", {"--frames", "3", "-o", "old.gif", "--raw", "hard.raw"}},
    {"link that loops", {"--frames", "3", "--raw", "loop.raw"}, nullptr, RUN_FAILED},
    {"value for an option that takes none", {"--frames", "3", "--levels=2", "-o", "out.gif"}},
    {"ambiguous abbreviation", {"--fr", "3", "-o", "out.gif"}},
    {"unknown short option", {"--frames", "3", "-q", "-o", "out.gif"}},
    // Echoed arguments stay on one line and short.
    {"control characters in a key name", {"--frames", "5", "--keys", "0:F1\n1:F\x1b[2J\r", "-o", "out.gif"}},
    {"carriage return and newline in a path", {"--frames", "3", "-o", "a\rb\nc.bmp"}},
    {"newline in a missing folder", {"--frames", "3", "-o", "new\nfolder/out.gif"}, nullptr, RUN_FAILED},
    {"very long bad key script", {"--frames", "3", "--keys", std::string(131000, 'x'), "-o", "out.gif"}},
    {"very long bad number", {"--frames", std::string(5000, '9'), "-o", "out.gif"}},
    {"unknown view", {"--frames", "3", "--view", "pixel", "-o", "out.gif"}},
    {"view in capitals", {"--frames", "3", "--view", "EXACT", "--quality"}},
    {"empty view", {"--frames", "3", "--view", "", "-o", "out.gif"}},
    {"view without a value", {"--frames", "3", "-o", "out.gif", "--view"}},
    {"view given twice", {"--frames", "3", "--view", "exact", "--view", "error", "-o", "out.gif"}},
    {"grey levels of the error view", {"--frames", "3", "--view", "error", "--levels", "-o", "out.gif"}},
    {"quality with a value", {"--frames", "3", "--quality=yes"}},
    {"quality given twice", {"--frames", "3", "--quality", "--quality"}},
    {"quality without --frames", {"--quality"}},
    {"quality and raw frames both on stdout", {"--frames", "3", "--quality", "--raw", "-"}},
    {"unknown fill", {"--frames", "3", "--fill", "smooth", "-o", "out.gif"}},
    {"fill in capitals", {"--frames", "3", "--fill", "SHARP", "--quality"}},
    {"empty fill", {"--frames", "3", "--fill", "", "--quality"}},
    {"fill given twice", {"--frames", "3", "--fill", "sharp", "--fill", "demo", "--quality"}},
    {"refine without the sharp fill", {"--frames", "3", "--refine", "16", "--quality"}},
    {"refine with the demo fill", {"--frames", "3", "--fill", "demo", "--refine", "none", "--quality"}},
    {"negative refine", {"--frames", "3", "--fill", "sharp", "--refine", "-1", "--quality"}},
    {"refine too large", {"--frames", "3", "--fill", "sharp", "--refine", "65537", "--quality"}},
    {"refine not a number", {"--frames", "3", "--fill", "sharp", "--refine", "fine", "--quality"}},
    {"refine None", {"--frames", "3", "--fill", "sharp", "--refine", "None", "--quality"}},
    {"refine without a value", {"--frames", "3", "--fill", "sharp", "--quality", "--refine"}},
    {"refine given twice", {"--frames", "3", "--fill", "sharp", "--refine", "8", "--refine", "8", "--quality"}},
    {"no threads", {"--frames", "3", "--threads", "0", "--quality"},
     "raylattice-record: --threads takes a whole number from 1 to 64, not '0' (see --help)\n"},
    {"negative threads", {"--frames", "3", "--threads", "-2", "--quality"}},
    {"threads not a number", {"--frames", "3", "--threads", "four", "--quality"}},
    {"threads with a sign", {"--frames", "3", "--threads", "+4", "--quality"}},
    {"too many threads", {"--frames", "3", "--threads", "65", "--quality"}},
    {"threads without a value", {"--frames", "3", "--quality", "--threads"}},
    {"threads given twice", {"--frames", "3", "--threads", "2", "--threads", "2", "--quality"}},
    {"no resolution", {"--frames", "3", "--resolution", "0", "--quality"},
     "raylattice-record: --resolution takes a whole number from 1 to 12, not '0' (see --help)\n"},
    {"resolution too large", {"--frames", "3", "--resolution", "13", "--quality"}},
    {"resolution auto", {"--frames", "3", "--resolution", "auto", "--quality"}},
    {"resolution without a value", {"--frames", "3", "--quality", "--resolution"}},
    {"resolution given twice", {"--frames", "3", "--resolution", "2", "--resolution", "2", "--quality"}},
    {"step no power of two", {"--frames", "3", "--step", "12", "--quality"},
     "raylattice-record: --step takes 2, 4, 8, 16 or 32, not '12' (see --help)\n"},
    {"step 1", {"--frames", "3", "--step", "1", "--quality"}},
    {"step 64", {"--frames", "3", "--step", "64", "--quality"}},
    {"step not a number", {"--frames", "3", "--step", "eight", "--quality"}},
    {"crop outside the larger view", {"--frames", "3", "--resolution", "2", "--crop", "600,0,41,25", "-o", "out.gif"},
     "raylattice-record: --crop 600,0,41,25 does not lie within the 640x400 view (see --help)\n"},
    {"whole larger frame zoomed past the largest picture",
     {"--frames", "3", "--resolution", "7", "--zoom", "2", "-o", "out.gif"},
     "raylattice-record: --zoom 2 makes a picture of 4480x2800 pixels; a side may have at most 4096 (see --help)\n"},
};

// One line of printable text, the argument shown at most 60 characters long.
void expect_one_short_line(const std::string &err)
{
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_EQ(err.rfind("raylattice-record: ", 0), 0u) << err;
    EXPECT_LT(err.size(), 240u) << err;
    for (size_t i = 0; i + 1 < err.size(); i++)
        EXPECT_TRUE((unsigned char)err[i] >= 0x20 && err[i] != 0x7f) << "byte " << i << " of " << err;
}

TEST_F(recorder, bad_input_gives_one_line_its_status_and_no_file)
{
    { std::ofstream(path("plain")) << "x"; }
    { std::ofstream(path("old.gif")) << "old"; }
    ASSERT_EQ(link(path("old.gif").c_str(), path("hard.raw").c_str()), 0);
    ASSERT_EQ(symlink("out.gif", path("link.raw").c_str()), 0);
    ASSERT_EQ(symlink("loop.raw", path("loop.raw").c_str()), 0);
    ASSERT_EQ(mkdir(path("folder.gif").c_str(), 0755), 0);
    for (const bad_case &c : bad_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.args), c.status);
        expect_one_short_line(err);
        if (c.says) {
            EXPECT_EQ(err, c.says);
        }
        const std::string see_help = "(see --help)\n";
        EXPECT_EQ(err.size() > see_help.size() && err.compare(err.size() - see_help.size(), see_help.size(), see_help) == 0,
                  c.status == USAGE)
            << err;
        EXPECT_TRUE(out.empty()) << out;
        std::vector<std::string> left = list(dir);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"folder.gif", "hard.raw", "link.raw", "loop.raw",
                                                  "old.gif", "plain"}));
        EXPECT_TRUE(list(path("folder.gif")).empty());
        EXPECT_EQ(slurp(path("old.gif")), "old");
    }
}

TEST_F(recorder, failed_run_leaves_an_existing_output_as_it_was)
{
    { std::ofstream(path("out.gif")) << "old"; }
    EXPECT_EQ(run({"--frames", "3", "-o", "out.gif", "--raw", "missing/r.raw"}), RUN_FAILED);
    EXPECT_EQ(slurp(path("out.gif")), "old");
    EXPECT_EQ(list(dir).size(), 1u);
}

TEST_F(recorder, interrupted_run_leaves_no_file)
{
    // Long enough to be interrupted; its 128 MB of raw frames must fit the
    // free space, which is checked before the first frame.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        execl(RECORDER_PATH, RECORDER_PATH, "--frames", "2000", "-o", "long.gif", "--raw",
              "long.raw", (char *)nullptr);
        _exit(127);
    }
    // Waits until both unnamed temporary files exist, so the signal meets
    // a run that has files under way.
    for (int i = 0; i < 500 && unnamed_files_of(child) < 2; i++)
        usleep(10000);
    EXPECT_EQ(unnamed_files_of(child), 2u);
    EXPECT_TRUE(list(dir).empty());
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(list(dir).empty());
}

// --help and --version answer whatever else the line holds, read as
// getopt_long reads it: the first of them wins, an abbreviation counts,
// an option's value does not.
TEST_F(recorder, help_and_version_come_before_everything_else)
{
    const std::string usage = "usage: raylattice-record";
    const std::string version = std::string("raylattice-record ") + RAYLATTICE_VERSION +
                                "\n"
                                "Copyright (C) 2026 the raylattice developers\n"
                                "extended: " + EXT_KIND + "\n"
                                "License Expat (MIT): <https://opensource.org/license/mit>\n"
                                "This is free software: you are free to change and redistribute it.\n"
                                "There is NO WARRANTY, to the extent permitted by law.\n";
    const struct {
        std::vector<std::string> args;
        std::string says;  // the start of stdout; "": refused instead
    } answers[] = {
        {{"--help"}, usage},
        {{"-h"}, usage},
        {{"--he"}, usage},
        {{"--version"}, version},
        {{"--vers"}, version},
        {{"--frames", "0", "--help"}, usage},
        {{"--frames", "x", "--bogus", "--version"}, version},
        {{"stray", "--help", "-q"}, usage},
        {{"--version", "--help"}, version},
        {{"--help", "--version"}, usage},
        {{"--frames", "3", "--keys", "--help", "-o", "a.gif"}, ""},
        {{"--frames", "3", "-o", "a.gif", "--", "--help"}, ""},
    };
    for (const auto &a : answers) {
        std::string line;
        for (const std::string &arg : a.args)
            line += " " + arg;
        SCOPED_TRACE(line);
        const int status = run(a.args);
        if (a.says.empty()) {
            EXPECT_EQ(status, USAGE);
            expect_one_short_line(err);
            EXPECT_TRUE(out.empty()) << out;
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(out.rfind(a.says, 0), 0u) << out;
            if (a.says == version) {
                EXPECT_EQ(out, version);
            }
            EXPECT_TRUE(err.empty()) << err;
        }
        EXPECT_TRUE(list(dir).empty());
    }
    // The usage names every option it takes.
    run({"--help"});
    for (const char *option : {"--raw", "'-'", "--version", "--keys", "@FILE", "--frames"})
        EXPECT_NE(out.find(option), std::string::npos) << option;
}

// Everything from fd until its writer closes it, read on a thread while
// the recorder runs.
struct drain {
    std::string bytes;
    std::thread reader;

    explicit drain(int fd)
        : reader([this, fd] {
              char chunk[65536];
              ssize_t n;
              while ((n = read(fd, chunk, sizeof chunk)) > 0)
                  bytes.append(chunk, (size_t)n);
              close(fd);
          })
    {
    }
    ~drain()
    {
        if (reader.joinable())
            reader.join();
    }
    const std::string &wait()
    {
        reader.join();
        return bytes;
    }
};

int listening_socket(const std::string &file)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "%s", file.c_str());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || bind(fd, (const sockaddr *)&address, sizeof address) != 0 || listen(fd, 1) != 0)
        return -1;
    return fd;
}

bool is_temp_name(const std::string &name)
{
    return name.rfind(".raylattice-record.", 0) == 0;
}

// Outputs that exist and are not regular files get the bytes a regular
// file would, in order, and stay what they are.
enum direct_kind { INTO_FIFO, INTO_SOCKET, INTO_STDOUT_PIPE, INTO_LINK_TO_FIFO };

struct direct_case {
    const char *name;
    direct_kind kind;
    std::vector<std::string> args;  // "OUT" stands for the output
    const char *out;                // the output's name, or "-"
};

const direct_case direct_cases[] = {
    {"raw into a FIFO with a reader", INTO_FIFO, {"--frames", "4", "--keys", "1:F3", "--raw", "OUT"}, "f.raw"},
    {"GIF into a FIFO with a reader", INTO_FIFO, {"--frames", "4", "--every", "2", "-o", "OUT"}, "f.gif"},
    {"raw to the standard output, a pipe", INTO_STDOUT_PIPE, {"--frames", "3", "--keys", "0:F2", "--raw", "OUT"}, "-"},
    {"raw to the standard output with a GIF beside it", INTO_STDOUT_PIPE,
     {"--frames", "3", "-o", "beside.gif", "--raw", "OUT"}, "-"},
    {"raw into a socket", INTO_SOCKET, {"--frames", "2", "--raw", "OUT"}, "s.raw"},
    {"PNG through a link to a FIFO", INTO_LINK_TO_FIFO, {"--frame", "2", "-o", "OUT"}, "l.png"},
    // What /dev/stdout links to: a link that names no file.  (Not
    // /dev/stdout itself: a recorder that renamed over its output could
    // replace that link, and nothing can be created in /proc.)
    {"raw to /proc/self/fd/1, a pipe", INTO_STDOUT_PIPE, {"--frames", "2", "--raw", "OUT"}, "/proc/self/fd/1"},
};

std::vector<std::string> with_output(const std::vector<std::string> &args, const std::string &out)
{
    std::vector<std::string> filled = args;
    std::replace(filled.begin(), filled.end(), std::string("OUT"), out);
    return filled;
}

TEST_F(recorder, outputs_that_are_not_files_are_written_straight_into)
{
    for (const direct_case &c : direct_cases) {
        SCOPED_TRACE(c.name);
        const char *dot = strrchr(c.out, '.');
        const std::string extension = dot ? dot : ".raw";
        ASSERT_EQ(run(with_output(c.args, "expected" + extension)), 0) << err;
        const std::string expected = slurp(path("expected" + extension));
        unlink(path("expected" + extension).c_str());
        unlink(path("beside.gif").c_str());

        std::string got;
        if (c.kind == INTO_STDOUT_PIPE) {
            int pipe_ends[2];
            ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
            const pid_t child = start(with_output(c.args, c.out), {}, pipe_ends[1]);
            close(pipe_ends[1]);
            drain from_pipe(pipe_ends[0]);
            EXPECT_EQ(finish(child), 0) << err;
            got = from_pipe.wait();
            out = got;
        } else if (c.kind == INTO_SOCKET) {
            const int server = listening_socket(path(c.out));
            ASSERT_GE(server, 0);
            std::thread accepting([&] {
                const int connection = accept(server, nullptr, nullptr);
                drain from_socket(connection);
                got = from_socket.wait();
            });
            EXPECT_EQ(run(with_output(c.args, c.out)), 0) << err;
            // Unblocks accept when the recorder never connected.
            shutdown(server, SHUT_RDWR);
            accepting.join();
            close(server);
        } else {
            const std::string fifo = c.kind == INTO_LINK_TO_FIFO ? "fifo" : c.out;
            ASSERT_EQ(mkfifo(path(fifo).c_str(), 0644), 0);
            if (c.kind == INTO_LINK_TO_FIFO) {
                ASSERT_EQ(symlink("fifo", path(c.out).c_str()), 0);
            }
            // Held open for reading and writing, the FIFO has a reader
            // from the start and gives the test's reader its end of file
            // only once this is closed, whatever the recorder did.
            const int held = open(path(fifo).c_str(), O_RDWR);
            ASSERT_GE(held, 0);
            drain from_fifo(open(path(fifo).c_str(), O_RDONLY));
            EXPECT_EQ(run(with_output(c.args, c.out)), 0) << err;
            close(held);
            got = from_fifo.wait();
            struct stat status;
            ASSERT_EQ(stat(path(fifo).c_str(), &status), 0);
            EXPECT_TRUE(S_ISFIFO(status.st_mode));
            ASSERT_EQ(lstat(path(c.out).c_str(), &status), 0);
            EXPECT_EQ(S_ISLNK(status.st_mode), c.kind == INTO_LINK_TO_FIFO);
        }
        EXPECT_TRUE(err.empty()) << err;
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
        for (const std::string &name : list(dir))
            EXPECT_FALSE(is_temp_name(name)) << name;
        clear_folder();
    }
}

// When run as root: as nobody.  Every run that writes to /dev/null or
// /dev/full does this, so that a recorder that wrongly renamed a file
// over its output could not replace the machine's device files.
const uid_t NOBODY = 65534;

void not_root()
{
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
        _exit(126);
}

TEST_F(recorder, dev_null_stays_a_device)
{
    ASSERT_EQ(run({"--frames", "3", "--raw", "/dev/null"}, not_root), 0) << err;
    struct stat status;
    ASSERT_EQ(stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
    EXPECT_TRUE(list(dir).empty());
}

// The standard output by another name is the standard output: --quality
// cannot share it, -o and --raw cannot both go there, and raw frames sent
// there by name go through it into the file it is, never replacing that.
// Run as nobody, so that no run could replace /dev/stdout's link.
struct stdout_name_case {
    const char *name;
    bool to_pipe;  // else stdout is the file stdout.gif, opened by the test
    std::vector<std::string> args;
    const char *says;  // in the refusal; null: the raw frames go to stdout
};

const stdout_name_case stdout_name_cases[] = {
    {"--quality with raw frames to /dev/stdout, a pipe", true, {"--quality", "--raw", "/dev/stdout"},
     "/dev/stdout is the standard output"},
    {"--quality with raw frames to /dev/stdout, a file", false, {"--quality", "--raw", "/dev/stdout"},
     "/dev/stdout is the standard output"},
    {"--quality with raw frames to /proc/self/fd/1", false, {"--quality", "--raw", "/proc/self/fd/1"},
     "/proc/self/fd/1 is the standard output"},
    {"--quality with raw frames to the file stdout is", false, {"--quality", "--raw", "stdout.gif"},
     "stdout.gif is the standard output"},
    {"-o the file stdout is, raw frames to stdout", false, {"-o", "stdout.gif", "--raw", "-"},
     "-o and --raw name the same file"},
    {"raw frames to /dev/stdout, a file", false, {"--raw", "/dev/stdout"}, nullptr},
};

TEST_F(recorder, standard_output_by_any_name_is_the_standard_output)
{
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    for (const stdout_name_case &c : stdout_name_cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--frames", "2"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string got;
        struct stat before {}, after {};
        if (c.to_pipe) {
            int pipe_ends[2];
            ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
            const pid_t child = start(args, not_root, pipe_ends[1]);
            close(pipe_ends[1]);
            drain from_pipe(pipe_ends[0]);
            EXPECT_EQ(finish(child), c.says ? USAGE : 0);
            got = from_pipe.wait();
        } else {
            const int file = open(path("stdout.gif").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            ASSERT_GE(file, 0);
            ASSERT_EQ(fstat(file, &before), 0);
            EXPECT_EQ(run(args, not_root, file), c.says ? USAGE : 0);
            close(file);
            ASSERT_EQ(stat(path("stdout.gif").c_str(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino) << "stdout's file was replaced";
            got = slurp(path("stdout.gif"));
        }
        if (c.says) {
            expect_one_short_line(err);
            EXPECT_NE(err.find(c.says), std::string::npos) << err;
            EXPECT_TRUE(got.empty()) << got.size() << " bytes on stdout";
        } else {
            EXPECT_TRUE(err.empty()) << err;
            EXPECT_EQ(got.size(), 2 * FRAME_BYTES);
        }
        clear_folder();
    }
}

// An existing output this user may not write, or may not replace by a
// new file that keeps its owner and group, is refused before the first
// frame (the raw frames on stdout stay empty) and left as it was, where
// the shell's `>` would refuse it too.  Run as nobody, in a folder of the
// given owner and mode; the old file has its own owner, group and mode.
struct unwritable_case {
    const char *name;
    uid_t folder_owner;
    mode_t folder_mode;
    uid_t file_owner;
    gid_t file_group;
    mode_t file_mode;
    const char *says;
};

const uid_t DAEMON = 1;
const gid_t ROOT_GROUP = 0;

const unwritable_case unwritable_cases[] = {
    {"own file of mode 444", NOBODY, 0755, NOBODY, NOBODY, 0444, "cannot write f/old.gif: Permission denied"},
    {"another user's file in a sticky folder", 0, 01777, DAEMON, DAEMON, 0666,
     "it is another user's file in the sticky folder"},
    {"root's 644 file in a world-writable folder", 0, 0777, 0, ROOT_GROUP, 0644, "Permission denied"},
    {"root's 666 file in a world-writable folder", 0, 0777, 0, ROOT_GROUP, 0666,
     "it is another user's file, and its replacement could not keep its owner"},
    {"own file of a group this user is not in", NOBODY, 0755, NOBODY, ROOT_GROUP, 0664,
     "its group is not one of this user's"},
};

TEST_F(recorder, output_this_user_may_not_replace_is_refused_before_the_first_frame)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make other users' files";
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    for (const unwritable_case &c : unwritable_cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = path("f"), old = path("f/old.gif");
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        { std::ofstream(old) << "old"; }
        ASSERT_EQ(chown(old.c_str(), c.file_owner, c.file_group), 0);
        ASSERT_EQ(chmod(old.c_str(), c.file_mode), 0);
        ASSERT_EQ(chown(folder.c_str(), c.folder_owner, c.folder_owner), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
        EXPECT_EQ(run({"--frames", "3", "-o", "f/old.gif", "--raw", "-"}, not_root), RUN_FAILED);
        expect_one_short_line(err);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_TRUE(out.empty()) << out.size() << " bytes of raw frames";
        EXPECT_EQ(list(folder), std::vector<std::string>{"old.gif"});
        EXPECT_TRUE(slurp(old) == "old") << "the old file was replaced";
        struct stat status;
        ASSERT_EQ(stat(old.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, c.file_owner);
        EXPECT_EQ(status.st_gid, c.file_group);
        EXPECT_EQ(status.st_mode & 07777, c.file_mode);
        clear_folder();
    }
}

// Failures while writing, or found before the first frame, that are not
// about the command line itself.
enum stdout_kind { STDOUT_CAPTURED, STDOUT_FULL, STDOUT_CLOSED };

void limit_file_size(rlim_t bytes)
{
    const rlimit limit = {bytes, bytes};
    setrlimit(RLIMIT_FSIZE, &limit);
}

// A 100 KB file system on the folder "small", seen by the recorder alone:
// a private mount namespace, so nothing of it reaches the machine.  Exits
// with 125 where the test may not mount one.
enum { CANNOT_MOUNT = 125 };

void small_file_system()
{
    if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("small", "small", "tmpfs", 0, "size=100k") != 0)
        _exit(CANNOT_MOUNT);
}

struct write_error_case {
    const char *name;
    std::vector<std::string> args;
    stdout_kind to;
    std::function<void()> setup;
    const char *says;
};

const write_error_case write_error_cases[] = {
    {"raw to /dev/full", {"--frames", "2", "--raw", "/dev/full"}, STDOUT_CAPTURED, not_root, "No space left"},
    {"GIF through a link to /dev/full", {"--frames", "2", "-o", "full.gif"}, STDOUT_CAPTURED, not_root,
     "No space left"},
    {"PNG through a link to /dev/full", {"--frame", "0", "-o", "full.png"}, STDOUT_CAPTURED, not_root,
     "No space left"},
    {"raw to a full standard output", {"--frames", "2", "--raw", "-"}, STDOUT_FULL, {}, "No space left"},
    {"raw to a closed standard output", {"--frames", "2", "--raw", "-", "-o", "a.gif"}, STDOUT_CLOSED, {},
     "the standard output"},
    {"usage to a full standard output", {"--help"}, STDOUT_FULL, {}, "No space left"},
    {"version to a full standard output", {"--version"}, STDOUT_FULL, {}, "No space left"},
    // Two frames are 128,000 bytes: refused before the first is cast.
    {"raw above the file size limit", {"--frames", "2", "--raw", "r.raw"}, STDOUT_CAPTURED,
     [] { limit_file_size(100000); }, "file size limit"},
    // The raw frames, 192,000 bytes, fit; the zoomed GIF is several times larger.
    {"GIF past the file size limit, raw frames beside it",
     {"--frames", "3", "--zoom", "2", "-o", "a.gif", "--raw", "a.raw"}, STDOUT_CAPTURED,
     [] { limit_file_size(200000); }, "cannot write a.gif: File too large"},
    {"PNG past the file size limit", {"--frame", "1", "-o", "a.png"}, STDOUT_CAPTURED,
     [] { limit_file_size(2000); }, "File too large"},
    {"file size limit with SIGXFSZ ignored", {"--frames", "20", "-o", "a.gif"}, STDOUT_CAPTURED,
     [] {
         limit_file_size(20000);
         signal(SIGXFSZ, SIG_IGN);
     },
     "File too large"},
    {"folder that takes no new files", {"--frames", "2", "-o", "locked/a.gif"}, STDOUT_CAPTURED, not_root,
     "Permission denied"},
    // Two raw frames are 128,000 bytes: refused before the first is cast.
    {"raw frames that do not fit on their file system", {"--frames", "2", "--raw", "small/a.raw"},
     STDOUT_CAPTURED, small_file_system, "are free there"},
    {"GIF that fills its file system", {"--frames", "3", "-o", "small/a.gif"}, STDOUT_CAPTURED,
     small_file_system, "No space left"},
};

TEST_F(recorder, write_errors_give_one_line_status_1_and_no_file)
{
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(symlink("/dev/full", path("full.gif").c_str()), 0);
    ASSERT_EQ(symlink("/dev/full", path("full.png").c_str()), 0);
    ASSERT_EQ(mkdir(path("locked").c_str(), 0555), 0);
    ASSERT_EQ(mkdir(path("small").c_str(), 0755), 0);
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    for (const write_error_case &c : write_error_cases) {
        SCOPED_TRACE(c.name);
        const int to = c.to == STDOUT_FULL ? full : c.to == STDOUT_CLOSED ? -2 : -1;
        // Only small_file_system exits with this; the recorder never does.
        const int status = run(c.args, c.setup, to);
        if (status == CANNOT_MOUNT)
            continue;
        EXPECT_EQ(status, RUN_FAILED);
        expect_one_short_line(err);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        std::vector<std::string> left = list(dir);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"full.gif", "full.png", "locked", "small"}));
        EXPECT_TRUE(list(path("small")).empty());
        EXPECT_TRUE(list(path("locked")).empty());
    }
    close(full);
}

// Signals that end the process remove the temporary file and end it as
// the signal would; ignored ones stay ignored.  The raw frames go into a
// pipe the test reads, so the signal comes while the GIF is half written.
struct signal_case {
    const char *name;
    int signal_number;  // sent after the first frame; 0: the pipe is closed instead
    int ignored;        // ignored when the recorder starts
    int ends_by;        // the signal that ends it, or 0 for an exit
    int status;         // the exit status otherwise
};

const signal_case signal_cases[] = {
    {"SIGHUP", SIGHUP, 0, SIGHUP, 0},
    {"SIGINT", SIGINT, 0, SIGINT, 0},
    {"SIGQUIT", SIGQUIT, 0, SIGQUIT, 0},
    {"SIGTERM", SIGTERM, 0, SIGTERM, 0},
    {"SIGPIPE sent", SIGPIPE, 0, SIGPIPE, 0},
    {"SIGALRM", SIGALRM, 0, SIGALRM, 0},
    {"SIGUSR1", SIGUSR1, 0, SIGUSR1, 0},
    {"SIGUSR2", SIGUSR2, 0, SIGUSR2, 0},
    {"SIGXFSZ sent", SIGXFSZ, 0, SIGXFSZ, 0},
    {"SIGVTALRM", SIGVTALRM, 0, SIGVTALRM, 0},
    {"SIGPROF", SIGPROF, 0, SIGPROF, 0},
    {"a real-time signal", SIGRTMIN + 3, 0, SIGRTMIN + 3, 0},
    {"reader of the raw frames gone", 0, 0, SIGPIPE, 0},
    {"reader gone, SIGPIPE ignored", 0, SIGPIPE, 0, RUN_FAILED},
    {"SIGHUP ignored, as under nohup", SIGHUP, SIGHUP, 0, 0},
    {"SIGINT ignored, as in a background job", SIGINT, SIGINT, 0, 0},
};

TEST_F(recorder, signals_remove_the_temporary_file)
{
    const int frames = 6;
    const bool can_hide = can_hide_unnamed_files();
    for (temp_kind kind : temp_kinds)
        for (const signal_case &c : signal_cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + temp_kind_names[kind]);
            if (kind == NAMED_TEMP && !can_hide) {
                ADD_FAILURE() << "cannot hide O_TMPFILE with a seccomp filter here";
                break;
            }
            int pipe_ends[2];
            ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
            const int ignored = c.ignored;
            const pid_t child = start({"--frames", std::to_string(frames), "-o", "a.gif", "--raw", "-"},
                                      [ignored, kind] {
                                          if (ignored)
                                              signal(ignored, SIG_IGN);
                                          if (kind == NAMED_TEMP)
                                              without_unnamed_files();
                                      },
                                      pipe_ends[1]);
            close(pipe_ends[1]);
            // The first frame has arrived: the GIF's temporary file exists
            // and the recorder waits for the pipe.
            std::string first;
            char chunk[65536];
            ssize_t n;
            while (first.size() < FRAME_BYTES && (n = read(pipe_ends[0], chunk, sizeof chunk)) > 0)
                first.append(chunk, (size_t)n);
            const std::vector<std::string> during = list(dir);
            const bool temp_there = kind == UNNAMED_TEMP ? during.empty() && unnamed_files_of(child) == 1
                                                         : during.size() == 1 && is_temp_name(during[0]);
            if (first.size() < FRAME_BYTES || !temp_there) {
                ADD_FAILURE() << "no first frame, or not just the temporary file: " << during.size()
                              << " names, " << unnamed_files_of(child) << " unnamed files";
                kill(child, SIGKILL);
                close(pipe_ends[0]);
                finish(child);
                clear_folder();
                continue;
            }
            if (c.signal_number)
                kill(child, c.signal_number);
            else
                close(pipe_ends[0]);
            std::string rest;
            if (c.signal_number) {
                drain from_pipe(pipe_ends[0]);
                rest = from_pipe.wait();
            }
            const int status = finish(child);
            EXPECT_EQ(signalled, c.ends_by);
            if (c.ends_by) {
                EXPECT_TRUE(list(dir).empty());
                EXPECT_TRUE(err.empty()) << err;
            } else if (c.status) {
                EXPECT_EQ(status, c.status);
                expect_one_short_line(err);
                EXPECT_TRUE(list(dir).empty());
            } else {
                EXPECT_EQ(status, 0);
                EXPECT_TRUE(err.empty()) << err;
                EXPECT_EQ(first.size() + rest.size(), frames * FRAME_BYTES);
                EXPECT_EQ(list(dir), std::vector<std::string>{"a.gif"});
                EXPECT_EQ(read_gif(path("a.gif")).images.size(), (size_t)frames);
            }
            clear_folder();
        }
}

// A replaced file keeps its mode, and its owner and group when the
// recorder may set them; a link to it stays a link.
struct replaced_case {
    const char *name;
    const char *arg;       // the output as given
    const char *target;    // the file that gets the output
    mode_t mode;           // of the old file; 0: no old file
    bool other_owner;      // the old file belongs to nobody (only as root)
    size_t size;           // of the output; 0 for a picture
};

const std::string long_name = std::string(250, 'n') + ".raw";

const replaced_case replaced_cases[] = {
    {"private raw file", "a.raw", "a.raw", 0600, false, 2 * FRAME_BYTES},
    {"read-only GIF", "a.gif", "a.gif", 0440, false, 0},
    {"executable PNG", "a.png", "a.png", 0755, false, 0},
    {"GIF through a link into another folder", "link.gif", "sub/t.gif", 0640, false, 0},
    {"raw through a link that points at nothing yet", "dangling.raw", "sub/new.raw", 0, false, 2 * FRAME_BYTES},
    {"file of another user", "b.raw", "b.raw", 0604, true, 2 * FRAME_BYTES},
    {"new file named with 254 characters", long_name.c_str(), long_name.c_str(), 0, false, 2 * FRAME_BYTES},
};

TEST_F(recorder, replaced_file_keeps_its_mode_and_owner)
{
    const mode_t mask = umask(0);
    umask(mask);
    for (const replaced_case &c : replaced_cases) {
        SCOPED_TRACE(c.name);
        if (c.other_owner && geteuid() != 0)
            continue;
        ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
        ASSERT_EQ(symlink("sub/t.gif", path("link.gif").c_str()), 0);
        ASSERT_EQ(symlink("sub/new.raw", path("dangling.raw").c_str()), 0);
        if (c.mode) {
            { std::ofstream(path(c.target)) << "old"; }
            ASSERT_EQ(chmod(path(c.target).c_str(), c.mode), 0);
            if (c.other_owner) {
                ASSERT_EQ(chown(path(c.target).c_str(), 65534, 65534), 0);
            }
        }
        const std::string arg = c.arg;
        const bool png = arg.size() > 4 && arg.substr(arg.size() - 4) == ".png";
        const bool gif = arg.size() > 4 && arg.substr(arg.size() - 4) == ".gif";
        if (png)
            ASSERT_EQ(run({"--frame", "1", "-o", arg}), 0) << err;
        else
            ASSERT_EQ(run({"--frames", "2", gif ? "-o" : "--raw", arg}), 0) << err;
        const std::string written = slurp(path(c.target));
        if (c.size)
            EXPECT_EQ(written.size(), c.size);
        else
            EXPECT_EQ(written.substr(0, 4), png ? "\x89PNG" : "GIF8");
        struct stat status;
        ASSERT_EQ(stat(path(c.target).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.mode ? c.mode : 0666 & ~mask);
        EXPECT_EQ(status.st_uid, c.other_owner ? 65534u : geteuid());
        ASSERT_EQ(lstat(path("link.gif").c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode));
        ASSERT_EQ(lstat(path("dangling.raw").c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode));
        for (const std::string &folder : {dir, path("sub")})
            for (const std::string &name : list(folder))
                EXPECT_FALSE(is_temp_name(name)) << name;
        clear_folder();
    }
}

// Files named as the recorder names its temporary files are not its own
// to remove: another run may be writing them, or they are what a killed
// run left for its owner.  A run, whichever temporary files it makes,
// leaves them as they are, however old.
TEST_F(recorder, files_named_like_temporary_files_are_left_alone)
{
    const char *const names[] = {".raylattice-record.Ab3xQ9", ".raylattice-record.Zz0000"};
    const bool can_hide = can_hide_unnamed_files();
    for (temp_kind kind : temp_kinds) {
        SCOPED_TRACE(temp_kind_names[kind]);
        if (kind == NAMED_TEMP && !can_hide) {
            ADD_FAILURE() << "cannot hide O_TMPFILE with a seccomp filter here";
            break;
        }
        for (const char *name : names) {
            std::ofstream(path(name)) << name;
            const time_t hours_ago = time(nullptr) - 5 * 60 * 60;
            const timespec times[2] = {{hours_ago, 0}, {hours_ago, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0);
        }
        ASSERT_EQ(run({"--frames", "2", "-o", "a.gif", "--raw", "a.raw"},
                      [kind] {
                          if (kind == NAMED_TEMP)
                              without_unnamed_files();
                      }),
                  0)
            << err;
        std::vector<std::string> left = list(dir);
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{".raylattice-record.Ab3xQ9", ".raylattice-record.Zz0000",
                                                  "a.gif", "a.raw"}));
        for (const char *name : names)
            EXPECT_EQ(slurp(path(name)), name);
        EXPECT_EQ(slurp(path("a.gif")).substr(0, 4), "GIF8");
        clear_folder();
    }
}

// Progress goes to stderr only when it is a terminal.
TEST_F(recorder, progress_only_on_a_terminal)
{
    ASSERT_EQ(run({"--frames", "600", "--raw", "r.raw"}), 0);
    EXPECT_TRUE(err.empty()) << err;

    int terminal;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(RECORDER_PATH, RECORDER_PATH, "--frames", "600", "--raw", "t.raw", (char *)nullptr);
        _exit(127);
    }
    std::string shown;
    char chunk[256];
    ssize_t n;
    while ((n = read(terminal, chunk, sizeof chunk)) > 0)
        shown.append(chunk, (size_t)n);
    int status = 0;
    waitpid(child, &status, 0);
    close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(shown.find("frame 500 of 600"), std::string::npos) << shown;
}

}  // namespace
