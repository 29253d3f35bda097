/*
 * Resolves template file paths against the directory last given to SetTemplateDirectory or, while
 * that setting is empty, the folder templates beside the executable, using the file system's name
 * encoding.
 */
#include "editor/EditorTemplates.h"

#include <QCoreApplication>
#include <QFile>

#include <filesystem>

namespace {

std::string& TemplateDirectory() {
    static std::string dir;
    return dir;
}

} // namespace

std::string TemplateFile(const std::string& name) {
    std::filesystem::path dir = TemplateDirectory();
    if (dir.empty())
        dir = std::filesystem::path(
                  QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString()) /
              "templates";
    return (dir / name).string();
}

void SetTemplateDirectory(const std::string& dir) {
    TemplateDirectory() = dir;
}
