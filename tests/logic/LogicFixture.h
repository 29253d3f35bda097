#pragma once
// A small game for the interpreter's tests: a package holding item-events and events
// documents, a world of three items, an empty inventory and the menus built (they need no
// drawing). The log goes to a file the tests read.
#include "engine/vengine.h"
#include "interface/gui.h"
#include "log/Logger.h"
#include "logic/vlogic.h"
#include "package/DataFile.h"
#include "tests/engine/SceneBuilder.h"
#include "tests/support/GamePackage.h"
#include "tests/support/TempDir.h"
#include "xml/XMLReader.h"

#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// One action of an events document; a missing "do" or parameter is left out.
struct TAct {
    std::optional<std::string> Do{};
    std::optional<std::string> Parameter{};
    std::string Step = "1";
};

inline std::string EventDoc(const std::vector<TAct>& actions) {
    std::string xml = "<event><id>7</id><name>e</name><description></description><actions>";
    for (const TAct& a : actions) {
        xml += "<action>";
        if (a.Do) xml += "<do>" + *a.Do + "</do>";
        xml += "<step>" + a.Step + "</step>";
        if (a.Parameter) xml += "<parameter>" + *a.Parameter + "</parameter>";
        xml += "</action>";
    }
    return xml + "</actions></event>";
}

// Verb event numbers: look, use, get, talk, inventory; collide only when given.
inline std::string Verbs(int look, int use, int get, int talk, int inventory,
                         std::optional<int> collide = std::nullopt) {
    auto e = [](const char* verb, int n) {
        return "<" + std::string(verb) + ">" + std::to_string(n) + "</" + verb + ">";
    };
    return "<events>" + e("look", look) + e("use", use) + e("get", get) + e("talk", talk) +
           e("inventory", inventory) + (collide ? e("collide", *collide) : "") + "</events>";
}

inline std::string ItemDoc(const std::string& number, const std::string& worldId,
                           const std::string& name, const std::string& verbs = Verbs(0, 0, 0, 0, 0),
                           const std::string& world = "1") {
    return "<item><id>" + number + "</id>" +
           (worldId.empty() ? "" : "<world_id>" + worldId + "</world_id>") + "<world>" + world +
           "</world><name>" + name + "</name><description>About " + name + ".</description>" +
           verbs + "</item>";
}

class TLogicTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        SetProgramLogger(TLogger::Open(Dir / "test"));
        Package.Set("items", "1.xml", ItemDoc("1", "5", "Brass key", Verbs(11, 0, 12, 0, 13)));
        Package.Set("items", "2.xml", ItemDoc("2", "6", "Iron gate", Verbs(21, 22, 0, 0, 0, 23)));
        Package.Set("items", "3.xml", ItemDoc("3", "7", "Crystal"));
        Package.Set("items", "4.xml", ItemDoc("4", "99", "Ghost"));
        Package.Set("items", "8.xml", ItemDoc("8", "", "No world item"));
        Package.Set("items", "5.xml", ItemDoc("5", "9", "Windmill"));
        // A second scene, whose world holds a lamp (world id 3) and nothing else.
        Package.Set("items", "6.xml", ItemDoc("6", "3", "Lamp", Verbs(0, 0, 0, 0, 0), "2"));
        Package.Set("worlds", "world2.xml",
                    "<world>" + ItemXml(3, "Cube", 0, 0, 0, "<visible>false</visible>", "Lamp") +
                        "</world>");
    }
    void TearDown() override {
        SetProgramLogger(nullptr);
        ResetWorldState();
    }

    // Opens the package, the scene list and the world, builds the menus, and makes the key
    // the current item.
    void Open() {
        Package.Write(Dir / "game.vrw");
        WorldState.Package = std::make_unique<TDataFile>(Dir / "game.vrw");
        WorldState.Inventory = std::make_unique<TXMLNode>("Inventory");
        WorldState.ScenesDocument =
            TXMLStringReader("<scenes><scene><id>1</id><world>world1.xml</world></scene>"
                             "<scene><id>2</id><world>world2.xml</world></scene></scenes>")
                .Parse();
        WorldState.Scenes = WorldState.ScenesDocument->FindChild("scenes");
        UseWorld(ItemXml(5, "Cube", 0, 0, 0, "<visible>true</visible>", "Key") +
                 ItemXml(6, "Cube", 0, 0, -5,
                         "<sound><playing>false</playing><name>door.wav</name></sound>", "Gate") +
                 ItemXml(7, "Pyramid", 0, 0, -9, "<visible>false</visible>", "Crystal") +
                 ItemXml(8, "Cube", 9, 0, 0, {}, "Wall") +
                 ItemXml(9, "Mesh3ds", 5, 0, 0, "<meshname>mill.3ds</meshname>", "Windmill"));
        BuildMenus();
        BuildVerbMenu();
        WorldState.CurrentItemNumber = 1;
        WorldState.ItemName = "Brass key";
        WorldState.ItemDescription = "About Brass key.";
        WorldState.SubjectId = 5;
        WorldState.SubjectName = "Key";
    }
    void AddInventory(const std::string& id, const std::string& name) {
        TXMLNode& entry = WorldState.Inventory->AddNewChild("item");
        entry.AddNewChild("Id", id);
        entry.AddNewChild("Name", name);
    }
    std::vector<std::pair<std::string, std::string>> Inventory() const {
        std::vector<std::pair<std::string, std::string>> list;
        for (const auto& entry : WorldState.Inventory->Children())
            list.emplace_back(entry->ChildValue("Id", "?"), entry->ChildValue("Name", "?"));
        return list;
    }
    // The value at path below the world item with that id; "-" when it is missing.
    static std::string WorldValue(int id, const std::string& path) {
        for (const auto& item : WorldState.World->Children())
            if (item->ChildValue("id") == std::to_string(id)) return item->ChildValue(path, "-");
        return "no item";
    }
    std::string Log() const {
        std::stringstream s;
        s << std::ifstream(Dir / "test.log").rdbuf();
        return s.str();
    }

    TTempDir Dir;
    TGamePackage Package;
};
