#include "log/Logger.h"

#include "common/Errors.h"

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <locale.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::unique_ptr<TLogger>& Instance() {
    static std::unique_ptr<TLogger> logger;
    return logger;
}

// The time of day in the user's long time format, without touching the program's locale
// (numbers must keep their decimal point).
std::string TimeOfDay() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    size_t n = 0;
    if (locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0))) {
        n = strftime_l(text, sizeof text, "%X", &local, user);
        freelocale(user);
    }
    if (n == 0) n = std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return std::string(text, n);
}

std::string ProgramName(const std::string& programPath) {
    return fs::path(programPath).filename().string();
}

} // namespace

std::string LogPathBesideProgram(const std::string& programPath) {
    return programPath + ".log";
}

std::string LogPathInStateDir(const std::string& programPath) {
    fs::path base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/') {
        base = state;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = fs::path(home) / ".local" / "state";
    } else {
        return "";
    }
    std::string name = ProgramName(programPath);
    return (base / name / (name + ".log")).string();
}

TLogger::TLogger(const std::string& path) : TFileStream(path, TFileMode::Create), Where(path) {}

TLogger::TLogger(int fd) : TFileStream(fd) {}

std::unique_ptr<TLogger> TLogger::Open(const std::string& programPath) {
    std::unique_ptr<TLogger> logger;
    try {
        logger.reset(new TLogger(LogPathBesideProgram(programPath)));
    } catch (const EStreamError&) {
        // A read-only program folder must not stop the program.
        std::string fallback = LogPathInStateDir(programPath);
        try {
            if (fallback.empty()) throw EStreamError("no state directory");
            std::error_code ignored;
            fs::create_directories(fs::path(fallback).parent_path(), ignored);
            logger.reset(new TLogger(fallback));
        } catch (const EStreamError&) {
            logger.reset(new TLogger(STDERR_FILENO));
        }
    }
    logger->Log("Starting Application", "Initialization");
    return logger;
}

TLogger::~TLogger() {
    try {
        Log("Terminating Application", "Finalization");
    } catch (const EVrwError&) {
        // Nothing is left to report a failing log to.
    }
}

namespace {
// Text from documents reaches the log: a line break in it would forge a line of its own, so
// control characters are written as escapes ("\x0D").
std::string Escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}
} // namespace

std::string TLogger::FormatLine(const std::string& time, const std::string& message,
                                const std::string& source) {
    return "STATUS INFO : @ " + time + " MSG : " + Escaped(message) + " IN : " + Escaped(source) +
           "\r\n";
}

void TLogger::Log(const std::string& message, const std::string& source) {
    // One write per line, so that lines from a dying program are whole.
    WriteString(FormatLine(TimeOfDay(), message, source));
}

void SetProgramLogger(std::unique_ptr<TLogger> logger) {
    Instance() = std::move(logger);
}

TLogger* ProgramLogger() {
    return Instance().get();
}

void Log(const std::string& message, const std::string& source) {
    if (TLogger* logger = ProgramLogger()) {
        try {
            logger->Log(message, source);
        } catch (const EVrwError&) {
            // A full disk must not take the game down with it.
        }
    }
}

TLogSession::TLogSession(const std::string& programPath) {
    SetProgramLogger(TLogger::Open(programPath));
}

TLogSession::~TLogSession() {
    SetProgramLogger(nullptr);
}

std::string ExecutablePath(const char* argv0) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) self.clear();
    if (!argv0 || !*argv0) return self.empty() ? "program" : self.string();
    // The name the program was started by counts, not the file a link leads to: a link named
    // mygame plays mygame.VRW and writes mygame.log beside the link.
    const fs::path given(argv0);
    if (given.has_parent_path()) {
        fs::path absolute = fs::absolute(given, ec);
        return ec ? given.string() : absolute.lexically_normal().string();
    }
    // Found on the search path: the first folder there that holds that name.
    if (const char* path = std::getenv("PATH")) {
        std::string folders = path;
        for (size_t start = 0; start <= folders.size();) {
            size_t end = folders.find(':', start);
            if (end == std::string::npos) end = folders.size();
            const fs::path candidate =
                fs::path(end > start ? folders.substr(start, end - start) : ".") / given;
            if (::access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate, ec))
                return fs::absolute(candidate, ec).lexically_normal().string();
            start = end + 1;
        }
    }
    return self.empty() ? given.string() : (self.parent_path() / given).string();
}
