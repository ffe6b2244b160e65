// Sts.cfg of any length and content: loading zero-fills what is missing, every row has a text, the
// level stays in range, and saving writes back exactly the 24 bytes that were loaded.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "stats/StatsModel.h"

namespace {

using namespace n640;

// One file held in memory.
class CMemoryFiles final : public IFiles {
public:
    // The one file's contents: Read hands out at most capacity bytes of it, so a short input reads
    // short and a long one is cut.
    std::vector<uint8_t> bytes;
    bool exists = true;

    // While exists is true a read always succeeds, even of zero bytes.
    Failure Read(const std::filesystem::path&, void* buffer, size_t capacity, size_t* got) override {
        if (!exists) return Failure::NotFound;
        *got = std::min(capacity, bytes.size());
        std::memcpy(buffer, bytes.data(), *got);
        return Failure::None;
    }
    Failure OpenExisting(const std::filesystem::path&) override { return Failure::None; }
    // WriteFlushed only keeps the bytes aside; Replace makes them the file's contents. The file
    // therefore changes only when both calls are made.
    Failure WriteFlushed(const std::filesystem::path&, const void* data, size_t size) override {
        pending.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        return Failure::None;
    }
    Failure Replace(const std::filesystem::path&, const std::filesystem::path&) override {
        bytes = pending;
        exists = true;
        return Failure::None;
    }
    void Remove(const std::filesystem::path&) override {}
    bool Exists(const std::filesystem::path&) override { return exists; }
    Failure CreateDirectories(const std::filesystem::path&) override { return Failure::None; }
    Failure CopyNew(const std::filesystem::path&, const std::filesystem::path&) override { return Failure::None; }

private:
    std::vector<uint8_t> pending;
};

// Answers OK to every question and shows nothing, so a run needs no person.
class CSilentNotifier final : public INotifier {
public:
    int ShowInfo(std::u16string_view, InfoButtons, bool) override { return kInfoOk; }
    void ShowSystemInfo(std::u16string_view, WindowRef) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMemoryFiles files;
    files.bytes.assign(data, data + size);
    CSilentNotifier notifier;
    // CMemoryFiles ignores paths, so "data" is only a name; nullptr is passed as the language.
    CStatsModel model("data", files, notifier, nullptr);
    if (!model.LoadStatistics()) std::abort();

    // The record must equal the input's first sizeof(StatsRecord) bytes, padded with zeros. An
    // input of 5 bytes leaves the rest of the record zero, and a longer input keeps only its head.
    std::vector<uint8_t> expected(data, data + std::min<size_t>(size, sizeof(StatsRecord)));
    expected.resize(sizeof(StatsRecord), 0);
    if (std::memcmp(&model.Record(), expected.data(), expected.size()) != 0) std::abort();

    const int level = model.Level();
    if (level < 0 || level > kTopTrophyLevel) std::abort();
    // The progress bar's right edge must stay within 631 + 273 for every level the model can
    // report.
    if (ProgressBarRect(level).right > 631 + 273) std::abort();
    for (int row = 0; row < kStatsRowCount; ++row) {
        // Each row, distance included, must give between 1 and 12 characters.
        const std::u16string text = model.RowText(row);
        if (text.empty() || text.size() > 12) std::abort();
    }
    // One more press of each kind never lowers the level.
    for (uintptr_t code : {stats_event::kLeftDown, stats_event::kRightDown, stats_event::kMiddleDown,
                           stats_event::kWheelForward, stats_event::kWheelBackward}) {
        model.Count(code);
        if (model.Level() < level) std::abort();
    }

    // Built before the save but loaded after it, so it reads the bytes that Replace put in place.
    CStatsModel reloaded("data", files, notifier, nullptr);
    // A save must succeed and leave a file of exactly one record.
    if (!model.SaveStatistics() || files.bytes.size() != sizeof(StatsRecord)) std::abort();
    if (!reloaded.LoadStatistics() || std::memcmp(&reloaded.Record(), &model.Record(), sizeof(StatsRecord)) != 0)
        std::abort();
    return 0;
}
