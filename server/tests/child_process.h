// Programs the server tests start: ruvi-server itself and redis-server. Their standard output
// and standard error come back on one pipe, read only until the line a test waits for.
#pragma once

#include <csignal>
#include <netinet/in.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace server::testing {

struct Child {
    pid_t pid = -1;
    int out = -1; // standard output and standard error together
};

// `args[0]` is a path, or a program name looked up on PATH; `env` is set in the child only.
inline Child Spawn(const std::vector<std::string>& args,
                   const std::vector<std::pair<std::string, std::string>>& env = {}) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (const auto& [name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
        // A test that dies leaves no server behind.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    return {pid, fds[0]};
}

// Reads until a whole line containing `needle` has come (or the child closes its output);
// returns the rest of that line after it (empty as well when it never came). With `atStart`,
// the needle must begin the line.
inline std::string LineAfter(int fd, const std::string& needle, bool atStart = true) {
    std::string text;
    char buf[512];
    for (;;) {
        for (size_t at = 0; (at = text.find(needle, at)) != std::string::npos; ++at) {
            if (atStart && at != 0 && text[at - 1] != '\n') continue;
            const size_t end = text.find('\n', at);
            if (end != std::string::npos) return text.substr(at + needle.size(), end - at - needle.size());
        }
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return "";
        text.append(buf, static_cast<size_t>(n));
    }
}

inline int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A TCP port on 127.0.0.1 that nothing listened on a moment ago.
inline int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

} // namespace server::testing
