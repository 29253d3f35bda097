#pragma once
// Game variables: named numbers and texts that scripts set and read, and that a save keeps.
// Plain data over the XML node model, so the saves and the checker can use it without the
// runtime.
#include <cstddef>
#include <map>
#include <string>

class TXMLNode;

struct TGameValue {
    bool IsNumber = true;
    double Number = 0.0;
    std::string Text;
    bool operator==(const TGameValue&) const = default;
};

class TGameVariables {
public:
    // Bounds that keep a hostile save or a runaway script from growing the game without end.
    static constexpr size_t MaxCount = 4096;
    static constexpr size_t MaxNameLength = 64;
    static constexpr size_t MaxTextLength = 65536;

    // A name is a letter or "_" followed by letters, digits and "_", at most MaxNameLength.
    static bool ValidName(const std::string& name);

    // False (nothing changes) for an invalid name, a text over MaxTextLength, a number that
    // is not finite, or a new name when MaxCount are held.
    bool Set(const std::string& name, const TGameValue& value);
    bool SetNumber(const std::string& name, double value);
    bool SetText(const std::string& name, const std::string& value);
    // nullptr when the name is not set.
    const TGameValue* Find(const std::string& name) const;
    bool Remove(const std::string& name);
    void Clear() { FValues.clear(); }
    const std::map<std::string, TGameValue>& All() const { return FValues; }
    bool operator==(const TGameVariables&) const = default;

    // One element per variable below parent: "variable" with "name", "type" ("number" or
    // "text") and "value". Reading replaces what is held; entries that are not well formed
    // are passed over and counted in the result (0: all were read).
    void WriteXml(TXMLNode& parent) const;
    size_t ReadXml(const TXMLNode& parent);

    // One line per variable, "name=#number" or "name=$text" with "\\", "\n" and "\r" escaped;
    // the same rules for lines that are not well formed. Empty lines are allowed.
    std::string ToKeyValue() const;
    size_t FromKeyValue(const std::string& text);

private:
    std::map<std::string, TGameValue> FValues;
};
