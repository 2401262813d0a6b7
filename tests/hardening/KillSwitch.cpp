// Preloaded into a child process: counts the calls that change the file system and kills the
// process with SIGKILL just before the N-th one (TANSY_KILL_AT=N), so a test can stop a writer at
// every step it takes. Without TANSY_KILL_AT it only counts; at exit the count goes to the file
// named by TANSY_KILL_COUNT. Writes to standard output and error are not steps.
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

// Shared by every wrapper and thread; atomic so that each step gets its own number, counted from
// 1.
std::atomic<long> g_steps{0};

// Read once and kept; when TANSY_KILL_AT is unset or not a number this is 0, and no step kills.
long killAt() {
    static const long at = [] {
        const char* v = std::getenv("TANSY_KILL_AT");
        return v ? std::atol(v) : 0L;
    }();
    return at;
}

// The step about to be taken: the N-th one never happens.
void step(const char* what) {
    const long n = ++g_steps;
    // TANSY_KILL_LOG, when set, gets one line per step, e.g. "3 rename".
    if (const char* log = std::getenv("TANSY_KILL_LOG")) {
        char line[128];
        const int len = std::snprintf(line, sizeof line, "%ld %s\n", n, what);
        // Raw syscalls are used because open, write and close are themselves wrapped here; calling
        // them would count the log lines as steps and recurse into step().
        const int fd = static_cast<int>(syscall(SYS_open, log, O_WRONLY | O_CREAT | O_APPEND, 0644));
        if (fd >= 0) {
            syscall(SYS_write, fd, line, static_cast<size_t>(len));
            syscall(SYS_close, fd);
        }
    }
    // The kill comes before the real call is forwarded, so the N-th change is never made; SIGKILL
    // cannot be caught, so no handler or exit code of the child runs.
    if (killAt() > 0 && n == killAt())
        syscall(SYS_kill, syscall(SYS_getpid), SIGKILL);
}

// Read-only opens are not steps. O_TMPFILE includes the O_DIRECTORY bit, so it is tested as a
// whole; otherwise a plain directory open would count.
bool writes(int flags) {
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
}

// RTLD_NEXT finds the next definition after this library, normally the C library's, and it is
// looked up again on every call.
template <typename F> F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Its destructor runs at normal exit and overwrites the count file with the total; a process
// killed by step() never reaches it. Raw syscalls keep this write out of the count.
struct Report {
    ~Report() {
        const char* path = std::getenv("TANSY_KILL_COUNT");
        if (!path)
            return;
        char line[32];
        const int len = std::snprintf(line, sizeof line, "%ld\n", g_steps.load());
        const int fd = static_cast<int>(syscall(SYS_open, path, O_WRONLY | O_CREAT | O_TRUNC, 0644));
        if (fd >= 0) {
            syscall(SYS_write, fd, line, static_cast<size_t>(len));
            syscall(SYS_close, fd);
        }
    }
} g_report;

} // namespace

extern "C" {

// The mode argument exists only when O_CREAT or O_TMPFILE is set, so it is read from the variable
// arguments just then and otherwise passed as 0. The step is taken before forwarding.
#define TANSY_OPEN_WRAPPER(name, ...)                                                                        \
    {                                                                                                        \
        mode_t mode = 0;                                                                                     \
        if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {                                         \
            va_list ap;                                                                                      \
            va_start(ap, flags);                                                                             \
            mode = static_cast<mode_t>(va_arg(ap, int));                                                     \
            va_end(ap);                                                                                      \
        }                                                                                                    \
        if (writes(flags))                                                                                   \
            step(#name);                                                                                     \
        return next<decltype(&name)>(#name)(__VA_ARGS__, flags, mode);                                       \
    }

// Each use of the macro supplies a whole function body, defining open, open64, openat and
// openat64.
int open(const char* path, int flags, ...)
    TANSY_OPEN_WRAPPER(open, path) int open64(const char* path, int flags, ...)
        TANSY_OPEN_WRAPPER(open64, path) int openat(int dir, const char* path, int flags, ...)
            TANSY_OPEN_WRAPPER(openat, dir, path) int openat64(int dir, const char* path, int flags, ...)
                TANSY_OPEN_WRAPPER(openat64, dir, path)

                    ssize_t write(int fd, const void* buf, size_t n) {
    // Only write and writev look at the descriptor; the positional writes, truncations and syncs
    // below count on any descriptor.
    if (fd > 2)
        step("write");
    return next<decltype(&write)>("write")(fd, buf, n);
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t off) {
    step("pwrite");
    return next<decltype(&pwrite)>("pwrite")(fd, buf, n, off);
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t off) {
    step("pwrite64");
    return next<decltype(&pwrite64)>("pwrite64")(fd, buf, n, off);
}
ssize_t writev(int fd, const struct iovec* iov, int count) {
    if (fd > 2)
        step("writev");
    return next<decltype(&writev)>("writev")(fd, iov, count);
}
int ftruncate(int fd, off_t len) {
    step("ftruncate");
    return next<decltype(&ftruncate)>("ftruncate")(fd, len);
}
int ftruncate64(int fd, off64_t len) {
    step("ftruncate64");
    return next<decltype(&ftruncate64)>("ftruncate64")(fd, len);
}
// Syncs are steps too, so a test can stop the writer after its data is written but before it is
// flushed.
int fsync(int fd) {
    step("fsync");
    return next<decltype(&fsync)>("fsync")(fd);
}
int fdatasync(int fd) {
    step("fdatasync");
    return next<decltype(&fdatasync)>("fdatasync")(fd);
}
// Renames, links and removals each count, so a kill can land just before a file is replaced or
// deleted.
int rename(const char* a, const char* b) {
    step("rename");
    return next<decltype(&rename)>("rename")(a, b);
}
int renameat(int da, const char* a, int db, const char* b) {
    step("renameat");
    return next<decltype(&renameat)>("renameat")(da, a, db, b);
}
int renameat2(int da, const char* a, int db, const char* b, unsigned int flags) {
    step("renameat2");
    return next<decltype(&renameat2)>("renameat2")(da, a, db, b, flags);
}
int link(const char* a, const char* b) {
    step("link");
    return next<decltype(&link)>("link")(a, b);
}
int linkat(int da, const char* a, int db, const char* b, int flags) {
    step("linkat");
    return next<decltype(&linkat)>("linkat")(da, a, db, b, flags);
}
int unlink(const char* path) {
    step("unlink");
    return next<decltype(&unlink)>("unlink")(path);
}
int unlinkat(int dir, const char* path, int flags) {
    step("unlinkat");
    return next<decltype(&unlinkat)>("unlinkat")(dir, path, flags);
}
int remove(const char* path) {
    step("remove");
    return next<decltype(&remove)>("remove")(path);
}
// Creating or removing a directory is a step as well.
int mkdir(const char* path, mode_t mode) {
    step("mkdir");
    return next<decltype(&mkdir)>("mkdir")(path, mode);
}
int rmdir(const char* path) {
    step("rmdir");
    return next<decltype(&rmdir)>("rmdir")(path);
}

} // extern "C"
