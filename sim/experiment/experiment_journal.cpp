/*
 * Keeps a text journal of finished runs: a magic line, header lines, then one line per run, found
 * again by its byte offset. A new journal goes through Create and then Append. A resumed one goes
 * through Take, Open, Scan and Start_Appending before Append, because each step relies on the
 * position or the hold that the one before it left. Writing goes through File_ and reading through
 * In_, and Whole_End_ joins the two: it marks the end of the last whole record, where appending
 * goes on.
 */
#include "sim/experiment/experiment_journal.h"

#include <algorithm>
#include <utility>

namespace {
// What this experiment was asked to start from is not there as it must be.
TResult Refused(std::string message) {
    return TResult::Fail(TFailure_Kind::Usage, std::move(message));
}

const char* const Magic = "velbor-sim experiment journal 3";
// Journals that kept the experiment as command-line words.
const char* const Magic_Before[] = {"velbor-sim experiment journal 1",
                                    "velbor-sim experiment journal 2"};

std::string Header_Text(const std::vector<std::string>& header) {
    std::string text = std::string(Magic) + "\n";
    for (const std::string& h : header)
        text += h + "\n";
    return text;
}
} // namespace

bool TExperiment_Journal::Holds_Only_Header_Start(const std::string& path,
                                                  const std::vector<std::string>& header) {
    // One byte more than the header is asked for, so a file with anything after the header comes
    // back too long and does not match. An empty file matches, as does a header cut off midway.
    const std::string text = Header_Text(header);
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
        // The hold comes before the cut, so a journal that another process is writing is not
        // emptied.
        made = File_.Take(path);
        if (made) made = File_.Truncate(0);
    }
    if (made) made = File_.Write_Synced(Header_Text(header));
    if (!made) return made.As(TFailure_Kind::Usage);
    File_.Start_Syncer();
    return {};
}

TResult TExperiment_Journal::Take(const std::string& path) {
    return File_.Take(path).As(TFailure_Kind::Usage);
}

bool TExperiment_Journal::Looks_Like_Journal(const std::string& path) {
    const std::string magic = std::string(Magic) + "\n";
    std::string first;
    if (!TJournal_File::Read_Start(path, magic.size(), first)) return false;
    return first == magic ||
           std::any_of(std::begin(Magic_Before), std::end(Magic_Before),
                       [&](const char* m) { return first == m + std::string("\n"); });
}

TResult TExperiment_Journal::Open(const std::string& path) {
    Path_ = path;
    // Regular files only: a FIFO would wait for a writer, and a device would never end.
    if (TJournal_File::Other_Than_Regular(path))
        return Refused("journal " + path + " is not a regular file");
    In_.open(path, std::ios::binary);
    std::string line;
    if (!In_ || !std::getline(In_, line)) return Refused("cannot read journal " + path);
    // The last character of the matched line is the format number reported, which works while the
    // older formats have one digit.
    if (std::find(std::begin(Magic_Before), std::end(Magic_Before), line) != std::end(Magic_Before))
        return Refused("journal " + path + " is of format " + line.substr(line.size() - 1) +
                       ", from an earlier velbor-sim, which kept the experiment as "
                       "command-line words; this one reads format 3: finish it with the "
                       "velbor-sim that started it, or run the experiment again");
    if (line != Magic) return Refused(path + " is not an experiment journal");
    Header_.clear();
    // Exactly five lines are read, so Create must be given five, none with a newline inside.
    // Reaching the end of the file while reading one means its newline is missing, and the header
    // was cut short.
    for (int i = 0; i < 5; ++i) {
        if (!std::getline(In_, line) || In_.eof())
            return Refused("journal " + path + " has a damaged header");
        Header_.push_back(line);
    }
    Whole_End_ = uint64_t(In_.tellg());
    return {};
}

TResult TExperiment_Journal::Scan(const std::function<TResult(uint64_t, uint64_t)>& each) {
    // A stream that has met the end of the file refuses to seek until its state is cleared.
    In_.clear();
    In_.seekg(std::streamoff(Whole_End_));
    uint64_t offset = Whole_End_;
    std::string line;
    while (std::getline(In_, line)) {
        const bool torn = In_.eof(); // no newline: the write never finished
        const uint64_t run = torn ? 0 : TRun_Record::Run_Of(line);
        if (run == 0) {
            // A bad line is forgiven only at the very end of the file; with more bytes after it,
            // the journal is refused.
            if (!torn && In_.peek() != EOF)
                return Refused("journal " + Path_ + " is damaged at byte " +
                               std::to_string(offset));
            Last_Dropped_ = true;
            break; // a last record cut short by a crash
        }
        if (TResult taken = each(run, offset); !taken) return taken;
        // Moves on only once each has accepted the record. With records at 200 and 250 and a torn
        // one at 300, this stays at 300.
        Whole_End_ = offset = uint64_t(In_.tellg());
    }
    In_.clear();
    return {};
}

TResult TExperiment_Journal::Start_Appending() {
    // Without the cut, the next record would be joined to the torn text. Scan must have run:
    // straight after Open, Whole_End_ is still the end of the header, and every record would be
    // cut off.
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

TResult TExperiment_Journal::Read(uint64_t offset, TRun_Record& record) {
    // The offset is one that Scan handed out, and In_ must have been opened by Open.
    In_.clear();
    In_.seekg(std::streamoff(offset));
    std::string line;
    if (!std::getline(In_, line) || !record.Decode(line))
        return TResult::Fail(TFailure_Kind::Failed,
                             "journal " + Path_ + " is damaged at byte " + std::to_string(offset));
    return {};
}
