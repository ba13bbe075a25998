#pragma once

#include "core/failure.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>
#include <vector>

namespace ruvex {

// A script's test cases, plain files beside it: for the script S, the folder S.cases holds
// NAME.in (the object's bytes), NAME.ok (the result's bytes) and, when the tool is to end
// otherwise than with 0, NAME.status (the exit status, a decimal number). Paths are the
// system's bytes, so that any name a folder can hold works.
struct CaseFiles {
    QByteArray name; // NAME
    QByteArray in;
    QByteArray ok;
    QByteArray status;
};

// The folder of the script's cases.
QByteArray casesFolderOf(const QByteArray& script);
// The files of case name in folder (which need not exist yet).
CaseFiles caseFilesOf(const QByteArray& folder, const QByteArray& name);

// The cases in the folder, one for each NAME.in, sorted by name (bytes); nullopt when the
// folder cannot be read (*failure says why).
std::optional<std::vector<CaseFiles>> casesList(const QByteArray& folder, Failure* failure);

// One case as read.
struct CaseData {
    QByteArray input;
    QByteArray expected;
    bool hasExpected = false; // NAME.ok was there
    int status = 0;           // from NAME.status, 0 without one
    Failure failure;          // NAME.in or NAME.status unreadable, or not a status
    QByteArray failedPath;    // the file the failure is about, as bytes
};
CaseData caseRead(const CaseFiles& files);

// A NAME.status file's text: a decimal number from 0 to 255, blanks around it allowed.
std::optional<int> caseStatusParse(QByteArrayView text);

// A file's bytes by its path as bytes; false (and *failure) when it cannot be read.
bool bytesFileRead(const QByteArray& path, QByteArray* out, Failure* failure);
// Replaces the file by its path as bytes through fileWriteSafe; a path that Qt's names cannot
// carry (bytes that are not UTF-8) is reached through a symbolic link made in linkFolder, a
// folder of the caller's own.
bool bytesFileWriteSafe(const QByteArray& path, QByteArrayView bytes, const QByteArray& linkFolder,
                        Failure* failure);

// The expected outcome of a case written: NAME.ok, and NAME.status when status is not 0 (else
// removed). Each file replaced only once its new content is on disk.
bool caseExpectedWrite(const CaseFiles& files, QByteArrayView result, int status,
                       const QByteArray& linkFolder, Failure* failure);
// A new case: its NAME.in, then what is expected of it; the folder made when missing.
bool caseWrite(const QByteArray& folder, const QByteArray& name, QByteArrayView input,
               QByteArrayView result, int status, const QByteArray& linkFolder, Failure* failure);

// A name as "ls -b" shows it: a space, a backslash and control characters escaped in C's
// manner, any byte that is not part of a printable UTF-8 character in octal (\377). With
// spaces false, spaces stay as they are.
QByteArray nameEscaped(QByteArrayView name, bool spaces = true);

// How a case came out, as its TAP lines tell it.
struct CaseVerdict {
    bool passed = false;
    int expectedStatus = 0;
    int actualStatus = 0;
    QByteArray expected; // the bytes compared
    QByteArray actual;
    bool hasExpected = true;
    QByteArray console; // what the tool said outside its result
    QByteArray problem; // the case could not be run as it is (unreadable, not started)
};

// Whether the result and the exit status are the expected ones.
bool casePasses(const CaseData& data, QByteArrayView result, int status);

// Lines of the diff a failing case shows.
inline constexpr int CaseDiffLines = 40;

// "TAP version 14" and the plan.
QByteArray tapHeader(qsizetype count);
// "ok N - DESCRIPTION", or "not ok N - DESCRIPTION" followed by an indented YAML block with
// the exit statuses, the diff of the expected result against the actual one and the tool's
// message. The description's '#' and backslashes escaped for TAP, line ends shown as escapes.
QByteArray tapCaseText(qsizetype number, QByteArrayView description, const CaseVerdict& verdict);

} // namespace ruvex
