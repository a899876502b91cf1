// Outputs that reach their path only when every byte was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "sim/platform/output_file.h"
#include "tests/read_file.h"

namespace {
// A step's success, or its failure's line as the assertion's message.
::testing::AssertionResult Succeeded(const TResult& result) {
    if (result) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << result.Message();
}

// Gives each test an empty folder of its own, so Listing can be compared with an exact string and
// any leftover temporary file shows up as an extra name.
class Output_File : public ::testing::Test {
  protected:
    void SetUp() override {
        // A parameterised test's name holds a slash.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        // The process id keeps test programs running at the same time out of each other's folders.
        Dir = ::testing::TempDir() + "out_" + std::to_string(getpid()) + "_" + name;
        // Removing the folder first matters because process ids are reused: a run that died before
        // TearDown may have left files under the same name.
        ASSERT_EQ(system(("rm -rf '" + Dir + "' && mkdir -p '" + Dir + "'").c_str()), 0);
    }
    void TearDown() override { system(("rm -rf '" + Dir + "'").c_str()); }
    // Names in Dir, temporary files included.
    std::string Listing() {
        std::string out;
        // Into a pipe, ls prints one name per line in sorted order; -A adds dot files but leaves
        // out "." and "..", so an empty folder gives an empty string.
        FILE* ls = popen(("ls -A '" + Dir + "'").c_str(), "r");
        // ch is an int so that EOF stays distinct from the byte 0xFF.
        for (int ch; (ch = fgetc(ls)) != EOF;)
            out += static_cast<char>(ch);
        pclose(ls);
        return out;
    }
    // Has no trailing slash, so tests append "/name".
    std::string Dir;
};

TEST_F(Output_File, ReachesItsPathOnlyOnCommit) {
    const std::string path = Dir + "/r.csv";
    { std::ofstream(path) << "old\n"; }
    // Set before Open, so the check after Commit shows that the new content took over the mode of
    // the file it replaced.
    chmod(path.c_str(), 0640);
    // Giving a file to another user needs privileges, so chown is expected to succeed exactly when
    // the test runs as root.
    ASSERT_EQ(chown(path.c_str(), 65534, 65534) == 0, geteuid() == 0);
    TOutput_File out;
    ASSERT_TRUE(Succeeded(out.Open(path)));
    EXPECT_TRUE(out.Write("new "));
    EXPECT_TRUE(out.Print("%d\n", 42));
    // Both writes have been accepted by now, yet a reader of the path must still get the old
    // content.
    EXPECT_EQ(Slurp(path), "old\n");
    ASSERT_TRUE(Succeeded(out.Commit()));
    EXPECT_EQ(Slurp(path), "new 42\n");
    EXPECT_EQ(Listing(), "r.csv\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permission bits to
    // compare.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (geteuid() == 0) {
        EXPECT_EQ(st.st_uid, 65534u); // a replaced file keeps its owner
    }
}

TEST_F(Output_File, DiscardedOrDestroyedLeavesTheOldFile) {
    const std::string path = Dir + "/r.csv";
    { std::ofstream(path) << "old\n"; }
    {
        // The inner scope destroys out without a Commit, so the checks below see what its
        // destructor leaves behind.
        TOutput_File out;
        ASSERT_TRUE(Succeeded(out.Open(path)));
        out.Write("half a ro");
    }
    EXPECT_EQ(Slurp(path), "old\n");
    EXPECT_EQ(Listing(), "r.csv\n");
}

TEST_F(Output_File, FollowsALinkToItsTarget) {
    const std::string target = Dir + "/real.txt", link = Dir + "/link.txt";
    // A relative link target is resolved from the link's own folder, so this one names the file in
    // target.
    ASSERT_EQ(symlink("real.txt", link.c_str()), 0); // dangling until committed
    TOutput_File out;
    ASSERT_TRUE(Succeeded(out.Open(link)));
    out.Write("x");
    ASSERT_TRUE(Succeeded(out.Commit()));
    EXPECT_EQ(Slurp(target), "x");
    struct stat st;
    // lstat looks at the link itself where stat would follow it; a commit that renamed over the
    // link would leave a regular file here.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST_F(Output_File, FullDeviceFailsAtTheLatestOnCommit) {
    TOutput_File out;
    ASSERT_TRUE(Succeeded(out.Open("/dev/full")));
    // The result is ignored because the failure may show here or only in Commit; Commit has to
    // report it in both cases.
    out.Write("a line\n");
    const TResult committed = out.Commit();
    EXPECT_FALSE(committed);
    EXPECT_EQ(committed.Message(), "cannot write /dev/full: No space left on device");
}

// Two outputs committed together, the second of which cannot be put in place: the first
// keeps (or gets back) what it had.
struct Failed_Pair {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    bool first_existed;
    bool second_is_full_device; // else its path has become a folder since it was opened
};

class Output_File_Commit_All : public Output_File,
                               public ::testing::WithParamInterface<Failed_Pair> {};

TEST_P(Output_File_Commit_All, PutsNothingInPlaceWhenOneFails) {
    const std::string first = Dir + "/t.txt", second = Dir + "/c.csv";
    if (GetParam().first_existed) {
        std::ofstream(first) << "old\n";
    }
    TOutput_File a, b;
    ASSERT_TRUE(Succeeded(a.Open(first)));
    ASSERT_TRUE(Succeeded(b.Open(GetParam().second_is_full_device ? "/dev/full" : second)));
    a.Write("new\n");
    b.Write("row\n");
    // The folder is made after Open, which refuses a path that is already one. Both outputs are
    // then written in full, and the failure comes only when the second is put in place.
    if (!GetParam().second_is_full_device) {
        ASSERT_EQ(mkdir(second.c_str(), 0755), 0);
    }
    const TResult committed = TOutput_File::Commit_All({&a, &b});
    EXPECT_FALSE(committed);
    // The message must name the output that failed, although the first one is affected too.
    EXPECT_NE(committed.Message().find(GetParam().second_is_full_device ? "/dev/full" : "c.csv"),
              std::string::npos)
        << committed.Message();
    if (GetParam().first_existed) {
        EXPECT_EQ(Slurp(first), "old\n");
    }
    // ls sorts c.csv before t.txt. With an old first file and a blocked second path the result is
    // "c.csv\nt.txt\n", where c.csv is the folder made above; with no old file it is "c.csv\n";
    // with the full device it is "t.txt\n".
    EXPECT_EQ(Listing(), std::string(GetParam().second_is_full_device ? "" : "c.csv\n") +
                             (GetParam().first_existed ? "t.txt\n" : ""));
    // A failed Commit_All still closes both outputs, including the one that had no error of its
    // own.
    EXPECT_FALSE(a.Is_Open());
    EXPECT_FALSE(b.Is_Open());
}

INSTANTIATE_TEST_SUITE_P(Table, Output_File_Commit_All,
                         ::testing::Values(Failed_Pair{"old_file_put_back", true, false},
                                           Failed_Pair{"new_file_taken_away", false, false},
                                           Failed_Pair{"full_device_before_any_rename", true,
                                                       true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Output_File, CommitAllPutsEveryOutputInPlaceAndKeepsNoCopies) {
    // The unnamed stream is destroyed at the end of the statement, so the old content is on disk
    // before Open. b.txt does not exist yet, so one call covers both a replaced and a new file.
    std::ofstream(Dir + "/a.txt") << "old a\n";
    TOutput_File a, b;
    ASSERT_TRUE(Succeeded(a.Open(Dir + "/a.txt")));
    ASSERT_TRUE(Succeeded(b.Open(Dir + "/b.txt")));
    a.Write("new a\n");
    b.Write("new b\n");
    ASSERT_TRUE(Succeeded(TOutput_File::Commit_All({&a, &b})));
    EXPECT_EQ(Slurp(Dir + "/a.txt"), "new a\n");
    EXPECT_EQ(Slurp(Dir + "/b.txt"), "new b\n");
    EXPECT_EQ(Listing(), "a.txt\nb.txt\n");
}

// An output kept in memory for a caller of the same process holds its bytes only once
// committed, as a file reaches its path only then.
TEST_F(Output_File, InMemoryHoldsItsBytesOnlyOnceCommitted) {
    // Starts non-empty so that bytes added to the old text, rather than replacing it, would fail
    // the comparison below.
    std::string text = "stale";
    {
        TOutput_File out;
        out.Open_Into(text);
        EXPECT_TRUE(out.Is_Open());
        EXPECT_TRUE(out.Write("row "));
        EXPECT_TRUE(out.Print("%d\n", 7));
        EXPECT_TRUE(out.Good());
        ASSERT_TRUE(Succeeded(out.Commit()));
        EXPECT_FALSE(out.Is_Open());
    }
    EXPECT_EQ(text, "row 7\n");
    {
        TOutput_File out;
        out.Open_Into(text);
        out.Write("half a ro");
    }
    // Unlike a file, the string does not keep its earlier "row 7\n" when an output opened into it
    // is dropped: it ends up empty.
    EXPECT_EQ(text, "");
    // Committed with a file that cannot be written: neither holds anything.
    TOutput_File memory, full;
    // The memory output comes first in the list and has no error itself, so this shows that a
    // later output's failure holds back its bytes as well.
    memory.Open_Into(text);
    ASSERT_TRUE(Succeeded(full.Open("/dev/full")));
    memory.Write("row\n");
    full.Write("row\n");
    EXPECT_FALSE(TOutput_File::Commit_All({&memory, &full}));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(memory.Is_Open());
    EXPECT_EQ(Listing(), "");
}

struct Bad_Path {
    const char* name;
    const char* path; // below the test's folder
    // Searched for as a part of the message, so the words around it may vary.
    const char* reason;
};

class Output_File_Refused : public Output_File, public ::testing::WithParamInterface<Bad_Path> {};

TEST_P(Output_File_Refused, BeforeAnythingIsWritten) {
    ASSERT_EQ(mkdir((Dir + "/sub").c_str(), 0755), 0);
    TOutput_File out;
    const TResult opened = out.Open(Dir + GetParam().path);
    EXPECT_FALSE(opened);
    EXPECT_NE(opened.Message().find(GetParam().reason), std::string::npos) << opened.Message();
    // Only the folder made above may remain: a refused Open leaves no temporary file.
    EXPECT_EQ(Listing(), "sub\n");
}

// The last path reaches x through sub and back up; sub exists but x does not, so the system
// reports a missing folder, as it does for /none.
INSTANTIATE_TEST_SUITE_P(
    Table, Output_File_Refused,
    ::testing::Values(Bad_Path{"folder", "/sub", "it is a folder"},
                      Bad_Path{"trailing_slash", "/sub/", "folder"},
                      Bad_Path{"missing_folder", "/none/r.csv", "No such file or directory"},
                      Bad_Path{"file_as_folder", "/sub/../x/r.csv", "No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
