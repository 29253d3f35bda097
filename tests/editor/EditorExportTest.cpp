// File > Export...: the page being edited goes with the game, the folder is the one chosen,
// and a game with errors is refused with them listed unless the author exports it anyway.
#include "tests/editor/EditorSession.h"

#include <QAbstractButton>
#include <QMessageBox>

using namespace edtest;

namespace {

// Answers the folder dialog with folder, and the refusal with the button named button.
std::function<bool(QWidget*)> ExportAnswers(const std::string& folder, const char* button) {
    return [=](QWidget* modal) {
        if (modal->objectName() == "ExportRefusedBox") {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (auto* b = modal->findChild<QAbstractButton*>(button)) b->click();
            return box != nullptr;
        }
        return ChooseFile(folder)(modal);
    };
}

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class EditorExportTest : public TEditorSession {
protected:
    void SetUp() override {
        TEditorSession::SetUp();
        Form->PlayerProgram = QString::fromStdString(FAKE_PLAYER);
        fs::create_directories(Out);
    }
    void Export(const char* refusedButton = "ExportCancel") {
        Answers->Handle = ExportAnswers(Out.string(), refusedButton);
        Form->Export1->trigger();
        Settle();
    }
    fs::path Out = fs::path(Dir / "out");
};

} // namespace

TEST_F(EditorExportTest, ExportsTheGameWithThePageBeingEditedIntoTheFolderChosen) {
    const std::string package = CopyOf("starter.vrw");
    fs::rename(package, Dir / "Castle.vrw");
    Open(Dir / "Castle.vrw");
    EXPECT_TRUE(Form->Export1->isEnabled());
    Click(NodeGame);
    TypeInto(Form->EGameTitle, "Castle of Doom");
    Export();
    const fs::path folder = Out / "Castle-linux";
    EXPECT_TRUE(fs::is_regular_file(folder / "Castle"));
    EXPECT_TRUE(fs::is_regular_file(Out / "Castle-linux.tar.gz"));
    EXPECT_TRUE(Contains(FileText(folder / "Castle.desktop"), "\nName=Castle of Doom\n"));
    ASSERT_FALSE(Answers->Texts.empty());
    EXPECT_TRUE(Contains(Answers->Texts.back(), "The game was exported to"))
        << Answers->Texts.back();

    // Again into the same folder: refused, what is there stays.
    Export();
    EXPECT_TRUE(Contains(Answers->Texts.back(), "already exists")) << Answers->Texts.back();
    EXPECT_TRUE(fs::is_regular_file(folder / "Castle"));
}

TEST_F(EditorExportTest, AGameWithErrorsIsExportedOnlyWhenTheAuthorSaysSo) {
    TGamePackage game;
    game.Set("items", "1.xml",
             "<?xml version=\"1.0\"?>\r\n<item><name>Key</name><world_id>7</world_id>"
             "<look>99</look></item>\r\n");
    Open(Write(game, "broken.vrw"));
    Export("ExportCancel");
    EXPECT_FALSE(fs::exists(Out / "broken-linux"));
    EXPECT_FALSE(fs::exists(Out / "broken-linux.tar.gz"));

    Export("ExportAnyway");
    EXPECT_TRUE(fs::is_regular_file(Out / "broken-linux" / "broken"));
    ASSERT_FALSE(Answers->Texts.empty());
    EXPECT_TRUE(Contains(Answers->Texts.back(), "Warning: exported with")) << Answers->Texts.back();
}
