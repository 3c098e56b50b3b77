// Input files: a regular file or a pipe is read whole, or line by line, up
// to its bound and not a byte further; anything else is refused with one
// line naming the file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "inputs/input_file.h"
#include "temp_dir.h"

namespace putt {
namespace {

constexpr TInputKind kSmall{"test file", 1000};  // bytes

// The message of the TInputError `read` throws; "" if it throws none.
template <class F>
std::string Refusal(F read) {
    try {
        read();
    } catch (const TInputError& e) {
        return e.what();
    }
    return "";
}

// A pipe whose writer keeps writing `text` until the reader closes its end;
// Written() is what went in, once the reader is gone.
class TEndlessPipe {
public:
    explicit TEndlessPipe(std::string text) {
        std::signal(SIGPIPE, SIG_IGN);  // a closed reader is EPIPE, not the end of the test
        if (::pipe(fds_) != 0) throw std::runtime_error("pipe");
        capacity_ = static_cast<std::size_t>(::fcntl(fds_[1], F_GETPIPE_SZ));
        writer_ = std::thread([this, text] {
            for (;;) {
                const ssize_t n = ::write(fds_[1], text.data(), text.size());
                if (n <= 0) break;
                written_ += static_cast<std::size_t>(n);
            }
            ::close(fds_[1]);
        });
    }
    ~TEndlessPipe() { Written(); }
    std::string Path() const { return "/dev/fd/" + std::to_string(fds_[0]); }
    std::size_t Capacity() const { return capacity_; }
    std::size_t Written() {
        if (writer_.joinable()) {
            ::close(fds_[0]);
            writer_.join();
        }
        return written_;
    }

private:
    int fds_[2];
    std::size_t capacity_ = 0;
    std::size_t written_ = 0;
    std::thread writer_;
};

TEST(InputFile, RegularFileAndPipeAreReadWhole) {
    TTempDir dir;
    const std::string text = "[green]\nstimp = 10.5\n";
    std::ofstream(dir / "f.toml") << text;
    EXPECT_EQ(ReadInputFile(dir / "f.toml", kSmall), text);
    // A named pipe, its writer started beside the reader (as a shell's redirection).
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(dir / "fifo") << text; });
    EXPECT_EQ(ReadInputFile(dir / "fifo", kSmall), text);
    writer.join();
    // And line by line.
    TInputFile file(dir / "f.toml", kSmall);
    std::string first, second, third;
    std::getline(file.Stream(), first);
    std::getline(file.Stream(), second);
    EXPECT_EQ(first, "[green]");
    EXPECT_EQ(second, "stimp = 10.5");
    EXPECT_FALSE(std::getline(file.Stream(), third));
}

TEST(InputFile, WhatIsNeitherARegularFileNorAPipeIsRefused) {
    TTempDir dir;
    std::filesystem::create_directory(dir / "d");
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = dir / "s";
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const std::pair<std::string, std::string> cases[] = {
        {dir / "d", "it is a directory, not a regular file or a pipe"},
        {"/dev/zero", "it is a character device, not a regular file or a pipe"},
        {"/dev/urandom", "it is a character device, not a regular file or a pipe"},
        {socket_path, "it is a socket, not a regular file or a pipe"},
        {dir / "none", "No such file or directory"},
    };
    for (const auto& [path, reason] : cases) {
        const std::string expected = path + ": cannot read the test file: " + reason;
        EXPECT_EQ(Refusal([&] { ReadInputFile(path, kSmall); }), expected);
        EXPECT_EQ(Refusal([&] { TInputFile file(path, kSmall); }), expected);
        EXPECT_EQ(Refusal([&] { CheckInputFile(path, kSmall); }),
                  reason.ends_with(" or a pipe") ? expected.substr(0, expected.size() - 10) : expected);
    }
    ::close(socket);
}

TEST(InputFile, AFileOfTheBoundIsReadAndOneByteMoreIsRefused) {
    TTempDir dir;
    std::ofstream(dir / "at") << std::string(kSmall.Limit, 'x');
    std::ofstream(dir / "past") << std::string(kSmall.Limit + 1, 'x');
    EXPECT_EQ(ReadInputFile(dir / "at", kSmall).size(), kSmall.Limit);
    EXPECT_NO_THROW(CheckInputFile(dir / "at", kSmall));
    const std::string expected = dir / "past" + ": cannot read the test file: larger than 1000 bytes, and no test "
                                                "file is that large";
    EXPECT_EQ(Refusal([&] { ReadInputFile(dir / "past", kSmall); }), expected);
    EXPECT_EQ(Refusal([&] { TInputFile file(dir / "past", kSmall); }), expected);
    EXPECT_EQ(Refusal([&] { CheckInputFile(dir / "past", kSmall); }), expected);
    // A descriptor already open (a journal's): read from where it stands.
    const int fd = ::open((dir / "at").c_str(), O_RDWR);
    ASSERT_EQ(::lseek(fd, 10, SEEK_SET), 10);
    EXPECT_EQ(ReadInputDescriptor(fd, dir / "at", kSmall).size(), kSmall.Limit - 10);
    ::close(fd);
}

// An endless pipe costs what a file of the bound costs: the reader takes at
// most one byte past it, whole or line by line, and says why it stopped.
TEST(InputFile, AnEndlessPipeIsRefusedOneBytePastTheBound) {
    {
        TEndlessPipe zeros(std::string(4096, '\0'));
        EXPECT_EQ(Refusal([&] { ReadInputFile(zeros.Path(), kSmall); }),
                  zeros.Path() + ": cannot read the test file: larger than 1000 bytes, and no test file is that large");
        EXPECT_LE(zeros.Written(), kSmall.Limit + 1 + zeros.Capacity());
    }
    {
        TEndlessPipe lines("y\n");
        const std::string path = lines.Path();
        std::size_t count = 0;
        const std::string refusal = Refusal([&] {
            TInputFile file(path, kSmall);
            for (std::string line; std::getline(file.Stream(), line);) ++count;
        });
        EXPECT_EQ(refusal, path + ": cannot read the test file: larger than 1000 bytes, and no test file is that large");
        // No line past the bound: how many come before the refusal depends on
        // how much the writer had put in the pipe when the reader looked.
        EXPECT_LE(count, kSmall.Limit / 2);
        EXPECT_LE(lines.Written(), kSmall.Limit + 1 + lines.Capacity());
    }
}

}  // namespace
}  // namespace putt
