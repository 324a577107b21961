#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace kl {

// The installed LibreOffice, the one way the program finds and names it.

// Its start program, looked up by findProgram (by default on PATH); the
// empty text when there is none.
QString findOffice(const std::function<QString(const QString& name)>& findProgram = {});

// Whether it can show a window at all: the build without windows has no
// GUI plugin in its program folder (the start program is mostly a link
// into that folder).
bool officeShowsWindows(const QString& program);

// A private profile folder as LibreOffice's -env:UserInstallation takes it.
QString officeProfileUrl(const QString& folder);

// The pipe through which a second start with the same profile hands its
// document to the running LibreOffice, which leaves it behind when it is
// ended: one path per folder LibreOffice may put it in.
QStringList officePipePaths(const QString& profileFolder);

// The part of the pipe's name that LibreOffice derives from the profile's
// URL: the MD5 of its UTF-16 text, a hex number per byte.
QString officePipeHash(const QString& url);

// Removes the pipe of a profile whose LibreOffice has ended, if it is a
// socket of this user's.
void removeOfficePipe(const QString& profileFolder);

} // namespace kl
