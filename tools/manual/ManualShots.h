#pragma once
// The manual's pictures, drawn by the kit's own programs: the editor's form with the demo open
// at its pages, the manual's first adventure made step by step through the editor's controls
// and then played in the real player. A picture never goes stale, and a step of the first
// chapter that stops working stops the build of the pictures.
#include <QString>
#include <QStringList>

struct TShotOptions {
    QString Out;       // folder the PNG pictures are written to
    QString Templates; // the editor's templates folder
    QString Demo;      // the demo package (copied, never changed)
    QString Vrw;       // the vrw program, for "vrw new" and "vrw cat"
    QString Engine;    // the player program
    bool Quick = false;
};

// Every picture RunManualShots writes without --quick, by file name.
QStringList ManualPictureNames();

// Needs a display with GL (Xvfb). Returns 0, or 1 after printing what went wrong to stderr.
int RunManualShots(const TShotOptions& options);
