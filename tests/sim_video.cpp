// velbor-sim --video: refused command lines, the frames written, a failing ffmpeg.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/sim_process.h"

namespace {
using sim_process::Run_Sim;
using sim_process::Slurp;

int Lines(const std::string& s) {
    int n = 0;
    for (char ch : s)
        n += ch == '\n';
    return n;
}

bool Have_Ffmpeg() {
    return std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") == 0;
}

// "width,height,frames" of the first video stream, frames counted by decoding.
std::string Probe(const std::string& file) {
    const std::string cmd = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                            "stream=width,height,nb_read_frames -of csv=p=0 '" +
                            file + "'";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    for (int ch; p && (ch = fgetc(p)) != EOF;)
        if (ch != '\n') out += static_cast<char>(ch);
    if (p) pclose(p);
    return out;
}

// Folder holds s.gif (a settings file), old.gif, sub/ and sub.gif/ before every refused run.
struct Refused {
    const char* name;
    const char* args;
    const char* message; // part of the one line on stderr
    bool unprivileged;   // without privileges, and sub/ cannot be written
    const char* shell_prefix;
};

class Sim_Video_Refused : public sim_process::Folder,
                          public ::testing::WithParamInterface<Refused> {};

TEST_P(Sim_Video_Refused, ExitsTwoAndWritesNothing) {
    ASSERT_EQ(mkdir((Dir + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((Dir + "/sub.gif").c_str(), 0755), 0);
    { std::ofstream(Dir + "/s.gif") << "[Options]\nnum_tolvek=7\n"; }
    { std::ofstream(Dir + "/old.gif") << "old\n"; }
    chmod((Dir + "/s.gif").c_str(), 0644);
    chmod(Dir.c_str(), 0755);
    chmod((Dir + "/sub").c_str(), GetParam().unprivileged ? 0555 : 0755);
    const std::string before = Listing();
    const sim_process::Result r =
        Run_Sim(In(GetParam().args), GetParam().unprivileged, GetParam().shell_prefix);
    chmod((Dir + "/sub").c_str(), 0755);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Listing(), before);
    EXPECT_EQ(Slurp(Dir + "/old.gif"), "old\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Sim_Video_Refused,
    ::testing::Values(
        Refused{"no_draw", "--ticks 10 --no-draw --video {D}/old.gif", "needs drawing", false, ""},
        Refused{"other_extension", "--ticks 10 --video {D}/v.avi", "FILE.gif or FILE.mp4", false,
                ""},
        Refused{"no_extension", "--ticks 10 --video {D}/gif", "FILE.gif or FILE.mp4", false, ""},
        Refused{"every_zero", "--ticks 10 --video {D}/v.gif --video-every 0", "at least 1", false,
                ""},
        Refused{"every_alone", "--ticks 10 --video-every 3", "need --video", false, ""},
        Refused{"fewer_ticks_than_every", "--ticks 3 --video {D}/v.gif --video-every 4",
                "hold no frame", false, ""},
        Refused{"scale_too_small", "--ticks 10 --video {D}/v.gif --video-scale 0.05",
                "from 0.1 to 4", false, ""},
        Refused{"scale_too_big", "--ticks 10 --video {D}/v.gif --video-scale 4.5", "from 0.1 to 4",
                false, ""},
        Refused{"scale_not_a_number", "--ticks 10 --video {D}/v.gif --video-scale nan",
                "from 0.1 to 4", false, ""},
        Refused{"several_runs",
                "--ticks 10 --seed 1 --runs 2 --summary {D}/r.csv --video {D}/v.gif", "single run",
                false, ""},
        Refused{"folder_missing", "--ticks 10 --video {D}/none/v.gif", "none", false, ""},
        Refused{"path_is_a_folder", "--ticks 10 --video {D}/sub.gif", "is a folder", false, ""},
        Refused{"folder_not_writable", "--ticks 10 --video {D}/sub/v.gif", "Permission denied",
                true, ""},
        Refused{"is_the_settings_file", "--ticks 10 --ini {D}/s.gif --video {D}/./s.gif",
                "settings file", false, ""},
        Refused{"is_the_png", "--ticks 10 --png {D}/old.gif --video {D}/sub/../old.gif",
                "same file", false, ""},
        Refused{"ffmpeg_missing", "--ticks 10 --video {D}/old.gif", "Debian package ffmpeg", false,
                "PATH=/nonexistent"}),
    [](const auto& info) { return std::string(info.param.name); });

// Frames are the field after ticks every, 2 every, ...: ticks / every of them.
struct Frames {
    const char* name;
    const char* args;
    const char* file;
    const char* probe; // width,height,frames
};

class Sim_Video_Frames : public sim_process::Folder,
                         public ::testing::WithParamInterface<Frames> {};

TEST_P(Sim_Video_Frames, OneFrameEveryNTicks) {
    if (!Have_Ffmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed (package ffmpeg)";
    { std::ofstream(Dir + "/" + GetParam().file) << "old\n"; }
    const sim_process::Result r =
        Run_Sim(In(GetParam().args) + " --video " + In("{D}/") + GetParam().file);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Probe(Dir + "/" + GetParam().file), GetParam().probe);
    // The temporary file was renamed into place: nothing else is left.
    EXPECT_EQ(Listing().find(".tmp-"), std::string::npos) << Listing();
}

INSTANTIATE_TEST_SUITE_P(
    Table, Sim_Video_Frames,
    ::testing::Values(
        Frames{"gif_every_default", "--seed 7 --ticks 30", "v.gif", "800,640,15"},
        Frames{"gif_ticks_not_a_multiple", "--seed 7 --ticks 31 --video-every 3 --video-scale 0.5",
               "v.gif", "400,320,10"},
        Frames{"gif_every_tick_small", "--seed 7 --ticks 12 --video-every 1 --video-scale 0.1",
               "v.gif", "80,64,12"},
        Frames{"mp4_odd_size_made_even", "--seed 7 --ticks 20 --video-every 4 --video-scale 0.33",
               "v.mp4", "264,210,5"}),
    [](const auto& info) { return std::string(info.param.name); });

// A stand-in ffmpeg that fails: exit 1 with its last line, the old file kept, no new one.
struct Failing {
    const char* name;
    const char* script; // body of the stand-in
    const char* message;
};

class Sim_Video_Failing : public sim_process::Folder,
                          public ::testing::WithParamInterface<Failing> {};

TEST_P(Sim_Video_Failing, ExitsOneAndLeavesTheOldFile) {
    ASSERT_EQ(mkdir((Dir + "/bin").c_str(), 0755), 0);
    {
        std::ofstream f(Dir + "/bin/ffmpeg");
        f << "#!/bin/sh\n" << GetParam().script << "\n";
    }
    chmod((Dir + "/bin/ffmpeg").c_str(), 0755);
    { std::ofstream(Dir + "/v.gif") << "old\n"; }
    const sim_process::Result r =
        Run_Sim(In("--seed 7 --ticks 200 --video-every 1 --video {D}/v.gif --csv {D}/r.csv"), false,
                In("PATH={D}/bin:$PATH"));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(Lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(Dir + "/v.gif"), "old\n");
    EXPECT_EQ(Listing().find(".tmp-"), std::string::npos) << Listing();
    EXPECT_EQ(Listing().find("r.csv"), std::string::npos) << Listing();
}

INSTANTIATE_TEST_SUITE_P(
    Table, Sim_Video_Failing,
    ::testing::Values(
        Failing{"at_once", "echo 'first line' >&2\necho 'Unknown encoder' >&2\nexit 1",
                "ffmpeg failed: Unknown encoder"},
        Failing{"after_two_frames",
                "head -c 4096000 >/dev/null\necho 'No space left on device' >&2\nexit 1",
                "ffmpeg failed: No space left on device"},
        Failing{"silently", "cat >/dev/null\nexit 3", "ffmpeg exited with status 3"},
        Failing{"stops_reading_and_exits_0", "head -c 4096000 >/dev/null\nexit 0",
                "ffmpeg stopped reading the frames"},
        Failing{"killed", "head -c 2048000 >/dev/null\nkill -9 $$", "ended by a signal"}),
    [](const auto& info) { return std::string(info.param.name); });

// An ffmpeg that stops working while the run goes: a stop still ends the run within a second,
// with exit 1, no animation, no temporary file, and the stand-in and what it started ended.
struct Stalled {
    const char* name;
    const char* script;
};

class Sim_Video_Stalled : public sim_process::Folder,
                          public ::testing::WithParamInterface<Stalled> {};

// Whether a process of the group still runs (Linux: /proc). What the stand-in started is
// reaped by the system, not by the runner, so an ended one may linger as a zombie.
bool Group_Runs(pid_t group) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        if (!std::getline(stat, text) || text.rfind(')') == std::string::npos) continue;
        std::istringstream fields(text.substr(text.rfind(')') + 1));
        char state = 0;
        long parent = 0, process_group = 0;
        if (fields >> state >> parent >> process_group && process_group == group && state != 'Z')
            return true;
    }
    return false;
}

TEST_P(Sim_Video_Stalled, AStopEndsTheRunAndTheEncoder) {
    ASSERT_EQ(mkdir((Dir + "/bin").c_str(), 0755), 0);
    {
        std::ofstream f(Dir + "/bin/ffmpeg");
        f << "#!/bin/sh\n" << GetParam().script << "\n";
    }
    chmod((Dir + "/bin/ffmpeg").c_str(), 0755);
    const std::string err = Dir + "/err.txt", bin = Dir + "/bin:" + getenv("PATH");
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("PATH", bin.c_str(), 1);
        freopen(err.c_str(), "w", stderr);
        freopen("/dev/null", "w", stdout);
        execl(VELBOR_SIM_PATH, "velbor-sim", "--seed", "1", "--ticks", "100000", "--video",
              (Dir + "/h.gif").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // The stand-in is the runner's child, in a process group of its own.
    pid_t helper = 0;
    for (int i = 0; i < 500 && helper == 0; ++i) {
        std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                               "/children");
        children >> helper;
        usleep(10 * 1000);
    }
    ASSERT_GT(helper, 0);
    usleep(700 * 1000); // the pipe fills and the run waits for the stand-in
    kill(pid, SIGINT);
    const auto asked = std::chrono::steady_clock::now();
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 500 && !(ended = waitpid(pid, &status, WNOHANG) == pid); ++i)
        usleep(10 * 1000);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    if (!ended) {
        kill(pid, SIGKILL);
        kill(-helper, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "still running five seconds after the stop";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_LT(seconds, 1.5);
    const std::string message = Slurp(err);
    EXPECT_NE(message.find("cannot write " + Dir + "/h.gif: ffmpeg did no work"), std::string::npos)
        << message;
    EXPECT_EQ(Lines(message), 1) << message;
    EXPECT_EQ(Listing().find("h.gif"), std::string::npos) << Listing();
    EXPECT_FALSE(Group_Runs(helper)) << "the stand-in or what it started still runs";
}

INSTANTIATE_TEST_SUITE_P(
    Table, Sim_Video_Stalled,
    ::testing::Values(Stalled{"never_reads", "exec sleep 1000"},
                      Stalled{"never_reads_with_a_child", "sleep 1000\nexit 0"},
                      Stalled{"reads_then_never_exits", "head -c 8000000 >/dev/null\nsleep 1000"}),
    [](const auto& info) { return std::string(info.param.name); });

// The frames are the field exactly as drawn, each taken while the run goes on to the next: a
// stand-in ffmpeg keeps the raw frames, which must equal the pictures of runs stopped at those
// ticks. Ticks between frames may go undrawn, but the run stays the same run. A reader that
// lags keeps frames in the pipe while the run draws on, so a frame's buffer reused before
// ffmpeg read all of it shows as a wrong frame.
struct Raw_Case {
    const char* name;
    int ticks, every;
    bool png;  // the last tick's picture too
    bool slow; // the stand-in reads 1 MB at a time, pausing before each read
};

class Sim_Video_Raw : public sim_process::Folder, public ::testing::WithParamInterface<Raw_Case> {};

TEST_P(Sim_Video_Raw, FramesAreTheFieldAsDrawn) {
    const Raw_Case c = GetParam();
    ASSERT_EQ(mkdir((Dir + "/bin").c_str(), 0755), 0);
    {
        std::ofstream f(Dir + "/bin/ffmpeg");
        f << "#!/bin/sh\nfor a; do last=$a; done\nout=${last#file:}\n";
        if (c.slow)
            f << ": >\"$out\"\nsize=-1\n"
                 "while [ \"$(stat -c %s \"$out\")\" != \"$size\" ]; do\n"
                 "  size=$(stat -c %s \"$out\")\n  sleep 0.02\n"
                 "  dd bs=1M count=1 iflag=fullblock status=none >>\"$out\"\ndone\n";
        else
            f << "exec cat >\"$out\"\n";
    }
    chmod((Dir + "/bin/ffmpeg").c_str(), 0755);
    constexpr int kWidth = 800, kHeight = 640;
    const std::string args = "--seed 7 --set num_tolvek=200 --set num_vetvicek=300";
    // One picture a line at a time: the field of a run stopped at tick, from its --png.
    const auto expect_field = [&](const char* picture, int tick) {
        const std::string png = Dir + "/t" + std::to_string(tick) + ".png";
        ASSERT_EQ(Run_Sim(args + " --ticks " + std::to_string(tick) + " --png " +
                          sim_process::Quoted(png))
                      .status,
                  0);
        const QImage field =
            QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(field.size(), QSize(kWidth, kHeight));
        for (int y = 0; y < kHeight; ++y)
            ASSERT_EQ(std::memcmp(picture + size_t(y) * kWidth * 4, field.constScanLine(y),
                                  size_t(kWidth) * 4),
                      0)
                << "tick " << tick << ", row " << y;
    };
    const std::string ticks = " --ticks " + std::to_string(c.ticks);
    const sim_process::Result r =
        Run_Sim(args + ticks + " --video-every " + std::to_string(c.every) +
                    In(" --video {D}/v.gif --trace {D}/video.trace") +
                    (c.png ? In(" --png {D}/last.png") : std::string()),
                false, In("PATH={D}/bin:$PATH"));
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(Run_Sim(args + ticks + In(" --no-draw --trace {D}/plain.trace")).status, 0);
    EXPECT_EQ(Slurp(Dir + "/video.trace"), Slurp(Dir + "/plain.trace"));

    const std::string raw = Slurp(Dir + "/v.gif");
    const size_t frame_bytes = size_t(kWidth) * kHeight * 4;
    ASSERT_EQ(raw.size(), size_t(c.ticks / c.every) * frame_bytes);
    for (int k = 1; k <= c.ticks / c.every; ++k)
        expect_field(raw.data() + (k - 1) * frame_bytes, k * c.every);
    if (c.png) {
        const QImage last =
            QImage(QString::fromStdString(Dir + "/last.png")).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(last.size(), QSize(kWidth, kHeight));
        expect_field(reinterpret_cast<const char*>(last.constBits()), c.ticks);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Sim_Video_Raw,
                         ::testing::Values(Raw_Case{"every_tick", 4, 1, false, false},
                                           Raw_Case{"every_third", 7, 3, false, false},
                                           Raw_Case{"every_second_and_the_last", 5, 2, true, false},
                                           Raw_Case{"read_slowly", 12, 1, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// An interrupt from the terminal reaches the whole foreground group: the run
// stops after its current tick and the animation holds every frame up to it.
using Sim_Video_Interrupt = sim_process::Folder;

TEST_F(Sim_Video_Interrupt, CompletesTheAnimationAndExits130) {
    if (!Have_Ffmpeg()) GTEST_SKIP() << "ffmpeg and ffprobe are not installed (package ffmpeg)";
    const std::string video = Dir + "/v.gif", out = Dir + "/out.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        freopen(out.c_str(), "w", stdout);
        execl(VELBOR_SIM_PATH, "velbor-sim", "--seed", "3", "--ticks", "100000000", "--video-every",
              "5", "--video-scale", "0.2", "--video", video.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(pid, pid);
    EXPECT_TRUE(sim_process::Wait_For_Output(Dir, "v.gif.tmp-"));
    kill(-pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const std::string line = Slurp(out);
    ASSERT_EQ(line.rfind("ticks=", 0), 0u) << line;
    EXPECT_NE(line.find(" interrupted=1\n"), std::string::npos) << line;
    const long ticks = std::stol(line.substr(6));
    EXPECT_EQ(Probe(video), "160,128," + std::to_string(ticks / 5));
}
} // namespace
