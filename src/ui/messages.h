#pragma once

#include "core/encoding.h"
#include "core/failure.h"
#include "core/textfile.h"
#include "print/paginator.h"
#include "run/applyfiles.h"
#include "run/autorunguard.h"

#include <QString>

namespace ruvex {

// "<what>: <path> (<reason>)", the one form a failed file step is told in.
QString failureMessage(const QString& what, const Failure& failure);

// "Shift_JIS", "UTF-8 (BOM)", ...
QString codingName(TextCoding coding);
// The status bar's "<encoding> · <line end>", the line end being the text's first (LF when it
// has none), the one its typed line breaks take.
QString codingStatus(TextCoding coding, QByteArrayView text);
// A tool's message about the work file, naming the user's script file instead ("スクリプト" when
// it has none).
QString diagnosticText(const QString& message, const QString& scriptName);

// File commands.
QString openFailedMessage(const Failure& failure);
QString partlyReadMessage(const Failure& failure);
QString saveFailedMessage(const Failure& failure);
QString partialSaveRefusedMessage();
// Another program changed or deleted the window's file; and a Save that did not write over it.
QString diskChangeMessage(const QString& path, DiskChange change);
QString changedOnDiskSaveMessage(const QString& path);
// A stop that could not keep the unsaved texts: the panel goes on, unless stopped again within
// the seconds; and the texts that a stop then lost (the windows' captions).
QString stopRefusedMessage(int seconds);
QString textsLostMessage(const QStringList& captions);
// Hot exit's keeping and restoring.
QString keepFailedMessage(const Failure& failure);
QString keptRemoveFailedMessage(const Failure& failure);
QString keptUnreadableMessage(const Failure& failure);
QString restoredMessage();
// A text that Open or New replaced unsaved last time, put back under the window's text (Undo
// shows it); file: where it is kept.
QString replacedRestoredMessage(const QString& file);
// The result window's run status: stopped or not, the exit status, and whether the console
// has something.
QString runStatusMessage(bool stopped, int exitStatus, bool console);
// Web pages, help and the terminal.
QString addressRefusedMessage(const QString& url);
QString browserFailedMessage(const QString& url);
QString pageFailedMessage(const QString& url);
QString helpFailedMessage(const QString& file);
QString helpMissingMessage(const QString& file);
QString terminalNoFolderMessage(const QString& folder);
QString terminalNotFoundMessage();
QString terminalFailedMessage(const QString& program);
QString promptFailedMessage();

// A print or preview that could not go on.
QString printFailedMessage(PrintFault fault);
QString printFailedMessage(const QString& reason);
QString noPrinterMessage();

// Several messages in one status bar, the earlier first.
QString messagesJoined(const QString& earlier, const QString& later);

// A window's file that is not there (or is no regular file).
QString notFoundMessage(const QString& path);
// A file that the workspace (settings file) remembers and that is gone.
QString rememberedNotFoundMessage(const QString& settingsFile, const QString& path);
// A folder, device or pipe where a text file was looked for.
QString notRegularMessage(const QString& path);

// A later start that found a panel on its program folder and could not hand it its files.
QString handOverFailedMessage(const QString& programFolder, const QString& reason);
// The program folder's lock could not be made: two panels could share its files.
QString lockFailedMessage(const QString& programFolder, const QString& reason);
// Later starts cannot reach this panel.
QString listenFailedMessage(const QString& reason);

// 自動実行 did not run the script, for the guard's reason (ShellSyntax or NotAllowed).
QString autoRunHeldMessage(AutoRunGuard guard, const QString& language);
// 自動実行 left an object over 10 MB to F5.
QString autoRunBigObjectMessage();
// 自動実行 left a result over 10 MB to F5.
QString autoRunBigResultMessage();
// 自動実行 ended a batch at its time limit.
QString autoRunTimedOutMessage(int seconds);
// ステップ実行 of a language that is not sed, or with a sed without --debug.
QString traceNeedsSedMessage();
QString traceNoDebugMessage();
// ステップ実行 of only the object's first lines.
QString traceCutMessage(int lines);
// プロファイル of a language that is not gawk.
QString profileNeedsGawkMessage();

// The script's marks: "エラー 1・警告 2", and what F4 does with them.
QString marksCountMessage(int errors, int warnings);
QString marksCountTooltip();
// What the profile's counts in the script's margin mean.
QString profileCountsTooltip();

// The views over a script that run a tool of their own.
enum class ViewRun { Trace, Profile };
// The user stopped a view's run.
QString viewStoppedMessage(ViewRun view);

// A Save cut short left the file's content from before it in a backup beside it.
QString leftoverBackupMessage(const QString& path, const QString& backup);
// The start ended what a killed panel's runs had left running.
QString leftoversEndedMessage(int processes);
// The start sequence's failures.
QString folderMakeFailedMessage(const Failure& failure);
QString workFileInitFailedMessage(const QString& name, const Failure& failure);
QString scriptReadFailedMessage(const Failure& failure);
QString objectReadFailedMessage(const Failure& failure);
// The 自動実行 setting file could not be read or written (named in the failure's words).
QString settingReadFailedMessage(const QString& name, const Failure& failure);
QString settingWriteFailedMessage(const QString& name, const Failure& failure);
// F1 without a help viewer to show it.
QString helpFailedMessage();

// A file named on the command line, opened over the unsaved text that the last program kept.
QString openedOverKeptMessage(const QString& path);

// A file opened as its bytes: no encoding was found, or the one found (tried) did not give the
// same bytes back.
QString codingFallbackMessage(const QString& path, CodingFallback fallback, TextCoding tried);

// A text that Save cannot write in its encoding (named).
QString unencodableMessage(const QString& path, const QString& encoding);

// An edited text that a choice of encoding leaves as it is.
QString codingKeptTextMessage(const QString& encoding);

// A result whose load was stopped: how much of it is shown.
QString partialResultMessage(qint64 shown, qint64 whole);

// grep did not take the pattern: its own first line says why.
QString grepRejectedMessage(const QByteArray& console);

// sed did not take the script for the step trace: its own first line says why.
QString sedRejectedMessage(const QByteArray& console);

// gawk wrote no profile: its own first line says why.
QString gawkRejectedMessage(const QByteArray& console);

// A run's failure: a work file not written or read, or a batch not started.
QString runMessage(const Failure& failure);

// The settings files, each told with what is used in its place.
enum class SettingsFile { Languages, WebReferences, Workspace };

// The sentence for a settings file that could not be read or written, was read only in part,
// or gave way to the built-in list.
QString settingsMessage(SettingsFile file, const Failure& failure);

// Find and replace: how many matches (at least, when counting stopped at the cap), none, a
// search that went on from the other end, a pattern the tools' syntax refuses, what Replace All
// did, and a replace in a text that cannot change.
QString findCountMessage(qsizetype count, bool capped);
QString findNoneMessage();
QString findWrappedMessage(bool fromStart);
QString findPatternMessage(const QString& reason);
QString replacedAllMessage(qsizetype count);
QString readOnlyReplaceMessage();
// シェルスクリプトとして書き出す: without a selected language; written.
QString exportNoLanguageMessage();
QString exportedMessage(const QString& path);
// ファイルに適用: the chosen files; no files; no output folder; the preview's run; the end.
QString applyChosenFilesText(qsizetype count);
QString applyNoFilesMessage();
QString applyNoOutputMessage();
QString applyNoLanguageMessage();
QString applyPreviewMessage(qsizetype files, qsizetype failed);
QString applyDoneMessage(qsizetype done, qsizetype failed, qsizetype total, bool stopped);
// A file not done other than by its tool, or a host's one line (with what ssh said); --apply's
// last line when not every file was done.
QString applyFaultMessage(const ApplyFault& fault);
QString applySummaryMessage(const ApplyCounts& counts);
// 選択範囲で実行 without a selection in the object window.
QString noSelectionMessage();
// 結果をオブジェクトへ: done (Undo takes it back), refused for a result that was not loaded whole,
// or for a selection whose bytes changed after the run.
QString resultToObjectMessage();
QString partialResultToObjectMessage();
QString selectionChangedMessage();
// A run's result so far, in the running indicator: "結果 12.3 MB".
QString resultSoFarText(qint64 bytes);
// The caret's place in the status bar.
QString caretPlaceText(long line, long column);
// Go to line: what the field takes.
QString goToLineHint(long lines);

} // namespace ruvex
