/*
 * Writes and reads a text journal: a first line naming the format, the header lines, then one line
 * per run. Writing goes through File_ and reading through In_, a separate stream on the same path.
 * A new journal needs Create, then Append and Close. Resuming needs Take, Open, Scan and
 * Start_Appending in that order, because Open sets Whole_End_ behind the header, Scan moves it
 * past each whole record and Start_Appending cuts the file there. Read needs Open and an offset
 * that Scan handed out.
 */
#include "sim/experiment/experiment_journal.h"

#include <utility>

namespace {
// What this experiment was asked to start from is not there as it must be.
TResult Refused(std::string message) {
    return TResult::Fail(TFailure_Kind::Usage, std::move(message));
}

// New journals get this first line; Open and Looks_Like_Journal accept the older one as well.
const char* const Magic = "velbor-sim experiment journal 2";
// Before the settings were recorded: four header lines, no settings line.
const char* const Magic_1 = "velbor-sim experiment journal 1";

// An entry must not contain a line end, since Open reads one entry per line. Join escapes them.
std::string Header_Text(const std::vector<std::string>& header) {
    std::string text = std::string(Magic) + "\n";
    for (const std::string& h : header)
        text += h + "\n";
    return text;
}
} // namespace

// The tokens "a b" and "5%" become the line a%20b 5%25: a space is hex 20 and a percent sign hex
// 25. Escaping the percent sign itself is what lets Split tell an escape from plain text.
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
    // Knows only digits and capital letters, the ones Join writes.
    auto digit = [](char ch) { return ch <= '9' ? ch - '0' : ch - 'A' + 10; };
    // Runs one step past the end so that the last token is stored too. Empty tokens are dropped,
    // and a % with fewer than two characters after it is kept as it is.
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
    // Asks for one byte more than the header has, so a file that goes on after it shows up as too
    // long. With a header of 200 bytes, a file of 0, 120 or 200 matching bytes passes and one of
    // 201 does not.
    std::string start;
    return TJournal_File::Read_Start(path, text.size() + 1, start) && start.size() <= text.size() &&
           text.compare(0, start.size(), start) == 0;
}

TResult TExperiment_Journal::Create(const std::string& path,
                                    const std::vector<std::string>& header) {
    Path_ = path;
    Header_ = header;
    bool exists = false;
    TResult made = File_.Create(path, exists);
    // A journal that holds no run, only the start of its header, is started again.
    if (made && exists) {
        if (!Holds_Only_Header_Start(path, header))
            return Refused(Looks_Like_Journal(path)
                               ? "journal " + path +
                                     " is left from an earlier experiment: add --resume to finish "
                                     "it, or remove it to start again"
                               : "cannot start the journal " + path +
                                     ": a file that is no experiment journal is there; move it "
                                     "away");
        // The file is taken before it is emptied, so a journal another process holds is not cut.
        made = File_.Take(path);
        if (made) made = File_.Truncate(0);
    }
    // The header is synced before the syncer starts and before a run can be appended, so records
    // never stand behind a header that was not written.
    if (made) made = File_.Write_Synced(Header_Text(header));
    if (!made) return made.As(TFailure_Kind::Usage);
    File_.Start_Syncer();
    return {};
}

TResult TExperiment_Journal::Take(const std::string& path) {
    return File_.Take(path).As(TFailure_Kind::Usage);
}

bool TExperiment_Journal::Looks_Like_Journal(const std::string& path) {
    // Both first lines have the same length, so one read serves both comparisons.
    const std::string magic = std::string(Magic) + "\n", magic_1 = std::string(Magic_1) + "\n";
    std::string first;
    return TJournal_File::Read_Start(path, magic.size(), first) &&
           (first == magic || first == magic_1);
}

TResult TExperiment_Journal::Open(const std::string& path) {
    Path_ = path;
    // Regular files only: a FIFO would wait for a writer, and a device would never end.
    if (TJournal_File::Other_Than_Regular(path))
        return Refused("journal " + path + " is not a regular file");
    In_.open(path, std::ios::binary);
    std::string line;
    if (!In_ || !std::getline(In_, line)) return Refused("cannot read journal " + path);
    if (line != Magic && line != Magic_1) return Refused(path + " is not an experiment journal");
    const bool first_version = line == Magic_1;
    Header_.clear();
    for (int i = 0; i < (first_version ? 4 : 5); ++i) {
        // Reaching the end of the file here means the line had no newline, so the header was cut
        // short even though text was read.
        if (!std::getline(In_, line) || In_.eof())
            return Refused("journal " + path + " has a damaged header");
        Header_.push_back(line);
    }
    // Fills the missing fifth entry, so that Header() has the same entries for both formats.
    if (first_version) Header_.push_back(Unknown_Settings);
    Whole_End_ = uint64_t(In_.tellg());
    return {};
}

TResult TExperiment_Journal::Scan(const std::function<TResult(uint64_t, uint64_t)>& each) {
    // Reading starts at Whole_End_, so a second Scan hands over only records after those already
    // accepted.
    In_.clear();
    In_.seekg(std::streamoff(Whole_End_));
    uint64_t offset = Whole_End_;
    std::string line;
    while (std::getline(In_, line)) {
        const bool torn = In_.eof(); // no newline: the write never finished
        // Runs count from 1, which leaves 0 to mean that the line holds no usable record.
        const uint64_t run = torn ? 0 : TRun_Record::Run_Of(line);
        if (run == 0) {
            // A bad line with a newline is dropped only when nothing follows it. With more data
            // behind it, it cannot be the last write, so the journal is refused.
            if (!torn && In_.peek() != EOF)
                return Refused("journal " + Path_ + " is damaged at byte " +
                               std::to_string(offset));
            Last_Dropped_ = true;
            break; // a last record cut short by a crash
        }
        if (TResult taken = each(run, offset); !taken) return taken;
        // Moves on only after the callback accepted the record, so a refused one stays outside the
        // whole part.
        Whole_End_ = offset = uint64_t(In_.tellg());
    }
    In_.clear();
    return {};
}

// Without the cut the next record would be joined to a half-written line. Scan must have run
// first: straight after Open, Whole_End_ is still the end of the header and the cut would remove
// all records.
TResult TExperiment_Journal::Start_Appending() {
    if (TResult cut = File_.Truncate(Whole_End_); !cut) return cut;
    File_.Start_Syncer();
    return {};
}

TResult TExperiment_Journal::Append(const std::string& line) {
    return File_.Append(line);
}

TResult TExperiment_Journal::Close() {
    return File_.Close();
}

// Moves the stream that Scan reads from, so a Scan callback must not call this on the same
// journal.
TResult TExperiment_Journal::Read(uint64_t offset, TRun_Record& record) {
    In_.clear();
    In_.seekg(std::streamoff(offset));
    std::string line;
    if (!std::getline(In_, line) || !record.Decode(line))
        return TResult::Fail(TFailure_Kind::Failed,
                             "journal " + Path_ + " is damaged at byte " + std::to_string(offset));
    return {};
}
