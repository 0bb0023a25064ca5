#include "postgres_cluster.h"

#include "store/store.h"

#include <pqxx/pqxx>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <map>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace server::testing {

namespace fs = std::filesystem;

namespace {

constexpr const char* USER = "ruvi";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Tail(const fs::path& path, size_t bytes = 2000) {
    const std::string all = ReadFile(path);
    return all.size() > bytes ? all.substr(all.size() - bytes) : all;
}

// Written readable by this user alone from the first byte.
void WritePrivate(const fs::path& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!ok) throw std::runtime_error("cannot write " + path.string());
}

// initdb and pg_ctl: on the PATH, or in Debian's versioned folder (the newest version).
std::string FindBin() {
    if (const char* path = std::getenv("PATH"))
        for (std::string_view rest = path; !rest.empty();) {
            const size_t colon = std::min(rest.find(':'), rest.size());
            const fs::path dir(rest.substr(0, colon));
            rest.remove_prefix(std::min(colon + 1, rest.size()));
            if (!dir.empty() && ::access((dir / "initdb").c_str(), X_OK) == 0 &&
                ::access((dir / "pg_ctl").c_str(), X_OK) == 0)
                return dir.string();
        }
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
        if (::access((e.path() / "bin" / "initdb").c_str(), X_OK) == 0) found.push_back(e.path() / "bin");
    std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return std::atoi(a.parent_path().filename().c_str()) > std::atoi(b.parent_path().filename().c_str());
    });
    if (found.empty())
        throw std::runtime_error(
            "the PostgreSQL tests need initdb and pg_ctl, found neither on the PATH nor in "
            "/usr/lib/postgresql/*/bin: install the postgresql package (scripts/setup does)");
    return found.front().string();
}

// PostgreSQL will not run as root: as root, the servers run as this user.
std::string UnprivilegedUser() {
    if (::geteuid() != 0) return {};
    for (const char* name : {"postgres", "nobody"})
        if (::getpwnam(name)) return name;
    throw std::runtime_error("running as root, and there is neither a postgres nor a nobody user to run "
                             "PostgreSQL as (PostgreSQL refuses root)");
}

// The user that owns `dir`, when this process is root and that user is another.
std::string OwnerOf(const fs::path& dir) {
    struct stat st {};
    if (::geteuid() != 0 || ::stat(dir.c_str(), &st) != 0 || st.st_uid == 0) return {};
    const passwd* pw = ::getpwuid(st.st_uid);
    return pw ? pw->pw_name : std::string{};
}

// Runs the program as `user` (none: as this process's user) with its output appended to
// `log`, and waits for it. No shell: every argument reaches the program as it stands.
int Run(const std::vector<std::string>& argv, const std::string& user, const fs::path& log) {
    uid_t uid = 0;
    gid_t gid = 0;
    if (!user.empty()) {
        const passwd* pw = ::getpwnam(user.c_str());
        if (!pw) throw std::runtime_error("no user " + user);
        uid = pw->pw_uid;
        gid = pw->pw_gid;
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (in < 0 || out < 0) ::_exit(125);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        if (!user.empty() && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(126);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

uint16_t UnusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("no free port on 127.0.0.1");
    }
    ::close(fd);
    return ntohs(a.sin_port);
}

std::map<std::string, std::string> ReadDescription(const std::string& file) {
    std::map<std::string, std::string> out;
    std::istringstream in(ReadFile(file));
    for (std::string line; std::getline(in, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos)
            out[line.substr(0, eq)] = line.substr(eq + 1);
    return out;
}

// Clusters whose process died before it could stop them (a crash, a kill): stopped and gone.
// A fixture's cluster has no owner process and is left to the fixture.
void SweepAbandoned(const std::string& bin) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path(), ec)) {
        if (e.path().filename().string().rfind("ruvi-pg-", 0) != 0) continue;
        const pid_t owner = std::atoi(ReadFile(e.path() / "owner").c_str());
        if (owner <= 0 || ::kill(owner, 0) == 0 || errno != ESRCH) continue;
        if (fs::exists(e.path() / "data" / "postmaster.pid"))
            Run({bin + "/pg_ctl", "-D", (e.path() / "data").string(), "-m", "immediate", "-w", "-s", "stop"},
                OwnerOf(e.path()), "/dev/null");
        fs::remove_all(e.path(), ec);
    }
}

std::string AdminConninfo(uint16_t port, const std::string& password) {
    return "host=127.0.0.1 port=" + std::to_string(port) + " user=" + USER + " dbname=postgres password='" +
           password + "'"; // the password is hex: nothing to quote
}

} // namespace

PostgresCluster::PostgresCluster() = default;

std::unique_ptr<PostgresCluster> PostgresCluster::Start() {
    const auto began = std::chrono::steady_clock::now();
    std::unique_ptr<PostgresCluster> c(new PostgresCluster);
    c->bin_ = FindBin();
    c->runAs_ = UnprivilegedUser();
    SweepAbandoned(c->bin_);

    std::string pattern = (fs::temp_directory_path() / "ruvi-pg-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
    c->dir_ = pattern;
    c->owned_ = true; // from here on the destructor cleans up
    const fs::path dir = c->dir_;
    WritePrivate(dir / "owner", std::to_string(::getpid()));
    c->password_ = server::store::RandomHex(16);
    WritePrivate(dir / "pwfile", c->password_ + "\n");
    if (!c->runAs_.empty()) {
        const passwd* pw = ::getpwnam(c->runAs_.c_str());
        if (::chown(dir.c_str(), pw->pw_uid, pw->pw_gid) != 0 ||
            ::chown((dir / "pwfile").c_str(), pw->pw_uid, pw->pw_gid) != 0)
            throw std::runtime_error("cannot hand " + dir.string() + " to " + c->runAs_);
    }
    const fs::path log = dir / "commands.log";
    if (Run({c->bin_ + "/initdb", "-D", (dir / "data").string(), "-U", USER, "--auth=scram-sha-256",
             "--pwfile=" + (dir / "pwfile").string(), "-E", "UTF8", "--locale=C", "--no-sync",
             "--no-instructions"},
            c->runAs_, log) != 0)
        throw std::runtime_error("initdb failed:\n" + Tail(log));
    fs::remove(dir / "pwfile");
    // A server for tests: nothing need survive a crash of the machine, and many test processes
    // connect at once.
    std::ofstream(dir / "data" / "postgresql.conf", std::ios::app)
        << "\nlisten_addresses = '127.0.0.1'\nunix_socket_directories = '" << dir.string()
        << "'\nfsync = off\nsynchronous_commit = off\nfull_page_writes = off\nmax_connections = 300\n"
           "shared_buffers = 32MB\n";
    c->initSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    // Another process may take the port between our look and the server's bind: try another.
    for (int attempt = 0;; ++attempt) {
        c->port_ = UnusedPort();
        if (Run({c->bin_ + "/pg_ctl", "-D", (dir / "data").string(), "-l", (dir / "server.log").string(),
                 "-w", "-t", "60", "-s", "-o", "-p " + std::to_string(c->port_), "start"},
                c->runAs_, log) == 0)
            break;
        if (attempt == 2)
            throw std::runtime_error("PostgreSQL would not start:\n" + Tail(dir / "server.log"));
    }
    WritePrivate(c->PassFile(),
                 "127.0.0.1:" + std::to_string(c->port_) + ":*:" + USER + ":" + c->password_ + "\n");
    c->startSeconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return c;
}

std::unique_ptr<PostgresCluster> PostgresCluster::Attach(const std::string& file, bool adopt) {
    const auto d = ReadDescription(file);
    if (!d.count("dir") || !d.count("port") || !d.count("password"))
        throw std::runtime_error(file + " does not describe a PostgreSQL server for the tests");
    std::unique_ptr<PostgresCluster> c(new PostgresCluster);
    c->dir_ = d.at("dir");
    c->port_ = static_cast<uint16_t>(std::atoi(d.at("port").c_str()));
    c->password_ = d.at("password");
    c->owned_ = adopt;
    if (adopt) {
        c->bin_ = FindBin();
        c->runAs_ = OwnerOf(c->dir_);
    }
    return c;
}

PostgresCluster::~PostgresCluster() {
    try {
        Stop();
    } catch (...) {
        // A destructor that cannot stop the server leaves it to the next start's sweep.
    }
}

void PostgresCluster::Describe(const std::string& file) const {
    WritePrivate(file, "dir=" + dir_ + "\nport=" + std::to_string(port_) + "\npassword=" + password_ + "\n");
}

void PostgresCluster::Stop() {
    {
        std::lock_guard lock(adminMutex_);
        admin_.reset();
    }
    if (!owned_) return;
    owned_ = false;
    const fs::path dir = dir_;
    if (fs::exists(dir / "data" / "postmaster.pid"))
        Run({bin_ + "/pg_ctl", "-D", (dir / "data").string(), "-m", "fast", "-w", "-t", "60", "-s", "stop"},
            runAs_, dir / "commands.log");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void PostgresCluster::Release() {
    // No owner process: the sweep of abandoned clusters leaves it alone.
    WritePrivate(fs::path(dir_) / "owner", "0");
    owned_ = false;
}

std::string PostgresCluster::Url(const std::string& database) const {
    return std::string("postgresql://") + USER + "@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

struct PostgresCluster::AdminLink {
    explicit AdminLink(const std::string& conninfo) : link(conninfo) {}
    pqxx::connection link;
};

PostgresCluster::AdminLink& PostgresCluster::Admin() {
    if (!admin_ || !admin_->link.is_open())
        admin_ = std::make_unique<AdminLink>(AdminConninfo(port_, password_));
    return *admin_;
}

std::string PostgresCluster::CreateDatabase() {
    const std::string name = "t" + std::to_string(::getpid()) + "_" + server::store::RandomHex(6);
    std::lock_guard lock(adminMutex_);
    pqxx::nontransaction n(Admin().link);
    // A file copy of the small template is quicker than writing it through the log.
    n.exec("CREATE DATABASE " + n.quote_name(name) + " STRATEGY = FILE_COPY");
    return name;
}

void PostgresCluster::DropDatabase(const std::string& name) {
    std::lock_guard lock(adminMutex_);
    pqxx::nontransaction n(Admin().link);
    n.exec("DROP DATABASE IF EXISTS " + n.quote_name(name) + " WITH (FORCE)");
}

PostgresCluster& TestPostgres() {
    static std::mutex mutex;
    static std::unique_ptr<PostgresCluster> cluster;
    static std::string failure;
    std::lock_guard lock(mutex);
    if (!cluster) {
        if (!failure.empty()) throw std::runtime_error(failure);
        try {
            const char* file = std::getenv("RUVI_TEST_POSTGRES");
            cluster = file && file[0] ? PostgresCluster::Attach(file) : PostgresCluster::Start();
        } catch (const std::exception& e) {
            failure = std::string("no PostgreSQL server for the tests: ") + e.what();
            throw std::runtime_error(failure);
        }
    }
    return *cluster;
}

} // namespace server::testing
