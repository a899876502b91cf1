#include "sim/run/output_paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "sim/platform/output_target.h"

namespace {
std::string Describe(const TNamed_Output& o) {
    return o.Option.empty() ? o.Path : o.Option + " " + o.Path;
}

// The identity an output at path would have: that of the file there, or of the name it would
// be created under.
std::string Identity_Of(const std::string& path) {
    std::string identity = File_Identity(path);
    TOutput_Target target;
    if (identity.empty() && Find_Output_Target(path, target)) identity = target.Identity;
    return identity;
}
} // namespace

TResult Check_Output_Paths(const std::vector<TNamed_Output>& outputs, const std::string& ini_path,
                           const std::vector<TNamed_Output>& kept) {
    const auto refused = [](std::string message) {
        return TResult::Fail(TFailure_Kind::Usage, std::move(message));
    };
    std::string ini_identity;
    if (!ini_path.empty()) {
        std::error_code ec;
        static_cast<void>(std::filesystem::status(ini_path, ec)); // only whether stat works
        if (ec) return refused("cannot read settings file " + ini_path + ": " + ec.message());
        ini_identity = File_Identity(ini_path);
    }
    std::vector<std::string> kept_identities;
    for (const TNamed_Output& k : kept)
        kept_identities.push_back(Identity_Of(k.Path));
    std::vector<TNamed_Output> checked;
    std::vector<std::string> identities;
    // What o's file already is, or empty when it is none of them yet.
    auto clash = [&](const TNamed_Output& o, const std::string& identity) -> std::string {
        if (!identity.empty()) {
            if (identity == ini_identity) return Describe(o) + " is the settings file " + ini_path;
            for (size_t k = 0; k < kept.size(); ++k)
                if (identity == kept_identities[k]) return Describe(o) + " is " + Describe(kept[k]);
            const auto same = std::find(identities.begin(), identities.end(), identity);
            if (same != identities.end())
                return Describe(checked[size_t(same - identities.begin())]) + " and " +
                       Describe(o) + " are the same file";
        }
        checked.push_back(o);
        identities.push_back(identity);
        return "";
    };
    bool to_stdout = false;
    for (const TNamed_Output& o : outputs) {
        if (o.Path.empty()) continue;
        TOutput_Target target;
        if (const TResult found = Find_Output_Target(o.Path, target); !found)
            return refused(o.Option + ": " + found.Message());
        to_stdout |= target.Resolved == "-";
        if (std::string same = clash(o, target.Identity); !same.empty()) return refused(same);
    }
    // The summary line goes to standard output when no output does.
    if (!to_stdout)
        if (std::string same = clash({"", "standard output"}, Standard_Output_Identity());
            !same.empty())
            return refused(same);
    return {};
}

std::string First_File_Output(const std::vector<std::string>& outputs) {
    for (const std::string& path : outputs) {
        if (path.empty() || Is_Standard_Output(path)) continue;
        TOutput_Target target;
        // A path that leads nowhere is refused by the check of the outputs, before the run.
        if (Find_Output_Target(path, target) && target.Direct) continue;
        return path;
    }
    return "";
}
