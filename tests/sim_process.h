#pragma once
// Runs the built velbor-sim in a child process, as a user would from a shell.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/nobody.h"
#include "tests/read_file.h"

namespace sim_process {

using ::Slurp;

struct Result {
    int status = -1; // exit status, or -1 when the program did not exit
    std::string out, err;
};

// Runs `shell_prefix velbor-sim args` through the shell with stdout and stderr
// captured unless args redirect them. With as_nobody the shell runs as the
// unprivileged user 65534, so that permission cases are real under root.
inline Result Run_Sim(const std::string& args, bool as_nobody = false,
                      const std::string& shell_prefix = "", const char* shell = "/bin/sh") {
    static int calls = 0;
    const std::string stem =
        ::testing::TempDir() + "simp_" + std::to_string(getpid()) + "_" + std::to_string(++calls);
    // Redirections in args come after these and so win.
    const std::string cmd =
        shell_prefix + " " + VELBOR_SIM_PATH + " >" + stem + ".out 2>" + stem + ".err " + args;
    const pid_t pid = fork();
    if (pid == 0) {
        if (as_nobody && !Become_Nobody()) _exit(126);
        execl(shell, shell, "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Result r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(stem + ".out");
    r.err = Slurp(stem + ".err");
    unlink((stem + ".out").c_str());
    unlink((stem + ".err").c_str());
    return r;
}

// Waits up to ten seconds until a name in folder starting with prefix holds at
// least one byte: the program is running and writing.
inline bool Wait_For_Output(const std::string& folder, const std::string& prefix) {
    for (int i = 0; i < 1000; ++i) {
        const std::string cmd =
            "find '" + folder + "' -maxdepth 1 -name '" + prefix + "*' -size +0 | grep -q .";
        if (std::system(cmd.c_str()) == 0) return true;
        usleep(10 * 1000);
    }
    return false;
}

// A fresh folder for one test, removed afterwards.
class Folder : public ::testing::Test {
  protected:
    void SetUp() override {
        Dir = ::testing::TempDir() + "simf_" + std::to_string(getpid()) + "_" +
              std::to_string(++Count);
        ASSERT_EQ(std::system(("rm -rf '" + Dir + "' && mkdir -p '" + Dir + "'").c_str()), 0);
    }
    void TearDown() override { std::system(("rm -rf '" + Dir + "'").c_str()); }

    // Every name below Dir with its size or link target, one a line, sorted.
    std::string Listing() const {
        std::string out;
        FILE* p = popen(
            ("cd '" + Dir + "' && find . -mindepth 1 -printf '%p %s %l\\n' | sort").c_str(), "r");
        for (int ch; (ch = fgetc(p)) != EOF;)
            out += static_cast<char>(ch);
        pclose(p);
        return out;
    }

    // Replaces every {D} in text by the folder.
    std::string In(std::string text) const {
        for (size_t at; (at = text.find("{D}")) != std::string::npos;)
            text.replace(at, 3, Dir);
        return text;
    }

    std::string Dir;
    static inline int Count = 0;
};

} // namespace sim_process
