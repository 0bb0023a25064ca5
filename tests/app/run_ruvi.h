// Runs the real program once, as a person would from a shell, and keeps what it said.
#pragma once

#include "temp_dir.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace ruvi_test {

struct RuviRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// `env` goes before the program (e.g. "env -u DISPLAY"), `args` after it; standard input is
// `input`, and the stored settings live in `dataDir`, or in a fresh directory without one.
inline RuviRun RunRuvi(const std::string& env, const std::string& args, const std::string& input = "",
                       const std::string& dataDir = "") {
    TempDir dir;
    const std::string in = dir / "in.txt", err = dir / "err.txt";
    std::ofstream(in) << input;
    const std::string data = dataDir.empty() ? dir / "data" : dataDir;
    const std::string cmd =
        env + " " + RUVI_APP_PATH + " " + args + " --data-dir " + data + " <" + in + " 2>" + err;
    RuviRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.out.append(buf, n);
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::stringstream text;
    text << std::ifstream(err).rdbuf();
    r.err = text.str();
    return r;
}

} // namespace ruvi_test
