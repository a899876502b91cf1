#pragma once
// Runs the built velbor-sim in a child process, as a user would: the one way the tests start
// the program, wait for it and read what it wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/privileges.h"
#include "tests/read_file.h"
#include "tests/temp_folder.h"

namespace sim_process {

using ::Slurp;

struct Result {
    int status = -1; // exit status, or -1 when the program did not exit
    std::string out, err;
};

// Text in single quotes: one word for the shell whatever it holds, and for Words below when it
// holds no quote of its own.
inline std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The words of a command line as a user types them: split at spaces, with 'single quotes'
// keeping spaces and operators such as '>=' inside one word. No shell ever sees them.
inline std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false, quoted = false;
    for (const char c : text) {
        if (c == '\'') {
            quoted = !quoted;
            in_word = true;
        } else if (c == ' ' && !quoted) {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

// Starts program (found on PATH when it has no slash) with args in dir (the current folder when
// empty), its standard output and error going to the named files; with unprivileged without
// privileges (tests/privileges.h), so that permission cases are real under root. Returns the pid.
inline pid_t Start_Program(const std::string& program, const std::vector<std::string>& args,
                           const std::string& dir, const std::string& out_path,
                           const std::string& err_path, bool unprivileged = false) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (unprivileged && !Drop_Privileges()) _exit(126);
        if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(127);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
        std::vector<char*> argv = {const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// Starts velbor-sim as Start_Program does.
inline pid_t Start(const std::vector<std::string>& args, const std::string& dir,
                   const std::string& out_path, const std::string& err_path,
                   bool unprivileged = false) {
    return Start_Program(VELBOR_SIM_PATH, args, dir, out_path, err_path, unprivileged);
}

// Waits for a started child; its exit status, or -1 when it did not exit.
inline int Wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs program with args in dir (the current folder when empty) and waits for it.
inline Result Run_Program(const std::string& program, const std::vector<std::string>& args,
                          const std::string& dir = "", bool unprivileged = false) {
    static int calls = 0;
    const std::string stem =
        ::testing::TempDir() + "simr_" + std::to_string(getpid()) + "_" + std::to_string(++calls);
    Result r;
    r.status = Wait(Start_Program(program, args, dir, stem + ".out", stem + ".err", unprivileged));
    r.out = Slurp(stem + ".out");
    r.err = Slurp(stem + ".err");
    unlink((stem + ".out").c_str());
    unlink((stem + ".err").c_str());
    return r;
}

// Runs velbor-sim with args in dir (the current folder when empty) and waits for it.
inline Result Run(const std::vector<std::string>& args, const std::string& dir = "",
                  bool unprivileged = false) {
    return Run_Program(VELBOR_SIM_PATH, args, dir, unprivileged);
}

// Runs velbor-sim with the words of args in dir; its exit status, with standard error in *err
// when asked for.
inline int Run_In(const std::string& dir, const std::string& args, std::string* err = nullptr,
                  std::string* out = nullptr) {
    const Result r = Run(Words(args), dir);
    if (err) *err = r.err;
    if (out) *out = r.out;
    return r.status;
}

// Runs `shell_prefix velbor-sim args` through the shell, for the cases that are about what the
// shell arranges around the program: redirections to full or closed files, pipes, limits.
// With unprivileged the shell runs without privileges.
inline Result Run_Sim(const std::string& args, bool unprivileged = false,
                      const std::string& shell_prefix = "", const char* shell = "/bin/sh") {
    static int calls = 0;
    const std::string stem =
        ::testing::TempDir() + "simp_" + std::to_string(getpid()) + "_" + std::to_string(++calls);
    // Redirections in args come after these and so win.
    const std::string cmd = shell_prefix + " " + Quoted(VELBOR_SIM_PATH) + " >" +
                            Quoted(stem + ".out") + " 2>" + Quoted(stem + ".err") + " " + args;
    const pid_t pid = fork();
    if (pid == 0) {
        if (unprivileged && !Drop_Privileges()) _exit(126);
        execl(shell, shell, "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Result r;
    r.status = Wait(pid);
    r.out = Slurp(stem + ".out");
    r.err = Slurp(stem + ".err");
    unlink((stem + ".out").c_str());
    unlink((stem + ".err").c_str());
    return r;
}

// Waits until ready() holds or limit has passed; whether it holds. A running program says
// nothing of its progress, so what it has written is looked at every few milliseconds.
inline bool Wait_Until(const std::function<bool()>& ready,
                       std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto give_up = std::chrono::steady_clock::now() + limit;
    while (!ready()) {
        if (std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Waits up to ten seconds until a name in folder starting with prefix holds at least one byte:
// the program is running and writing.
inline bool Wait_For_Output(const std::string& folder, const std::string& prefix) {
    return Wait_Until(
        [&] {
            std::error_code ec;
            for (const auto& e : std::filesystem::directory_iterator(folder, ec))
                if (e.path().filename().string().starts_with(prefix) && e.is_regular_file(ec) &&
                    e.file_size(ec) > 0 && !ec)
                    return true;
            return false;
        },
        std::chrono::seconds(10));
}

// A fresh folder for one test, removed afterwards.
class Folder : public ::testing::Test {
  protected:
    void SetUp() override {
        Dir = ::testing::TempDir() + "simf_" + std::to_string(getpid()) + "_" +
              std::to_string(++Count);
        std::filesystem::remove_all(Dir);
        ASSERT_TRUE(std::filesystem::create_directories(Dir)) << Dir;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }

    // Every name below Dir with its size and, for a link, its target, one a line, sorted.
    std::string Listing() const {
        namespace fs = std::filesystem;
        std::vector<std::string> lines;
        for (const auto& e : fs::recursive_directory_iterator(Dir)) {
            struct stat st {};
            lstat(e.path().c_str(), &st);
            std::error_code ec;
            const std::string target =
                S_ISLNK(st.st_mode) ? fs::read_symlink(e.path(), ec).string() : "";
            lines.push_back("./" + fs::relative(e.path(), Dir).string() + " " +
                            std::to_string(st.st_size) + " " + target);
        }
        std::sort(lines.begin(), lines.end());
        std::string out;
        for (const std::string& l : lines)
            out += l + "\n";
        return out;
    }

    // Replaces every {D} in a command line by the folder, quoted: the folder's path may hold
    // spaces.
    std::string In(const std::string& text) const { return Replaced(text, Quoted(Dir)); }

    // Replaces every {D} in a message by the folder as it is.
    std::string Text_In(const std::string& text) const { return Replaced(text, Dir); }

    static std::string Replaced(std::string text, const std::string& by) {
        for (size_t at; (at = text.find("{D}")) != std::string::npos;)
            text.replace(at, 3, by);
        return text;
    }

    std::string Dir;
    static inline int Count = 0;
};

} // namespace sim_process
