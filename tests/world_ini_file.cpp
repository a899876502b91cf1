/*
 * Checks the INI reader and writer from the number parser up to saves on a real file system, then
 * the table of settings built on them. The file tests share one cycle: put known bytes in a
 * folder, load them into a TIniFile, change keys in memory, save with Update_Ini_File, then
 * compare the raw bytes on disk and the folder's listing. Writing a key changes memory alone, so
 * errors of the disk show up at the save, as a result with a message. Failing saves must leave the
 * old content and no extra file behind. The rules for reading are checked on text in memory,
 * without a file.
 */
#include "world/ini_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <span>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host_qt/settings_file.h"
#include "tests/unprivileged.h"
#include "world/settings_keys.h"
#include "world/velbor.h"

namespace {

namespace fs = std::filesystem;
using namespace std::literals;

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Gives each test a new folder of its own, so that Entries() shows exactly what the test and its
// saves left there.
class IniFileTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp fills in the six X characters in place, so the pattern must be a writable
        // string; afterwards it holds the real folder name.
        std::string pattern = testing::TempDir() + "velbor_ini_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // A test that stops early may leave its folder locked, and entries in a folder without
        // write permission cannot be deleted. The owner's rights therefore come back first. The
        // error_code forms keep a failed cleanup from throwing.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Writes the bytes unchanged, replacing an earlier file of that name, and returns its full
    // path. The folder part of the name must already exist, as nothing here creates it or reports
    // a failed open.
    std::string Put(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before the path is handed out.
        std::ofstream(Path(name), std::ios::binary) << bytes;
        return Path(name);
    }

    // A file that cannot be opened gives an empty string, the same as an empty file, so tests that
    // care about the difference also look at Entries() or Describe().
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // What is at path, for telling whether a failed save changed it.
    static std::string Describe(const fs::path& path) {
        // The status is that of the link itself, not of its target, so links that form a loop can
        // be described without following them.
        const fs::file_status st = fs::symlink_status(path);
        if (fs::is_symlink(st)) return "link to " + fs::read_symlink(path).string();
        if (fs::is_regular_file(st)) return "file: " + Bytes(path);
        // Folders and FIFOs are told apart by type number alone. A FIFO must not be opened here,
        // because opening one for reading waits until a writer appears.
        return "type " + std::to_string(int(st.type()));
    }

    // UTF-16 with its byte-order mark (or without), written apart from the library.
    static std::string Utf16(std::u16string_view text, bool big_endian, bool mark = true) {
        std::string out = !mark ? "" : big_endian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t u : text) {
            // Each unit is split by arithmetic, so the result does not depend on the byte order of
            // the machine: U+017E becomes 01 7E in big-endian and 7E 01 in little-endian order.
            // Units are not checked, which lets a test write unpaired surrogates.
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            out += big_endian ? hi : lo;
            out += big_endian ? lo : hi;
        }
        return out;
    }

    // Lists the names directly in the test folder, without those inside subfolders. A directory
    // iterator gives no fixed order, so the names are sorted to be comparable with a list.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path dir_;
};

TEST(StrToInt, ParsesLikeStrToIntDef) {
    struct Case {
        std::string_view text;
        std::optional<int32_t> expected;
    };
    // Decimal text must fit a signed 32-bit number, but hexadecimal text may use all 32 bits as a
    // pattern: $80000000 is the lowest value and $FFFFFFFF is -1, while $100000000 needs a 33rd
    // bit and is refused. Leading zeros do not count towards the size. Blanks are accepted in
    // front alone; a tab in front or a space behind makes the text invalid.
    const Case cases[] = {
        {"$1E", 30},
        {"$1e", 30},
        {" 42", 42},
        {"   -7", -7},
        {"+8", 8},
        {"0", 0},
        {"-0", 0},
        {"2147483647", kMax},
        {"-2147483648", kMin},
        {"000000000000000000012", 12},
        {"$FFFFFFFF", -1},
        {"$80000000", kMin},
        {"-$1", -1},
        {"$00000000FFFFFFFF", -1},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"$", std::nullopt},
        {"-$", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999", std::nullopt},
        {"$100000000", std::nullopt},
        {"1 2", std::nullopt},
        {"42 ", std::nullopt},
        {"\t5", std::nullopt},
        {"12abc", std::nullopt},
        {"$1G", std::nullopt},
        {"--1", std::nullopt},
        {"$-1", std::nullopt},
        {"0x1E", std::nullopt}, // only ReadInteger knows the C prefix
        {"1\0"sv, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Str_To_Int(c.text), c.expected) << '"' << c.text << '"';
}

TEST_F(IniFileTest, ReadIntegerFallsBackToDefault) {
    struct Case {
        const char* key;
        const char* line; // nullptr: key not in the file
        int32_t expected;
    };
    // No line in the table holds this number, so getting it back proves that the default was used.
    constexpr int32_t def = -12345;
    // The quotes around " 42" protect the leading space from the trimming of values, so that the
    // number parser gets to see it. 4294967296 is 2 to the power 32 and must give the default, not
    // wrap round to 0. A C prefix counts at the very start, so -0x1E is no number.
    const Case cases[] = {
        {"missing", nullptr, def},
        {"c_hex", "c_hex=0x1E", 30},
        {"c_hex_upper", "c_hex_upper=0X1e", 30},
        {"pascal_hex", "pascal_hex=$1E", 30},
        {"lead_space", "lead_space=\" 42\"", 42},
        {"minus", "minus=-7", -7},
        {"plus", "plus=+8", 8},
        {"letters", "letters=abc", def},
        {"empty", "empty=", def},
        {"past_32_bits", "past_32_bits=4294967296", def},
        {"all_ones", "all_ones=$FFFFFFFF", -1},
        {"c_all_ones", "c_all_ones=0xFFFFFFFF", -1},
        {"lowest", "lowest=-2147483648", kMin},
        {"two_numbers", "two_numbers=1 2", def},
        {"bare_prefix", "bare_prefix=0x", def},
        {"signed_c_hex", "signed_c_hex=-0x1E", def},
        {"zero", "zero=0", 0},
    };
    // Cases without a line are left out of the file, which makes their key truly absent rather
    // than empty.
    std::string content = "[Numbers]\n";
    for (const Case& c : cases)
        if (c.line) content += std::string(c.line) + "\n";
    const TIniFile ini = Read_Ini_File(Put("numbers.ini", content));

    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadInteger("Numbers", c.key, def), c.expected) << c.key;
    EXPECT_EQ(ini.ReadInteger("Other", "zero", def), def) << "missing section";
    // A file that does not exist loads as an empty one instead of failing, so a first run can
    // start on defaults.
    const TIniFile missing = Read_Ini_File(Path("no_such_file.ini"));
    EXPECT_EQ(missing.ReadInteger("Numbers", "zero", def), def) << "missing file";
    EXPECT_EQ(missing.Text(), "");
}

TEST(IniFileRead, FollowsProfileStringRules) {
    struct Case {
        const char* what;
        std::string content;
        const char* section;
        const char* key;
        std::optional<std::string> expected;
    };
    // An empty optional means that the key was not found, which differs from a key found with an
    // empty value. A repeated section is hidden as a whole: with [s] twice, b in the second one is
    // not found although the first one lacks it. A byte-order mark is skipped at the start of the
    // text alone; further on it becomes part of its line, so "[s]" after it is no longer a header.
    const Case cases[] = {
        {"names ignore case", "[OpTiOnS]\nKeY=v\n", "options", "KEY", "v"},
        {"first section wins", "[s]\na=1\n[S]\na=2\n", "s", "a", "1"},
        {"later duplicate section unseen", "[s]\na=1\n[s]\nb=2\n", "s", "b", std::nullopt},
        {"first key wins", "[s]\na=1\nA=2\n", "s", "a", "1"},
        {"blanks around names and value", " \t[ \t s \t] \n \t k \t= \t v v \t\n", "s", "k", "v v"},
        {"CRLF", "[s]\r\nk=v\r\nj=w\r\n", "s", "k", "v"},
        {"CRLF last key", "[s]\r\nk=v\r\nj=w\r\n", "s", "j", "w"},
        {"LF", "[s]\nk=v\nj=w\n", "s", "j", "w"},
        {"lone CR", "[s]\rk=v\rj=w\r", "s", "j", "w"},
        {"no final line end", "[s]\nk=v", "s", "k", "v"},
        {"byte-order mark", "\xEF\xBB\xBF[s]\nk=v\n", "s", "k", "v"},
        {"mark not at start", "x\n\xEF\xBB\xBF[s]\nk=v\n", "s", "k", std::nullopt},
        {"comment", "[s]\n;k=v\n", "s", "k", std::nullopt},
        {"indented comment", "[s]\n \t; k=old\nk=new\n", "s", "k", "new"},
        {"commented section", ";[s]\nk=v\n", "s", "k", std::nullopt},
        {"double quotes", "[s]\nk=\" a b \"\n", "s", "k", " a b "},
        {"single quotes", "[s]\nk='x'\n", "s", "k", "x"},
        {"unmatched quotes kept", "[s]\nk=\"x'\n", "s", "k", "\"x'"},
        {"lone quote kept", "[s]\nk=\"\n", "s", "k", "\""},
        {"line without =", "[s]\nk\nk=v\n", "s", "k", "v"},
        {"key before any section", "k=v\n[s]\n", "s", "k", std::nullopt},
        {"empty value", "[s]\nk=\n", "s", "k", ""},
        {"= inside value", "[s]\nk=a=b\n", "s", "k", "a=b"},
        {"section ends at next", "[s]\n[t]\nk=v\n", "s", "k", std::nullopt},
        {"NUL inside value", "[s]\nk=a\0b\n"s, "s", "k", "a\0b"s},
    };
    for (const Case& c : cases) {
        const TIniFile ini = TIniFile::FromText("t.ini", c.content);
        EXPECT_EQ(ini.ReadString(c.section, c.key), c.expected) << c.what;
    }
}

TEST_F(IniFileTest, FreshFileIsExactlyTheWrittenKeys) {
    TIniFile ini = Read_Ini_File(Path("new.ini"));
    std::string expected = "[Options]\n";
    for (int i = 1; i <= 7; ++i) {
        const std::string n = std::to_string(i);
        // Each new key goes behind the last one in its section, so the order of the calls becomes
        // the order of the lines, k1 to k7.
        ASSERT_TRUE(ini.WriteString("Options", "k" + n, "v" + n));
        expected += "k" + n + "=v" + n + "\n";
    }
    ASSERT_TRUE(Update_Ini_File(ini));
    EXPECT_EQ(Bytes(Path("new.ini")), expected);
    // Saving must not change the text in memory, which has to match the bytes on disk.
    EXPECT_EQ(ini.Text(), expected);
    EXPECT_EQ(Entries(), std::vector<std::string>{"new.ini"}) << "temporary file left behind";
}

TEST_F(IniFileTest, SaveKeepsEveryOtherLineInPlace) {
    struct Case {
        const char* what;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    };
    // A changed key gets its whole line rewritten in the caller's spelling, so "  B = 2 " becomes
    // "b=20", but the line keeps its own end. A new key goes behind the section's last key, or
    // behind the header if there is none, and so ahead of trailing notes and blank lines. A new
    // section is set off by a blank line. A CR directly followed by LF would read as one line end,
    // so where the two would meet, the added line ends in CR LF: after "x=1\r" the blank line is
    // "\r\n", not "\n".
    const Case cases[] = {
        {"replace in the middle", "; head\n[Options]\na=1\n  B = 2 \nc=3\n\n[Other]\nb=9\nstray\n",
         "Options", "b", "20", "; head\n[Options]\na=1\nb=20\nc=3\n\n[Other]\nb=9\nstray\n"},
        {"new key after the last key", "[Options]\na=1\n; note\n\n[Other]\nx=1\n", "Options", "c",
         "3", "[Options]\na=1\nc=3\n; note\n\n[Other]\nx=1\n"},
        {"section without keys", "[Options]\n\n[Other]\n", "Options", "a", "1",
         "[Options]\na=1\n\n[Other]\n"},
        {"missing section", "[Other]\nx=1\n", "Options", "a", "1",
         "[Other]\nx=1\n\n[Options]\na=1\n"},
        {"missing section, no final end", "[Other]\nx=1", "Options", "a", "1",
         "[Other]\nx=1\n\n[Options]\na=1\n"},
        {"new key at end, no final end", "[Options]\na=1", "Options", "b", "2",
         "[Options]\na=1\nb=2\n"},
        {"CRLF file", "[Other]\r\nx=1\r\n", "Options", "a", "1",
         "[Other]\r\nx=1\r\n\r\n[Options]\r\na=1\r\n"},
        {"each line keeps its end", "[Options]\na=1\r\nb=2\n", "Options", "a", "5",
         "[Options]\na=5\r\nb=2\n"},
        {"lone CR does not swallow the blank line", "[Other]\r", "Options", "a", "1",
         "[Other]\r\r[Options]\ra=1\r"},
        {"CR-only file", "[Options]\ra=1\r\r[Other]\rx=1\r", "Options", "b", "2",
         "[Options]\ra=1\rb=2\r\r[Other]\rx=1\r"},
        {"LF file ending in a lone CR", "[Other]\nx=1\r", "Options", "a", "1",
         "[Other]\nx=1\r\r\n[Options]\na=1\n"},
        {"CR file, new key before a blank LF line", "[Options]\ra=1\n\n[Other]\r", "Options", "b",
         "2", "[Options]\ra=1\nb=2\r\n\n[Other]\r"},
        {"byte-order mark kept", "\xEF\xBB\xBF", "Options", "a", "1",
         "\xEF\xBB\xBF[Options]\na=1\n"},
        {"later duplicate section untouched", "[Options]\na=1\n[options]\nb=2\n", "Options", "b",
         "3", "[Options]\na=1\nb=3\n[options]\nb=2\n"},
        {"garbage lines untouched", "\x01\xff\0zz\n[Options]\n\x80\x81\n"s, "Options", "a", "1",
         "\x01\xff\0zz\n[Options]\na=1\n\x80\x81\n"s},
    };
    for (const Case& c : cases) {
        // Every case reuses the same name; Put empties the file first, so nothing carries over
        // from the case before.
        const std::string path = Put("save.ini", c.before);
        TIniFile ini = Read_Ini_File(path);
        ASSERT_TRUE(ini.WriteString(c.section, c.key, c.value));
        ASSERT_TRUE(Update_Ini_File(ini));
        EXPECT_EQ(Bytes(path), c.after) << c.what;
    }
}

// The file is carried over from one value to the next, so the first pass adds roz_velbor and the
// later ones replace it. The extremes of int32_t check that the sign and all the digits survive as
// text.
TEST_F(IniFileTest, IntegersRoundTripThroughTheFile) {
    const int32_t values[] = {50, 0, -1, kMin, kMax};
    const std::string path = Put("round.ini", "[Options]\nnum_eggs=3\n");
    for (int32_t v : values) {
        TIniFile ini = Read_Ini_File(path);
        ASSERT_TRUE(ini.WriteInteger("Options", "num_eggs", v));
        ASSERT_TRUE(ini.WriteInteger("Options", "roz_velbor", v));
        ASSERT_TRUE(Update_Ini_File(ini));
        const TIniFile back = Read_Ini_File(path);
        // Flipping the lowest bit gives a default that differs from v whatever v is, 51 for 50 for
        // example, so falling back to the default cannot pass for a correct read.
        EXPECT_EQ(back.ReadInteger("Options", "num_eggs", v ^ 1), v);
        EXPECT_EQ(back.ReadInteger("Options", "roz_velbor", v ^ 1), v);
    }
}

TEST_F(IniFileTest, RejectsTextThatWouldNotReadBack) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each of these would be read back as something else: "]" ends the section name early, "="
    // ends the key early, a line end in the value starts a new line "x=1", and a key beginning
    // with ";" or "[" turns its line into a comment or a header. The blank before ";" does not
    // help, as blanks at the start of a line are skipped.
    const Case cases[] = {
        {"a]b", "k", "v"}, {"s", "k=1", "v"}, {"s", "k", "v\nx=1"},
        {"s\r", "k", "v"}, {"s", " ;k", "v"}, {"s", "[k", "v"},
    };
    TIniFile ini = TIniFile::FromText("t.ini", "[s]\nk=old\n");
    for (const Case& c : cases)
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value))
            << c.section << '/' << c.key << '/' << c.value;
    // A refused write must leave the text as it was, with no part of the change applied.
    EXPECT_EQ(ini.Text(), "[s]\nk=old\n");
}

TEST_F(IniFileTest, UnwritablePathThrowsWithFullName) {
    Put("plain_file", "x");
    const std::string paths[] = {
        Path("no_such_folder/settings.ini"),
        Path("plain_file/settings.ini"), // parent is not a folder: fails for root too
        dir_.string(),                   // a folder cannot be replaced by a file
    };
    for (const std::string& path : paths) {
        TIniFile ini = Read_Ini_File(path);
        // This succeeds even for a path that cannot be written, because it changes the text in
        // memory; the path matters first in the save below.
        ASSERT_TRUE(ini.WriteInteger("Options", "num_eggs", 1));
        const TResult r = Update_Ini_File(ini);
        ASSERT_FALSE(r) << "no error for " << path;
        EXPECT_EQ(r.Message(), "Unable to write to " + path);
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"plain_file"}) << "temporary file left behind";
}

// Permission bits mean nothing to root, so these run without privileges.
TEST_F(IniFileTest, ReadOnlyFileOrFolderIsLeftAlone) {
    Run_Unprivileged([this] {
        const std::string old = "[Options]\nnum_eggs=3\n";
        const std::string path = Put("locked.ini", old);
        struct Case {
            const char* what;
            fs::path target;
            fs::perms perms;
        };
        // A file can be replaced by renaming another over it with write permission on the folder
        // alone, so the first case shows that a save also respects the mode of the file itself. In
        // the second case read and search permission still let the file be loaded and the folder
        // be listed, but no entry can be added or replaced.
        const Case cases[] = {
            {"read-only file", path, fs::perms::owner_read},
            {"read-only folder", dir_, fs::perms::owner_read | fs::perms::owner_exec},
        };
        for (const Case& c : cases) {
            const fs::perms saved = fs::status(c.target).permissions();
            fs::permissions(c.target, c.perms);
            TIniFile ini = Read_Ini_File(path);
            EXPECT_EQ(ini.ReadInteger("Options", "num_eggs", 0), 3) << c.what;
            ASSERT_TRUE(ini.WriteInteger("Options", "num_eggs", 4));
            EXPECT_FALSE(Update_Ini_File(ini)) << c.what;
            // The old permissions return before the next case, so that each case has one lock at
            // work and not two.
            fs::permissions(c.target, saved);
            EXPECT_EQ(Bytes(path), old) << c.what;
            EXPECT_EQ(Entries(), std::vector<std::string>{"locked.ini"}) << c.what;
        }
    });
}

// What the program could not read it must not replace: the settings start on the defaults and
// the save fails with the usual message, leaving everything as it was.
TEST_F(IniFileTest, UnreadableFileStartsOnDefaultsAndIsNeverWrittenOver) {
    // The value 3 serves as a marker: if a load got through in spite of the lock, num_eggs would
    // read 3 instead of the default.
    const std::string mine = "; my notes\n[Options]\nnum_eggs=3\n[Mine]\nx=1\n";
    // A case with permission bits at work runs without privileges, its lock applied to the
    // file (or its folder) only while it runs, so that what is there can be described before
    // and after by a user who is not root too.
    struct Lock {
        bool folder; // the settings file's folder, else the file itself
        fs::perms perms;
    };
    struct Case {
        const char* what;
        const char* name; // the settings file, in the test folder
        // Creates the thing to be loaded at the given path. It runs before any lock is applied,
        // since it has to write there itself.
        std::function<void(const fs::path&)> make;
        std::optional<Lock> lock;
    };
    // The cut UTF-16 texts have an odd number of bytes, 7 with the mark and 5 without, so the last
    // unit is half missing. The text behind two zero bytes holds a proper section with num_eggs=3,
    // yet it must not be used. The FIFO has no writer, so a plain open for reading would wait for
    // ever; the load has to notice the type and return.
    const Case cases[] = {
        {"mode 0200", "wo.ini", [&](const fs::path& p) { Put(p.filename(), mine); },
         Lock{false, fs::perms::owner_write}},
        {"folder that cannot be searched", "locked/option.ini",
         [&](const fs::path& p) {
             // The folder to be locked lies inside the test folder, which itself stays open, so
             // Entries() keeps working.
             fs::create_directory(p.parent_path());
             Put("locked/option.ini", mine);
         },
         Lock{true, fs::perms::owner_read | fs::perms::owner_write}},
        {"UTF-16 cut in mid-unit", "odd.ini",
         [&](const fs::path& p) { Put(p.filename(), "\xFF\xFE[\0O\0p"s); }, std::nullopt},
        {"UTF-16 without a mark cut in mid-unit", "odd_bare.ini",
         [&](const fs::path& p) { Put(p.filename(), "[\0O\0p"s); }, std::nullopt},
        {"one zero byte", "zero.ini", [&](const fs::path& p) { Put(p.filename(), "\0"s); },
         std::nullopt},
        {"two zero bytes first", "zeros.ini",
         [&](const fs::path& p) { Put(p.filename(), "\0\0[Options]\nnum_eggs=3\n"s); },
         std::nullopt},
        {"link to itself", "self.ini", [](const fs::path& p) { fs::create_symlink("self.ini", p); },
         std::nullopt},
        {"loop of two links", "a.ini",
         [&](const fs::path& p) {
             fs::create_symlink("b.ini", p);
             fs::create_symlink("a.ini", dir_ / "b.ini");
         },
         std::nullopt},
        {"folder", "dir.ini", [](const fs::path& p) { fs::create_directory(p); }, std::nullopt},
        {"FIFO", "fifo.ini", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
         std::nullopt},
    };
    for (const Case& c : cases) {
        const fs::path path = dir_ / c.name;
        c.make(path);
        // The folder is not emptied between cases, so the listing is taken anew after each one is
        // set up and includes what the earlier cases made.
        const std::vector<std::string> entries = Entries();
        const std::string before = Describe(path);
        // Checks two levels in turn: the INI object by itself, then the settings of a hill loaded
        // from and saved to the same path. It is a lambda so that the same checks can run with or
        // without privileges.
        const auto check = [&] {
            TIniFile ini = Read_Ini_File(path);
            EXPECT_TRUE(ini.Unreadable()) << c.what;
            EXPECT_EQ(ini.ReadInteger("Options", "num_eggs", -1), -1) << c.what;
            TAnt_Hill hill;
            hill.Settings_File = path;
            Load_Settings_File(hill);
            // Walks the whole table through its pointers to members, so a setting added there is
            // checked here without a change to this test.
            for (const TSetting_Key& k : Setting_Keys())
                EXPECT_EQ(hill.*k.Field, k.Default) << c.what << ' ' << k.Key;
            // Gives the save a changed setting, which must stay in memory and not reach the disk.
            hill.Num_Eggs = 9;
            const TResult r = Save_Settings_File(hill);
            EXPECT_FALSE(r) << "saved over " << c.what;
            EXPECT_EQ(r.Message(), "Unable to write to " + path.string()) << c.what;
        };
        if (c.lock) {
            const fs::path locked = c.lock->folder ? path.parent_path() : path;
            const fs::perms saved = fs::status(locked).permissions();
            fs::permissions(locked, c.lock->perms);
            Run_Unprivileged(check);
            // The lock must be lifted before Describe reads the path again below; otherwise the
            // content could be out of reach and the comparison with the earlier state would mean
            // nothing.
            fs::permissions(locked, saved);
        } else {
            check();
        }
        EXPECT_EQ(Describe(path), before) << c.what;
        EXPECT_EQ(Entries(), entries) << c.what << ": a file was added or removed";
    }
}

// Saving keeps the file's own form: its encoding, its byte-order mark and its line ends.
TEST_F(IniFileTest, SaveKeepsTheEncodingAndLineEnds) {
    // The first surrogate is a low one with no high one before it, and the second a high one with
    // no low one behind it, so this is not valid UTF-16. The leading semicolon makes the line a
    // comment. It must come back unit for unit, which a conversion that puts in replacement
    // characters would break.
    const std::u16string lone_surrogates = {u';', char16_t(0xDC00), u'x', char16_t(0xD800), u'\n'};
    struct Case {
        const char* what;
        bool big_endian;
        std::u16string before;
        // What num_eggs reads before the change; -1 is the default passed below and stands for a
        // text without that key.
        int32_t reads;
        std::u16string after;
        bool mark = true;
    };
    // Added lines must take the file's encoding as well as its line ends. In the cases without a
    // mark the encoding has to be told from the text itself, and the save must not add a mark.
    // With nothing after the mark there is no line end to copy, and the new lines end in LF.
    const Case cases[] = {
        {"little-endian, CRLF", false,
         u"; Z\u00FCrich \U0001F41C\r\n[Options]\r\nnum_eggs=3\r\n[Other]\r\nx=1\r\n", 3,
         u"; Z\u00FCrich "
         u"\U0001F41C\r\n[Options]\r\nnum_eggs=4\r\nnum_tolvek=9\r\n[Other]\r\nx=1\r\n"},
        {"big-endian, LF", true, u"[Options]\nnum_eggs=3\n[Other]\nx=\u017E\n", 3,
         u"[Options]\nnum_eggs=4\nnum_tolvek=9\n[Other]\nx=\u017E\n"},
        {"little-endian, CR only", false, u"[Other]\rx=1\r", -1,
         u"[Other]\rx=1\r\r[Options]\rnum_eggs=4\rnum_tolvek=9\r"},
        {"big-endian, nothing after the mark", true, u"", -1,
         u"[Options]\nnum_eggs=4\nnum_tolvek=9\n"},
        {"lone surrogates kept", false, lone_surrogates + u"[Options]\nnum_eggs=3\n", 3,
         lone_surrogates + u"[Options]\nnum_eggs=4\nnum_tolvek=9\n"},
        {"little-endian without a mark, CRLF", false,
         u"[Options]\r\nnum_eggs=3\r\n[Other]\r\nx=\u00E9\u4E01\r\n", 3,
         u"[Options]\r\nnum_eggs=4\r\nnum_tolvek=9\r\n[Other]\r\nx=\u00E9\u4E01\r\n", false},
        {"big-endian without a mark, a Latin-1 letter first", true,
         u"\u00E9\n[Options]\nnum_eggs=3\n", 3, u"\u00E9\n[Options]\nnum_eggs=4\nnum_tolvek=9\n",
         false},
    };
    for (const Case& c : cases) {
        const std::string path = Put("wide.ini", Utf16(c.before, c.big_endian, c.mark));
        TIniFile ini = Read_Ini_File(path);
        EXPECT_FALSE(ini.Unreadable()) << c.what;
        EXPECT_EQ(ini.ReadInteger("Options", "num_eggs", -1), c.reads) << c.what;
        ASSERT_TRUE(ini.WriteInteger("Options", "num_eggs", 4));
        ASSERT_TRUE(ini.WriteInteger("Options", "num_tolvek", 9));
        // The byte 0xFF never occurs in UTF-8, so this value cannot be turned into UTF-16. The
        // write is refused, and the expected texts below have no y line.
        EXPECT_FALSE(ini.WriteString("Other", "y", "\xFF")) << c.what;
        ASSERT_TRUE(Update_Ini_File(ini));
        // Comparing inside EXPECT_TRUE keeps the raw UTF-16 bytes out of the message when a case
        // fails.
        EXPECT_TRUE(Bytes(path) == Utf16(c.after, c.big_endian, c.mark)) << c.what;
        EXPECT_EQ(Read_Ini_File(path).ReadInteger("Options", "num_tolvek", -1), 9) << c.what;
    }
}

// A symbolic link stays a link: the save writes the file it points to, and creates that file
// when only its folder exists.
TEST_F(IniFileTest, SaveWritesThroughSymbolicLinks) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // name, what it points to
        std::optional<std::string> target_before;               // nullopt: no target file
        const char* target;                                     // the file the links end at
        std::optional<std::string> target_after;                // nullopt: the save fails
    };
    const std::string abs_target = Path("real/abs.ini");
    // A relative link is resolved from the folder that holds it, and the chain passes through two
    // links before it ends at a file in real. In the absolute case num_eggs=3 stands before any
    // section and so does not count: the save leaves it alone and adds a new section with CR LF
    // ends. For a target folder that does not exist the save must fail rather than create the
    // folder.
    const Case cases[] = {
        {"dangling link",
         {{"option.ini", "real/new.ini"}},
         std::nullopt,
         "real/new.ini",
         "[Options]\nnum_eggs=4\n"},
        {"dangling chain of links",
         {{"option.ini", "hop.ini"}, {"hop.ini", "real/../real/chain.ini"}},
         std::nullopt,
         "real/chain.ini",
         "[Options]\nnum_eggs=4\n"},
        {"absolute link to a file",
         {{"option.ini", abs_target}},
         "; mine\r\nnum_eggs=3\r\n",
         "real/abs.ini",
         "; mine\r\nnum_eggs=3\r\n\r\n[Options]\r\nnum_eggs=4\r\n"},
        {"link to a file",
         {{"option.ini", "real/old.ini"}},
         "[Options]\nnum_eggs=3\n",
         "real/old.ini",
         "[Options]\nnum_eggs=4\n"},
        {"dangling link into a missing folder",
         {{"option.ini", "nowhere/new.ini"}},
         std::nullopt,
         "nowhere/new.ini",
         std::nullopt},
    };
    for (const Case& c : cases) {
        // This removes the test folder itself too, and the next line makes it again together with
        // real, so each case starts with its own links alone.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "real");
        for (const auto& [name, to] : c.links)
            fs::create_symlink(to, dir_ / name);
        if (c.target_before) Put(c.target, *c.target_before);
        TIniFile ini = Read_Ini_File(Path("option.ini"));
        // A link whose target is missing counts as a file not yet made, not as an unreadable one;
        // otherwise the save would be refused.
        EXPECT_FALSE(ini.Unreadable()) << c.what;
        ASSERT_TRUE(ini.WriteInteger("Options", "num_eggs", 4));
        if (c.target_after) {
            const TResult r = Update_Ini_File(ini);
            EXPECT_TRUE(r) << c.what << ": " << r.Message();
            EXPECT_EQ(Bytes(Path(c.target)), *c.target_after) << c.what;
        } else {
            EXPECT_FALSE(Update_Ini_File(ini)) << c.what;
            EXPECT_FALSE(fs::exists(fs::symlink_status(Path(c.target)))) << c.what;
        }
        for (const auto& [name, to] : c.links)
            EXPECT_EQ(fs::read_symlink(dir_ / name), to) << c.what << ": link " << name;
        // The one extra entry is the folder real. The chain case has two links, for example, and
        // so must end with three entries.
        EXPECT_EQ(Entries().size(), c.links.size() + 1) << c.what << ": file left beside";
    }
}

// A save killed half-way leaves its temporary file; the next successful save removes it, and
// nothing that merely looks like it.
TEST_F(IniFileTest, SuccessfulSaveRemovesStaleTemporariesOnly) {
    struct Case {
        const char* name;
        bool stale;
    };
    // A stale name is the file's own name, then ".tmp-", then exactly six letters or digits. So
    // abc12 is too short, abc1234 too long, and ab_123 has the right length but a wrong character.
    // Upper and lower case count as different in the file name.
    const Case cases[] = {
        {"option.ini.tmp-Ab3xY9", true},   {"option.ini.tmp-000000", true},
        {"option.ini.tmp-abc12", false},   {"option.ini.tmp-abc1234", false},
        {"option.ini.tmp-ab_123", false},  {"Option.ini.tmp-abc123", false},
        {"other.ini.tmp-abc123", false},   {"option.ini.bak", false},
        {"xoption.ini.tmp-abc123", false},
    };
    for (const Case& c : cases)
        Put(c.name, std::string(1000, 't'));
    // These two have names of the right shape but are no regular files, so they must stay. The
    // link points to a regular file, so the clean-up has to look at the link itself and not at its
    // target.
    fs::create_directory(dir_ / "option.ini.tmp-dir123");
    fs::create_symlink("option.ini.bak", dir_ / "option.ini.tmp-lnk123");
    const std::vector<std::string> all = Entries();

    Put("option.ini", "\xFE\xFF\0"s); // unreadable: that save fails and removes nothing
    TIniFile bad = Read_Ini_File(Path("option.ini"));
    ASSERT_TRUE(bad.WriteInteger("Options", "num_eggs", 1));
    EXPECT_FALSE(Update_Ini_File(bad));
    // With the unreadable file gone the listing must equal the earlier one, and the next load
    // finds no file and may create it.
    fs::remove(Path("option.ini"));
    EXPECT_EQ(Entries(), all);

    TIniFile good = Read_Ini_File(Path("option.ini"));
    ASSERT_TRUE(good.WriteInteger("Options", "num_eggs", 1));
    ASSERT_TRUE(Update_Ini_File(good));
    std::vector<std::string> expected = {"option.ini", "option.ini.tmp-dir123",
                                         "option.ini.tmp-lnk123"};
    for (const Case& c : cases)
        if (!c.stale) expected.push_back(c.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(), expected);
}

// A file size limit makes the write fail part way, like a full disk, even for root.
class IniFileSizeLimitTest : public IniFileTest {
  protected:
    void SetUp() override {
        IniFileTest::SetUp();
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved_limit_), 0);
        // Going over the size limit raises SIGXFSZ, which by default ends the process. While it is
        // ignored, the write returns an error instead, which the save can report.
        saved_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    void TearDown() override {
        // The limit goes first, so that no write can meet it once the old signal handling is back.
        Unlimit();
        std::signal(SIGXFSZ, saved_handler_);
        IniFileTest::TearDown();
    }
    void Limit(rlim_t bytes) {
        rlimit limit = saved_limit_;
        // Lowers the soft limit and keeps the hard one, because a process without privileges could
        // not raise a lowered hard limit again.
        limit.rlim_cur = bytes;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    // May be called twice: the test calls it before its checks, and TearDown calls it again in
    // case an assertion ended the test early.
    void Unlimit() { setrlimit(RLIMIT_FSIZE, &saved_limit_); }

    rlimit saved_limit_{};
    void (*saved_handler_)(int) = SIG_DFL;
};

TEST_F(IniFileSizeLimitTest, FailedWriteLeavesOldFileIntact) {
    const std::string old = "; keep me\n[Options]\nnum_eggs=3\n";
    const std::string path = Put("game.ini", old);
    TIniFile ini = Read_Ini_File(path);
    // The value of 65536 bytes is far above the limit of 4096 set next, so the write must break
    // off part way. The limit comes after the set-up, so the old file is written in full.
    ASSERT_TRUE(ini.WriteString("Options", "notes", std::string(64 * 1024, 'n')));
    Limit(4096);
    const TResult r = Update_Ini_File(ini);
    ASSERT_FALSE(r) << "write past the size limit did not fail";
    EXPECT_EQ(r.Message(), "Unable to write to " + path);
    Unlimit();
    EXPECT_EQ(Bytes(path), old);
    EXPECT_EQ(Entries(), std::vector<std::string>{"game.ini"}) << "temporary file left behind";
}

// Fills n bytes from the caller's generator, whose fixed seed repeats the same numbers on each
// run. Without line ends the result is one single line, as CR and LF are swapped for 'x'.
std::string Random_Bytes(std::mt19937& gen, size_t n, bool allow_line_ends) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::string s(n, '\0');
    for (char& c : s) {
        c = static_cast<char>(byte(gen));
        if (!allow_line_ends && (c == '\r' || c == '\n')) c = 'x';
    }
    return s;
}

TEST_F(IniFileTest, RandomBytesLoadAndSurviveASave) {
    std::mt19937 gen(20240611);
    // A known first line fixes the line end style new lines get.
    std::string whole = "first\n" + Random_Bytes(gen, 256 * 1024, true);
    whole += Random_Bytes(gen, 5 * 1024 * 1024, false); // one 5 MB line
    const std::string path = Put("garbage.ini", whole);

    TIniFile ini = Read_Ini_File(path);
    // The text must hold the loaded bytes unchanged, zero bytes and invalid UTF-8 included, or the
    // save could not write them back.
    ASSERT_EQ(ini.Text(), whole);
    EXPECT_EQ(ini.ReadInteger("Options", "num_eggs", 77), 77);
    ASSERT_TRUE(ini.WriteInteger("Options", "num_eggs", 5));
    ASSERT_TRUE(Update_Ini_File(ini));

    const std::string saved = Bytes(path);
    // This must be fatal: the checks below cut the saved bytes at the old length, and substr
    // throws if the file is shorter than that.
    ASSERT_GT(saved.size(), whole.size());
    EXPECT_TRUE(saved.compare(0, whole.size(), whole) == 0) << "original bytes changed";
    // The long last line has no end of its own, so the first LF closes it and the second makes the
    // blank line before the new section.
    EXPECT_EQ(saved.substr(whole.size()), "\n\n[Options]\nnum_eggs=5\n");
    EXPECT_EQ(Read_Ini_File(path).ReadInteger("Options", "num_eggs", 77), 5);
}

// Garbage inside the section itself, with no '[' or '=' so it is neither header nor key.
TEST_F(IniFileTest, GarbageInsideTheSectionStaysInPlace) {
    std::mt19937 gen(7);
    const auto junk = [&](size_t n, bool line_ends) {
        std::string s = Random_Bytes(gen, n, line_ends);
        for (char& c : s)
            if (c == '[' || c == '=') c = '_';
        return s;
    };
    const std::string g1 = junk(64 * 1024, true), g2 = junk(64 * 1024, true);
    const std::string big = junk(5 * 1024 * 1024, false), g3 = junk(1024, true);
    // The first line fixes LF as the style for added lines, and the LF before the header puts it
    // at the start of a line whatever byte g1 ends with.
    const std::string head = "plain first line\n" + g1 + "\n[Options]\n";
    const std::string path = Put("mixed.ini", head + "num_eggs=7\n" + g2 + big + g3);

    TIniFile ini = Read_Ini_File(path);
    EXPECT_EQ(ini.ReadInteger("Options", "num_eggs", 0), 7);
    // The garbage has no '=', so it cannot hold a key by chance and the default is certain.
    EXPECT_EQ(ini.ReadInteger("Options", "num_tolvek", 99), 99);
    ASSERT_TRUE(ini.WriteInteger("Options", "num_eggs", 8));
    ASSERT_TRUE(ini.WriteInteger("Options", "num_tolvek", 5));
    ASSERT_TRUE(Update_Ini_File(ini));
    // The new key goes directly behind num_eggs, the last real key, and not behind the garbage,
    // which moves along as one block.
    EXPECT_TRUE(Bytes(path) == head + "num_eggs=8\nnum_tolvek=5\n" + g2 + big + g3);
}

// A line added to the settings table can break what no other test looks at: a key that reads
// like another, a setting filled twice, two edits of one name, a dialog row or tab place taken
// twice, or limits that the spin edit takes for none.
TEST(SettingsTable, EachSettingHasItsOwnKeyFieldEditAndPlaces) {
    const std::span<const TSetting_Key> keys = Setting_Keys();
    for (size_t i = 0; i < keys.size(); ++i) {
        const TSetting_Key& a = keys[i];
        // Comparing addresses finds keys that read alike: the lookup can return one entry for
        // both, so the other one would not get itself back.
        EXPECT_EQ(Find_Setting_Key(a.Key), &a) << a.Key;
        EXPECT_LT(a.Min, a.Max) << a.Key;
        EXPECT_GT(a.Step, 0) << a.Key;
        EXPECT_GT(a.Length, 0) << a.Key;
        // Stopping j below i compares each pair once and never an entry with itself.
        for (size_t j = 0; j < i; ++j) {
            const TSetting_Key& b = keys[j];
            EXPECT_TRUE(a.Field != b.Field) << a.Key << " and " << b.Key;
            EXPECT_STRNE(a.Edit_Name, b.Edit_Name) << a.Key << " and " << b.Key;
            EXPECT_STRNE(a.Label, b.Label) << a.Key << " and " << b.Key;
        }
    }
    // The numbers 0 to n-1. Sorted places must equal this list, which catches gaps as well as
    // repeats: with three settings, rows 0, 2, 2 fail against 0, 1, 2.
    std::vector<int32_t> each_once(keys.size());
    std::iota(each_once.begin(), each_once.end(), 0);
    // Runs the same check on two fields through a pointer to member, first the dialog rows and
    // then the tab order.
    for (int32_t TSetting_Key::*place : {&TSetting_Key::Row, &TSetting_Key::Tab}) {
        std::vector<int32_t> places;
        for (const TSetting_Key& k : keys)
            places.push_back(k.*place);
        std::ranges::sort(places);
        EXPECT_EQ(places, each_once) << (place == &TSetting_Key::Row ? "rows" : "tab order");
    }
}

} // namespace
