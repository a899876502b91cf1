/*
 * Scales drawn pictures to the frame size and pipes them to an ffmpeg process that encodes them
 * into a temporary file. Add_Frame copies a picture into a buffer and queues it; the Feeder
 * thread, running Feed, lends the buffers to the pipe and returns them through Spare for later
 * frames. Lock guards what the two threads share, and Changed wakes either side. Open comes first,
 * then the frames, then Finish, which drains the queue before it judges ffmpeg's result; Discard
 * ends everything from any state.
 */
#include "sim/run/video_writer.h"

#include <QStandardPaths>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "sim/platform/output_target.h"
#include "sim/platform/stop_signals.h"

namespace {
// Frames waiting for ffmpeg; more would only hold memory while the encoder lags.
constexpr size_t Queue_Depth = 3;

// A 0xffRRGGBB word in memory, as ffmpeg names it; the palette filters take it as it is.
const char* const Word_Format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "bgra" : "argb";

const char* const Package_Note = "--video needs ffmpeg (Debian package ffmpeg)";

// How long ffmpeg may show no sign of work after a stop before it is ended.
constexpr std::chrono::milliseconds Stop_Patience{800};

// The steady clock cannot jump, so a change of the system time never makes ffmpeg look stalled.
int64_t Now() {
    return std::chrono::steady_clock::now().time_since_epoch().count();
}
} // namespace

TVideo_Writer::~TVideo_Writer() {
    Discard();
}

void TVideo_Writer::Frame_Size(const std::string& path, int width, int height, double scale,
                               int& frame_width, int& frame_height) {
    frame_width = std::max(2, int(std::lround(width * scale)));
    frame_height = std::max(2, int(std::lround(height * scale)));
    // yuv420p halves the colour resolution in both directions.
    if (path.ends_with(".mp4")) {
        // Clearing the lowest bit rounds down to an even number, 405 to 404; the minimum of 2
        // above keeps the result from reaching 0.
        frame_width &= ~1;
        frame_height &= ~1;
    }
}

TResult TVideo_Writer::Open(const std::string& path, int width, int height, double scale) {
    // A writer can be opened again: this ends the earlier ffmpeg and joins its thread, since
    // assigning to a Feeder that is still joinable would terminate the program.
    Discard();
    std::string error;
    const auto refused = [&] { return TResult::Fail(TFailure_Kind::Usage, error); };
    TOutput_Target target;
    if (const TResult found = Find_Output_Target(path, target); !found) return found;
    if (target.Direct) {
        error = "cannot write " + path + ": --video writes a regular file";
        return refused();
    }
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) {
        error = std::string(Package_Note) + ": ffmpeg is not on PATH";
        return refused();
    }
    if (const TResult opened = Out.Open(path); !opened) return opened.As(TFailure_Kind::Usage);
    Width = width;
    Height = height;
    Frame_Size(path, width, height, scale, Frame_Width, Frame_Height);
    Source_X.resize(size_t(Frame_Width));
    Source_Y.resize(size_t(Frame_Height));
    // Each frame pixel takes the source pixel under its centre: from 800 columns to 400, x = 0
    // gives 0.5 * 2 = 1 and x = 399 gives 799. At equal widths the table is the identity, which
    // the row copy in Add_Frame relies on.
    for (int x = 0; x < Frame_Width; ++x)
        Source_X[size_t(x)] = std::min(width - 1, int((x + 0.5) * width / Frame_Width));
    for (int y = 0; y < Frame_Height; ++y)
        Source_Y[size_t(y)] = std::min(height - 1, int((y + 0.5) * height / Frame_Height));

    const std::string size = std::to_string(Frame_Width) + "x" + std::to_string(Frame_Height);
    std::vector<std::string> argv = {"ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error"};
    argv.insert(argv.end(), {"-f", "rawvideo", "-pix_fmt", Word_Format, "-s", size});
    argv.insert(argv.end(), {"-framerate", std::to_string(Frame_Rate), "-i", "pipe:0"});
    if (path.ends_with(".gif")) {
        // One palette from the first frame: the field's colours barely change,
        // and a palette per frame costs the encoder three times as much.
        argv.insert(argv.end(), {"-filter_complex",
                                 "split[a][b];[a]trim=end_frame=1,palettegen=stats_mode=full[p];"
                                 "[b][p]paletteuse=dither=none",
                                 "-f", "gif"});
    } else {
        argv.insert(argv.end(), {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                                 "-movflags", "+faststart", "-f", "mp4"});
    }
    // The temporary name has no extension, hence the explicit formats above.
    argv.insert(argv.end(), {"-y", "file:" + Out.Temp_File()});
    Gave_Up = false;
    Stop_Seen = Output_Changed = 0;
    // Gave_Up stays set once Stalled has been true, so the answer remains false from then on and
    // Finish can name the stall as the cause.
    Ffmpeg.Keep_Waiting = [this] {
        if (!Gave_Up && Stalled()) Gave_Up = true;
        return !Gave_Up;
    };
    if (const TResult started = Ffmpeg.Start(argv); !started) {
        error = std::string(Package_Note) + ": cannot run ffmpeg: " + started.Message();
        Out.Discard();
        return refused();
    }
    // Discard left Failed and Closing set. They are cleared before the thread starts; otherwise
    // Feed would return at its first empty queue and Add_Frame would drop every frame.
    Finished = Closing = Failed = Stopped_Reading = false;
    Frame_Count = 0;
    Feeder = std::thread([this] { Feed(); });
    return {};
}

void TVideo_Writer::Add_Frame(const QImage& picture) {
    std::vector<uint8_t> frame;
    {
        std::unique_lock<std::mutex> hold(Lock);
        // Holds the caller back while three frames wait. The wait is cut into 50 ms steps because
        // a stop request does not notify Changed, so Stalled has to be polled.
        while (Queue.size() >= Queue_Depth && !Failed) {
            Changed.wait_for(hold, std::chrono::milliseconds(50));
            if (Queue.size() >= Queue_Depth && (Gave_Up || Stalled())) {
                Gave_Up = Failed = true;
                Changed.notify_all();
            }
        }
        // After a failure frames are dropped silently; the caller learns of it from Good or
        // Finish.
        if (Failed) return;
        // A returned buffer already has the frame's size, so the resize below allocates nothing.
        if (!Spare.empty()) {
            frame = std::move(Spare.back());
            Spare.pop_back();
        }
    }
    // Pixels go as they are in memory, 0xffRRGGBB words: no conversion here.
    frame.resize(size_t(Frame_Width) * size_t(Frame_Height) * 4);
    QRgb* p = reinterpret_cast<QRgb*>(frame.data());
    for (int y = 0; y < Frame_Height; ++y) {
        const QRgb* line =
            reinterpret_cast<const QRgb*>(picture.constScanLine(Source_Y[size_t(y)]));
        // The picture must have 32-bit pixels and cover at least Width x Height, as neither copy
        // checks its bounds.
        if (Frame_Width == Width) {
            std::memcpy(p, line, size_t(Width) * sizeof(QRgb));
            p += Width;
        } else {
            for (int sx : Source_X)
                *p++ = line[sx];
        }
    }
    ++Frame_Count;
    // The pixels were copied without the lock, so the feeder could go on meanwhile. With a single
    // producer the queue cannot have grown since the wait, and its depth stays within the limit.
    std::lock_guard<std::mutex> hold(Lock);
    Queue.push_back(std::move(frame));
    Changed.notify_all();
}

void TVideo_Writer::Feed() {
    // Position in the stream after the last frame taken, in bytes. With frames of 2048000 bytes
    // the second ends at 4096000; once ffmpeg has read 3000000, only the first buffer may be
    // reused.
    uint64_t end = 0;
    for (;;) {
        std::vector<uint8_t> frame;
        {
            std::unique_lock<std::mutex> hold(Lock);
            Changed.wait(hold, [&] { return !Queue.empty() || Closing; });
            // The queue is empty here only when Closing is set, so frames queued before the close
            // are still sent.
            if (Queue.empty()) return;
            frame = std::move(Queue.front());
            Queue.pop_front();
        }
        end += frame.size();
        uint64_t read = 0;
        // Sent without the lock, so that Add_Frame can queue while the pipe is full. When Lend
        // fails, read stays 0 and no buffer is released.
        const bool sent = Ffmpeg.Lend(frame.data(), frame.size()) && Ffmpeg.Read_Count(read);
        std::lock_guard<std::mutex> hold(Lock);
        // Moving a vector keeps its storage where it is, so the pages lent to the pipe stay valid
        // while Lent holds them.
        Lent.push_back({std::move(frame), end});
        while (!Lent.empty() && Lent.front().End <= read) {
            Spare.push_back(std::move(Lent.front().Pixels));
            Lent.pop_front();
        }
        if (!sent) {
            Failed = Stopped_Reading = true;
            Queue.clear();
        }
        Changed.notify_all();
        if (!sent) return;
    }
}

// Add_Frame calls this while holding Lock, so it must never take Lock itself; Watch_Lock guards
// its own state.
bool TVideo_Writer::Stalled() {
    if (!Stop_Requested()) return false;
    const int64_t now = Now();
    std::lock_guard<std::mutex> hold(Watch_Lock);
    // Patience counts from the first call that notices the stop; 0 means none was noticed yet.
    if (Stop_Seen == 0) Stop_Seen = now;
    // ffmpeg at work on its file (an MP4's last pass moves data without growing it).
    std::error_code size_error, time_error;
    const std::filesystem::path file(Out.Temp_File());
    const std::pair<uintmax_t, int64_t> seen{
        std::filesystem::file_size(file, size_error),
        std::filesystem::last_write_time(file, time_error).time_since_epoch().count()};
    if (!size_error && !time_error && seen != Output_Seen) {
        Output_Seen = seen;
        Output_Changed = now;
    }
    // The latest sign of life counts: with the stop seen at 0 ms and the file last changed at 500
    // ms, ffmpeg counts as stalled after 1300 ms.
    const int64_t last = std::max({Stop_Seen, Output_Changed, Ffmpeg.Last_Progress()});
    return now - last >
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(Stop_Patience).count();
}

// Also false before Open and after Finish or Discard, when no feeder is running.
bool TVideo_Writer::Good() {
    std::lock_guard<std::mutex> hold(Lock);
    return Feeder.joinable() && !Failed;
}

// Lets the feeder send what is queued and waits for it. Closing is set under Lock so that the
// feeder cannot miss it between its test and its wait; a second call finds nothing to join.
void TVideo_Writer::Stop_Feeder() {
    {
        std::lock_guard<std::mutex> hold(Lock);
        Closing = true;
        Changed.notify_all();
    }
    if (Feeder.joinable()) Feeder.join();
}

TResult TVideo_Writer::Finish() {
    if (Finished) return {};
    std::string error;
    const auto failed = [&] { return TResult::Fail(TFailure_Kind::Failed, error); };
    if (!Feeder.joinable()) {
        error = "cannot write " + Out.Path() + ": not open";
        return failed();
    }
    // The feeder must be done before ffmpeg's input ends, or the queued frames would be lost.
    Stop_Feeder();
    const int status = Ffmpeg.Finish();
    Lent.clear(); // ffmpeg is gone, and the pipe with it
    // Tested before the exit status, because an ffmpeg that was ended for stalling would otherwise
    // be reported only by that status.
    if (Gave_Up) {
        error = "cannot write " + Out.Path() +
                ": ffmpeg did no work for most of a second after the stop, so it was ended";
        Out.Discard();
        return failed();
    }
    if (Frame_Count == 0) {
        error = "cannot write " + Out.Path() + ": the run ended before its first frame";
        Out.Discard();
        return failed();
    }
    if (status != 0) {
        const std::string line = Ffmpeg.Last_Error_Line();
        error = "cannot write " + Out.Path() + ": ffmpeg " +
                (line.empty() ? (status < 0 ? std::string("was ended by a signal")
                                            : "exited with status " + std::to_string(status))
                              : "failed: " + line);
        Out.Discard();
        return failed();
    }
    if (Stopped_Reading) {
        // An end of input that ffmpeg took as the end of the animation: short, not done.
        error = "cannot write " + Out.Path() + ": ffmpeg stopped reading the frames";
        Out.Discard();
        return failed();
    }
    if (const TResult finished = Out.Finish(); !finished) return finished;
    Finished = true;
    return {};
}

void TVideo_Writer::Discard() {
    {
        std::lock_guard<std::mutex> hold(Lock);
        Failed = true; // a producer waiting for room gives up
        Queue.clear();
    }
    // Killed first, so that a feeder blocked on a full pipe comes back.
    Ffmpeg.Kill();
    Stop_Feeder();
    Ffmpeg.Finish();
    Lent.clear();
    Out.Discard();
    // A Finish after this reports that nothing is open instead of an earlier success.
    Finished = false;
}
