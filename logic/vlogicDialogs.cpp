// The dialogs as the player meets them: starting one, choosing its topics, leaving it. What is
// shown is the interface's dialog window; this is what it shows and what its buttons do.
#include "logic/vlogic.h"

#include "common/Stream.h"
#include "engine/vengine.h"
#include "log/Logger.h"
#include "package/DataFile.h"
#include "sound/oooal.h"
#include "xml/Strlib.h"

namespace {

// Reads dialog number; false when the package has no such document. A document that does not
// parse is a damaged package: EGameDataError naming the entry. Values it cannot use are
// logged and the dialog goes on without them.
bool ReadDialogDocument(int32_t number, TDialog& dialog) {
    const std::string entry = IntToStr(number) + ".xml";
    TMemoryStream text;
    if (!WorldState.Package || WorldState.Package->ReadEntry("dialogs", entry, text) < 0)
        return false;
    std::vector<std::string> problems;
    try {
        dialog = ParseDialog(text.AsString(), problems);
    } catch (const EVrwError& e) {
        throw EGameDataError("Package entry \"dialogs/" + entry + "\": " + e.what());
    }
    for (const std::string& problem : problems) Log("dialogs/" + entry + ": " + problem, "Dialog");
    // Actions name a dialog by its entry, whatever its id says.
    dialog.Number = number;
    return true;
}

// Plays an answer's sound where the player stands, so that it is heard the same wherever the
// character is; a missing or damaged sound leaves the answer silent.
void PlayAnswerSound(const std::string& name) {
    WorldState.DialogSound.reset();
    if (name.empty()) return;
    TMemoryStream content;
    if (WorldState.Package->ReadEntry("soundfx", name, content) < 0) {
        Log("answer sound \"soundfx/" + name + "\" is missing", "Dialog");
        return;
    }
    content.SetPosition(0);
    try {
        auto sound = std::make_unique<TAlObject>();
        sound->LoadFromStream(content);
        sound->Looping = 0;
        if (const TFirstPersonCamera* camera = WorldState.Camera.get())
            sound->Position = {camera->Position.X, camera->Position.Y, camera->Position.Z};
        sound->Name = name;
        sound->Play();
        WorldState.DialogSound = std::move(sound);
    } catch (const EVrwError& e) {
        Log("answer sound \"soundfx/" + name + "\" not played: " + e.what(), "Dialog");
    }
}

} // namespace

bool DialogOpen() {
    return WorldState.OpenDialog.Number != 0;
}

void StartDialog(int32_t number) {
    TDialog dialog;
    if (!ReadDialogDocument(number, dialog)) {
        Log("dialog " + IntToStr(number) + " cannot start: the package has no entry \"dialogs/" +
                IntToStr(number) + ".xml\"",
            "Dialog");
        return;
    }
    TOpenDialog& open = WorldState.OpenDialog;
    const uint64_t changes = open.Changes + 1;
    open = TOpenDialog();
    open.Number = number;
    open.Item = WorldState.CurrentItemNumber;
    open.Answer = dialog.Opening;
    open.Dialog = std::move(dialog);
    open.Changes = changes;
    CloseVerbMenu();
    WorldState.DialogSound.reset();
    Log("dialog " + IntToStr(number) + " (" + open.Dialog.Name + ") opened", "Dialog");
}

void ChooseDialogTopic(size_t index) {
    TOpenDialog& open = WorldState.OpenDialog;
    if (open.Number == 0 || index >= open.Dialog.Topics.size()) return;
    // A copy: the topic's event may open another dialog in this one's place.
    const TDialogTopic topic = open.Dialog.Topics[index];
    open.Answer = topic.Answer;
    open.AnswerPage = 0;
    ++open.Changes;
    if (topic.Once && topic.Id > 0) SetTopicOn(WorldState.Dialogs, {open.Number, topic.Id}, false);
    Log("dialog " + IntToStr(open.Number) + ", \"" + topic.Line + "\": " + topic.Answer, "Dialog");
    PlayAnswerSound(topic.Sound);
    if (topic.Event <= 0) return;
    // The event runs for the item the dialog was started for, as the verb that started it did.
    WorldState.CurrentItemNumber = open.Item;
    WorldState.EventNumber = topic.Event;
    WorldState.ResultText.clear();
    RunEvent();
    if (!WorldState.ResultText.empty()) WorldState.MessageText = WorldState.ResultText;
    Log("topic event " + IntToStr(topic.Event) + ": " + WorldState.ResultText, "Dialog");
}

void CloseDialog() {
    TOpenDialog& open = WorldState.OpenDialog;
    if (open.Number == 0) return;
    Log("dialog " + IntToStr(open.Number) + " closed", "Dialog");
    const uint64_t changes = open.Changes + 1;
    open = TOpenDialog();
    open.Changes = changes;
}
