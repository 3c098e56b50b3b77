// Input files read with a bound: only a regular file or a pipe, and never
// more than a size no such file needs.
//
// A user may name anything as an input: a directory, a device (/dev/zero),
// a pipe that never ends (`--params <(yes)`), a sparse file of a terabyte.
// What is not a regular file or a pipe (a FIFO, `<(...)`, /dev/stdin on a
// pipe) is refused before it is opened. A regular file larger than the bound
// is refused from its size, unread; a pipe once one byte past the bound has
// come: at most `limit` + 1 bytes are ever read, so an endless pipe costs no
// more memory and time than a file of the bound.
//
// Each reader sets its own bound from the largest file it can be given
// (params_file.h, map_file.h). A reader that opens its file itself (a raster
// handed to a library by its name) calls CheckInputFile first, with the same
// refusals and messages.
//
// Errors: TInputError, one line naming the file and what it was read as:
// "green.toml: cannot read the parameter file: it is a directory, not a
// regular file or a pipe".
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace putt {

class TInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a reader reads and its bound: `Name` in messages ("parameter file",
// "map file"), `Limit` in bytes.
struct TInputKind {
    std::string_view Name;
    std::uint64_t Limit;
};

// The whole of the regular file or pipe at `path`.
std::string ReadInputFile(const std::string& path, const TInputKind& kind);

// The rest of the open descriptor `fd` (left open), which must be a regular
// file or a pipe; `path` names it in messages.
std::string ReadInputDescriptor(int fd, const std::string& path, const TInputKind& kind);

// For a reader that opens `path` itself: refuses what is not a regular file
// (a pipe included: it could not be read twice) and a file above the bound.
void CheckInputFile(const std::string& path, const TInputKind& kind);

// A regular file or pipe opened for reading as a stream, for a reader that
// takes it line by line instead of whole. Reading past the bound throws
// TInputError out of the stream's reads (the stream rethrows it).
class TInputFile {
public:
    TInputFile(const std::string& path, const TInputKind& kind);
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    std::istream& Stream() { return *stream_; }

private:
    class TBuffer;
    int fd_ = -1;
    std::unique_ptr<TBuffer> buffer_;
    std::unique_ptr<std::istream> stream_;
};

}  // namespace putt
