#pragma once
// The trace log: one line per event, written through to the file at once, so the log shows
// how far a program got even when it dies.
#include "common/Stream.h"

#include <memory>
#include <string>

class TLogger : public TFileStream {
public:
    // Opens (replacing) the log for the program whose executable is at programPath: the
    // executable's path plus ".log". When that file cannot be created the log goes to the
    // user's state directory ($XDG_STATE_HOME or ~/.local/state, in a folder named after the
    // program), and when that fails too, to standard error. Writes the first line.
    static std::unique_ptr<TLogger> Open(const std::string& programPath);
    // Writes the last line.
    ~TLogger() override;

    void Log(const std::string& message, const std::string& source);
    // Where the lines go: a file path, or "" for standard error.
    const std::string& LogPath() const { return Where; }

    // The line as written, without the time's variability: exposed for tests.
    static std::string FormatLine(const std::string& time, const std::string& message,
                                  const std::string& source);

private:
    TLogger(const std::string& path);
    explicit TLogger(int fd);
    std::string Where;
};

// The log file a program at programPath writes first: beside the executable.
std::string LogPathBesideProgram(const std::string& programPath);
// The fallback: the user's state directory, in a folder named after the program.
std::string LogPathInStateDir(const std::string& programPath);

// The one program-wide logger. Program entries create it first thing and release it last;
// Log() does nothing while there is none (tests, tools).
void SetProgramLogger(std::unique_ptr<TLogger> logger);
TLogger* ProgramLogger();
void Log(const std::string& message, const std::string& source);

// RAII for program entries: opens the program-wide log and closes it on the way out.
class TLogSession {
public:
    explicit TLogSession(const std::string& programPath);
    ~TLogSession();
    TLogSession(const TLogSession&) = delete;
    TLogSession& operator=(const TLogSession&) = delete;
};

// The absolute path the program was started by (argv0, looked up on PATH when it names no
// folder), not the file a link to it leads to; the system's answer when argv0 is missing.
std::string ExecutablePath(const char* argv0);
