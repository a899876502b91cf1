/*
 * Turns the command line into a TSim_Options in one pass over the arguments, then checks which
 * options go together. The combinations are checked after the loop because options may come in any
 * order. Small lambdas fetch and check an option's value, and each refusal returns false with a
 * message in error, while out may already hold the options read before it. An experiment gets its
 * own checks from Check_Experiment_Options and skips those that follow.
 */
#include "sim/sim_options.h"

#include <cctype>
#include <cstdlib>

#include "world/ini_file.h"
#include "world/settings_keys.h"

namespace {
// A plain unsigned decimal: digits only, within 64 bits.
bool Parse_Unsigned(const std::string& text, uint64_t& value) {
    // The largest 64-bit value has 20 digits. Leading zeros count too, so a 1 padded to 21 digits
    // is refused.
    if (text.empty() || text.size() > 20) return false;
    uint64_t v = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(ch - '0');
        // Tested before multiplying, as the product could wrap. After 1844674407370955161 a digit
        // 5 still fits, since the limit is that same number; with a digit 6 the limit drops by one
        // and the value is refused.
        if (v > (UINT64_MAX - digit) / 10) return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

bool Ends_With(const std::string& s, const std::string& tail) {
    // The length is compared first because the subtraction would wrap for a string shorter than
    // tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
} // namespace

const char* Sim_Usage() {
    return "usage: velbor-sim [--ticks N] [--seed S] [--ini PATH] [--set KEY=VALUE]... "
           "[--trace PATH|-] [--no-draw] [--csv PATH] [--png PATH] [--plot PATH] "
           "[--video FILE.gif|FILE.mp4 [--video-every N] [--video-scale 0.1..4]] [--runs K "
           "--summary PATH] [--check-invariants [--check-every N]]\n"
           "       velbor-sim --seed S [--ticks N] [--set KEY=VALUE]... [--vary KEY=V1,V2,...|"
           "KEY=FIRST:STEP:LAST]... [--repetitions R | --runs K] [--until METRIC<OP>INT] "
           "[--every N] [--jobs J] [--table PATH] [--summary PATH] [--stats PATH] [--plot PATH] "
           "[--resume] [--shard I/N]\n"
           "       velbor-sim --merge PARTS... [--table PATH] [--summary PATH] [--stats PATH] "
           "[--plot PATH]";
}

bool Parse_Sim_Options(const std::vector<std::string>& args, TSim_Options& out,
                       std::string& error) {
    // These flags note that an option was typed, which its value cannot show when it equals the
    // default.
    bool check_every = false;
    bool video_options = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) {
                error = "option " + a + " needs a value";
                return false;
            }
            // Catches a forgotten value, as in --csv --no-draw. A single dash passes, so --trace -
            // works, but a value that starts with two dashes cannot be given.
            if (args[i + 1].rfind("--", 0) == 0) {
                error = "option " + a + " needs a value, not the option " + args[i + 1];
                return false;
            }
            // Advances the loop's own index, so the value is not read again as an option.
            v = args[++i];
            return true;
        };
        auto number = [&](uint64_t& n, bool positive) {
            std::string v;
            if (!value(v)) return false;
            if (!Parse_Unsigned(v, n)) {
                error = "option " + a +
                        " takes a whole number from 0 to 18446744073709551615, not '" + v + "'";
                return false;
            }
            // Zero is refused for intervals and counts; a --check-every of 0 would make the run
            // divide by zero when it takes the tick modulo the interval.
            if (positive && n == 0) {
                error = "option " + a + " takes a number of at least 1, not '" + v + "'";
                return false;
            }
            return true;
        };
        auto path = [&](std::string& p) {
            if (!value(p)) return false;
            // An empty path means that the option was not given, so accepting one would silently
            // turn the output off.
            if (p.empty()) {
                error = "option " + a + " needs a non-empty path";
                return false;
            }
            return true;
        };
        if (a == "--ticks") {
            if (!number(out.Ticks, false)) return false;
        } else if (a == "--seed") {
            // Read into a local because Seed is optional: it stays unset without --seed, and 0
            // counts as a seed like any other.
            uint64_t s = 0;
            if (!number(s, false)) return false;
            out.Seed = s;
        } else if (a == "--ini") {
            if (!path(out.Ini_Path)) return false;
        } else if (a == "--set") {
            std::string kv;
            if (!value(kv)) return false;
            // Splits at the first equals sign; any later one stays in the value and is left to
            // Profile_To_Int.
            const size_t eq = kv.find('=');
            if (eq == std::string::npos) {
                error = "option --set takes KEY=VALUE, not '" + kv + "'";
                return false;
            }
            const std::string key = kv.substr(0, eq), text = kv.substr(eq + 1);
            const TSetting_Key* k = Find_Setting_Key(key);
            if (!k) {
                error = "option --set: unknown settings key '" + key + "'";
                return false;
            }
            const std::optional<int32_t> v = Profile_To_Int(text);
            if (!v) {
                error =
                    "option --set: value of " + key + " is not a 32-bit integer: '" + text + "'";
                return false;
            }
            // Only keys found in the table get here, so Load_Settings can look them up again
            // without a check. The order is kept, and for a repeated key the last value wins.
            out.Sets.emplace_back(k->Key, *v);
        } else if (a == "--trace") {
            if (!path(out.Trace_Path)) return false;
        } else if (a == "--no-draw") {
            out.No_Draw = true;
        } else if (a == "--csv") {
            if (!path(out.Csv_Path)) return false;
        } else if (a == "--png") {
            if (!path(out.Png_Path)) return false;
        } else if (a == "--plot") {
            if (!path(out.Plot_Path)) return false;
        } else if (a == "--video") {
            if (!path(out.Video_Path)) return false;
            // The comparison is case-sensitive, so FILE.GIF is refused. Frame_Size and Open choose
            // the format by the same endings.
            if (!Ends_With(out.Video_Path, ".gif") && !Ends_With(out.Video_Path, ".mp4")) {
                error = "option --video writes FILE.gif or FILE.mp4, not '" + out.Video_Path + "'";
                return false;
            }
        } else if (a == "--video-every") {
            if (!number(out.Video_Every, true)) return false;
            video_options = true;
        } else if (a == "--video-scale") {
            std::string v;
            if (!value(v)) return false;
            char* end = nullptr;
            out.Video_Scale = std::strtod(v.c_str(), &end);
            // Text left over after the number, as in 2x, is refused. The range test is written as
            // a negation so that it also refuses nan, for which both comparisons are false.
            if (v.empty() || *end != '\0' || !(out.Video_Scale >= 0.1 && out.Video_Scale <= 4)) {
                error = "option --video-scale takes a number from 0.1 to 4, not '" + v + "'";
                return false;
            }
            video_options = true;
        } else if (a == "--runs") {
            if (!number(out.Runs, true)) return false;
        } else if (a == "--summary") {
            if (!path(out.Summary_Path)) return false;
        } else if (a == "--check-invariants") {
            out.Check_Invariants = true;
        } else if (a == "--check-every") {
            if (!number(out.Check_Every, true)) return false;
            check_every = true;
        } else if (a == "--help" || a == "-h") {
            out.Help = true;
        } else if (const int taken = Parse_Experiment_Option(args, i, out.Experiment, error)) {
            // A negative result is a refusal and a positive one means the option was taken; 0 goes
            // on to the unknown-option branch.
            if (taken < 0) return false;
        } else {
            error = "unknown option '" + a + "'";
            return false;
        }
    }
    if (check_every && !out.Check_Invariants) {
        error = "option --check-every needs --check-invariants";
        return false;
    }
    if (video_options && out.Video_Path.empty()) {
        error = "options --video-every and --video-scale need --video";
        return false;
    }
    if (!out.Video_Path.empty() && (out.Experiment.Active() || out.Runs > 1)) {
        error = "option --video records a single run";
        return false;
    }
    // Equality is enough: 100 ticks with a frame every 100 hold one frame, 99 hold none.
    if (!out.Video_Path.empty() && out.Ticks < out.Video_Every) {
        error = "option --video: " + std::to_string(out.Ticks) + " ticks hold no frame every " +
                std::to_string(out.Video_Every) + " ticks";
        return false;
    }
    if (out.Experiment.Active()) return Check_Experiment_Options(out, error);
    if (out.Runs > 1 && !out.Seed) {
        error = "option --runs needs --seed S (run k uses seed S + k)";
        return false;
    }
    if (out.Runs > 1 && out.Summary_Path.empty()) {
        error = "option --runs needs --summary PATH";
        return false;
    }
    // The last run uses seed S + Runs - 1. The sum is rearranged so that the test itself cannot
    // overflow: from seed 18446744073709551614 two runs fit and three are refused.
    if (out.Seed && out.Runs - 1 > UINT64_MAX - *out.Seed) {
        error = "seeds " + std::to_string(*out.Seed) + " to " + std::to_string(*out.Seed) + " + " +
                std::to_string(out.Runs - 1) + " would pass 18446744073709551615";
        return false;
    }
    return true;
}
