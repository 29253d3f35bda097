#pragma once
// Writes of large entries (the world document, rewritten whole on every change of the scene)
// off the main thread: compressing megabytes takes far longer than the edit that asked for
// it. One writer thread per package takes the writes in the order they were queued, each
// checked under the package's write lock against the bytes the editor last knew there, as the
// main thread's writes are; what it cannot write (the entry changed meanwhile, a failure) it
// hands back as an outcome, for the main thread to ask the author about.
#include "editor/EntryBytes.h"
#include "package/lha.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TDataFile;

// Called first on a thread that works behind the author's back (writes, the problem check):
// when both want the processor, the window and the drawing go first.
void LowerThisThreadsPriority();

struct TQueuedWrite {
    std::string Folder;
    std::string Entry;
    // What the package holds when the write may go ahead (none: no such entry).
    TEntryBytes Expected;
    std::shared_ptr<const std::string> Bytes;
};

// A write that did not happen: the entry held Theirs instead of what was expected, or the
// write failed with Error. Bytes are the last ones queued for the entry; the writes queued
// for it after the first that could not be written are folded in.
struct TWriteOutcome {
    TQueuedWrite Write;
    bool Conflict = false;
    std::optional<std::string> Theirs;
    std::string Error;
};

class TBackgroundWriter {
public:
    // Writes into the package file at path (never creating it), compressing with effort.
    TBackgroundWriter(std::string path, TLhaEffort effort);
    // Finishes every queued write first.
    ~TBackgroundWriter();
    TBackgroundWriter(const TBackgroundWriter&) = delete;
    TBackgroundWriter& operator=(const TBackgroundWriter&) = delete;

    const std::string& Path() const { return FPath; }
    // A write of an entry that is still waiting takes the new bytes in its place: only the
    // latest version of an entry is worth compressing.
    void Queue(TQueuedWrite write);
    // Until every queued write has been made (or handed back).
    void Wait();
    bool Busy();
    std::vector<TWriteOutcome> TakeOutcomes();
    // Called on the writer thread after each write it finished or handed back.
    void SetFinished(std::function<void()> finished);

private:
    void Run();
    void Write(TQueuedWrite& write);
    // Moves the later writes of the entry into outcome (the entry waits for the author).
    void FoldLater(TWriteOutcome& outcome);

    std::string FPath;
    TLhaEffort FEffort;
    std::unique_ptr<TDataFile> FFile; // the writer thread's own store of the package
    std::mutex FMutex;
    std::condition_variable FWake, FIdle;
    std::deque<TQueuedWrite> FQueue;
    std::vector<TWriteOutcome> FOutcomes;
    std::function<void()> FFinished;
    bool FWriting = false;
    bool FStop = false;
    std::thread FThread;
};
