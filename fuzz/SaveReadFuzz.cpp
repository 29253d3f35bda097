// Reads arbitrary bytes as a saved game. A failure must be the refusal the player is shown; a
// save read must survive a write and a second read unchanged, and its world changes must apply
// to a world without harm.
#include "common/Errors.h"
#include "logic/SaveGame.h"
#include "xml/XMLReader.h"
#include "xml/xml.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void Fail(const char* why) {
    std::fprintf(stderr, "%s\n", why);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TSaveGame save;
    try {
        save = ParseSave(text);
    } catch (const ESaveRefused&) {
        return 0;
    }
    const std::string written = SaveDocumentText(save);
    // Values holding a NUL byte cannot come back: the reader ends character data there.
    if (written.find('\0') != std::string::npos) return 0;
    // The writer replaces characters XML cannot hold (a raw control character the reader
    // let through), so the first round trip may change those; from then on a written save
    // must read back unchanged.
    try {
        const TSaveGame again = ParseSave(written);
        if (!(ParseSave(SaveDocumentText(again)) == again)) Fail("a save changed in a round trip");
    } catch (const ESaveRefused&) {
        Fail("a written save does not read back");
    }
    auto world = TXMLStringReader("<world><object><id>1</id><frame><x>0</x></frame><frame><x>1"
                                  "</x></frame></object><object><id>2</id></object></world>")
                     .Parse();
    std::vector<std::string> dropped;
    for (const TWorldChanges& changes : save.Worlds)
        ApplyWorldChanges(*world->FindChild("world"), changes.Objects, changes.Entry, dropped);
    return 0;
}
