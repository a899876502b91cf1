#include "sim/experiment/experiment_journal.h"

namespace {
const char* const Magic = "velbor-sim experiment journal 2";
// Before the settings were recorded: four header lines, no settings line.
const char* const Magic_1 = "velbor-sim experiment journal 1";

std::string Header_Text(const std::vector<std::string>& header) {
    std::string text = std::string(Magic) + "\n";
    for (const std::string& h : header)
        text += h + "\n";
    return text;
}
} // namespace

std::string TExperiment_Journal::Join(const std::vector<std::string>& tokens) {
    std::string line;
    for (const std::string& t : tokens) {
        if (!line.empty()) line += ' ';
        for (char ch : t) {
            if (ch == '%' || ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t') {
                static const char hex[] = "0123456789ABCDEF";
                line += '%';
                line += hex[(ch >> 4) & 15];
                line += hex[ch & 15];
            } else {
                line += ch;
            }
        }
    }
    return line;
}

std::vector<std::string> TExperiment_Journal::Split(const std::string& line) {
    std::vector<std::string> tokens;
    std::string t;
    auto digit = [](char ch) { return ch <= '9' ? ch - '0' : ch - 'A' + 10; };
    for (size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ' ') {
            if (!t.empty()) tokens.push_back(t);
            t.clear();
        } else if (line[i] == '%' && i + 2 < line.size()) {
            t += static_cast<char>(digit(line[i + 1]) * 16 + digit(line[i + 2]));
            i += 2;
        } else {
            t += line[i];
        }
    }
    return tokens;
}

bool TExperiment_Journal::Holds_Only_Header_Start(const std::string& path,
                                                  const std::vector<std::string>& header) {
    const std::string text = Header_Text(header);
    std::string start;
    return TJournal_File::Read_Start(path, text.size() + 1, start) && start.size() <= text.size() &&
           text.compare(0, start.size(), start) == 0;
}

bool TExperiment_Journal::Create(const std::string& path, const std::vector<std::string>& header,
                                 std::string& error) {
    Path_ = path;
    Header_ = header;
    const TJournal_File::TCreated made = File_.Create(path, error);
    if (made == TJournal_File::TCreated::Failed) return false;
    // A journal that holds no run, only the start of its header, is started again.
    if (made == TJournal_File::TCreated::Exists) {
        if (!Holds_Only_Header_Start(path, header)) {
            error = Looks_Like_Journal(path)
                        ? "journal " + path +
                              " is left from an earlier experiment: add --resume to finish it, or "
                              "remove it to start again"
                        : "cannot start the journal " + path +
                              ": a file that is no experiment journal is there; move it away";
            return false;
        }
        if (!File_.Take(path, error) || !File_.Truncate(0, error)) return false;
    }
    if (!File_.Write_Synced(Header_Text(header), error)) return false;
    File_.Start_Syncer();
    return true;
}

bool TExperiment_Journal::Take(const std::string& path, std::string& error) {
    return File_.Take(path, error);
}

bool TExperiment_Journal::Looks_Like_Journal(const std::string& path) {
    const std::string magic = std::string(Magic) + "\n", magic_1 = std::string(Magic_1) + "\n";
    std::string first;
    return TJournal_File::Read_Start(path, magic.size(), first) &&
           (first == magic || first == magic_1);
}

bool TExperiment_Journal::Open(const std::string& path, std::string& error) {
    Path_ = path;
    // Regular files only: a FIFO would wait for a writer, and a device would never end.
    if (TJournal_File::Other_Than_Regular(path)) {
        error = "journal " + path + " is not a regular file";
        return false;
    }
    In_.open(path, std::ios::binary);
    std::string line;
    if (!In_ || !std::getline(In_, line)) {
        error = "cannot read journal " + path;
        return false;
    }
    if (line != Magic && line != Magic_1) {
        error = path + " is not an experiment journal";
        return false;
    }
    const bool first_version = line == Magic_1;
    Header_.clear();
    for (int i = 0; i < (first_version ? 4 : 5); ++i) {
        if (!std::getline(In_, line) || In_.eof()) {
            error = "journal " + path + " has a damaged header";
            return false;
        }
        Header_.push_back(line);
    }
    if (first_version) Header_.push_back(Unknown_Settings);
    Whole_End_ = uint64_t(In_.tellg());
    return true;
}

bool TExperiment_Journal::Scan(const std::function<bool(uint64_t, uint64_t, std::string&)>& each,
                               std::string& error) {
    In_.clear();
    In_.seekg(std::streamoff(Whole_End_));
    uint64_t offset = Whole_End_;
    std::string line;
    while (std::getline(In_, line)) {
        const bool torn = In_.eof(); // no newline: the write never finished
        const uint64_t run = torn ? 0 : TRun_Record::Run_Of(line);
        if (run == 0) {
            if (!torn && In_.peek() != EOF) {
                error = "journal " + Path_ + " is damaged at byte " + std::to_string(offset);
                return false;
            }
            Last_Dropped_ = true;
            break; // a last record cut short by a crash
        }
        if (!each(run, offset, error)) return false;
        Whole_End_ = offset = uint64_t(In_.tellg());
    }
    In_.clear();
    return true;
}

bool TExperiment_Journal::Start_Appending(std::string& error) {
    if (!File_.Truncate(Whole_End_, error)) return false;
    File_.Start_Syncer();
    return true;
}

bool TExperiment_Journal::Append(const std::string& line, std::string& error) {
    return File_.Append(line, error);
}

bool TExperiment_Journal::Close(std::string& error) {
    return File_.Close(error);
}

bool TExperiment_Journal::Read(uint64_t offset, TRun_Record& record, std::string& error) {
    In_.clear();
    In_.seekg(std::streamoff(offset));
    std::string line;
    if (!std::getline(In_, line) || !record.Decode(line)) {
        error = "journal " + Path_ + " is damaged at byte " + std::to_string(offset);
        return false;
    }
    return true;
}
