/*
 * Models a game package in memory as a map from (folder, name) to document text, and writes it out
 * as a package file. The constructor seeds a game document, a one-scene list and an empty world.
 * Set replaces or adds an entry, Leave removes one, and World rewrites the single world document;
 * all three return the package so edits can chain. Write sends the entries in map order, that is
 * by folder and then by name.
 */
#pragma once
// Small game packages for the tests: a game document, a scene list and world documents,
// written as the editor writes them, with any entry replaceable to make the fault a test
// needs.
#include "common/Stream.h"
#include "package/DataFile.h"

#include <map>
#include <string>
#include <utility>

struct TGamePackage {
    // (folder, name) -> document text.
    std::map<std::pair<std::string, std::string>, std::string> Entries;

    // The default start scene 1 names world1.xml, which is also supplied here, so the package is
    // consistent before any edit. The documents use CRLF line endings.
    TGamePackage() {
        Set("xml", "game.xml",
            "<?xml version=\"1.0\"?>\r\n<game>\r\n  <startscene>1</startscene>\r\n"
            "  <description>A test game</description>\r\n  <ui><skin>skin.tga</skin></ui>\r\n"
            "  <author><name>Tester</name></author>\r\n</game>\r\n");
        Set("xml", "scenes.xml", ScenesXml("1", "world1.xml", "0", "2", "5", "0"));
        Set("worlds", "world1.xml", "<world></world>\r\n");
    }

    // The arguments are pasted in without escaping, so a test can put anything into a field,
    // including text that is not a number.
    static std::string ScenesXml(const std::string& id, const std::string& world,
                                 const std::string& x, const std::string& y, const std::string& z,
                                 const std::string& startEvent) {
        return "<?xml version=\"1.0\"?>\r\n<scenes><scene><id>" + id +
               "</id><name>Start</name><world>" + world + "</world><player><position><x>" + x +
               "</x><y>" + y + "</y><z>" + z + "</z></position></player><onstartevent>" +
               startEvent + "</onstartevent></scene></scenes>\r\n";
    }

    TGamePackage& Set(const std::string& folder, const std::string& name, std::string text) {
        Entries[{folder, name}] = std::move(text);
        return *this;
    }
    // Erasing a key that is not present does nothing, so calling Leave twice is harmless.
    TGamePackage& Leave(const std::string& folder, const std::string& name) {
        Entries.erase({folder, name});
        return *this;
    }
    // Unlike the constructor's world, this one carries an XML declaration. The items are placed
    // inside the world element as given.
    TGamePackage& World(const std::string& items) {
        return Set("worlds", "world1.xml",
                   "<?xml version=\"1.0\"?>\r\n<world>" + items + "</world>\r\n");
    }

    // Each entry is written through its own WriteEntry call on one TDataFile.
    void Write(const std::string& path) const {
        TDataFile package(path);
        for (const auto& [key, text] : Entries) {
            TMemoryStream stream(text);
            package.WriteEntry(key.first, key.second, stream);
        }
    }
};
