/*
 * Runs one Lua script per call in a fresh interpreter whose allocator and count hook enforce the
 * runner's memory and instruction limits, with globals cut down to a sandbox plus a "game" table
 * of calls into a TScriptHost. Run creates the state with Allocate and a TRun as its user data,
 * installs CountHook, opens the sandbox under protection, then compiles and runs the source and
 * maps how it ended to a TScriptStatus and message. Every API function finds the run through
 * RunOf, does its host work inside Guarded, and raises a failure as a Lua error only after Guarded
 * has returned. FMemoryInUse is shared by every run of one runner.
 */
#include "logic/Scripts.h"

#include "xml/Strlib.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

// Lua reports errors with longjmp, which skips C++ destructors: the functions Lua calls keep
// no object with a destructor in a frame that a Lua error can leave. C++ work runs in
// Guarded, whose objects are gone before the error is raised, and its message waits in the
// run's record.
struct TScriptRunner::TRun {
    // Runner supplies the limits; Host serves every call in the game table.
    TScriptRunner* Runner = nullptr;
    TScriptHost* Host = nullptr;
    lua_State* State = nullptr;
    // Executed instructions in steps of HookInterval, plus one per BytesPerInstruction bytes of
    // growth counted by Allocate.
    uint64_t Instructions = 0;
    // Set when the limit is first passed; from then on the hook fires at every instruction.
    bool InstructionLimitHit = false;
    // The hook is raising the limit's error, whose message needs memory.
    bool Raising = false;
    // Set by Allocate when a request would pass the memory limit.
    bool MemoryLimitHit = false;
    // A caught C++ failure's message, kept here while Guarded's frame is gone; the API functions
    // read it empty as the host's plain "no".
    std::string Error;
    // The memory of every run of the runner, nested ones included.
    size_t* InUse = nullptr;
};

namespace {

using TRun = TScriptRunner::TRun;

// Until the limit is passed the hook fires once per 1000 instructions and counts them all at once.
constexpr int HookInterval = 1000;
// Copying memory is work the instruction count does not see (a loop that appends to a long
// string copies it at every step): each allocation counts one instruction per this many
// bytes.
constexpr size_t BytesPerInstruction = 64;
// Name of the global table holding ApiFunctions.
constexpr const char* ApiTable = "game";

// Lua's allocator: frees on nsize 0, refuses growth past the memory limit or past the instruction
// limit, and keeps *InUse equal to the bytes held; returning nullptr makes Lua raise a memory
// error.
void* Allocate(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* run = static_cast<TRun*>(ud);
    // Without a block, osize tells the kind of object, not a size.
    const size_t old = ptr ? osize : 0;
    size_t& inUse = *run->InUse;
    if (nsize == 0) {
        std::free(ptr);
        inUse -= old;
        return nullptr;
    }
    const size_t limit = run->Runner->Limits().Memory;
    // limit - min(inUse, limit) is the room left and cannot wrap; e.g. limit 1000, inUse 900, a
    // block growing from 50 to 200 asks 150 more than the 100 left and is refused. Shrinking
    // always passes.
    if (nsize > old && nsize - old > limit - std::min(inUse, limit)) {
        run->MemoryLimitHit = true;
        return nullptr;
    }
    // The hook raises the error at the next instruction it sees; until then a run past its
    // work limit gets no more memory.
    if (nsize > old) run->Instructions += (nsize - old) / BytesPerInstruction;
    // While Raising, the hook's error message may still get memory past the instruction limit.
    if (run->Instructions > run->Runner->Limits().Instructions && nsize > old && !run->Raising)
        return nullptr;
    void* block = std::realloc(ptr, nsize);
    // On failure realloc keeps the old block, so inUse stays as it was.
    if (!block) return nullptr;
    inUse = inUse - old + nsize;
    return block;
}

// The TRun is the allocator's user data, so every API function can reach it from the bare
// lua_State.
TRun& RunOf(lua_State* L) {
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return *static_cast<TRun*>(ud);
}

// Counts instructions; past the limit it fires at every instruction, so that a script that
// catches the error with pcall fails again at its next step outside it.
void CountHook(lua_State* L, lua_Debug* ar) {
    // Any instruction after a raise means the message was built, so Allocate holds growth back
    // again.
    TRun& run = RunOf(L);
    run.Raising = false;
    // Once the limit is hit the hook runs at every instruction, so it adds 1 rather than
    // HookInterval.
    run.Instructions += run.InstructionLimitHit ? 1 : HookInterval;
    if (run.Instructions <= run.Runner->Limits().Instructions) return;
    if (!run.InstructionLimitHit) {
        run.InstructionLimitHit = true;
        // Count 1 makes the hook fire at every following instruction.
        lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
    }
    // Fills ar with the chunk name and current line for the message.
    lua_getinfo(L, "Sl", ar);
    run.Raising = true;
    // luaL_error longjmps out of the hook; the limit is clamped to int for the %d format.
    luaL_error(L, "%s:%d: it ran more than %d instructions, the most a script may run",
               ar->short_src, ar->currentline,
               static_cast<int>(std::min<uint64_t>(run.Runner->Limits().Instructions,
                                                   std::numeric_limits<int>::max())));
}

// Runs f, catching what C++ raises; false with the message in run.Error.
template <class F> bool Guarded(TRun& run, F&& f) {
    // No exception may cross Lua's C frames; catching here lets the caller raise the message once
    // f's objects are destroyed.
    try {
        return f();
    } catch (const std::exception& e) {
        run.Error = e.what();
    } catch (...) {
        run.Error = "unknown failure";
    }
    return false;
}

// Raises the run's error as a Lua error at the script's line.
int RaiseRunError(lua_State* L) {
    // The message goes through "%s", so a '%' inside it is not read as a format; run.Error lives
    // in Run's frame, so the pointer stays valid.
    return luaL_error(L, "%s", RunOf(L).Error.c_str());
}

int32_t CheckId(lua_State* L, int arg) {
    const lua_Integer id = luaL_checkinteger(L, arg);
    // Values outside int32 are argument errors, e.g. 2147483648, rather than being cut short by
    // the cast.
    if (id < std::numeric_limits<int32_t>::min() || id > std::numeric_limits<int32_t>::max())
        luaL_argerror(L, arg, "number out of range");
    return static_cast<int32_t>(id);
}

// The error a host's "no" gets: what was asked for does not exist.
int NotFound(lua_State* L, const char* what, int32_t id) {
    // Gives e.g. "world item 7 does not exist".
    return luaL_error(L, "%s %d does not exist", what, static_cast<int>(id));
}

int ApiVisible(lua_State* L) {
    const int32_t id = CheckId(L, 1);
    TRun& run = RunOf(L);
    bool visible = false;
    if (!Guarded(run, [&] { return run.Host->GetVisible(id, visible); }))
        return run.Error.empty() ? NotFound(L, "world item", id) : RaiseRunError(L);
    lua_pushboolean(L, visible);
    return 1;
}

int ApiSetVisible(lua_State* L) {
    const int32_t id = CheckId(L, 1);
    // Only a real boolean is accepted; nil or 0 is an argument error rather than false.
    luaL_checktype(L, 2, LUA_TBOOLEAN);
    const bool visible = lua_toboolean(L, 2);
    TRun& run = RunOf(L);
    if (!Guarded(run, [&] { return run.Host->SetVisible(id, visible); }))
        return run.Error.empty() ? NotFound(L, "world item", id) : RaiseRunError(L);
    return 0;
}

int ApiPosition(lua_State* L) {
    const int32_t id = CheckId(L, 1);
    TRun& run = RunOf(L);
    std::array<double, 3> p{};
    if (!Guarded(run, [&] { return run.Host->GetPosition(id, p); }))
        return run.Error.empty() ? NotFound(L, "world item", id) : RaiseRunError(L);
    // Three results in the array's order.
    for (double v : p) lua_pushnumber(L, v);
    return 3;
}

int ApiSetPosition(lua_State* L) {
    const int32_t id = CheckId(L, 1);
    std::array<double, 3> p{};
    for (int i = 0; i < 3; ++i) {
        p[static_cast<size_t>(i)] = luaL_checknumber(L, 2 + i);
        // NaN and infinities are refused before the host sees them.
        if (!std::isfinite(p[static_cast<size_t>(i)]))
            luaL_argerror(L, 2 + i, "not a finite number");
    }
    TRun& run = RunOf(L);
    if (!Guarded(run, [&] { return run.Host->SetPosition(id, p); }))
        return run.Error.empty() ? NotFound(L, "world item", id) : RaiseRunError(L);
    return 0;
}

int ApiColour(lua_State* L) {
    const int32_t id = CheckId(L, 1);
    TRun& run = RunOf(L);
    std::array<int32_t, 3> c{};
    if (!Guarded(run, [&] { return run.Host->GetColour(id, c); }))
        return run.Error.empty() ? NotFound(L, "world item", id) : RaiseRunError(L);
    for (int32_t v : c) lua_pushinteger(L, v);
    return 3;
}

int ApiSetColour(lua_State* L) {
    const int32_t id = CheckId(L, 1);
    std::array<int32_t, 3> c{};
    for (int i = 0; i < 3; ++i) {
        const lua_Integer v = luaL_checkinteger(L, 2 + i);
        // Each channel is checked before the cast, so 256 or -1 is an argument error, not a
        // wrapped value.
        if (v < 0 || v > 255) luaL_argerror(L, 2 + i, "a colour channel runs from 0 to 255");
        c[static_cast<size_t>(i)] = static_cast<int32_t>(v);
    }
    TRun& run = RunOf(L);
    if (!Guarded(run, [&] { return run.Host->SetColour(id, c); }))
        return run.Error.empty() ? NotFound(L, "world item", id) : RaiseRunError(L);
    return 0;
}

int ApiHas(lua_State* L) {
    const int32_t item = CheckId(L, 1);
    TRun& run = RunOf(L);
    bool has = false;
    // InInventory returns its answer rather than success, so the comma expression makes the lambda
    // true; only a thrown exception fails here.
    if (!Guarded(run, [&] { return has = run.Host->InInventory(item), true; }))
        return RaiseRunError(L);
    lua_pushboolean(L, has);
    return 1;
}

int ApiGive(lua_State* L) {
    const int32_t item = CheckId(L, 1);
    TRun& run = RunOf(L);
    if (!Guarded(run, [&] { return run.Host->AddToInventory(item); }))
        return run.Error.empty() ? NotFound(L, "item", item) : RaiseRunError(L);
    return 0;
}

int ApiTake(lua_State* L) {
    const int32_t item = CheckId(L, 1);
    TRun& run = RunOf(L);
    bool taken = false;
    // A false from RemoveFromInventory means the item was not held and goes back to the script
    // instead of being raised.
    if (!Guarded(run, [&] { return taken = run.Host->RemoveFromInventory(item), true; }))
        return RaiseRunError(L);
    lua_pushboolean(L, taken);
    return 1;
}

int ApiSay(lua_State* L) {
    size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    TRun& run = RunOf(L);
    // The length from Lua keeps any zero bytes inside the text.
    if (!Guarded(run, [&] { return run.Host->ShowText(std::string(text, size)), true; }))
        return RaiseRunError(L);
    return 0;
}

int ApiPlaySound(lua_State* L) {
    const int32_t id = CheckId(L, 1);
    TRun& run = RunOf(L);
    if (!Guarded(run, [&] { return run.Host->PlaySound(id); }))
        return run.Error.empty() ? NotFound(L, "world item", id) : RaiseRunError(L);
    return 0;
}

int ApiGotoScene(lua_State* L) {
    size_t size = 0;
    const char* id = luaL_checklstring(L, 1, &size);
    TRun& run = RunOf(L);
    if (!Guarded(run, [&] { return run.Host->GotoScene(std::string(id, size)); }))
        return run.Error.empty() ? luaL_error(L, "scene %s does not exist", id) : RaiseRunError(L);
    return 0;
}

int ApiRunEvent(lua_State* L) {
    const int32_t number = CheckId(L, 1);
    TRun& run = RunOf(L);
    if (!Guarded(run, [&] { return run.Host->RunEvent(number); }))
        return run.Error.empty() ? NotFound(L, "event", number) : RaiseRunError(L);
    return 0;
}

int ApiGet(lua_State* L) {
    size_t size = 0;
    const char* name = luaL_checklstring(L, 1, &size);
    TRun& run = RunOf(L);
    const TGameValue* value = nullptr;
    if (!Guarded(run,
                 [&] { return value = run.Host->Variables().Find(std::string(name, size)), true; }))
        return RaiseRunError(L);
    if (!value) {
        lua_pushnil(L);
    } else if (!value->IsNumber) {
        lua_pushlstring(L, value->Text.data(), value->Text.size());
    } else {
        // Whole numbers come back as integers, so that they print without ".0".
        const double n = value->Number;
        // Trace: 3.0 comes back as integer 3, 2.5 and 1e16 as floats; the 9e15 bound stays below
        // 2^53, where every integer is exact.
        if (std::floor(n) == n && std::fabs(n) < 9.0e15)
            lua_pushinteger(L, static_cast<lua_Integer>(n));
        else
            lua_pushnumber(L, n);
    }
    return 1;
}

int ApiSet(lua_State* L) {
    size_t size = 0;
    const char* name = luaL_checklstring(L, 1, &size);
    const int type = lua_type(L, 2);
    // Every check that may raise a Lua error runs before Guarded, whose std::string objects a
    // longjmp would skip; booleans, tables and functions are refused.
    if (type != LUA_TNUMBER && type != LUA_TSTRING && type != LUA_TNIL)
        luaL_argerror(L, 2, "a game variable holds a number or a string (nil removes it)");
    double number = 0.0;
    const char* text = nullptr;
    size_t textSize = 0;
    if (type == LUA_TNUMBER)
        number = lua_tonumber(L, 2);
    else if (type == LUA_TSTRING)
        text = lua_tolstring(L, 2, &textSize);
    TRun& run = RunOf(L);
    const bool ok = Guarded(run, [&] {
        const std::string key(name, size);
        TGameVariables& vars = run.Host->Variables();
        // Removal reports nothing, so removing an unknown name succeeds.
        if (type == LUA_TNIL) return vars.Remove(key), true;
        if (type == LUA_TNUMBER ? vars.SetNumber(key, number)
                                : vars.SetText(key, std::string(text, textSize)))
            return true;
        // The setters report failure only as false; this message is raised after Guarded returns.
        run.Error = "game variable \"" + key +
                    "\" cannot be set (a name is a letter or _ "
                    "followed by letters, digits and _; a number must be finite; a text and the "
                    "number of variables have their limits)";
        return false;
    });
    return ok ? 0 : RaiseRunError(L);
}

int ApiPrint(lua_State* L) {
    const int n = lua_gettop(L);
    // Only numbers and strings are shown as they are: tostring could run a script's own
    // metamethod outside the limits' reach here.
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int i = 1; i <= n; ++i) {
        if (i > 1) luaL_addchar(&b, '\t');
        if (lua_type(L, i) == LUA_TSTRING || lua_type(L, i) == LUA_TNUMBER) {
            lua_pushvalue(L, i);
            // luaL_addvalue pops the copy into the buffer.
            luaL_addvalue(&b);
        } else {
            // Other values show as their type name, e.g. "table" or "nil".
            luaL_addstring(&b, luaL_typename(L, i));
        }
    }
    luaL_pushresult(&b);
    size_t size = 0;
    // The joined text is the buffer's result on top of the stack and stays there until the
    // function returns.
    const char* text = lua_tolstring(L, -1, &size);
    TRun& run = RunOf(L);
    if (!Guarded(run, [&] { return run.Host->Print(std::string(text, size)), true; }))
        return RaiseRunError(L);
    return 0;
}

// load for text only: a binary chunk could break the interpreter's own checks.
int SafeLoad(lua_State* L) {
    size_t size = 0;
    const char* chunk = luaL_checklstring(L, 1, &size);
    // The third argument, the mode, is never read: text-only is forced below.
    const char* chunkName = luaL_optstring(L, 2, "=(load)");
    const bool hasEnv = !lua_isnone(L, 4);
    // On a compile error it returns fail and the message, as the standard load does.
    if (luaL_loadbufferx(L, chunk, size, chunkName, "t") != LUA_OK) {
        luaL_pushfail(L);
        lua_insert(L, -2);
        return 2;
    }
    if (hasEnv) {
        lua_pushvalue(L, 4);
        // A loaded chunk's first upvalue is its _ENV; a chunk without one leaves env on the stack,
        // so it is popped.
        if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
    }
    return 1;
}

// The collector runs finalizers with the hooks off, where no limit reaches them: scripts may
// not set any.
int SafeSetMetatable(lua_State* L) {
    if (lua_type(L, 2) == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        // The field is read raw, so no metamethod of the script's runs during the check.
        if (lua_rawget(L, 2) != LUA_TNIL)
            return luaL_error(L, "scripts may not set finalizers (__gc)");
        lua_pop(L, 1);
    }
    // The original setmetatable, kept as upvalue 1, is moved under the arguments and called with
    // them, so its own checks still apply.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 1);
    return 1;
}

constexpr luaL_Reg ApiFunctions[] = {{"visible", ApiVisible},
                                     {"setvisible", ApiSetVisible},
                                     {"position", ApiPosition},
                                     {"setposition", ApiSetPosition},
                                     {"colour", ApiColour},
                                     {"setcolour", ApiSetColour},
                                     {"has", ApiHas},
                                     {"give", ApiGive},
                                     {"take", ApiTake},
                                     {"say", ApiSay},
                                     {"playsound", ApiPlaySound},
                                     {"gotoscene", ApiGotoScene},
                                     {"runevent", ApiRunEvent},
                                     {"get", ApiGet},
                                     {"set", ApiSet},
                                     {nullptr, nullptr}};

// Opens the safe libraries and the API; run protected, so that running out of memory here is
// an error like any other.
int OpenSandbox(lua_State* L) {
    const luaL_Reg libraries[] = {{LUA_GNAME, luaopen_base},
                                  {LUA_STRLIBNAME, luaopen_string},
                                  {LUA_TABLIBNAME, luaopen_table},
                                  {LUA_MATHLIBNAME, luaopen_math},
                                  {LUA_UTF8LIBNAME, luaopen_utf8}};
    for (const luaL_Reg& lib : libraries) {
        // luaL_requiref sets each library as a global and leaves a copy on the stack, popped here;
        // io, os, debug and package are never opened.
        luaL_requiref(L, lib.name, lib.func, 1);
        lua_pop(L, 1);
    }
    // What reaches files, other chunks' bytes or the collector's controls goes.
    lua_pushglobaltable(L);
    for (const char* name : {"dofile", "loadfile", "collectgarbage", "require"}) {
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
    lua_getfield(L, -1, "setmetatable");
    lua_pushcclosure(L, SafeSetMetatable, 1);
    lua_setfield(L, -2, "setmetatable");
    lua_pushcfunction(L, SafeLoad);
    lua_setfield(L, -2, "load");
    lua_pushcfunction(L, ApiPrint);
    lua_setfield(L, -2, "print");
    // string.dump would turn functions back into binary chunks, so it is removed from the string
    // table.
    lua_getfield(L, -1, LUA_STRLIBNAME);
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    lua_pop(L, 1);
    // Scripts call the API as e.g. game.setvisible(3, false).
    luaL_newlib(L, ApiFunctions);
    lua_setfield(L, -2, ApiTable);
    lua_pop(L, 1);
    return 0;
}

// The text of an error value without calling anything of the script's (__tostring).
std::string ErrorText(lua_State* L, int index) {
    // A table with __tostring gives "(error object is a table value)" instead of running that
    // metamethod.
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
        size_t size = 0;
        const char* text = lua_tolstring(L, index, &size);
        return std::string(text, size);
    }
    return std::string("(error object is a ") + luaL_typename(L, index) + " value)";
}

std::string MemoryText(const std::string& name, size_t limit) {
    // The limit is shown in whole KB, rounded down.
    return name + ": it needed more than " + IntToStr(static_cast<int64_t>(limit / 1024)) +
           " KB of memory, the most scripts may hold";
}

} // namespace

TScriptResult TScriptRunner::Run(TScriptHost& host, const std::string& name,
                                 const std::string& source) {
    TScriptResult result;
    TRun run;
    run.Runner = this;
    run.Host = &host;
    run.InUse = &FMemoryInUse;
    // The state itself is allocated through Allocate and counts against FMemoryInUse; a refusal
    // there ends the run as a memory failure.
    lua_State* L = lua_newstate(Allocate, &run);
    if (!L) {
        result.Status = TScriptStatus::MemoryLimit;
        result.Message = MemoryText(name, FLimits.Memory);
        return result;
    }
    run.State = L;
    // Installed before the sandbox opens, so library setup counts toward the limit too.
    lua_sethook(L, CountHook, LUA_MASKCOUNT, HookInterval);
    lua_pushcfunction(L, OpenSandbox);
    // Protected, so a memory error while opening becomes a status; any failure here is reported as
    // the memory limit.
    int status = lua_pcall(L, 0, 0, 0);
    if (status == LUA_OK) {
        // The '=' prefix makes Lua use name as it stands in messages, e.g. "door:3:".
        status = luaL_loadbufferx(L, source.data(), source.size(), ("=" + name).c_str(), "t");
        if (status != LUA_OK) {
            result.Status =
                status == LUA_ERRMEM ? TScriptStatus::MemoryLimit : TScriptStatus::CompileError;
        } else {
            // One result is kept: any truthy return sets ReturnedTrue, while none or nil leaves it
            // false.
            status = lua_pcall(L, 0, 1, 0);
            if (status == LUA_OK)
                result.ReturnedTrue = lua_toboolean(L, -1);
            else if (run.Instructions > FLimits.Instructions)
                result.Status = TScriptStatus::InstructionLimit;
            else if (status == LUA_ERRMEM)
                result.Status = TScriptStatus::MemoryLimit;
            else
                result.Status = TScriptStatus::RuntimeError;
        }
    } else {
        result.Status = TScriptStatus::MemoryLimit;
    }
    if (result.Status == TScriptStatus::MemoryLimit)
        result.Message = MemoryText(name, FLimits.Memory);
    else if (result.Status == TScriptStatus::InstructionLimit && status == LUA_ERRMEM)
        result.Message = name + ": it ran more than " +
                         IntToStr(static_cast<int64_t>(FLimits.Instructions)) +
                         " instructions, the most a script may run";
    else if (result.Status != TScriptStatus::Ok)
        result.Message = ErrorText(L, -1);
    // Frees the state's blocks through Allocate, which subtracts them from FMemoryInUse.
    lua_close(L);
    return result;
}

std::string TScriptRunner::CheckSyntax(const std::string& name, const std::string& source) {
    // Only compiles, never runs, so a plain state without the runner's allocator or limits serves;
    // an empty result means the source compiles.
    lua_State* L = luaL_newstate();
    if (!L) return name + ": out of memory";
    std::string message;
    if (luaL_loadbufferx(L, source.data(), source.size(), ("=" + name).c_str(), "t") != LUA_OK)
        message = ErrorText(L, -1);
    lua_close(L);
    return message;
}

std::string ScriptFailureText(const std::string& name, const TScriptResult& result) {
    // Ok gives empty text; every failure other than a compile error reads as "stopped".
    switch (result.Status) {
    case TScriptStatus::Ok:
        return {};
    case TScriptStatus::CompileError:
        return "script " + name + " does not compile: " + result.Message;
    default:
        return "script " + name + " stopped: " + result.Message;
    }
}
