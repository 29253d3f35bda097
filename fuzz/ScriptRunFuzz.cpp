// Runs arbitrary bytes as a script under small limits, with a host that answers every call.
// Whatever the script does, the run must end by itself and give back all its memory; the same
// bytes read as game variables must survive a write and a second read.
#include "logic/GameVariables.h"
#include "logic/Scripts.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void Fail(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::abort();
}

class TAnsweringHost : public TScriptHost {
public:
    bool GetVisible(int32_t id, bool& visible) override { return visible = id > 0, id != 0; }
    bool SetVisible(int32_t id, bool) override { return id != 0; }
    bool GetPosition(int32_t id, std::array<double, 3>& p) override {
        p = {1.0, 2.0, 3.0};
        return id != 0;
    }
    bool SetPosition(int32_t id, const std::array<double, 3>&) override { return id != 0; }
    bool GetColour(int32_t id, std::array<int32_t, 3>& c) override {
        c = {1, 2, 3};
        return id != 0;
    }
    bool SetColour(int32_t id, const std::array<int32_t, 3>&) override { return id != 0; }
    bool InInventory(int32_t item) override { return item % 2 == 0; }
    bool AddToInventory(int32_t item) override { return item != 0; }
    bool RemoveFromInventory(int32_t item) override { return item != 0; }
    void ShowText(const std::string&) override {}
    bool PlaySound(int32_t id) override { return id != 0; }
    bool GotoScene(const std::string& id) override { return !id.empty(); }
    bool RunEvent(int32_t number) override { return number != 0; }
    TGameVariables& Variables() override { return Vars; }
    void Print(const std::string&) override {}
    TGameVariables Vars;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TAnsweringHost host;
    TScriptRunner runner({200'000, 4 * 1024 * 1024});
    runner.Run(host, "fuzz.lua", text);
    if (runner.MemoryInUse() != 0) Fail("a run kept memory after it ended");

    TGameVariables vars;
    vars.FromKeyValue(text);
    TGameVariables again;
    if (again.FromKeyValue(vars.ToKeyValue()) != 0 || !(again == vars))
        Fail("game variables changed through a write and a read");
    return 0;
}
