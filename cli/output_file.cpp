/*
 * Stages an output under a hidden name beside its target and swaps it in at the end. The
 * constructor checks the path and opens the temporary, callers fill it, and Commit renames it.
 * Only a successful rename sets committed_; otherwise the destructor deletes the temporary.
 */
#include "cli/output_file.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace putt::cli {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
    throw std::runtime_error("cannot write '" + path + "': " + reason);
}

// The permissions an ordinary new file gets (0666 less the umask): mkstemp
// makes its file private, but the result is an ordinary output file.
mode_t NewFileMode() {
    static const mode_t mode = [] {
        // The umask can only be read by setting it, so it is changed and put back at once, a
        // single time per process. A umask of 022 gives 0644.
        const mode_t mask = ::umask(022);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

}  // namespace

TOutputFile::TOutputFile(std::string path) : path_(std::move(path)) {
    if (path_.empty()) Fail(path_, "empty file name");
    const std::filesystem::path target(path_);
    std::filesystem::path dir = target.parent_path();
    const std::string name = target.filename().string();
    if (name.empty()) Fail(path_, "not a file name");
    // Found now rather than when Commit's rename fails, after all the work.
    std::error_code ignored;
    if (std::filesystem::is_directory(target, ignored)) Fail(path_, "is a directory");
    std::string pattern = (dir / ("." + name + ".tmp-XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) Fail(path_, std::strerror(errno));
    ::fchmod(fd, NewFileMode());
    ::close(fd);
    temp_path_ = pattern;
    stream_.open(temp_path_, std::ios::binary | std::ios::trunc);
    if (!stream_) {
        // A constructor that throws gets no destructor call, so the temporary is removed here.
        std::remove(temp_path_.c_str());
        Fail(path_, "cannot open a temporary file beside it");
    }
}

TOutputFile::~TOutputFile() {
    if (committed_) return;
    stream_.close();
    std::remove(temp_path_.c_str());
}

void TOutputFile::Commit() {
    stream_.flush();
    const bool written = static_cast<bool>(stream_);
    stream_.close();
    if (!written || stream_.fail()) Fail(path_, "write error");
    // The rename goes by name, so it also picks up a file that a TempPath() writer put in the
    // temporary's place.
    if (std::rename(temp_path_.c_str(), path_.c_str()) != 0) Fail(path_, std::strerror(errno));
    committed_ = true;
}

}  // namespace putt::cli
