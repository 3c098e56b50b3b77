// The journal of a map: rows read back after a cut anywhere, refused when
// they belong to another map, and a map resumed from it that is the bytes of
// an uninterrupted run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "maps/journal.h"
#include "temp_dir.h"

namespace putt {
namespace {

// 3 speeds x 3 offsets, 0.3 s per putt: a fraction of a second.
TMapGrid Grid() {
    TMapGrid grid;
    grid.Speed = {0.6, 1.8, 0.6};
    grid.Offset = {-0.02, 0.06, 0.04};
    grid.TimeLimit = 0.3;
    return grid;
}

std::string Csv(const TMapFile& file) {
    std::ostringstream out;
    WriteMapCsv(out, file);
    return out.str();
}

// The rows of the uninterrupted map of `shard`, computed once.
const TMapFile& Whole(const TShard& shard = {}) {
    static std::map<std::string, TMapFile> files;
    auto [at, added] = files.try_emplace(shard.Text());
    if (added) at->second = MakeMapFile(Grid(), shard, ComputeMap(Grid(), shard, 2));
    return at->second;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A journal holding the rows of Whole() at `indices`, in that order.
std::string JournalOf(const TTempDir& dir, const std::vector<std::size_t>& indices) {
    const std::string path = dir / "map.csv.partial";
    std::filesystem::remove(path);
    TMapJournal journal(path, Grid(), TShard{}, false);
    for (std::size_t i : indices) journal.Append(Whole().Lines[i]);
    journal.Close();
    return Contents(path);
}

TEST(MapJournal, ResumedMapIsTheUninterruptedBytes) {
    TTempDir dir;
    JournalOf(dir, {7, 2, 5});  // in the order they finished, not cell order
    TMapJournal journal(dir / "map.csv.partial", Grid(), TShard{}, true);
    ASSERT_EQ(journal.Kept().size(), 3u);
    EXPECT_EQ(journal.Kept()[0].Cell, 2u);
    bool stopped = true;
    const TMapFile file = ComputeMapJournaled(Grid(), TShard{}, 2, &journal, {}, stopped);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(Csv(file), Csv(Whole()));
    EXPECT_EQ(journal.Count(), 9u);  // the six missing ones appended
    journal.Remove();
    EXPECT_FALSE(std::filesystem::exists(dir / "map.csv.partial"));
}

TEST(MapJournal, ShardResumes) {
    TTempDir dir;
    const TShard shard{2, 3};  // cells 1, 4, 7
    {
        TMapJournal journal(dir / "s.partial", Grid(), shard, false);
        journal.Append(Whole(shard).Lines[1]);
    }
    TMapJournal journal(dir / "s.partial", Grid(), shard, true);
    EXPECT_EQ(journal.Kept().size(), 1u);
    bool stopped = true;
    EXPECT_EQ(Csv(ComputeMapJournaled(Grid(), shard, 1, &journal, {}, stopped)), Csv(Whole(shard)));
}

// A power cut can leave the last line without its end: wherever the file
// is cut, every whole row before the cut is kept and nothing after it, and
// rows appended then read back whole.
TEST(MapJournal, CutAnywhereLosesAtMostTheRowCut) {
    TTempDir dir;
    const std::string full = JournalOf(dir, {0, 1, 2, 3, 4});
    const std::size_t header = MapHeaderText(Grid(), TShard{}).size();
    for (std::size_t size = 0; size <= full.size(); ++size) {
        SCOPED_TRACE("cut after " + std::to_string(size) + " bytes");
        const std::string cut = full.substr(0, size);
        WriteFile(dir / "cut.partial", cut);
        std::size_t whole_rows = 0;
        for (std::size_t i = header; i < size; ++i) whole_rows += cut[i] == '\n';
        {
            TMapJournal journal(dir / "cut.partial", Grid(), TShard{}, true);
            ASSERT_EQ(journal.Kept().size(), whole_rows);
            for (std::size_t i = 0; i < whole_rows; ++i) EXPECT_EQ(journal.Kept()[i].Text, Whole().Lines[i].Text);
            journal.Append(Whole().Lines[8]);
        }
        TMapJournal again(dir / "cut.partial", Grid(), TShard{}, true);
        EXPECT_EQ(again.Kept().size(), whole_rows + 1);
        EXPECT_EQ(again.Kept().back().Text, Whole().Lines[8].Text);
    }
}

struct TRefusal {
    const char* Name;
    TMapGrid Grid;
    TShard Shard;
    std::string (*Damage)(std::string);  // applied to the journal's text
    const char* Message;                 // a part of the reason
};

std::string Unchanged(std::string text) { return text; }

TEST(MapJournal, RefusedWhenItIsNotThisMaps) {
    TMapGrid to_rest = Grid();
    to_rest.ToRest = true;
    TMapGrid longer = Grid();
    longer.TimeLimit = 0.4;
    const TRefusal cases[] = {
        {"OtherMode", to_rest, {}, Unchanged, "it was computed without --to-rest, this map with --to-rest ("},
        {"OtherGrid", longer, {}, Unchanged, "another grid: it has '# putt map"},
        {"OtherShard", Grid(), {1, 2}, Unchanged, "it is of shard 1/1, this map of shard 1/2"},
        // Another header line, as a parameter set records one.
        {"OtherHeaderLine", Grid(), {},
         [](std::string t) { return t.insert(t.find('\n') + 1, "# params ball.mass 0.05\n"); },
         "line 2 is '# params ball.mass 0.05', this map's 'cell,speed,"},
        {"DamagedRow", Grid(), {},
         [](std::string t) { return t.replace(t.find(",holed,"), 7, ",sunk,"); },
         "map.csv.partial: line"},
        {"RowTwice", Grid(), {},
         [](std::string t) { return t + t.substr(t.rfind('\n', t.size() - 2) + 1); }, "appears twice"},
    };
    TTempDir dir;
    const std::string journal = JournalOf(dir, {0, 3, 4});
    for (const TRefusal& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(dir / "map.csv.partial", c.Damage(journal));
        try {
            TMapJournal(dir / "map.csv.partial", c.Grid, c.Shard, true);
            ADD_FAILURE() << "accepted";
        } catch (const TMapError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
        EXPECT_EQ(Contents(dir / "map.csv.partial"), c.Damage(journal)) << "a refused journal is left as it was";
    }
}

TEST(MapJournal, WorkIsNeverOverwrittenWithoutResume) {
    TTempDir dir;
    const std::string journal = JournalOf(dir, {1});
    try {
        TMapJournal(dir / "map.csv.partial", Grid(), TShard{}, false);
        ADD_FAILURE() << "overwritten";
    } catch (const TMapError& e) {
        EXPECT_NE(std::string(e.what()).find("add --resume"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Contents(dir / "map.csv.partial"), journal);
    // A journal with no row holds no work: a new map starts over it.
    WriteFile(dir / "map.csv.partial", MapHeaderText(Grid(), TShard{}));
    EXPECT_NO_THROW(TMapJournal(dir / "map.csv.partial", Grid(), TShard{}, false));
}

TEST(MapJournal, OneWriterAtATime) {
    TTempDir dir;
    TMapJournal first(dir / "map.csv.partial", Grid(), TShard{}, false);
    EXPECT_THROW(TMapJournal(dir / "map.csv.partial", Grid(), TShard{}, true), TMapError);
    first.Close();
    EXPECT_NO_THROW(TMapJournal(dir / "map.csv.partial", Grid(), TShard{}, true));
}

TEST(MapJournal, StopBeforeTheFirstPuttKeepsNothingNew) {
    TTempDir dir;
    JournalOf(dir, {6});
    TMapJournal journal(dir / "map.csv.partial", Grid(), TShard{}, true);
    const std::atomic<bool> stop{true};
    TBatchHooks hooks;
    hooks.Stop = &stop;
    bool stopped = false;
    const TMapFile file = ComputeMapJournaled(Grid(), TShard{}, 2, &journal, hooks, stopped);
    EXPECT_TRUE(stopped);
    ASSERT_EQ(file.Lines.size(), 1u);
    EXPECT_EQ(file.Lines[0].Cell, 6u);
    EXPECT_EQ(journal.Count(), 1u);
}

// The caller hears of each row once it is in the journal, and a stop asked
// for then starts no further putt: the next putt does not wait for the
// progress call, a fifth of a second away.
TEST(MapJournal, StopAskedForAtARowStartsNoFurtherPutt) {
    TTempDir dir;
    JournalOf(dir, {6});
    TMapJournal journal(dir / "map.csv.partial", Grid(), TShard{}, true);
    std::atomic<bool> stop{false};
    std::size_t heard = 0, in_the_journal = 0;
    TBatchHooks hooks;
    hooks.Stop = &stop;
    hooks.Finished = [&](std::size_t, const TPuttResult&) {
        ++heard;
        in_the_journal = journal.Count();
        stop = true;
    };
    bool stopped = false;
    const TMapFile file = ComputeMapJournaled(Grid(), TShard{}, 1, &journal, hooks, stopped);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(heard, 1u);
    EXPECT_EQ(in_the_journal, 2u);  // the kept row and the new one
    EXPECT_EQ(file.Lines.size(), 2u);
    EXPECT_EQ(journal.Count(), 2u);
}

}  // namespace
}  // namespace putt
