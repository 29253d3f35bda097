// manual_shots: draws the manual's pictures with the editor and the player (needs a display).
#include "tools/manual/ManualShots.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

// Flags are read in one pass, each known flag taking the next argument as its value. --list prints
// the picture names and returns 0 as soon as it is reached, so a bad flag placed before it still
// ends in the usage message.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TShotOptions options;
    const QStringList args = QApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        // QStringList::value returns an empty string past the end, so a trailing flag gets an
        // empty value and fails the check below.
        const QString value = args.value(i + 1);
        if (arg == "--list") {
            for (const QString& name : ManualPictureNames()) std::printf("%s\n", qPrintable(name));
            return 0;
        }
        if (arg == "--quick") {
            options.Quick = true;
            continue;
        }
        QString* field = arg == "--out"         ? &options.Out
                         : arg == "--templates" ? &options.Templates
                         : arg == "--demo"      ? &options.Demo
                         : arg == "--vrw"       ? &options.Vrw
                         : arg == "--engine"    ? &options.Engine
                                                : nullptr;
        // An unknown flag, or a known one with an empty value, prints usage and returns 2, which
        // tells it apart from RunManualShots' 0 and 1.
        if (!field || value.isEmpty()) {
            std::fprintf(stderr,
                         "usage: manual_shots --out DIR --templates DIR --demo PKG --vrw VRW "
                         "--engine ENGINE [--quick] | --list\n");
            return 2;
        }
        *field = value;
        // Skips the value just taken, so "--out --quick" makes "--quick" the output folder.
        ++i;
    }
    return RunManualShots(options);
}
