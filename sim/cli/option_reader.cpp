/*
 * Turns the raw text given to one option into a checked value. Path, Number and Count fetch the
 * text through Value first, so a word that is itself an option is refused before its content is
 * looked at. A refusal goes through Refuse, which keeps the line for Failure and returns false, so
 * a reader can end with it.
 */
#include "sim/cli/option_reader.h"

#include <utility>

#include "host_qt/command_line.h"

TOption_Reader::TOption_Reader(const std::string& name, std::string value, TWording wording)
    : Option_("--" + name), Value_(std::move(value)), Wording_(wording) {}

bool TOption_Reader::Refuse(std::string message) {
    Failure_ = TResult::Fail(TFailure_Kind::Usage, std::move(message));
    return false;
}

bool TOption_Reader::Value(std::string& value) {
    // Qt's parser takes the next word, whatever it is, as the value.
    if (Value_.rfind("--", 0) == 0)
        return Refuse("option " + Option_ + " needs a value" +
                      (Wording_ == TWording::Names_Option ? ", not the option " + Value_ : ""));
    // Only a leading "--" is refused, so "-" and a negative number such as -5 pass, and so does an
    // empty value.
    value = Value_;
    return true;
}

bool TOption_Reader::Path(std::string& path) {
    if (!Value(path)) return false;
    if (path.empty()) return Refuse("option " + Option_ + " needs a non-empty path");
    return true;
}

bool TOption_Reader::Number(uint64_t& number, bool positive) {
    std::string text;
    if (!Value(text)) return false;
    if (!Parse_Unsigned(text, number))
        return Refuse("option " + Option_ +
                      " takes a whole number from 0 to 18446744073709551615, not '" + text + "'");
    if (positive && number == 0)
        return Refuse("option " + Option_ + " takes a number of at least 1, not '" + text + "'");
    return true;
}

bool TOption_Reader::Parse_Count(const std::string& text, uint64_t& number) {
    // The largest text of 19 digits, 9999999999999999999, is still below 18446744073709551615;
    // leading zeros count towards the 19.
    return text.size() <= 19 && Parse_Unsigned(text, number);
}

bool TOption_Reader::Count(uint64_t& number, bool positive) {
    std::string text;
    if (!Value(text)) return false;
    if (!Parse_Count(text, number))
        return Refuse("option " + Option_ + " takes a whole number, not '" + text + "'");
    if (positive && number == 0)
        return Refuse("option " + Option_ + " takes a number of at least 1");
    return true;
}
