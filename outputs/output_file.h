// Output files that appear whole or not at all, and never replace what is
// not a regular file.
//
// What the target is decides how it is written:
// - a regular file, or nothing yet: to a temporary file beside it, renamed
//   over it only once complete. A new file gets the mode a plain create gives
//   under the umask; a file that was there keeps its permission bits.
// - a symbolic link: as what it points to, which is replaced; the link stays.
// - a character device, a FIFO or a socket: written in place as the writer
//   goes (no temporary; "whole or not at all" cannot hold for a stream).
// - a directory or a block device: refused at once.
//
// Temporaries are named ".putt-<pid>-<6 random characters>.tmp": short, so a
// target name of up to 255 bytes still works, and recognisable, so that one
// left by a killed run can be found and its writer's process looked up.
//
// Commands with several outputs put them in one TOutputSet: every output is
// written to its temporary first, and only then are they renamed, so a
// failure on the way leaves every earlier file as it was.
#pragma once

#include <sys/types.h>

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace putt {

// A write buffer on a file descriptor that keeps the first error's errno,
// so that the message can give the reason ("No space left on device").
class TFdBuf : public std::streambuf {
public:
    TFdBuf() = default;
    ~TFdBuf() override;
    TFdBuf(const TFdBuf&) = delete;
    TFdBuf& operator=(const TFdBuf&) = delete;

    void Open(int fd);
    // Writes what is buffered and closes the descriptor; returns 0 or the
    // errno of the first failure of any write or of the close.
    int Close();
    int Error() const { return error_; }

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool Drain();

    int fd_ = -1;
    int error_ = 0;
    std::unique_ptr<char[]> buffer_;
};

class TOutputFile {
public:
    // Opens `path` for writing as described above: creates the temporary, or
    // opens the device, FIFO or socket (a FIFO waits for its reader, as a
    // shell's redirection does). Throws std::runtime_error "cannot write
    // '<path>': <reason>"; every message names `path`, never the temporary.
    explicit TOutputFile(std::string path);
    // Removes the temporary unless it was published.
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Where the writer writes. A writer that wants a file name of its own
    // (an image library) should use the library's stream or callback form.
    std::ostream& Stream() { return stream_; }
    const std::string& Path() const { return path_; }  // as given
    bool InPlace() const { return temp_.empty(); }

    // Throws the write error, if any write so far failed: for long writers
    // that should not go on once their output is lost.
    void ThrowIfFailed() const;
    // Writes out what is buffered and closes the file; throws on any write
    // error. Nothing may be written after it. Done once; later calls return.
    void Finish();
    // Renames the finished temporary over the target (nothing to do in place).
    void Publish();
    // Finish and Publish, for a command with this one output.
    void Commit();

private:
    [[noreturn]] void ThrowError(int error) const;

    std::string path_;    // as given, for messages
    std::string target_;  // what the rename replaces: path_ with symbolic links resolved
    std::string temp_;    // empty when written in place
    TFdBuf buffer_;
    std::ostream stream_{&buffer_};
    bool finished_ = false;
    bool published_ = false;
};

// The outputs of one command, replaced together.
class TOutputSet {
public:
    // Opens one more output (see TOutputFile); the reference stays valid for
    // the set's life.
    TOutputFile& Add(std::string path);
    // Finishes every output, then publishes them all. A failure before the
    // renames leaves every target as it was; the set's end removes the
    // temporaries. (A rename in the directory of its own temporary fails
    // only if the target was swapped for a directory meanwhile.)
    void Commit();

private:
    std::vector<std::unique_ptr<TOutputFile>> files_;
};

// For a process about to end by a signal: removes every temporary of every
// output not yet renamed, and blocks any thread that would create or rename
// one from then on. Called from an ordinary thread (not a signal handler);
// a set of outputs whose renames have begun is renamed whole first.
void RemoveTemporariesForExit();

}  // namespace putt
