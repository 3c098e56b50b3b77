// The journal of a map being computed: every finished cell's row, appended
// to a file beside the output as soon as the putt is done, so that an
// interrupted map (a signal, a batch system's time limit, kill -9, a power
// cut) can go on from where it stopped and still write the bytes an
// uninterrupted run writes.
//
// The journal is a map file whose rows are in the order they finished: the
// header lines of the map it belongs to (grid, mode, shard, and whatever
// else the header records), the column names, then one row per line. Each
// row goes to the file in one write(2) of the whole line, so a killed
// process leaves whole rows only; a cut in the middle of a row (a power cut)
// can only be the last line, which has no line end and is dropped on
// reading: at most that row is lost.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "maps/map_file.h"

namespace putt {

class TMapJournal {
public:
    // Opens the journal at `path` for the map of `grid` and `shard`.
    // Without `resume`, a journal already there is refused (TMapError: it
    // holds finished work) and a new one is created. With `resume`, the one
    // there is read back, its rows checked as a map file's rows are, and
    // refused (TMapError saying why) if its header is not this map's: another
    // grid, mode, shard or parameter set; a missing journal starts afresh.
    // The file is locked (flock) while open: a second process on the same
    // journal is refused.
    TMapJournal(std::string path, const TMapGrid& grid, const TShard& shard, bool resume);
    ~TMapJournal();
    TMapJournal(const TMapJournal&) = delete;
    TMapJournal& operator=(const TMapJournal&) = delete;

    const std::string& Path() const { return path_; }
    // The rows read back from an earlier run, in cell order.
    const std::vector<TMapLine>& Kept() const { return kept_; }
    // Rows in the file: those kept and those appended since.
    std::size_t Count() const { return count_.load(); }

    // Appends one finished row; safe from several threads at once. Throws
    // std::runtime_error if the file cannot be written. The data are synced
    // to the disk at most every few seconds.
    void Append(const TMapLine& row);
    // Syncs and closes the file, which stays for a later --resume.
    void Close();
    // Closes and removes the file: the map it served is written.
    void Remove();

private:
    void Sync();

    std::string path_;
    int fd_ = -1;
    std::vector<TMapLine> kept_;
    std::atomic<std::size_t> count_{0};
    std::mutex mutex_;    // one row at a time
    double last_sync_ = 0;  // s, steady clock
};

// What a journal's text `text` gives back for the map whose header is
// `header` (MapHeaderText): the rows of its whole lines in cell order, and
// the bytes of the file to keep (the header and those rows; none where the
// text is empty or cut within the header, and the map starts afresh).
// Throws TMapError naming `path` where the text holds rows but `resume` is
// off, where it belongs to another map, or where a row is damaged.
struct TJournalText {
    std::vector<TMapLine> Kept;
    std::size_t Size = 0;  // bytes
};
TJournalText ReadJournalText(const std::string& text, const std::string& header, const std::string& path,
                             bool resume);

// The header lines a map file of `grid` and `shard` starts with, column
// names included, each ending in a line end: what a journal must start with.
std::string MapHeaderText(const TMapGrid& grid, const TShard& shard);

// Computes the cells of `shard` that `journal` (may be null) does not hold,
// appending each finished row to it, and returns the whole shard's file:
// the kept rows and the new ones, in cell order. `hooks.Finished`, if set,
// is called on the worker once a putt's row is in the journal (its index
// counts the cells computed now). If `hooks.Stop` turns true no further putt
// starts, the running ones are abandoned (not journaled) and `stopped` is
// set; the file returned is then incomplete.
TMapFile ComputeMapJournaled(const TMapGrid& grid, const TShard& shard, unsigned threads, TMapJournal* journal,
                             const TBatchHooks& hooks, bool& stopped);

}  // namespace putt
