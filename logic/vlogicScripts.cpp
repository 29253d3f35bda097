// Scripts in a running game: the host that gives the sandbox's API its meaning in the world
// document, the inventory and the event interpreter.
#include "engine/vengine.h"
#include "log/Logger.h"
#include "logic/Scripts.h"
#include "logic/vlogic.h"
#include "package/DataFile.h"
#include "xml/Strlib.h"
#include "xml/xml.h"

namespace {

constexpr const char* LogSource = "script";

TXMLNode* WorldItem(int32_t id) {
    if (!WorldState.World) return nullptr;
    const std::string text = IntToStr(id);
    for (const auto& item : WorldState.World->Children())
        if (item->ChildValue("id") == text) return item.get();
    return nullptr;
}

double Number(const TXMLNode& item, const std::string& path) {
    double value = 0.0;
    if (!TryStrToFloat(item.ChildValue(path), value))
        throw EGameDataError("world item " + item.ChildValue("id") + ": \"" + path +
                             "\" is not a number");
    return value;
}

const char* const Axes[] = {"position/x", "position/y", "position/z"};
const char* const Channels[] = {"color/diffuse/red", "color/diffuse/green", "color/diffuse/blue"};

class TGameHost : public TScriptHost {
public:
    TGameHost(const std::string& name, std::vector<int32_t>& chain) : Name(name), Chain(chain) {}

    bool GetVisible(int32_t id, bool& visible) override {
        const TXMLNode* item = WorldItem(id);
        if (item) visible = item->ChildValue("visible") != "false";
        return item;
    }
    bool SetVisible(int32_t id, bool visible) override {
        TXMLNode* item = WorldItem(id);
        if (item) item->SetChildValue("visible", visible ? "true" : "false");
        return item;
    }
    bool GetPosition(int32_t id, std::array<double, 3>& p) override {
        const TXMLNode* item = WorldItem(id);
        for (size_t i = 0; item && i < 3; ++i) p[i] = Number(*item, Axes[i]);
        return item;
    }
    bool SetPosition(int32_t id, const std::array<double, 3>& p) override {
        TXMLNode* item = WorldItem(id);
        for (size_t i = 0; item && i < 3; ++i) item->SetChildValue(Axes[i], FloatToStr(p[i]));
        return item;
    }
    // The diffuse colour, which is the one lit items show.
    bool GetColour(int32_t id, std::array<int32_t, 3>& c) override {
        const TXMLNode* item = WorldItem(id);
        for (size_t i = 0; item && i < 3; ++i) c[i] = StrToIntDef(item->ChildValue(Channels[i]), 0);
        return item;
    }
    bool SetColour(int32_t id, const std::array<int32_t, 3>& c) override {
        TXMLNode* item = WorldItem(id);
        for (size_t i = 0; item && i < 3; ++i) item->SetChildValue(Channels[i], IntToStr(c[i]));
        return item;
    }
    bool InInventory(int32_t number) override {
        const std::string id = IntToStr(number);
        for (const auto& entry : WorldState.Inventory->Children())
            if (entry->ChildValue("Id") == id) return true;
        return false;
    }
    // As "place item in inventory" with that item as its parameter.
    bool AddToInventory(int32_t number) override {
        const std::string entry = IntToStr(number) + ".xml";
        if (!WorldState.Package->EntryExists("items", entry)) return false;
        TXMLNode* item = nullptr;
        const auto doc = ReadDocument("items", entry, "item", item);
        TXMLNode& added = WorldState.Inventory->AddNewChild("item");
        added.AddNewChild("Id", IntToStr(number));
        added.AddNewChild("Name", item->ChildValue("name"));
        return true;
    }
    // As "remove item from inventory": the entry is blanked and keeps its place.
    bool RemoveFromInventory(int32_t number) override {
        const std::string id = IntToStr(number);
        for (const auto& entry : WorldState.Inventory->Children()) {
            if (entry->ChildValue("Id") != id) continue;
            entry->SetChildValue("Id", "");
            entry->SetChildValue("Name", "");
            if (WorldState.SelectedInventoryId == id) WorldState.SelectedInventoryId.clear();
            return true;
        }
        return false;
    }
    void ShowText(const std::string& text) override { WorldState.ResultText = text; }
    // As "play sound:" on that item.
    bool PlaySound(int32_t id) override {
        TXMLNode* item = WorldItem(id);
        if (!item) return false;
        if (TXMLNode* playing = item->FindPath("sound/playing"))
            playing->Value = "true";
        else
            item->AddNewChild("playing", "true");
        return true;
    }
    bool GotoScene(const std::string& id) override {
        for (const auto& scene : WorldState.Scenes->Children()) {
            if (scene->ChildValue("id") != id) continue;
            WorldState.SceneChange.PendingScene = id;
            return true;
        }
        return false;
    }
    bool RunEvent(int32_t number) override { return RunChainedEvent(number, Chain); }
    TGameVariables& Variables() override { return WorldState.Variables; }
    void Print(const std::string& text) override { Log(Name + ": " + text, LogSource); }

private:
    const std::string& Name;
    std::vector<int32_t>& Chain;
};

} // namespace

bool RunScript(const std::string& entry, std::vector<int32_t>& chain) {
    TMemoryStream source;
    if (!WorldState.Package || WorldState.Package->ReadEntry("scripts", entry, source) < 0) {
        Log("script " + entry + " is missing: the package has no entry \"scripts/" + entry + "\"",
            LogSource);
        return false;
    }
    TGameHost host(entry, chain);
    const TScriptResult result = WorldState.Scripts.Run(host, entry, source.AsString());
    if (result.Status != TScriptStatus::Ok) {
        Log(ScriptFailureText(entry, result), LogSource);
        return false;
    }
    return result.ReturnedTrue;
}
