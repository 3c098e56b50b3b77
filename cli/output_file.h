// An output file that appears whole or not at all: everything is written to
// a temporary file in the same directory, which Commit renames over the
// target. A failure before Commit (a bad option found late, a full disk, an
// exception) leaves the target untouched and removes the temporary.
#pragma once

#include <fstream>
#include <string>

namespace putt::cli {

class TOutputFile {
public:
    // Creates the temporary; throws std::runtime_error "cannot write '<path>': <reason>",
    // also when `path` is a directory (which the rename could not replace).
    explicit TOutputFile(std::string path);
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // The temporary as a text stream, for writers that stream.
    std::ofstream& Stream() { return stream_; }
    // The temporary's path, for a writer that replaces the file as a whole
    // (TRasterCanvas::SavePng); Stream() is then left unused.
    const std::string& TempPath() const { return temp_path_; }

    // Flushes, checks and renames the temporary to the target; throws
    // std::runtime_error if any of it fails.
    void Commit();

private:
    std::string path_;
    std::string temp_path_;
    std::ofstream stream_;
    bool committed_ = false;
};

}  // namespace putt::cli
