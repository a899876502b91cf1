#pragma once
#include <QImage>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sim/platform/child_process.h"
#include "sim/platform/output_file.h"
#include "world/result.h"

// An animation of the field, written by ffmpeg from raw RGB frames fed through
// a pipe. ffmpeg writes the output's temporary file, which Finish lets be put in
// place with the other outputs only when ffmpeg exited 0. A GIF gets a palette made from its first
// frame; an MP4 is H.264 (preset veryfast, a third of the default's cost at
// the same size here) in yuv420p with even dimensions. Frames are handed to
// ffmpeg by a thread of their own, so that the run and the encoder overlap,
// and a frame's buffer is reused only once ffmpeg has read all of it. After a
// stop (Stop_Requested), an ffmpeg that neither reads a frame nor writes its
// file for a second is ended, with whatever it started, and the animation fails:
// no wait for it outlasts the stop by more than that.
class TVideo_Writer {
  public:
    TVideo_Writer() = default;
    TVideo_Writer(const TVideo_Writer&) = delete;
    TVideo_Writer& operator=(const TVideo_Writer&) = delete;
    // Discards the animation unless it was committed.
    ~TVideo_Writer();

    // Frames a second of the animation, whatever the ticks between frames.
    static constexpr int Frame_Rate = 20;

    // The frame size for a field of width x height scaled by scale.
    static void Frame_Size(const std::string& path, int width, int height, double scale,
                           int& frame_width, int& frame_height);

    // Starts ffmpeg on a temporary file beside path for frames of the given field size scaled
    // by scale; refused (Usage) when ffmpeg cannot be run or the path cannot be written.
    TResult Open(const std::string& path, int width, int height, double scale);

    // Queues the top-left field of picture as the next frame.
    void Add_Frame(const QImage& picture);

    // False once ffmpeg stopped taking frames.
    bool Good();

    // Ends ffmpeg's input and checks that it wrote the whole file; on failure the animation
    // is discarded.
    TResult Finish();

    // The animation's file, to be committed with other outputs once Finish succeeded.
    TOutput_File& File() { return Out; }

    // Stops ffmpeg and removes the temporary file.
    void Discard();

  private:
    void Feed();
    void Stop_Feeder();
    // True once a stop was asked for and ffmpeg has shown no sign of work for a second.
    bool Stalled();

    TOutput_File Out;
    TChild_Process Ffmpeg;
    int Width = 0, Height = 0, Frame_Width = 0, Frame_Height = 0;
    std::vector<int> Source_X, Source_Y; // nearest-neighbour sampling
    uint64_t Frame_Count = 0;
    bool Finished = false;

    std::thread Feeder;
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<std::vector<uint8_t>> Queue;
    // Frames whose pages the pipe may still hold, with where they end in the stream.
    struct TLent {
        std::vector<uint8_t> Pixels;
        uint64_t End;
    };
    std::deque<TLent> Lent;
    std::vector<std::vector<uint8_t>> Spare;
    bool Closing = false;
    bool Failed = false;
    bool Stopped_Reading = false; // ffmpeg's input closed before the last frame

    std::mutex Watch_Lock;
    std::atomic<bool> Gave_Up{false}; // ffmpeg stalled after a stop
    int64_t Stop_Seen = 0, Output_Changed = 0;
    std::pair<uintmax_t, int64_t> Output_Seen{0, 0}; // size and time of the file ffmpeg writes
};
