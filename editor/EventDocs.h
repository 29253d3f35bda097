#pragma once
// Events and their actions, and the verbs of an item, without widgets: numbering and making a
// new events document, the rows of the action grid and the changes made through it, storing
// the current event, and the verb-to-event assignments of the current item.
#include "xml/xml.h"

#include <array>
#include <string>
#include <vector>

// The next event number: one more than the largest number among the entry names (each a
// decimal number and ".xml"); 1 for an empty list. A name that is not such a number raises
// EConvertError naming the entry of folder. Dialogs are numbered the same way.
int NextEventNumber(const std::vector<std::string>& entries, const std::string& folder = "events");

// Makes events document number NextEventNumber from the template file: its event element
// with id, name and description set. The package entry is written; returns the entry name
// ("8.xml"). Logs each step, as the create page's handler does.
std::string CreateEventDocument(const std::string& name, const std::string& templatePath);

// One row of the action grid: the action's do text, its name and its parameter text.
struct TActionRow {
    std::string Do;
    std::string Name;
    std::string Parameter;
};
// The name the grid shows for a do text: the action name of its code, empty for text that is
// no code from 0 to 255.
std::string ActionNameOf(const std::string& doText);
// The rows of event, one per child of its actions element, in document order.
std::vector<TActionRow> ActionRows(const TXMLNode& event);

// Appends an action with do = code and step = rowCount (the grid's row count after the new
// row) to event's actions, which is made when the event has none. Returns the new row.
TActionRow AppendAction(TXMLNode& event, int code, int rowCount);
// Removes action row of event; false when there is no such row.
bool DeleteAction(TXMLNode& event, int row);
// Sets action row's parameter, appending the element when the action has none; false when
// there is no such row.
bool SetActionParameter(TXMLNode& event, int row, const std::string& value);
// The action's parameter element, or nullptr.
const TXMLNode* ActionParameter(const TXMLNode& event, int row);

// Which in-place editor a row's name gets in the parameter column: a list of items, scenes,
// events, dialogs or topics, or a text field.
enum class TParameterEditor {
    None,
    ItemList,
    Text,
    SceneList,
    EventList,
    DialogList,
    TopicList,
    ScriptList,
    MusicList
};
TParameterEditor ParameterEditorFor(const std::string& actionName);

// Writes the current event into its package entry and reads it back as the current event.
// Logs each step under "ActionsExit". Nothing but the log when no event is chosen.
void SaveCurrentEvent();

// The verbs of an item document's events element, in the order the verb boxes are stored.
inline constexpr std::array<const char*, 6> VerbElements = {"look", "use",       "get",
                                                            "talk", "inventory", "collide"};
// Stores the event number of each verb (in VerbElements order) in item's events element;
// an empty number becomes "0", and missing elements are made.
void ApplyItemEvents(TXMLNode& item, const std::array<std::string, 6>& numbers);
