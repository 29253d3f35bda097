#pragma once
// Where the editor finds its templates (event.xml, item.xml, color.xml): the folder
// "templates" beside its executable. Tests and tools may point elsewhere.
#include <string>

// The path of template file name.
std::string TemplateFile(const std::string& name);
// Reads templates from dir from now on; an empty dir goes back to the folder beside the
// executable.
void SetTemplateDirectory(const std::string& dir);
