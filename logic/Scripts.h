#pragma once
// Scripts: Lua 5.4 chunks from the package's "scripts" folder, run to their end inside an
// event. Each run gets a fresh Lua state holding only the safe libraries and the game's API
// (table "game"); a host gives the API its meaning, so the sandbox has no door to the world
// other than the host. Limits: instructions per run, and memory for all runs of a game (runs
// nest when a script runs an event that runs a script).
#include "logic/GameVariables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// What a script may do to the game. Each call answers false when what it names does not
// exist (no such world item, item document, scene or event); the script then fails with an
// error naming it.
class TScriptHost {
public:
    virtual ~TScriptHost() = default;
    // World items of the current scene, by their id.
    virtual bool GetVisible(int32_t id, bool& visible) = 0;
    virtual bool SetVisible(int32_t id, bool visible) = 0;
    virtual bool GetPosition(int32_t id, std::array<double, 3>& position) = 0;
    virtual bool SetPosition(int32_t id, const std::array<double, 3>& position) = 0;
    // Red, green and blue from 0 to 255.
    virtual bool GetColour(int32_t id, std::array<int32_t, 3>& colour) = 0;
    virtual bool SetColour(int32_t id, const std::array<int32_t, 3>& colour) = 0;
    // The inventory, by item-events number.
    virtual bool InInventory(int32_t item) = 0;
    virtual bool AddToInventory(int32_t item) = 0;
    virtual bool RemoveFromInventory(int32_t item) = 0;
    virtual void ShowText(const std::string& text) = 0;
    // Starts the sound of a world item, as "play sound:" does.
    virtual bool PlaySound(int32_t id) = 0;
    virtual bool GotoScene(const std::string& id) = 0;
    virtual bool RunEvent(int32_t number) = 0;
    virtual TGameVariables& Variables() = 0;
    // A line for the log (print).
    virtual void Print(const std::string& text) = 0;
};

struct TScriptLimits {
    uint64_t Instructions = 10'000'000;
    size_t Memory = 16 * 1024 * 1024;
};

enum class TScriptStatus { Ok, CompileError, RuntimeError, InstructionLimit, MemoryLimit };

struct TScriptResult {
    TScriptStatus Status = TScriptStatus::Ok;
    // Why it stopped, with the script's name and line ("door.lua:3: ..."); "" when it ran.
    std::string Message;
    // The script returned true (a check asks this).
    bool ReturnedTrue = false;
};

class TScriptRunner {
public:
    explicit TScriptRunner(TScriptLimits limits = {}) : FLimits(limits) {}
    // Compiles and runs source as the script name (its package entry name). Never raises:
    // every failure is in the result.
    TScriptResult Run(TScriptHost& host, const std::string& name, const std::string& source);
    // The memory the runs in progress hold; 0 between runs.
    size_t MemoryInUse() const { return FMemoryInUse; }
    const TScriptLimits& Limits() const { return FLimits; }

    // "" when source compiles as Lua text, else the compiler's message ("name:line: ...").
    static std::string CheckSyntax(const std::string& name, const std::string& source);

    // Used by the allocator and the instruction hook.
    struct TRun;

private:
    TScriptLimits FLimits;
    size_t FMemoryInUse = 0;
};

// The log line for a run that did not end well; "" for one that did.
std::string ScriptFailureText(const std::string& name, const TScriptResult& result);
