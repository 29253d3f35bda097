// Reads arbitrary bytes as a dialog document. A failure must be one of the readers' own errors;
// a dialog read must survive a write and a second read unchanged, and its texts must wrap and
// fit at any width.
#include "common/Errors.h"
#include "common/Stream.h"
#include "logic/Dialogs.h"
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

void Check(bool condition, const char* what) {
    if (!condition) Fail(what);
}

// Any advance from 0 to 3 units, by character.
int32_t Advance(uint32_t c) {
    return c % 4;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    TDialog dialog;
    try {
        dialog = ParseDialog(text, problems);
    } catch (const EVrwError&) {
        return 0;
    }
    TXMLNode root;
    root.AddChild(DialogElement(dialog));
    TMemoryStream written;
    root.SaveToStream(written);
    std::vector<std::string> again;
    TDialog back;
    try {
        back = ParseDialog(written.AsString(), again);
    } catch (const EVrwError&) {
        // Values holding a NUL byte cannot come back: the reader ends character data there.
        if (written.AsString().find('\0') == std::string::npos)
            Fail("a written dialog does not read back");
        return 0;
    }
    if (written.AsString().find('\0') != std::string::npos) return 0;
    Check(back.Topics.size() == dialog.Topics.size(), "topics lost in a round trip");
    // The writer replaces what XML cannot hold, so the first round trip may change a text; from
    // then on what is written must read back to the same document.
    TXMLNode again2;
    again2.AddChild(DialogElement(back));
    TMemoryStream rewritten;
    again2.SaveToStream(rewritten);
    Check(rewritten.AsString() == written.AsString(), "a topic changed in a round trip");
    for (const int32_t width : {0, 1, 7, 200}) {
        for (const std::string& line : WrapText(dialog.Opening, width, Advance))
            // Only a line of one character may be wider: it cannot be cut.
            Check(TextWidth(line, Advance) <= width || line.size() <= 4,
                  "a wrapped line is wider than its width");
        Check(TextWidth(FitText(dialog.Name, width, Advance), Advance) <= width,
              "a fitted text is wider than its width");
    }
    return 0;
}
