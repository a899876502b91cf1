#pragma once
#include <cstdint>
#include <string>

#include "world/result.h"

// Reads the value one option of the runner's command line was given, checked as written; the
// first value refused keeps the one line that says why, "option --NAME ...".
class TOption_Reader {
  public:
    // How a value that is itself an option is refused: the experiment options' shorter line is
    // older than the others' and kept as scripts see it.
    enum class TWording { Names_Option, Short };

    // A reader of value, given to the option named name (without its dashes).
    TOption_Reader(const std::string& name, std::string value, TWording wording);

    // The option as written on the command line, "--NAME".
    const std::string& Option() const { return Option_; }

    // Any value that is not itself an option.
    bool Value(std::string& value);
    // A value that is a non-empty path.
    bool Path(std::string& path);
    // A whole number within 64 bits; at least 1 when positive.
    bool Number(uint64_t& number, bool positive);
    // A whole number of at most 19 digits, far below the 64-bit limit; at least 1 when
    // positive.
    bool Count(uint64_t& number, bool positive);

    // Whether text is a whole number of at most 19 digits, and which.
    static bool Parse_Count(const std::string& text, uint64_t& number);

    // Refuses the value with message as the whole line; returns false.
    bool Refuse(std::string message);
    // The refusal, once a value was refused.
    const TResult& Failure() const { return Failure_; }

  private:
    std::string Option_;
    std::string Value_;
    TWording Wording_;
    TResult Failure_;
};
