// runChild() on Windows: CreateProcessW with the arguments quoted as the C run-time splits
// them, its output read by one thread per pipe while the test waits for it to end.

#include "testing/child_process.h"

#include <algorithm>
#include <cwctype>
#include <thread>

#include <io.h>
#include <windows.h>

#include <psapi.h>

namespace kliche::testprocess {

namespace {

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring text(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), n);
    return text;
}

// One argument as CommandLineToArgvW and the C run-time read it back: quoted when it has
// a blank or a quote or is empty, with the backslashes before a quote doubled.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
}

// The name of "NAME=value"; the hidden "=C:=C:\..." entries keep their leading "=".
std::wstring nameOf(const std::wstring& entry) {
    return entry.substr(0, entry.find(L'=', 1));
}

bool sameName(const std::wstring& a, const std::wstring& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](wchar_t x, wchar_t y) { return std::towupper(x) == std::towupper(y); });
}

// The test's environment less `unset` and the names `environment` sets, then those, as
// the block CreateProcessW takes: each entry ended by a zero, the block by another.
std::wstring environmentBlock(const ChildSpec& spec) {
    std::vector<std::wstring> dropped;
    for (const std::string& name : spec.unset)
        dropped.push_back(wide(name));
    std::vector<std::wstring> added;
    for (const std::string& entry : spec.environment) {
        added.push_back(wide(entry));
        dropped.push_back(nameOf(added.back()));
    }
    std::wstring block;
    if (wchar_t* own = GetEnvironmentStringsW()) {
        for (const wchar_t* e = own; *e; e += std::wcslen(e) + 1) {
            const std::wstring entry = e;
            const std::wstring name = nameOf(entry);
            if (std::none_of(dropped.begin(), dropped.end(),
                             [&](const std::wstring& d) { return sameName(d, name); }))
                block.append(entry).push_back(L'\0');
        }
        FreeEnvironmentStringsW(own);
    }
    for (const std::wstring& entry : added)
        block.append(entry).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    HANDLE* out() { return &h_; }
    void reset() {
        if (h_ && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
        h_ = nullptr;
    }

private:
    HANDLE h_ = nullptr;
};

void readAll(HANDLE pipe, std::string& into) {
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(pipe, buf, sizeof buf, &n, nullptr) && n > 0)
        into.append(buf, n);
}

} // namespace

ChildRun runChild(const ChildSpec& spec) {
    ChildRun run;
    if (spec.directoryFd >= 0) return run; // no folder is entered by a descriptor here
    if (spec.outputFd >= 0) return run;    // nor output given to a descriptor

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Handle outRead, outWrite, errRead, errWrite, input;
    if (!CreatePipe(outRead.out(), outWrite.out(), &inheritable, 0)) return run;
    if (!CreatePipe(errRead.out(), errWrite.out(), &inheritable, 0)) return run;
    SetHandleInformation(outRead.get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead.get(), HANDLE_FLAG_INHERIT, 0);
    const HANDLE ownInput = spec.inputFd >= 0
                                ? reinterpret_cast<HANDLE>(_get_osfhandle(spec.inputFd))
                                : GetStdHandle(STD_INPUT_HANDLE);
    if (ownInput && ownInput != INVALID_HANDLE_VALUE)
        DuplicateHandle(GetCurrentProcess(), ownInput, GetCurrentProcess(), input.out(), 0, TRUE,
                        DUPLICATE_SAME_ACCESS);

    const std::wstring program = spec.program.wstring();
    std::wstring line;
    appendQuoted(line, program);
    for (const std::string& a : spec.arguments) {
        line += L' ';
        appendQuoted(line, wide(a));
    }
    std::wstring environment = environmentBlock(spec);
    const std::wstring directory = spec.directory.wstring();

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.get();
    startup.hStdOutput = outWrite.get();
    startup.hStdError = spec.errorsIntoOut ? outWrite.get() : errWrite.get();
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                        directory.empty() ? nullptr : directory.c_str(), &startup, &process))
        return run;
    const Handle child(process.hProcess);
    CloseHandle(process.hThread);
    // Only the child holds the writing ends now: the reads end when it does.
    outWrite.reset();
    errWrite.reset();
    input.reset();

    std::thread errReader([&] { readAll(errRead.get(), run.err); });
    std::thread outReader([&] { readAll(outRead.get(), run.out); });
    const DWORD waited =
        WaitForSingleObject(child.get(), static_cast<DWORD>(spec.timeoutSeconds) * 1000);
    const bool killed = waited != WAIT_OBJECT_0;
    if (killed) {
        TerminateProcess(child.get(), 1);
        WaitForSingleObject(child.get(), INFINITE);
    }
    outReader.join();
    errReader.join();
    DWORD code = 0;
    if (!killed && GetExitCodeProcess(child.get(), &code)) run.status = static_cast<int>(code);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    if (K32GetProcessMemoryInfo(child.get(), &memory, sizeof memory))
        run.peakMemoryKb = static_cast<long>(memory.PeakWorkingSetSize / 1024);
    return run;
}

ChildSpec withoutRootsRights(ChildSpec spec) {
    return spec;
}

} // namespace kliche::testprocess
