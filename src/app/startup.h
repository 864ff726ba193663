#pragma once

#include <QString>
#include <QStringList>

class QQmlApplicationEngine;
class QQmlEngine;

namespace zuvo {

// The application's start-up, in its order: the PDF engine, the device
// profile, the preference store, the state container, the root view. Returns
// false when the root view could not be created. `arguments` are the command
// line after the program name. Interface thread.
bool startApplication(QQmlApplicationEngine &engine, const QStringList &arguments);

// Removes what writes of the app's kept files that never finished (a killed
// run) left in its data folder (the preference file, the recent copies) and
// its cache folder (the update downloads): by the names each kind of file is
// given, nothing else. An empty folder is skipped. Any thread; never throws.
void removeUnfinishedKeptWrites(const QString &dataFolder, const QString &cacheFolder);

// Lets views outside the module's folder import it: its qmldir lives under
// qrc:/Zuvo, which Qt 6.4 does not search by itself.
void configureEngine(QQmlEngine &engine);

// Loads the root view as a launch shows it: the window's first frame is
// drawn at once, and the pages (most of the start-up's work) are built just
// after it, under the splash. False when the view could not be created.
bool loadMainWindow(QQmlApplicationEngine &engine);

class AppState;
class IncomingFiles;

// Points the shell's, catalog's and settings' actions at the opening
// routines, the recent-files list, the notices and the open documents.
void connectOpenActions(AppState &state, IncomingFiles &incoming);

// Before the process ends: stops text recognition and the PDF worker.
void stopApplication();

} // namespace zuvo
