#include "sim/run/output_paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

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
    std::string ignored;
    if (identity.empty() && Find_Output_Target(path, target, ignored)) identity = target.Identity;
    return identity;
}
} // namespace

bool Check_Output_Paths(const std::vector<TNamed_Output>& outputs, const std::string& ini_path,
                        std::string& error, const std::vector<TNamed_Output>& kept) {
    std::string ini_identity;
    if (!ini_path.empty()) {
        std::error_code ec;
        static_cast<void>(std::filesystem::status(ini_path, ec)); // only whether stat works
        if (ec) {
            error = "cannot read settings file " + ini_path + ": " + ec.message();
            return false;
        }
        ini_identity = File_Identity(ini_path);
    }
    std::vector<std::string> kept_identities;
    for (const TNamed_Output& k : kept)
        kept_identities.push_back(Identity_Of(k.Path));
    std::vector<TNamed_Output> checked;
    std::vector<std::string> identities;
    auto add = [&](const TNamed_Output& o, const std::string& identity) {
        if (!identity.empty()) {
            if (identity == ini_identity) {
                error = Describe(o) + " is the settings file " + ini_path;
                return false;
            }
            for (size_t k = 0; k < kept.size(); ++k)
                if (identity == kept_identities[k]) {
                    error = Describe(o) + " is " + Describe(kept[k]);
                    return false;
                }
            const auto same = std::find(identities.begin(), identities.end(), identity);
            if (same != identities.end()) {
                error = Describe(checked[size_t(same - identities.begin())]) + " and " +
                        Describe(o) + " are the same file";
                return false;
            }
        }
        checked.push_back(o);
        identities.push_back(identity);
        return true;
    };
    bool to_stdout = false;
    for (const TNamed_Output& o : outputs) {
        if (o.Path.empty()) continue;
        TOutput_Target target;
        if (!Find_Output_Target(o.Path, target, error)) {
            error = o.Option + ": " + error;
            return false;
        }
        to_stdout |= target.Resolved == "-";
        if (!add(o, target.Identity)) return false;
    }
    // The summary line goes to standard output when no output does.
    if (!to_stdout && !add({"", "standard output"}, Standard_Output_Identity())) return false;
    return true;
}
