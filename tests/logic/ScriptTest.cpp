// The script sandbox with a host that records what scripts ask of the game.
#include "logic/Scripts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

using testing::HasSubstr;

namespace {

// A world of two items (ids 5 and 6), item documents 1 to 3, scenes "1" and "2", events 7.
class TFakeHost : public TScriptHost {
public:
    // Items default to visible at (1, 2, 3) with colour (10, 20, 30); item 6 is hidden at (0, 0,
    // -5) and coloured (255, 0, 0).
    struct TItem {
        bool Visible = true;
        std::array<double, 3> Position{1, 2, 3};
        std::array<int32_t, 3> Colour{10, 20, 30};
    };
    std::map<int32_t, TItem> Items{{5, {}}, {6, {false, {0, 0, -5}, {255, 0, 0}}}};
    std::vector<int32_t> Inventory{2};
    std::vector<std::string> Calls;
    TGameVariables Vars;
    bool Throw = false;

    bool GetVisible(int32_t id, bool& visible) override {
        // A false return for an unknown id is what the runner turns into "world item N does not
        // exist".
        if (!Items.count(id)) return false;
        visible = Items[id].Visible;
        return true;
    }
    bool SetVisible(int32_t id, bool visible) override {
        if (!Items.count(id)) return false;
        Items[id].Visible = visible;
        return true;
    }
    bool GetPosition(int32_t id, std::array<double, 3>& p) override {
        if (!Items.count(id)) return false;
        p = Items[id].Position;
        return true;
    }
    bool SetPosition(int32_t id, const std::array<double, 3>& p) override {
        if (!Items.count(id)) return false;
        Items[id].Position = p;
        return true;
    }
    bool GetColour(int32_t id, std::array<int32_t, 3>& c) override {
        if (!Items.count(id)) return false;
        c = Items[id].Colour;
        return true;
    }
    bool SetColour(int32_t id, const std::array<int32_t, 3>& c) override {
        if (!Items.count(id)) return false;
        Items[id].Colour = c;
        return true;
    }
    bool InInventory(int32_t item) override {
        return std::find(Inventory.begin(), Inventory.end(), item) != Inventory.end();
    }
    bool AddToInventory(int32_t item) override {
        // Only item documents 1 to 3 exist, so giving item 9 fails.
        if (item < 1 || item > 3) return false;
        Inventory.push_back(item);
        return true;
    }
    bool RemoveFromInventory(int32_t item) override {
        auto found = std::find(Inventory.begin(), Inventory.end(), item);
        if (found == Inventory.end()) return false;
        Inventory.erase(found);
        return true;
    }
    void ShowText(const std::string& text) override { Calls.push_back("say " + text); }
    bool PlaySound(int32_t id) override {
        // The call is recorded before the check, so the failing case still lists "sound 99".
        Calls.push_back("sound " + std::to_string(id));
        return Items.count(id) > 0;
    }
    bool GotoScene(const std::string& id) override {
        Calls.push_back("scene " + id);
        // The id arrives as text; a number in the script, as in gotoscene(1), reaches the host as
        // "1".
        return id == "1" || id == "2";
    }
    bool RunEvent(int32_t number) override {
        // The throw happens before the call is recorded, imitating a failure inside the game.
        if (Throw) throw std::runtime_error("Package entry \"events/7.xml\": damaged");
        Calls.push_back("event " + std::to_string(number));
        return number == 7;
    }
    TGameVariables& Variables() override { return Vars; }
    void Print(const std::string& text) override { Calls.push_back("print " + text); }
};

// Calls defaults to empty and ReturnsTrue to true; an Error means the run must fail with that text
// in its message.
struct TApiCase {
    const char* Name;
    const char* Script;
    std::vector<std::string> Calls{};
    bool ReturnsTrue = true;
    const char* Error = nullptr; // part of the message when the run fails
};

// Each script returns true when what it read back is what it expected.
const TApiCase ApiCases[] = {
    {"visibility is read and written",
     "game.setvisible(5, false) game.setvisible(6, true)\n"
     "return game.visible(5) == false and game.visible(6) == true"},
    {"position is read and written",
     "local x, y, z = game.position(6)\n"
     "game.setposition(6, x + 1, y, z * 2)\n"
     "local a, b, c = game.position(6) return a == 1 and b == 0 and c == -10"},
    {"colour is read and written",
     "local r, g, b = game.colour(6) game.setcolour(5, b, g, r)\n"
     "local x, y, z = game.colour(5) return x == 0 and y == 0 and z == 255 and r == 255"},
    {"a colour channel outside 0..255 is an error",
     "game.setcolour(5, 0, 256, 0)",
     {},
     false,
     "bad argument #3 to 'setcolour'"},
    {"the inventory is asked and changed",
     "local had = game.has(2) game.give(3) local took = game.take(2)\n"
     "return had and took and game.has(3) and not game.has(2) and not game.take(2)"},
    {"giving an item without a document fails",
     "game.give(9)",
     {},
     false,
     "s.lua:1: item 9 does not exist"},
    {"a text is shown", "game.say('The door creaks.') return true", {"say The door creaks."}},
    {"a sound starts", "game.playsound(6) return true", {"sound 6"}},
    {"a sound of a missing item fails",
     "game.playsound(99)",
     {"sound 99"},
     false,
     "world item 99 does not exist"},
    {"the scene changes",
     "game.gotoscene('2') game.gotoscene(1) return true",
     {"scene 2", "scene 1"}},
    {"a missing scene fails", "game.gotoscene('x')", {"scene x"}, false, "scene x does not exist"},
    {"an event runs", "game.runevent(7) return true", {"event 7"}},
    {"a missing event fails at its line",
     "\n\ngame.runevent(8)",
     {"event 8"},
     false,
     "s.lua:3: event 8 does not exist"},
    {"a missing world item fails",
     "game.visible(42)",
     {},
     false,
     "s.lua:1: world item 42 does not exist"},
    {"an id that is no whole number fails",
     "game.visible(1.5)",
     {},
     false,
     "number has no integer representation"},
    {"game variables keep numbers and strings",
     "game.set('count', 3) game.set('door', 'open') game.set('half', 0.5)\n"
     "return game.get('count') == 3 and math.type(game.get('count')) == 'integer' and\n"
     "  game.get('door') == 'open' and game.get('half') == 0.5 and game.get('none') == nil"},
    {"setting nil removes a variable",
     "game.set('a', 1) game.set('a', nil) return game.get('a') == nil"},
    {"a variable name must be a name", "game.set('no name', 1)", {}, false, "cannot be set"},
    {"a variable holds no table", "game.set('t', {})", {}, false, "bad argument #2 to 'set'"},
    {"print goes to the log", "print('n =', 4, nil, {}) return true", {"print n =\t4\tnil\ttable"}},
    {"a script that returns nothing answers no", "local x = 1", {}, false},
    {"a script that returns false answers no", "return false", {}, false},
};

// Each case gets a fresh host and runner; after any outcome the runner must have freed all script
// memory.
TEST(ScriptApiTest, EveryCallReachesTheHost) {
    for (const TApiCase& c : ApiCases) {
        SCOPED_TRACE(c.Name);
        TFakeHost host;
        TScriptRunner runner;
        const TScriptResult r = runner.Run(host, "s.lua", c.Script);
        if (c.Error) {
            EXPECT_EQ(r.Status, TScriptStatus::RuntimeError);
            EXPECT_THAT(r.Message, HasSubstr(c.Error));
        } else {
            EXPECT_EQ(r.Status, TScriptStatus::Ok) << r.Message;
            EXPECT_EQ(r.ReturnedTrue, c.ReturnsTrue);
        }
        // Calls are compared in order, including those made before a failure.
        EXPECT_EQ(host.Calls, c.Calls);
        EXPECT_EQ(runner.MemoryInUse(), 0u);
    }
}

TEST(ScriptApiTest, VariablesSetByOneRunAreReadByTheNext) {
    TFakeHost host;
    TScriptRunner runner;
    // Variables live in the host, so the second run sees the count left by the first.
    ASSERT_EQ(runner.Run(host, "a.lua", "game.set('visits', (game.get('visits') or 0) + 1)").Status,
              TScriptStatus::Ok);
    ASSERT_EQ(runner.Run(host, "a.lua", "game.set('visits', (game.get('visits') or 0) + 1)").Status,
              TScriptStatus::Ok);
    ASSERT_NE(host.Vars.Find("visits"), nullptr);
    // The count comes back as 2.0, since the variable's Number is compared with a double.
    EXPECT_EQ(host.Vars.Find("visits")->Number, 2.0);
    // Globals are the run's own: a new run starts clean.
    EXPECT_TRUE(runner.Run(host, "b.lua", "x = 1").Status == TScriptStatus::Ok);
    EXPECT_TRUE(runner.Run(host, "b.lua", "return x == nil").ReturnedTrue);
}

TEST(ScriptApiTest, AFailureOfTheGameIsTheScriptsError) {
    TFakeHost host;
    host.Throw = true;
    TScriptRunner runner;
    // A host exception becomes a runtime error prefixed with the script's name and line.
    const TScriptResult r = runner.Run(host, "s.lua", "game.runevent(7)");
    EXPECT_EQ(r.Status, TScriptStatus::RuntimeError);
    EXPECT_THAT(r.Message, HasSubstr("s.lua:1: Package entry \"events/7.xml\": damaged"));
}

struct TSandboxCase {
    const char* Name;
    const char* Script;
    TScriptStatus Status;
    const char* Message; // part of the message
};

// Each case runs under the limits set below; the messages show the instruction limit as 100000 and
// the memory limit as 1024 KB.
const TSandboxCase SandboxCases[] = {
    {"io is missing", "io.open('/etc/passwd')", TScriptStatus::RuntimeError,
     "s.lua:1: attempt to index a nil value (global 'io')"},
    {"os is missing", "os.execute('true')", TScriptStatus::RuntimeError, "global 'os'"},
    {"package is missing", "return package.loadlib", TScriptStatus::RuntimeError,
     "global 'package'"},
    {"require is missing", "require('io')", TScriptStatus::RuntimeError, "global 'require'"},
    {"debug is missing", "debug.sethook()", TScriptStatus::RuntimeError, "global 'debug'"},
    {"collectgarbage is missing", "collectgarbage('stop')", TScriptStatus::RuntimeError,
     "global 'collectgarbage'"},
    {"dofile is missing", "dofile('/etc/passwd')", TScriptStatus::RuntimeError, "global 'dofile'"},
    {"loadfile is missing", "loadfile('/etc/passwd')", TScriptStatus::RuntimeError,
     "global 'loadfile'"},
    {"string.dump is missing", "string.dump(print)", TScriptStatus::RuntimeError, "field 'dump'"},
    {"coroutines are missing", "coroutine.wrap(print)", TScriptStatus::RuntimeError,
     "global 'coroutine'"},
    {"load refuses a binary chunk", "local f, e = load('\\27Lua\\84\\0') assert(f == nil) error(e)",
     TScriptStatus::RuntimeError, "attempt to load a binary chunk"},
    {"a binary script does not compile", "\x1bLua", TScriptStatus::CompileError,
     "attempt to load a binary chunk"},
    {"a syntax error names the line", "local a =\n\n= 2", TScriptStatus::CompileError, "s.lua:3:"},
    {"load of text works in its own environment",
     "local f = load('return y', 'c', 't', {y = 2}) if f() ~= 2 then error('no') end",
     TScriptStatus::Ok, ""},
    {"an endless loop is stopped at its line", "local i = 0\nwhile true do i = i + 1 end",
     TScriptStatus::InstructionLimit, "s.lua:2: it ran more than 100000 instructions"},
    {"an endless loop that catches its error is still stopped",
     "while true do pcall(function() while true do end end) end", TScriptStatus::InstructionLimit,
     "instructions"},
    // Copying is counted as work: this loop runs few instructions but copies a lot.
    {"a loop that grows a string is stopped", "local s = 'x' while true do s = s .. #s end",
     TScriptStatus::InstructionLimit, "instructions, the most a script may run"},
    {"endless recursion ends", "local function f() return 1 + f() end f()",
     TScriptStatus::MemoryLimit, "KB of memory"},
    {"a memory bomb is stopped",
     "local t = {} for i = 1, 1e7 do t[i] = string.rep('x', 4096) .. i end",
     TScriptStatus::MemoryLimit, "s.lua: it needed more than 1024 KB of memory"},
    {"one large string is stopped", "local s = string.rep('x', 1 << 30)",
     TScriptStatus::MemoryLimit, "KB of memory"},
    // The collector would run it where no limit reaches.
    {"a finalizer is refused", "setmetatable({}, {__gc = function() while true do end end})",
     TScriptStatus::RuntimeError, "s.lua:1: scripts may not set finalizers"},
    {"setmetatable still works", "local t = setmetatable({}, {__index = {a = 1}}) assert(t.a == 1)",
     TScriptStatus::Ok, ""},
    {"a runtime error names its line", "local t\n\nreturn t.x", TScriptStatus::RuntimeError,
     "s.lua:3: attempt to index a nil value (local 't')"},
    {"an error value that is a table",
     "error(setmetatable({}, {__tostring = function() "
     "while true do end end}))",
     TScriptStatus::RuntimeError, "(error object is a table value)"},
};

TEST(ScriptSandboxTest, ForbiddenThingsAndRunawayScriptsEndTheRunOnly) {
    for (const TSandboxCase& c : SandboxCases) {
        SCOPED_TRACE(c.Name);
        TFakeHost host;
        // The limits are 100000 instructions and 1024 KB of memory.
        TScriptRunner runner({100'000, 1024 * 1024});
        const TScriptResult r = runner.Run(host, "s.lua", c.Script);
        EXPECT_EQ(r.Status, c.Status) << r.Message;
        EXPECT_THAT(r.Message, HasSubstr(c.Message));
        EXPECT_EQ(runner.MemoryInUse(), 0u);
    }
}

// The outer script holds a 500 KB string while the inner one asks for 600 KB more; together they
// exceed 1024 KB, so only the inner run hits the limit.
TEST(ScriptSandboxTest, NestedRunsShareOneMemoryBudget) {
    // The host runs a second script from inside the first, as an event would.
    struct TNestingHost : TFakeHost {
        TScriptRunner* Runner = nullptr;
        TScriptResult Inner;
        size_t OuterHeld = 0;
        bool RunEvent(int32_t) override {
            OuterHeld = Runner->MemoryInUse();
            // The inner result is stored for the checks, and true lets the outer script continue
            // as if the event had run.
            Inner = Runner->Run(*this, "inner.lua", "local s = string.rep('x', 600 * 1024)");
            return true;
        }
    } host;
    TScriptRunner runner({100'000, 1024 * 1024});
    host.Runner = &runner;
    const TScriptResult outer = runner.Run(
        host, "outer.lua", "local s = string.rep('y', 500 * 1024) game.runevent(7) return #s");
    EXPECT_EQ(outer.Status, TScriptStatus::Ok);
    // The outer script's string is still counted while the inner one runs, which shows the budget
    // is shared.
    EXPECT_GT(host.OuterHeld, 500u * 1024);
    EXPECT_EQ(host.Inner.Status, TScriptStatus::MemoryLimit);
    EXPECT_EQ(runner.MemoryInUse(), 0u);
}

TEST(ScriptSyntaxTest, CheckSyntaxGivesTheCompilersMessage) {
    EXPECT_EQ(TScriptRunner::CheckSyntax("ok.lua", "return 1"), "");
    EXPECT_THAT(TScriptRunner::CheckSyntax("bad.lua", "if x then\n"), HasSubstr("bad.lua:2:"));
}

TEST(ScriptFailureTextTest, NamesTheScript) {
    // A default result yields no text; a runtime error reads "stopped" and a compile error "does
    // not compile", each followed by the runner's message.
    EXPECT_EQ(ScriptFailureText("a.lua", {}), "");
    EXPECT_EQ(ScriptFailureText("a.lua", {TScriptStatus::RuntimeError, "a.lua:2: boom", false}),
              "script a.lua stopped: a.lua:2: boom");
    EXPECT_EQ(ScriptFailureText("a.lua", {TScriptStatus::CompileError, "a.lua:1: x", false}),
              "script a.lua does not compile: a.lua:1: x");
}

} // namespace
