#include "editor/BackgroundWrites.h"

#include "common/Errors.h"
#include "common/Stream.h"
#include "package/DataFile.h"

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

namespace {

// The entry no longer holds what the editor last knew there.
struct EWriteConflict {
    std::optional<std::string> Theirs;
};

// Low enough that the window's thread and the GL driver's threads come first; not so low
// that a write waits long while the author keeps the processor busy.
constexpr int BackgroundNice = 10;

std::string Key(const TQueuedWrite& write) {
    return FoldEntryName(write.Folder) + '/' + FoldEntryName(write.Entry);
}

} // namespace

void LowerThisThreadsPriority() {
    // Linux gives each thread a nice value of its own. Failing to lower it only costs speed.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), BackgroundNice);
}

TBackgroundWriter::TBackgroundWriter(std::string path, TLhaEffort effort)
    : FPath(std::move(path)), FEffort(effort), FThread([this] { Run(); }) {}

TBackgroundWriter::~TBackgroundWriter() {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
}

void TBackgroundWriter::Queue(TQueuedWrite write) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        const std::string key = Key(write);
        for (TQueuedWrite& waiting : FQueue) {
            if (Key(waiting) != key) continue;
            // It still expects what the package held before it, and now writes the latest.
            waiting.Bytes = std::move(write.Bytes);
            return;
        }
        FQueue.push_back(std::move(write));
    }
    FWake.notify_all();
}

void TBackgroundWriter::Wait() {
    std::unique_lock<std::mutex> lock(FMutex);
    FIdle.wait(lock, [this] { return FQueue.empty() && !FWriting; });
}

bool TBackgroundWriter::Busy() {
    std::lock_guard<std::mutex> lock(FMutex);
    return !FQueue.empty() || FWriting;
}

std::vector<TWriteOutcome> TBackgroundWriter::TakeOutcomes() {
    std::lock_guard<std::mutex> lock(FMutex);
    return std::exchange(FOutcomes, {});
}

void TBackgroundWriter::SetFinished(std::function<void()> finished) {
    std::lock_guard<std::mutex> lock(FMutex);
    FFinished = std::move(finished);
}

void TBackgroundWriter::Run() {
    LowerThisThreadsPriority();
    std::unique_lock<std::mutex> lock(FMutex);
    for (;;) {
        FWake.wait(lock, [this] { return FStop || !FQueue.empty(); });
        // Stopping still makes every write that was queued.
        if (FQueue.empty()) return;
        TQueuedWrite write = std::move(FQueue.front());
        FQueue.pop_front();
        FWriting = true;
        lock.unlock();
        std::optional<TWriteOutcome> outcome;
        try {
            Write(write);
        } catch (const EWriteConflict& conflict) {
            outcome = TWriteOutcome{write, true, conflict.Theirs, {}};
        } catch (const std::bad_alloc&) {
            outcome = TWriteOutcome{write, false, {}, OutOfMemoryMessage()};
        } catch (const std::exception& e) {
            outcome = TWriteOutcome{write, false, {}, e.what()};
        }
        lock.lock();
        if (outcome) {
            FoldLater(*outcome);
            FOutcomes.push_back(std::move(*outcome));
        }
        FWriting = false;
        if (FQueue.empty()) FIdle.notify_all();
        const std::function<void()> finished = FFinished;
        lock.unlock();
        if (finished) finished();
        lock.lock();
    }
}

void TBackgroundWriter::Write(TQueuedWrite& write) {
    // Compressed before the lock is taken: other programs may go on meanwhile.
    const std::string& bytes = *write.Bytes;
    const std::vector<uint8_t> packed =
        LhaCompress(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), FEffort);
    if (!FFile) {
        // The store would make an empty package where the file went.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(FPath, ec))
            throw EStreamError("Package \"" + FPath +
                               "\" is gone: it was deleted or moved "
                               "while it was open. Use File > Save As to keep the game.");
        FFile = std::make_unique<TDataFile>(FPath);
    }
    TDataFile::THold hold(*FFile, true);
    std::optional<std::string> stored;
    TMemoryStream held;
    if (FFile->ReadEntry(write.Folder, write.Entry, held) >= 0) stored = held.AsString();
    if (stored == bytes) return;
    const bool expected = stored ? write.Expected && *stored == *write.Expected : !write.Expected;
    if (!expected) throw EWriteConflict{std::move(stored)};
    FFile->WriteRawEntry(write.Folder, write.Entry, static_cast<int32_t>(packed.size()),
                         packed.data());
}

void TBackgroundWriter::FoldLater(TWriteOutcome& outcome) {
    const std::string key = Key(outcome.Write);
    for (auto it = FQueue.begin(); it != FQueue.end();) {
        if (Key(*it) == key) {
            outcome.Write.Bytes = std::move(it->Bytes);
            it = FQueue.erase(it);
        } else {
            ++it;
        }
    }
}
