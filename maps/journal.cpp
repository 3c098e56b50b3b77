/*
 * Keeps the finished rows of a map in a locked file and computes only the cells that file does not
 * yet hold. Opening a journal compares its header with the map's, reads the whole rows back and
 * leaves the write position after them. ComputeMapJournaled turns the remaining cells into putts;
 * the worker threads append each row under the journal's mutex, and old and new rows are merged by
 * cell at the end. Once Close or Remove has run, Append throws.
 */
#include "maps/journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "inputs/input_file.h"

namespace putt {
namespace {

// Looked at only when a row is appended, so rows written just before a long pause wait for the
// next append or for Close.
constexpr double kSyncInterval = 5;  // s between syncs of the journal to the disk

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void FailFile(const std::string& path, const std::string& what, int error) {
    throw std::runtime_error("cannot " + what + " '" + path + "': " + std::strerror(error));
}

// write may take fewer bytes than asked, so the loop goes on from the first byte not yet written;
// a call interrupted by a signal is simply repeated.
void WriteAll(int fd, const std::string& text, const std::string& path) {
    const char* data = text.data();
    std::size_t size = text.size();
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            FailFile(path, "write", errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Why a journal whose header is `found` does not belong to the map whose
// header is `wanted` (both whole lines, column names included).
std::string Mismatch(const std::string& path, const std::string& found, const std::string& wanted) {
    // `found` may hold rows after its header. The tests go from the most telling difference to the
    // least: the grid line, then the shard, then the first line that differs.
    const std::vector<std::string> f = Lines(found), w = Lines(wanted);
    const std::string start = path + " belongs to another map than this one: ";
    const std::string end = " (remove it to start this map afresh)";
    if (!f.empty() && !w.empty() && f[0] != w[0]) {
        // Cuts the flag only at the very end of the line, so two grid lines equal after this
        // differ in mode alone.
        const auto without_mode = [](std::string line) {
            const std::string flag = " --to-rest";
            if (line.size() >= flag.size() && line.compare(line.size() - flag.size(), flag.size(), flag) == 0)
                line.resize(line.size() - flag.size());
            return line;
        };
        if (without_mode(f[0]) == without_mode(w[0]))
        {
            const auto mode = [](const std::string& line) {
                return line.ends_with("--to-rest") ? "with --to-rest" : "without --to-rest";
            };
            return start + "it was computed " + mode(f[0]) + ", this map " + mode(w[0]) + end;
        }
        return start + "another grid: it has '" + f[0] + "', this map '" + w[0] + "'" + end;
    }
    const auto shard_of = [](const std::vector<std::string>& lines) {
        // The prefix is 8 characters long: "# shard 2/4" gives "2/4". A header without such a line
        // counts as the whole map, 1/1.
        for (const std::string& line : lines)
            if (line.starts_with("# shard ")) return line.substr(8);
        return std::string("1/1");
    };
    if (shard_of(f) != shard_of(w))
        return start + "it is of shard " + shard_of(f) + ", this map of shard " + shard_of(w) + end;
    for (std::size_t i = 0; i < std::max(f.size(), w.size()); ++i) {
        const std::string a = i < f.size() ? f[i] : "", b = i < w.size() ? w[i] : "";
        if (a != b)
            return start + "line " + std::to_string(i + 1) + " is '" + a + "', this map's '" + b +
                   "' (another parameter set)" + end;
    }
    return start + "its header differs" + end;
}

}  // namespace

TJournalText ReadJournalText(const std::string& text, const std::string& header, const std::string& path,
                             bool resume) {
    // Only whole lines count: a last line without its line end was cut.
    const std::size_t whole = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
    // Empty, or cut within its header: the map starts afresh.
    if (whole == 0 || header.starts_with(text.substr(0, whole))) return {};
    // Reached only when something follows the header or the header differs: a file holding just
    // the header, or part of it, has already returned above and needs no --resume.
    if (!resume)
        throw TMapError(path + " holds the finished cells of an interrupted map: add --resume to go on "
                               "from it, or remove it to start afresh");
    if (!text.starts_with(header)) throw TMapError(Mismatch(path, text.substr(0, whole), header));
    std::istringstream in(text.substr(0, whole));
    return {ReadMapCsv(in, path).Lines, whole};
}

// Writing a map file without rows gives the header, so the journal's start matches byte for byte
// what WriteMapCsv puts there.
std::string MapHeaderText(const TMapGrid& grid, const TShard& shard) {
    std::ostringstream header;
    WriteMapCsv(header, TMapFile{grid, shard, {}});
    return header.str();
}

TMapJournal::TMapJournal(std::string path, const TMapGrid& grid, const TShard& shard, bool resume)
    : path_(std::move(path)) {
    const std::string header = MapHeaderText(grid, shard);
    // No O_TRUNC: the rows of an earlier run must survive until the lock is held and the header
    // has been compared.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) FailFile(path_, "write the journal", errno);
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        throw TMapError(path_ + ": the journal is not a regular file");
    }
    // Taken before the file is read, so that no other holder of the lock appends between the
    // reading and the truncation below. LOCK_NB fails at once instead of waiting.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
        throw TMapError(path_ + ": the journal is in use by another putt");
    }
    // The destructor does not run for a constructor that throws, so the descriptor, and the lock
    // with it, is released here.
    try {
        TJournalText read = ReadJournalText(ReadInputDescriptor(fd_, path_, {"journal", kMaxMapFileBytes}), header, path_, resume);
        kept_ = std::move(read.Kept);
        const std::size_t keep = read.Size;
        // Drops a last row that was cut; otherwise the next row would be joined to its remains on
        // one line.
        if (::ftruncate(fd_, static_cast<off_t>(keep)) != 0) FailFile(path_, "write the journal", errno);
        // Without O_APPEND, writes go to the descriptor's offset, which must be the new end of the
        // file.
        if (::lseek(fd_, static_cast<off_t>(keep), SEEK_SET) < 0) FailFile(path_, "write the journal", errno);
        if (keep == 0) WriteAll(fd_, header, path_);
        count_ = kept_.size();
        last_sync_ = Now();
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
}

TMapJournal::~TMapJournal() {
    if (fd_ >= 0) ::close(fd_);
}

void TMapJournal::Append(const TMapLine& row) {
    // The line end goes out together with the row, because a row without one is dropped on
    // reading.
    const std::string line = row.Text + '\n';
    std::lock_guard lock(mutex_);
    if (fd_ < 0) throw std::logic_error("TMapJournal::Append after Close");
    WriteAll(fd_, line, path_);
    ++count_;
    if (Now() - last_sync_ >= kSyncInterval) Sync();
}

// The caller must hold mutex_, as Append and Close do; locking it again here would deadlock.
void TMapJournal::Sync() {
    // What a power cut would otherwise lose from the page cache; not needed
    // against a killed process, whose writes are in the kernel already.
    ::fdatasync(fd_);
    last_sync_ = Now();
}

void TMapJournal::Close() {
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return;
    Sync();
    ::close(fd_);
    fd_ = -1;
}

// Does nothing after Close, so a caller picks one or the other. Nothing is synced, as the rows are
// being discarded.
void TMapJournal::Remove() {
    std::lock_guard lock(mutex_);
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

TMapFile ComputeMapJournaled(const TMapGrid& grid, const TShard& shard, unsigned threads, TMapJournal* journal,
                             const TBatchHooks& hooks, bool& stopped) {
    TMapFile file{grid, shard, journal ? journal->Kept() : std::vector<TMapLine>{}};
    std::vector<bool> kept(grid.CellCount());
    for (const TMapLine& line : file.Lines) kept[line.Cell] = true;
    // `cells`, `setups`, `lines` and `finished` share one index, the putt's number in this run,
    // which is not its cell number.
    std::vector<std::size_t> cells;
    std::vector<TPuttSetup> setups;
    std::size_t total = 0;  // cells of the shard
    for (std::size_t cell = 0; cell < grid.CellCount(); ++cell)
        if (shard.Contains(cell)) {
            // Counts kept cells too. With shard 2/4 of 10 cells (1, 5 and 9) and 5 kept, the total
            // is 3, `already` is 1 and the putts are for cells 1 and 9.
            ++total;
            if (kept[cell]) continue;
            cells.push_back(cell);
            setups.push_back(CellSetup(grid, cell));
        }
    const std::size_t already = file.Lines.size();
    std::vector<TMapLine> lines(cells.size());
    // Not vector<bool>, whose packed bits would make workers with neighbouring putts write to the
    // same memory.
    std::vector<char> finished(cells.size());  // written by the worker of that putt only
    // The workers stop for the caller's flag or for a journal that cannot be
    // written (a full disk: the map's own output would fail too); the
    // caller's flag is passed on at each progress call, five times a second.
    std::atomic<bool> stop{hooks.Stop && hooks.Stop->load()};
    std::mutex error_mutex;
    std::string journal_error;  // the first failure to write the journal
    TBatchHooks batch;
    batch.Stop = &stop;
    batch.Progress = [&](std::size_t done, std::size_t) {
        if (hooks.Stop && hooks.Stop->load()) stop = true;
        if (hooks.Progress) hooks.Progress(already + done, total);
    };
    batch.Finished = [&](std::size_t i, const TPuttResult& result) {
        TMapLine& line = lines[i];
        line = {cells[i], result.Outcome, FormatMapRow(grid, TMapRow{cells[i], result}), PuttMark(result)};
        // An exception must not leave the worker thread, which would end the program; its text is
        // kept and thrown again on the calling thread after RunPutts.
        try {
            if (journal) journal->Append(line);
        } catch (const std::exception& e) {
            std::lock_guard lock(error_mutex);
            if (journal_error.empty()) journal_error = e.what();
            stop = true;
            return;
        }
        // Set only once the row is in the journal, so a row that failed to be written never counts
        // as finished.
        finished[i] = 1;
        if (hooks.Finished) hooks.Finished(i, result);
        // A stop asked for since: no further putt starts (the progress call
        // would pass it on only within a fifth of a second).
        if (hooks.Stop && hooks.Stop->load()) stop = true;
    };
    RunPutts(setups, grid.Params, threads, batch);
    // RunPutts has joined its workers by now, so the error and the flags are read without a lock.
    if (!journal_error.empty()) throw std::runtime_error(journal_error);
    stopped = false;
    // Judged by the cells left undone, not by the flag: a stop that comes after the last putt has
    // finished still gives a complete map.
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (finished[i])
            file.Lines.push_back(std::move(lines[i]));
        else
            stopped = true;
    std::sort(file.Lines.begin(), file.Lines.end(),
              [](const TMapLine& a, const TMapLine& b) { return a.Cell < b.Cell; });
    return file;
}

}  // namespace putt
