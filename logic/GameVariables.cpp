/*
 * Keeps named number and text variables in a sorted map within fixed bounds, and writes them out
 * and reads them back in two forms: XML elements and key=value lines. Every value that comes in,
 * from a script or from either reader, goes through Set, so all meet the same name, size,
 * finiteness and count checks. Both readers clear the map first and return how many entries they
 * refused. Numbers are written in the shortest text that reads back to the same double, so a value
 * survives a save and load exactly.
 */
#include "logic/GameVariables.h"

#include "xml/Strlib.h"
#include "xml/xml.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// The shortest text that reads back as the same number: a save must give back exactly what a
// script stored.
std::string NumberText(double value) {
    char text[64];
#ifdef __EMSCRIPTEN__
    // The browser build's C++ library has no floating-point to_chars: the fewest digits that
    // read back the same. (Saves stay within one build, so the form may differ.)
    for (int digits = 1; digits <= 17; ++digits) {
        // Tries 1, 2, 3 digits and so on; 0.1 stops at one digit, while 1.0/3 needs 17.
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
#else
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
#endif
}

// first is true for the name's first character, which may not be a digit.
bool NameChar(char c, bool first) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (!first && c >= '0' && c <= '9');
}

std::string Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // The backslash is doubled first, so a text holding a backslash followed by n reads back
        // as those two characters, not as a line break.
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// False for an escape other than the three written.
bool Unescape(const std::string& text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash at the very end of the text has nothing to escape and fails the whole value.
        if (++i == text.size()) return false;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

bool TGameVariables::ValidName(const std::string& name) {
    if (name.empty() || name.size() > MaxNameLength) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (!NameChar(name[i], i == 0)) return false;
    return true;
}

bool TGameVariables::Set(const std::string& name, const TGameValue& value) {
    if (!ValidName(name)) return false;
    // A number must be finite and a text at most MaxTextLength bytes; which test applies depends
    // on IsNumber.
    if (value.IsNumber ? !std::isfinite(value.Number) : value.Text.size() > MaxTextLength)
        return false;
    const auto found = FValues.find(name);
    // Replacing an existing name is allowed even when MaxCount are held; only a new name is
    // refused.
    if (found == FValues.end() && FValues.size() >= MaxCount) return false;
    // Only the field the kind uses is copied, so a stored number carries no stray text and two
    // equal variable sets compare equal.
    TGameValue stored;
    stored.IsNumber = value.IsNumber;
    if (value.IsNumber)
        stored.Number = value.Number;
    else
        stored.Text = value.Text;
    FValues[name] = std::move(stored);
    return true;
}

bool TGameVariables::SetNumber(const std::string& name, double value) {
    return Set(name, TGameValue{true, value, {}});
}

bool TGameVariables::SetText(const std::string& name, const std::string& value) {
    return Set(name, TGameValue{false, 0.0, value});
}

const TGameValue* TGameVariables::Find(const std::string& name) const {
    const auto found = FValues.find(name);
    return found == FValues.end() ? nullptr : &found->second;
}

bool TGameVariables::Remove(const std::string& name) {
    return FValues.erase(name) > 0;
}

void TGameVariables::WriteXml(TXMLNode& parent) const {
    for (const auto& [name, value] : FValues) {
        TXMLNode& v = parent.AddNewChild("variable");
        v.AddNewChild("name", name);
        v.AddNewChild("type", value.IsNumber ? "number" : "text");
        v.AddNewChild("value", value.IsNumber ? NumberText(value.Number) : value.Text);
    }
}

size_t TGameVariables::ReadXml(const TXMLNode& parent) {
    FValues.clear();
    size_t refused = 0;
    for (const auto& child : parent.Children()) {
        if (child->Name != "variable") continue;
        const TXMLNode* name = child->FindChild("name");
        const TXMLNode* type = child->FindChild("type");
        const TXMLNode* value = child->FindChild("value");
        TGameValue v;
        // A missing name, type or value element refuses the entry; the short circuit keeps name
        // from being read when it is null.
        bool ok = name && type && value;
        if (ok && type->Value == "number")
            ok = TryStrToFloat(value->Value, v.Number);
        else if (ok && type->Value == "text")
            v = TGameValue{false, 0.0, value->Value};
        else
            ok = false;
        if (!ok || !Set(name->Value, v)) ++refused;
    }
    return refused;
}

std::string TGameVariables::ToKeyValue() const {
    std::string out;
    for (const auto& [name, value] : FValues)
        out += name +
               (value.IsNumber ? "=#" + NumberText(value.Number) : "=$" + Escape(value.Text)) +
               "\n";
    return out;
}

size_t TGameVariables::FromKeyValue(const std::string& text) {
    FValues.clear();
    size_t refused = 0;
    for (std::string line : SplitString(text, '\n')) {
        // A CR before the line end is dropped, so lines written with CR LF read back the same; an
        // escaped CR inside a text is kept.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const size_t eq = line.find('=');
        TGameValue v;
        // The value needs at least its kind character: "a=" is refused, "score=#12.5" parses
        // "12.5" as a number.
        bool ok = eq != std::string::npos && eq + 1 < line.size();
        if (ok && line[eq + 1] == '#')
            ok = TryStrToFloat(std::string_view(line).substr(eq + 2), v.Number);
        else if (ok && line[eq + 1] == '$') {
            // v starts as a number, so only a text line has to switch the kind.
            v.IsNumber = false;
            ok = Unescape(line.substr(eq + 2), v.Text);
        } else
            ok = false;
        // An empty or invalid name before "=" is refused by Set's name check and counted like any
        // other bad line.
        if (!ok || !Set(line.substr(0, eq), v)) ++refused;
    }
    return refused;
}
