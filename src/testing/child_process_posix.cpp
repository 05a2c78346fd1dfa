// runChild() on POSIX systems: fork and execve, the output read through poll().

#include "testing/child_process.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kliche::testprocess {

namespace {

std::string nameOf(const std::string& entry) {
    // An entry without "=" is its own name, since substr() up to npos takes it whole; "A=b=c"
    // gives "A".
    return entry.substr(0, entry.find('='));
}

// The test's environment less `unset` and the names `environment` sets, then those.
std::vector<std::string> childEnvironment(const ChildSpec& spec) {
    std::vector<std::string> dropped = spec.unset;
    for (const std::string& entry : spec.environment)
        dropped.push_back(nameOf(entry));
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // With PATH=/bin inherited and PATH=/x in `environment`, the inherited one is left out
        // here, so the child doesn't see the name twice.
        if (std::find(dropped.begin(), dropped.end(), nameOf(entry)) == dropped.end())
            env.push_back(entry);
    }
    env.insert(env.end(), spec.environment.begin(), spec.environment.end());
    return env;
}

// The result points into `strings`, which must outlive it and stay unchanged meanwhile. The
// closing null is how execve finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings)
        p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

} // namespace

ChildRun runChild(const ChildSpec& spec) {
    ChildRun run;
    // Everything the child needs is made before fork: after it, only async-signal-safe calls.
    std::string program = spec.program.string();
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), spec.arguments.begin(), spec.arguments.end());
    std::vector<std::string> envStrings = childEnvironment(spec);
    const std::vector<char*> argv = pointers(argStrings);
    const std::vector<char*> envp = pointers(envStrings);
    const std::string directory = spec.directory.string();

    int outPipe[2], errPipe[2];
    // dup2 copies lack the close-on-exec flag and survive execve, while the originals close there,
    // so the new program holds no spare pipe ends.
    if (pipe2(outPipe, O_CLOEXEC) != 0) return run;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return run;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(spec.outputFd >= 0 ? spec.outputFd : outPipe[1], STDOUT_FILENO);
        dup2(spec.errorsIntoOut ? outPipe[1] : errPipe[1], STDERR_FILENO);
        if (spec.inputFd >= 0) dup2(spec.inputFd, STDIN_FILENO);
        // `directoryFd` wins over `directory`. The change comes before execve, so a relative
        // program path is resolved from the new folder.
        if (spec.directoryFd >= 0 ? fchdir(spec.directoryFd) != 0
                                  : !directory.empty() && chdir(directory.c_str()) != 0)
            _exit(126);
        execve(program.c_str(), argv.data(), envp.data());
        // Reached only when execve failed; _exit skips the exit handlers and unflushed stdio
        // buffers inherited from the test.
        _exit(127);
    }
    // If the parent kept its writing ends open, read() would never report the end of the output.
    close(outPipe[1]);
    close(errPipe[1]);
    if (pid < 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return run;
    }

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(spec.timeoutSeconds);
    std::array<pollfd, 2> fds{{{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}}};
    std::array<std::string*, 2> into{&run.out, &run.err};
    bool killed = false;
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast truncates, so less than a millisecond left counts as expired. It also keeps a
        // negative timeout, which means waiting forever, from reaching poll().
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        // Both pipes are watched together, so a child that fills one while the other is silent
        // doesn't stall.
        const int ready = poll(fds.data(), fds.size(), static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) break;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            std::array<char, 4096> buf;
            const ssize_t n = read(fds[i].fd, buf.data(), buf.size());
            if (n > 0) {
                into[i]->append(buf.data(), static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll() ignores negative descriptors, and the loop ends once both are -1.
                fds[i].fd = -1;
            }
        }
    }
    for (const pollfd& f : fds)
        if (f.fd >= 0) close(f.fd);
    int raw = 0;
    rusage usage{};
    while (wait4(pid, &raw, 0, &usage) < 0 && errno == EINTR) {
    }
    // An exit code of 3 gives 3, a folder that can't be entered 126, a failed execve 127; a
    // timeout or death by signal gives -1.
    run.status = !killed && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.peakMemoryKb = usage.ru_maxrss;
    return run;
}

ChildSpec withoutRootsRights(ChildSpec spec) {
    if (::geteuid() != 0) return spec;
    // The old program path becomes an argument, so it must be copied before `spec.program` is
    // replaced: "/bin/x a" turns into setpriv, its three options, "/bin/x", "a".
    std::vector<std::string> arguments{"--reuid=65534", "--regid=65534", "--clear-groups",
                                       spec.program.string()};
    arguments.insert(arguments.end(), spec.arguments.begin(), spec.arguments.end());
    spec.program = "/usr/bin/setpriv";
    spec.arguments = std::move(arguments);
    return spec;
}

} // namespace kliche::testprocess
