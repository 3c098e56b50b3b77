#include "inputs/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <streambuf>

namespace putt {
namespace {

constexpr std::size_t kChunk = 64 * 1024;  // bytes read at a time

[[noreturn]] void Fail(const std::string& path, const TInputKind& kind, const std::string& reason) {
    throw TInputError(path + ": cannot read the " + std::string(kind.Name) + ": " + reason);
}

[[noreturn]] void FailTooLarge(const std::string& path, const TInputKind& kind) {
    Fail(path, kind, "larger than " + std::to_string(kind.Limit) + " bytes, and no " + std::string(kind.Name) +
                         " is that large");
}

const char* TypeName(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISFIFO(mode)) return "a pipe";
    return "neither a regular file nor a pipe";
}

// Refuses what `st` describes unless it is a regular file within the bound,
// or a pipe where `pipe_allowed`.
void Check(const struct stat& st, const std::string& path, const TInputKind& kind, bool pipe_allowed) {
    if (S_ISREG(st.st_mode)) {
        if (static_cast<std::uint64_t>(st.st_size) > kind.Limit) FailTooLarge(path, kind);
        return;
    }
    if (pipe_allowed && S_ISFIFO(st.st_mode)) return;
    Fail(path, kind,
         std::string("it is ") + TypeName(st.st_mode) + (pipe_allowed ? ", not a regular file or a pipe" : ", not a regular file"));
}

// Opens `path` for reading once what it names has passed Check: a device is
// never opened (opening one may act: a tape rewinds, a terminal becomes the
// process's). Checked again once open, in case the name was swapped meanwhile.
// A FIFO waits for its writer, as a shell's redirection does.
int Open(const std::string& path, const TInputKind& kind) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) Fail(path, kind, std::strerror(errno));
    Check(st, path, kind, true);
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) Fail(path, kind, std::strerror(errno));
    try {
        if (::fstat(fd, &st) != 0) Fail(path, kind, std::strerror(errno));
        Check(st, path, kind, true);
    } catch (...) {
        ::close(fd);
        throw;
    }
    return fd;
}

// Reads from a descriptor, one byte past the bound at most.
class TBoundedReader {
public:
    TBoundedReader(int fd, const std::string& path, const TInputKind& kind) : fd_(fd), path_(path), kind_(kind) {}

    // Up to `size` bytes into `data`; 0 at the end. The bytes within the
    // bound come first, whatever the pipe holds; once they are all read, a
    // read of one more byte that finds one throws.
    std::size_t Read(char* data, std::size_t size) {
        const std::uint64_t room = total_ < kind_.Limit ? kind_.Limit - total_ : 0;  // bytes, before the bound
        size = static_cast<std::size_t>(std::min<std::uint64_t>(size, room == 0 ? 1 : room));
        ssize_t n;
        do n = ::read(fd_, data, size);
        while (n < 0 && errno == EINTR);
        if (n < 0) Fail(path_, kind_, std::strerror(errno));
        total_ += static_cast<std::uint64_t>(n);
        if (total_ > kind_.Limit) FailTooLarge(path_, kind_);
        return static_cast<std::size_t>(n);
    }

private:
    int fd_;
    std::string path_;
    TInputKind kind_;
    std::uint64_t total_ = 0;  // bytes read so far
};

}  // namespace

class TInputFile::TBuffer : public std::streambuf {
public:
    TBuffer(int fd, const std::string& path, const TInputKind& kind) : reader_(fd, path, kind) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        const std::size_t n = reader_.Read(data_, sizeof data_);
        if (n == 0) return traits_type::eof();
        setg(data_, data_, data_ + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    TBoundedReader reader_;
    char data_[kChunk];
};

std::string ReadInputDescriptor(int fd, const std::string& path, const TInputKind& kind) {
    struct stat st;
    if (::fstat(fd, &st) != 0) Fail(path, kind, std::strerror(errno));
    Check(st, path, kind, true);
    TBoundedReader reader(fd, path, kind);
    std::string text;
    char data[kChunk];
    while (const std::size_t n = reader.Read(data, sizeof data)) text.append(data, n);
    return text;
}

std::string ReadInputFile(const std::string& path, const TInputKind& kind) {
    const int fd = Open(path, kind);
    try {
        std::string text = ReadInputDescriptor(fd, path, kind);
        ::close(fd);
        return text;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

void CheckInputFile(const std::string& path, const TInputKind& kind) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) Fail(path, kind, std::strerror(errno));
    Check(st, path, kind, false);
}

TInputFile::TInputFile(const std::string& path, const TInputKind& kind) : fd_(Open(path, kind)) {
    try {
        buffer_ = std::make_unique<TBuffer>(fd_, path, kind);
        stream_ = std::make_unique<std::istream>(buffer_.get());
    } catch (...) {
        ::close(fd_);
        throw;
    }
    // A read past the bound throws inside the stream; with badbit among its
    // exceptions the stream passes that TInputError on instead of ending quietly.
    stream_->exceptions(std::ios::badbit);
}

TInputFile::~TInputFile() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace putt
