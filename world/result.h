#pragma once
#include <string>
#include <utility>

// Why a step did not succeed. Only the programs' main functions turn it into an exit status
// or an error box.
enum class TFailure_Kind {
    Usage,   // the command line or an input it names was refused before any work
    Failed,  // a run, an output or the system failed
    Stopped, // the user or the system asked the process to stop
};

// What a step gives back: success, or the kind of failure with the one
// line that says what failed (empty when there is nothing more to say).
class [[nodiscard]] TResult {
  public:
    // Success.
    TResult() = default;
    // A failure of the given kind.
    static TResult Fail(TFailure_Kind kind, std::string message) {
        TResult r;
        r.Ok_ = false;
        r.Kind_ = kind;
        r.Message_ = std::move(message);
        return r;
    }
    // The same failure as another kind, for a caller that knows better what it means; success
    // stays.
    TResult As(TFailure_Kind kind) const {
        TResult r = *this;
        if (!r.Ok_) r.Kind_ = kind;
        return r;
    }
    // Whether the step succeeded.
    explicit operator bool() const { return Ok_; }
    // The kind of failure; meaningless on success.
    TFailure_Kind Kind() const { return Kind_; }
    // The line that says what failed.
    const std::string& Message() const { return Message_; }

  private:
    bool Ok_ = true;
    TFailure_Kind Kind_ = TFailure_Kind::Failed;
    std::string Message_;
};
