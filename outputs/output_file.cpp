#include "outputs/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>

namespace putt {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;  // bytes

// Every temporary not yet renamed or removed, for RemoveTemporariesForExit. One
// lock covers creating a temporary and noting it, renaming a set of them,
// and removing them at a signal: a signal's clean-up sees either all of a
// set's renames or none.
struct TTemporaries {
    std::recursive_mutex Mutex;
    std::set<std::string> Paths;
};

TTemporaries& Temporaries() {
    static TTemporaries* const registry = new TTemporaries;  // never destroyed: used up to the process's end
    return *registry;
}

// Writes all of `size` bytes, going on after a signal or a partial write.
// Returns 0 or the errno.
int WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
    throw std::runtime_error("cannot write '" + path + "': " + reason);
}

// The file a dangling symbolic link names, followed link by link (realpath
// needs the end of the chain to exist). Relative links are relative to the
// directory of the link itself.
std::string DanglingLinkTarget(const std::string& path) {
    std::filesystem::path current(path);
    for (int hops = 0; hops < 40; ++hops) {  // the kernel's own limit
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current.string();
        char text[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), text, sizeof text - 1);
        if (n < 0) Fail(path, std::strerror(errno));
        const std::filesystem::path next(std::string(text, static_cast<std::size_t>(n)));
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    Fail(path, std::strerror(ELOOP));
}

// How a target is written.
enum class TKind { Replace, InPlace, Socket };

struct TTarget {
    TKind Kind = TKind::Replace;
    std::string Path;          // the file the rename replaces (symbolic links resolved)
    const struct stat* Old{};  // the file there now, if any
};

TTarget Classify(const std::string& path, struct stat& st) {
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0) {
        if (errno == ENOENT) return {TKind::Replace, path, nullptr};
        Fail(path, std::strerror(errno));
    }
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT && S_ISLNK(link.st_mode)) return {TKind::Replace, DanglingLinkTarget(path), nullptr};
        Fail(path, std::strerror(errno));
    }
    if (S_ISREG(st.st_mode)) {
        if (!S_ISLNK(link.st_mode)) return {TKind::Replace, path, &st};
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) == nullptr) Fail(path, std::strerror(errno));
        return {TKind::Replace, resolved, &st};
    }
    // Never replaced: these are written through the name as given, which
    // also reaches /dev/stdout and the other links of /proc.
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return {TKind::InPlace, path, &st};
    if (S_ISSOCK(st.st_mode)) return {TKind::Socket, path, &st};
    if (S_ISDIR(st.st_mode)) Fail(path, "is a directory");
    // A block device would be a disk: a mistyped name must not overwrite it.
    if (S_ISBLK(st.st_mode)) Fail(path, "is a block device");
    Fail(path, "is not a regular file");
}

// A connected stream to a Unix socket's listener.
int ConnectSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) Fail(path, "socket name too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) Fail(path, std::strerror(errno));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        Fail(path, std::strerror(error));
    }
    return fd;
}

// Creates ".putt-<pid>-XXXXXX.tmp" in the directory of `target` with the
// mode of a plain create (0666 less the umask, as the kernel applies it, and
// the directory's default ACL); returns its descriptor.
int CreateTemporary(const std::string& path, const std::string& target, std::string& temp) {
    static thread_local std::mt19937 random{std::random_device{}()};
    constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const std::filesystem::path dir = std::filesystem::path(target).parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ".putt-" + std::to_string(::getpid()) + "-";
        for (int i = 0; i < 6; ++i) name += kChars[random() % (sizeof kChars - 1)];
        temp = (dir / (name + ".tmp")).string();
        std::lock_guard lock(Temporaries().Mutex);
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            Temporaries().Paths.insert(temp);
            return fd;
        }
        if (errno != EEXIST) {
            const int error = errno;
            temp.clear();
            Fail(path, std::strerror(error));
        }
    }
    temp.clear();
    Fail(path, "no free name for a temporary file beside it");
}

}  // namespace

TFdBuf::~TFdBuf() {
    if (fd_ >= 0) ::close(fd_);
}

void TFdBuf::Open(int fd) {
    fd_ = fd;
    buffer_ = std::make_unique<char[]>(kBufferSize);
    setp(buffer_.get(), buffer_.get() + kBufferSize);
}

bool TFdBuf::Drain() {
    if (error_ == 0 && fd_ >= 0 && pptr() > pbase())
        error_ = WriteAll(fd_, pbase(), static_cast<std::size_t>(pptr() - pbase()));
    setp(pbase(), epptr());
    return error_ == 0;
}

TFdBuf::int_type TFdBuf::overflow(int_type c) {
    if (fd_ < 0 || !Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int TFdBuf::sync() { return Drain() ? 0 : -1; }

int TFdBuf::Close() {
    if (fd_ < 0) return error_;
    Drain();
    if (::close(fd_) != 0 && error_ == 0 && errno != EINTR) error_ = errno;
    fd_ = -1;
    setp(nullptr, nullptr);
    buffer_.reset();
    return error_;
}

TOutputFile::TOutputFile(std::string path) : path_(std::move(path)) {
    if (path_.empty()) Fail(path_, "empty file name");
    if (path_.back() == '/') Fail(path_, "not a file name");
    struct stat st;
    const TTarget target = Classify(path_, st);
    target_ = target.Path;
    int fd = -1;
    switch (target.Kind) {
        case TKind::InPlace:
            fd = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            if (fd < 0) Fail(path_, std::strerror(errno));
            break;
        case TKind::Socket:
            fd = ConnectSocket(path_);
            break;
        case TKind::Replace:
            fd = CreateTemporary(path_, target_, temp_);
            if (target.Old) {
                // The new contents under the old file's owner and permissions
                // (owner and group only where we may give them away). The
                // set-id and sticky bits are dropped: they were given to
                // other contents.
                if (::fchown(fd, target.Old->st_uid, target.Old->st_gid) != 0) {
                    // Not the owner: the file becomes ours, as any rewrite by another user.
                }
                ::fchmod(fd, target.Old->st_mode & 0777);
            }
            break;
    }
    buffer_.Open(fd);
}

TOutputFile::~TOutputFile() {
    // An output given up: its buffer is dropped, not written.
    if (!published_ && !temp_.empty()) {
        std::lock_guard lock(Temporaries().Mutex);
        if (Temporaries().Paths.erase(temp_) > 0) ::unlink(temp_.c_str());
    }
}

void TOutputFile::ThrowError(int error) const { Fail(path_, std::strerror(error)); }

void TOutputFile::ThrowIfFailed() const {
    if (buffer_.Error() != 0) ThrowError(buffer_.Error());
}

void TOutputFile::Finish() {
    if (finished_) return;
    finished_ = true;
    stream_.flush();
    if (const int error = buffer_.Close()) ThrowError(error);
    if (!stream_) Fail(path_, "write error");
}

void TOutputFile::Publish() {
    if (published_) return;
    if (!finished_) throw std::logic_error("TOutputFile::Publish before Finish");
    if (!temp_.empty()) {
        std::lock_guard lock(Temporaries().Mutex);
        if (std::rename(temp_.c_str(), target_.c_str()) != 0) ThrowError(errno);
        Temporaries().Paths.erase(temp_);
    }
    published_ = true;
}

void TOutputFile::Commit() {
    Finish();
    Publish();
}

TOutputFile& TOutputSet::Add(std::string path) {
    files_.push_back(std::make_unique<TOutputFile>(std::move(path)));
    return *files_.back();
}

void TOutputSet::Commit() {
    for (const auto& file : files_) file->Finish();
    std::lock_guard lock(Temporaries().Mutex);  // all renamed before a signal's clean-up, or none
    for (const auto& file : files_) file->Publish();
}

void RemoveTemporariesForExit() {
    // Locked for good: the process ends next, and no output may be created
    // or renamed on another thread meanwhile.
    Temporaries().Mutex.lock();
    for (const std::string& temp : Temporaries().Paths) ::unlink(temp.c_str());
    Temporaries().Paths.clear();
}

}  // namespace putt
