#pragma once
// World documents for the runtime tests, written as the editor writes them.
#include "engine/vengine.h"
#include "xml/XMLReader.h"
#include "xml/xml.h"

#include <string>

struct TColour {
    int R, G, B;
};

// An item element; extra holds further children (color, scale, rotate, visible, ...).
inline std::string ItemXml(int id, const std::string& type, float x, float y, float z,
                           const std::string& extra = {}, const std::string& name = {}) {
    auto num = [](float v) { return std::to_string(v); };
    return "<object><id>" + std::to_string(id) + "</id><name>" +
           (name.empty() ? "item" + std::to_string(id) : name) + "</name><type>" + type +
           "</type><position><x>" + num(x) + "</x><y>" + num(y) + "</y><z>" + num(z) +
           "</z></position>" + extra + "</object>";
}

inline std::string Triple(const std::string& element, float x, float y, float z) {
    return "<" + element + "><x>" + std::to_string(x) + "</x><y>" + std::to_string(y) + "</y><z>" +
           std::to_string(z) + "</z></" + element + ">";
}

inline std::string Channels(const std::string& part, TColour c, const std::string& alpha = "255") {
    return "<" + part + "><red>" + std::to_string(c.R) + "</red><green>" + std::to_string(c.G) +
           "</green><blue>" + std::to_string(c.B) + "</blue><alpha>" + alpha + "</alpha></" + part +
           ">";
}

inline std::string ColorXml(TColour ambient, TColour diffuse, TColour emission,
                            const std::string& alpha = "255") {
    return "<color>" + Channels("ambient", ambient) + Channels("diffuse", diffuse, alpha) +
           Channels("specular", {0, 0, 0}) + "<shininess>0</shininess>" +
           Channels("emission", emission) + "</color>";
}

// A colour that shows as itself whatever the light: emission only.
inline std::string Glowing(TColour c, const std::string& alpha = "255") {
    return ColorXml({0, 0, 0}, {0, 0, 0}, c, alpha);
}

// Makes the items the current world document ("worlds/world1.xml").
inline void UseWorld(const std::string& items) {
    WorldState.WorldDocument = TXMLStringReader("<world>" + items + "</world>").Parse();
    WorldState.World = WorldState.WorldDocument->FindChild("world");
    WorldState.CurrentWorldEntry = "world1.xml";
}
