// The manual against the kit: every action code, vrw command, check finding and editor menu
// command the kit has is described, and everything the manual names or links to exists.
#include "editor/ManualWindow.h"
#include "logic/constevents.h"
#include "tests/manual/ManualText.h"
#include "tools/manual/ManualShots.h"
#include "tools/vrw/Vrw.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

#include "editor/EditorDocs.h"
#include "editor/Unit1.h"
#include "engine/vengine.h"

namespace manualtest {
namespace {

// Also drops a trailing \r, so pages with CRLF line ends compare equal. An all-blank text gives an
// empty string.
std::string Trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

TEST(ManualDriftTest, EveryActionCodeHasAnEntryUnderItsName) {
    const std::string page = Page("04-events.md");
    std::map<int, std::string> entries;
    // Each "### <code> <name>" heading of the events page goes into the map under its code. A code
    // that appears twice keeps its last heading.
    const std::regex heading(R"(^### (\d+) (.*)$)", std::regex::multiline);
    for (auto it = std::sregex_iterator(page.begin(), page.end(), heading);
         it != std::sregex_iterator(); ++it)
        entries[std::stoi((*it)[1].str())] = Trimmed((*it)[2].str());
    for (int code = 0; code < ActionCount; ++code) {
        const std::string name = Trimmed(ActionNames[static_cast<size_t>(code)]);
        // Codes with no name that are not carried out need no entry. A carried-out code without a
        // name needs an entry, but its heading text is not compared.
        if (name.empty() && !ActionCarriedOut(code)) continue;
        SCOPED_TRACE("action code " + std::to_string(code));
        const auto entry = entries.find(code);
        // Stops at the first code that has no entry.
        ASSERT_NE(entry, entries.end()) << "no \"### " << code << " ...\" entry";
        // A renamed code must not keep its old name in the manual.
        if (!name.empty()) {
            EXPECT_EQ(entry->second, name);
        }
    }
}

TEST(ManualDriftTest, EveryVrwCommandIsDescribed) {
    std::istringstream in;
    std::ostringstream out, err;
    // Runs vrw in-process with in-memory streams, so the help text is read straight from out.
    ASSERT_EQ(RunVrw({"--help"}, in, out, err), VrwOk);
    const std::string help = out.str();
    const auto commands = help.find("Commands:");
    ASSERT_NE(commands, std::string::npos);
    // The command list runs from "Commands:" to the first blank line. Without a blank line, substr
    // takes the rest of the text.
    const std::string list = help.substr(commands, help.find("\n\n", commands) - commands);
    // A command is a lowercase word indented two spaces and followed by a space.
    const std::vector<std::string> names = Matches(list, R"(\n  ([a-z]+) )");
    ASSERT_FALSE(names.empty()) << help;
    const std::string page = Page("07-package.md");
    for (const std::string& name : names)
        EXPECT_NE(page.find("\n### vrw " + name + "\n"), std::string::npos)
            << "vrw " << name << " has no \"### vrw " << name << "\" section";
}

// The problem texts of one Error(...) or Warning(...) call of the checker: its last
// argument's string literals, adjacent ones joined, escapes undone.
std::vector<std::string> ProblemFragments(const std::string& source, size_t open) {
    // open is the index just past the call's "(". String literals are copied whole, so commas and
    // brackets inside them split or nest nothing. A backslash skips the character after it, so an
    // escaped quote does not end the literal.
    std::vector<std::string> arguments(1);
    int depth = 1;
    for (size_t i = open; i < source.size() && depth > 0; ++i) {
        const char c = source[i];
        if (c == '"') {
            size_t close = i + 1;
            while (close < source.size() && source[close] != '"')
                close += source[close] == '\\' ? 2 : 1;
            arguments.back() += source.substr(i, close - i + 1);
            i = close;
            continue;
        }
        if (c == '(' || c == '{' || c == '[') ++depth;
        if (c == ')' || c == '}' || c == ']') --depth;
        // Stops at the call's closing bracket before it is added to the last argument.
        if (depth == 0) break;
        if (c == ',' && depth == 1)
            arguments.emplace_back();
        else
            arguments.back() += c;
    }
    std::vector<std::string> fragments;
    const std::string& last = arguments.back();
    const std::regex literal(R"x("((?:[^"\\]|\\.)*)")x");
    size_t previousEnd = std::string::npos;
    for (auto it = std::sregex_iterator(last.begin(), last.end(), literal);
         it != std::sregex_iterator(); ++it) {
        // Only \" is turned into a quote; other escapes stay as written.
        std::string text = std::regex_replace((*it)[1].str(), std::regex(R"(\\")"), "\"");
        const size_t start = static_cast<size_t>(it->position());
        // Literals with only spaces or tabs between them join into one: "no such " "scene" gives
        // "no such scene". A literal after + id starts a new fragment.
        const bool adjacent = previousEnd != std::string::npos &&
                              Trimmed(last.substr(previousEnd, start - previousEnd)).empty();
        if (adjacent)
            fragments.back() += text;
        else
            fragments.push_back(text);
        previousEnd = start + static_cast<size_t>(it->length());
    }
    return fragments;
}

TEST(ManualDriftTest, EveryCheckFindingIsDescribed) {
    // Every checker of vrw check: the game's references, and the assets as the player reads them.
    std::string source;
    for (const auto& entry : fs::directory_iterator(fs::path(VRW_SOURCE_DIR) / "tools" / "vrw"))
        if (entry.path().filename().string().ends_with("Check.cpp"))
            source += ReadFile(entry.path());
    const std::string page = Page("07-package.md");
    // The character before Error or Warning must not be a letter, digit or underscore, so a longer
    // name such as IsError( is not taken for a call.
    const std::regex call(R"((?:^|[^A-Za-z_])(?:Error|Warning)\()");
    int fragments = 0;
    for (auto it = std::sregex_iterator(source.begin(), source.end(), call);
         it != std::sregex_iterator(); ++it) {
        // The index just past the opening bracket, where ProblemFragments starts.
        const size_t open = static_cast<size_t>(it->position() + it->length());
        for (const std::string& fragment : ProblemFragments(source, open)) {
            // Short pieces ("/", ".xml\"") are parts of names, not of the problem's words.
            if (fragment.size() < 8) continue;
            ++fragments;
            EXPECT_NE(page.find(fragment), std::string::npos)
                << "the check finding \"" << fragment << "\" is not described";
        }
    }
    // The scan itself must keep finding the checker's calls.
    EXPECT_GT(fragments, 0);
}

TEST(ManualDriftTest, LinksLeadToPagesHeadingsAndPicturesThatExist) {
    const QStringList pictures = ManualPictureNames();
    for (const std::string& name : PageNames()) {
        const std::string page = Page(name);
        // Every markdown link target ](...) of every page; targets with spaces are not matched.
        for (const std::string& link : Matches(page, R"(\]\(([^)\s]+)\))")) {
            SCOPED_TRACE(name + ": " + link);
            if (link.starts_with("http://") || link.starts_with("https://")) continue;
            const auto hash = link.find('#');
            const std::string file = link.substr(0, hash);
            // The 9 cut off is the length of "pictures/"; the rest must be a name that
            // ManualPictureNames lists.
            if (file.starts_with("pictures/")) {
                EXPECT_TRUE(pictures.contains(QString::fromStdString(file.substr(9))))
                    << "manual_shots draws no such picture";
                continue;
            }
            // A link of only "#anchor" points at a heading of the same page.
            const std::string target = file.empty() ? name : file;
            ASSERT_TRUE(fs::exists(ManualDir() / target)) << "no page " << target;
            if (hash == std::string::npos) continue;
            const std::string anchor = link.substr(hash + 1);
            bool found = false;
            for (const std::string& heading : Matches(Page(target), R"((?:^|\n)#+ ([^\n]+))"))
                found |= HeadingSlug(QString::fromStdString(heading)).toStdString() == anchor;
            EXPECT_TRUE(found) << "no heading of " << target << " is #" << anchor;
        }
    }
}

// "Menu > Command" for every command of the editor's menus, submenus and tool-bar menus.
std::set<std::pair<std::string, std::string>> EditorMenuCommands(const TForm1& form) {
    std::set<std::pair<std::string, std::string>> commands;
    auto plain = [](const QString& text) { return QString(text).remove('&').toStdString(); };
    // Submenus are QMenu children too, so their commands are paired with the submenu's own title.
    // The & mnemonic markers are removed from titles and texts.
    for (const QMenu* menu : form.findChildren<QMenu*>()) {
        for (const QAction* action : menu->actions())
            if (!action->isSeparator()) commands.insert({plain(menu->title()), plain(action->text())});
    }
    return commands;
}

TEST(ManualDriftTest, EveryEditorMenuCommandTheManualNamesExists) {
    // QApplication keeps a reference to argc and argv, so they are static to outlive this test.
    // Only the first test in the process creates the application.
    static int argc = 1;
    static char name[] = "test_manual";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
    ResetWorldState();
    ResetEditorState();
    TForm1 form;
    const auto commands = EditorMenuCommands(form);
    // If Help > Index is missing, the menus were not read at all, and every later check would fail
    // for that reason.
    ASSERT_TRUE(commands.count({"Help", "Index"})) << "the menus were not read";
    int named = 0;
    for (const std::string& page : PageNames()) {
        // **Menu > Command** or **Menu > Submenu > Command**: the last two parts.
        for (const std::string& path :
             Matches(Page(page), R"(\*\*((?:[^*>\n]+ > )+[^*>\n]+)\*\*)")) {
            std::vector<std::string> parts;
            std::stringstream split(path);
            for (std::string part; std::getline(split, part, '>');) parts.push_back(Trimmed(part));
            // Only the last two parts are compared: "File > Export > Web" becomes ("Export",
            // "Web"), matching how EditorMenuCommands pairs a submenu with its commands.
            const std::pair<std::string, std::string> command{parts[parts.size() - 2],
                                                              parts.back()};
            ++named;
            EXPECT_TRUE(commands.count(command))
                << page << " names " << path << ", which the editor's menus do not have";
        }
    }
    // Guards against a pattern that no longer finds any named command, which would pass vacuously.
    EXPECT_GT(named, 0);
}

} // namespace
} // namespace manualtest
