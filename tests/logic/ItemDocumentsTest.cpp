// Item-events documents are parsed once and kept while the package is unchanged: a lookup
// among many documents finds the right one without reading the package again, and a change
// written by another program (the editor, while the game plays) shows at the next lookup.
#include "logic/ItemDocuments.h"
#include "tests/logic/LogicFixture.h"

#include <functional>
#include <gmock/gmock.h>

namespace {

// What the editor does to the package between two lookups, through a store of its own.
struct TChangeCase {
    const char* Name;
    std::function<void(TDataFile&)> Change;
    int32_t Subject;
    int32_t Item; // found afterwards
    std::string Text;
};

void Put(TDataFile& package, const std::string& entry, const std::string& xml) {
    TMemoryStream text;
    text.Write(xml.data(), static_cast<int64_t>(xml.size()));
    package.WriteEntry("items", entry, text);
}

const TChangeCase ChangeCases[] = {
    {"a rewritten document's new name and verbs",
     [](TDataFile& p) { Put(p, "1.xml", ItemDoc("1", "5", "Silver key", Verbs(0, 31, 0, 0, 0))); },
     5, 1, "Silver key"},
    {"a document added for a world item that had none",
     [](TDataFile& p) { Put(p, "9.xml", ItemDoc("9", "8", "Wall")); }, 8, 9, "Wall"},
    {"a document that now belongs to another world item",
     [](TDataFile& p) { Put(p, "1.xml", ItemDoc("1", "8", "Brass key")); }, 5, 0, ""},
    {"a deleted document", [](TDataFile& p) { p.DeleteEntry("items", "1.xml"); }, 5, 0, ""},
};

class ItemDocumentChangeTest : public TLogicTest, public testing::WithParamInterface<TChangeCase> {
protected:
    // Makes the case's change as the editor would, then looks its subject up.
    void ChangeAndExpectFound(const TChangeCase& c) {
        {
            TDataFile editor(Dir / "game.vrw");
            c.Change(editor);
        }
        WorldState.SubjectId = c.Subject;
        WorldState.ResultText.clear();
        LoadItemEvents();
        EXPECT_EQ(WorldState.CurrentItemNumber, c.Item);
        EXPECT_EQ(WorldState.ResultText, c.Text);
    }
};

} // namespace

TEST_P(ItemDocumentChangeTest, IsSeenAtTheNextLookup) {
    const TChangeCase& c = GetParam();
    Open();
    // Every subject is looked up once first, so that all of them are known before the change.
    for (const int32_t subject : {5, 8}) {
        WorldState.SubjectId = subject;
        LoadItemEvents();
    }
    ChangeAndExpectFound(c);
}

// The player reads the documents ahead on a worker while the scene loads; a change written
// meanwhile is seen at the first lookup, whether the worker read before or after it.
TEST_P(ItemDocumentChangeTest, IsSeenWhenItCameWhileReadingAhead) {
    const TChangeCase& c = GetParam();
    Open();
    GameItemDocuments().ReadAhead(Dir / "game.vrw");
    ChangeAndExpectFound(c);
}

INSTANTIATE_TEST_SUITE_P(Cases, ItemDocumentChangeTest, testing::ValuesIn(ChangeCases),
                         [](const testing::TestParamInfo<TChangeCase>& param) {
                             return "Case" + std::to_string(param.index);
                         });

// 2,000 documents, the one looked for among the last; before it a document of another world
// with the same world id. Looking it up again and again reads nothing more from the package.
using ItemDocumentLookupTest = TLogicTest;

TEST_F(ItemDocumentLookupTest, AmongThousandsTheRightDocumentIsFoundWithoutReadingAgain) {
    // Written in one pass, before the fixture adds its own entries; the other world's
    // document comes first.
    std::vector<TPackageEntry> entries;
    auto add = [&](const std::string& name, const std::string& xml) {
        entries.push_back({"items", name, std::vector<uint8_t>(xml.begin(), xml.end())});
    };
    add("3000.xml", ItemDoc("3000", "1500", "Elsewhere", Verbs(0, 0, 0, 0, 0), "2"));
    for (int n = 100; n < 2100; ++n)
        add(std::to_string(n) + ".xml", ItemDoc(std::to_string(n), std::to_string(n + 1000),
                                                "Item " + std::to_string(n), Verbs(n, 0, 0, 0, 0)));
    WritePackageFile(Dir / "game.vrw", entries);
    Open();
    for (const int32_t number : {2099, 500, 100}) {
        WorldState.SubjectId = number + 1000;
        LoadItemEvents();
        EXPECT_EQ(WorldState.CurrentItemNumber, number);
        EXPECT_EQ(WorldState.ResultText, "Item " + std::to_string(number));
        EXPECT_EQ(WorldState.LookEvent, number);
    }
    const uint64_t before = PackageSystemCalls();
    for (int i = 0; i < 100; ++i) {
        WorldState.SubjectId = 1500;
        LoadItemEvents();
    }
    EXPECT_EQ(WorldState.CurrentItemNumber, 500);
    // A handful per lookup, to see whether the package changed; none per document.
    EXPECT_LE(PackageSystemCalls() - before, 100u * 10);
}
