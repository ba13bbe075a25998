#pragma once

#include "core/encoding.h"
#include "core/failure.h"
#include "core/textfile.h"
#include "print/paginator.h"
#include "run/applyfiles.h"
#include "run/autorunguard.h"
#include "run/chainfile.h"

#include <QString>

namespace ruvex {

// "<what>: <path> (<reason>)", the one form a failed file step is told in.
QString failureMessage(const QString& what, const Failure& failure);
// The system's reason for a failure (its errno) in Japanese; empty for one it has no words for
// (the system's own words are told then).
QString systemReasonText(int code);

// "Shift_JIS", "UTF-8 (BOM)", ...
QString codingName(TextCoding coding);
// The status bar's "<encoding> · <line end>", the line end being the text's first (LF when it
// has none), the one its typed line breaks take.
QString codingStatus(TextCoding coding, QByteArrayView text);
// What a tool's message calls the script's and the object's work files: the file's name, or
// "スクリプト" / "オブジェクト" for a text without one.
QString shownScriptName(const QString& path);
QString shownObjectName(const QString& path);
// A tool's message about the work files, naming the user's files instead (shownScriptName,
// shownObjectName).
QString diagnosticText(const QString& message, const QString& scriptPath,
                       const QString& objectPath);

// File commands.
QString openFailedMessage(const Failure& failure);
QString partlyReadMessage(const Failure& failure);
QString saveFailedMessage(const Failure& failure);
QString partialSaveRefusedMessage();
// Another program changed or deleted the window's file; and a Save that did not write over it.
QString diskChangeMessage(const QString& path, DiskChange change);
QString changedOnDiskSaveMessage(const QString& path);
// A Save wrote over what another program had written to the file: that text is kept in file.
QString theirsKeptMessage(const QString& path, const QString& file);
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
// A program started for a page, the help or the terminal that ended at once, with a non-zero
// status or by a signal (signalled: status is the signal's number): for the address, the help
// file, or the terminal program.
QString browserEndedMessage(const QString& url, const QString& program, bool signalled, int status);
QString helpEndedMessage(const QString& file, const QString& program, bool signalled, int status);
QString terminalEndedMessage(const QString& program, bool signalled, int status);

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
// 自動実行 ran over the first megabytes of a bigger object (F5 runs the whole).
QString autoRunHeadMessage(int megabytes);
// Why the result window's text is not the current script's output over the current object.
enum class StaleResult {
    Changed,   // the script, the object or the language changed (自動実行 off)
    Held,      // 自動実行 did not run the script
    Failed,    // the tool refused the script: the earlier result stays
    TimedOut,  // 自動実行 ended the batch at its time limit
    BigResult, // the result was too big to be shown in place
    NotRun,    // nothing ran (no language, a work file not written)
};
QString staleResultMessage(StaleResult why);
// 自動実行 left a result over 10 MB to F5.
QString autoRunBigResultMessage();
// 自動実行 ended a batch at its time limit.
QString autoRunTimedOutMessage(int seconds);
// 自動実行 did not run: the script's first line gives the tool this option or file.
QString autoRunOptionHeldMessage(const QString& word);
// A limit of 自動実行 ended its batch: the address space, the size of a file it wrote, its CPU
// time.
QString autoRunMemoryLimitMessage(qint64 bytes);
QString autoRunOutputLimitMessage(qint64 bytes);
QString autoRunCpuLimitMessage(int seconds);
// ステップ実行 of a language that is not sed, or with a sed without --debug.
QString traceNeedsSedMessage();
QString traceNoDebugMessage();
// ステップ実行 of only the object's first lines.
QString traceCutMessage(int lines);
// プロファイル of a language that is not gawk.
QString profileNeedsGawkMessage();

// 一致と組: the matches of the regular expression at the script's caret in the object.
QString matchGroupPaneTitle();
QString matchGroupToggleText();
QString matchGroupLineColumn();
QString matchGroupPlaceColumn();
QString matchGroupMatchColumn();
QString matchGroupGroupColumn(int group);
// The grep match view's count: "一致 2 行・3 箇所" (matching lines, places marked).
QString matchViewCountMessage(qsizetype lines, qsizetype places);
// "一致 12 件（組 2）", "一致 1000 件以上（組 0）".
QString matchGroupSummaryMessage(qsizetype count, int groups, bool atLeast);
// The matches past the list: "…ほか 12 件".
QString matchGroupRestMessage(qsizetype rest, bool atLeast);
QString matchGroupNoRegexMessage();
QString matchGroupNoLanguageMessage();
QString matchGroupScriptTooBigMessage();
QString matchGroupWorkingMessage();
// The expression is one glibc would grow past any bound: not matched here.
QString matchGroupTooBigMessage(int line, int column);
// glibc refused the expression (its own words).
QString matchGroupRefusedMessage(int line, int column, const QString& reason);
// Only the object's first bytes were matched.
QString matchGroupObjectCutMessage(qint64 bytes);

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
// The page that sends the browser on to F1's entry of the help: its title, and its link to
// the entry for a browser that does not follow it by itself.
QString helpRedirectTitle();
QString helpRedirectLinkText();
// F1: where the help was shown, the browser or the panel's help window (no browser started).
QString helpShownMessage(bool inPanel);

// A file named on the command line, opened over the unsaved text that the last program kept.
QString openedOverKeptMessage(const QString& path);

// A file opened as its bytes: no encoding was found, or the one found (tried) did not give the
// same bytes back.
QString codingFallbackMessage(const QString& path, CodingFallback fallback, TextCoding tried);

// A text that Save cannot write in its encoding (named).
QString unencodableMessage(const QString& path, const QString& encoding);

// An edited text that a choice of encoding leaves as it is.
QString codingKeptTextMessage(const QString& encoding);
// A chain of steps, which a choice of encoding leaves as it is: it is saved byte for byte.
QString chainCodingMessage();

// A result whose load was stopped: how much of it is shown.
QString partialResultMessage(qint64 shown, qint64 whole);

// The script window's steps (a chain): the tab of a step, its number from 1, the language's
// name, the script's size, whether it differs from its file and whether its run failed.
QString stepTabText(int number, const QString& language, qsizetype bytes, bool differs,
                    bool failed);
QString stepMenuText();
QString stepAddText();
QString stepRemoveText();
QString stepLeftText();
QString stepRightText();
QString stepOutputText();
// The result window's note while it shows a step's own output.
QString stepOutputNote(int number);
// A step of the chain failed (its tool's first message, or its status).
QString stepFailedMessage(int number, int exitStatus, const QString& message);
// A step has no language: the chain cannot run.
QString stepNoLanguageMessage(int number);
// 自動実行 holds a step of the chain for F5: why, as for a single script.
QString stepHeldMessage(int number, const QString& why);
// The kept outputs of the steps from this one on were dropped: the memory bound.
QString stageOutputsDroppedMessage(int number, qsizetype boundBytes);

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
// A chain's step (from 0) that failed, with its message: "ステップ 2: ...".
QString chainStepFailedMessage(qsizetype step, const QString& why);
// What is wrong in a chain file, with its line.
QString chainFileErrorMessage(const ChainFileError& error);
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
// 差分: over the old text of a changed first line (no line stands above it); a line whose line
// end changed ("CR LF", "LF", "CR", or none), its box and its tooltip.
QString diffFirstLineWasLabel();
QString diffLineEndNote(QStringView before, QStringView after);
QString diffLineEndTooltip(QStringView before, QStringView after);
// The caret's place in the status bar.
QString caretPlaceText(long line, long column);
// Go to line: what the field takes.
QString goToLineHint(long lines);

// The テスト pane: its caption and controls, the count in the status bar, a case's state.
QString casePaneTitle();
QString caseRunAllText();
QString caseRunOneText();
QString caseRegisterText();
QString caseRegisterOkText();
QString caseNameHint();
QString caseRemoveText();
QString caseUndoRemoveText();
QString caseOpenText();
QString caseColumnName();
QString caseColumnState();
QString casePassedText();
QString caseFailedText();
QString caseNotRunText();
QString caseCountMessage(qsizetype passed, qsizetype total);
// 差分 of a failing case: what is compared, and the exit statuses when they differ.
QString caseDiffCaption(int expectedStatus, int actualStatus);
// The pane's refusals and outcomes, told in the script window's status bar.
QString caseNeedsSavedScriptMessage();
QString caseNeedsLanguageMessage();
QString caseNeedsResultMessage();
QString caseNameInvalidMessage();
QString caseExistsMessage(const QString& name);
QString caseRegisteredMessage(const QString& name);
QString caseWriteFailedMessage(const Failure& failure);
QString caseRemovedMessage(const QString& name);
QString caseRestoredMessage(const QString& name);
QString caseRunFailedMessage(const QString& why);
QString caseProblemMessage(const QString& name, const QString& problem);
QString casesTimedOutMessage(int seconds);
QString casesListFailedMessage(const Failure& failure);
QString casePaneToggleText();
// 説明: the pane's title and its 実行 item, its columns, and what it says of the caret's place.
QString explainPaneTitle();
QString explainPaneToggleText();
QString explainPartColumn();
QString explainTextColumn();
// The part at the caret: its text and what it says.
QString explainPartMessage(const QString& text, const QString& explanation);
QString explainNoPartMessage();
QString explainNoLanguageMessage();
QString explainTooBigMessage();
// Where the tool would refuse the script (line and column from 1) and why.
QString explainErrorMessage(int line, int column, const QString& explanation);
// What an assistive tool tells of the pane's parts beside their contents.
QString explainCurrentDescription();
QString explainErrorDescription();
QString explainTableDescription();

// スクリプト集: the menu, its items and field, an entry with its language, and the outcomes.
QString libraryMenuText();
QString libraryAddText();
QString libraryRemoveMenuText();
QString libraryEmptyText();
QString libraryNameHint();
QString libraryEntryText(const QString& fileName, const QString& language);
QString libraryNameInvalidMessage();
QString libraryExistsMessage(const QString& fileName);
QString libraryAddedMessage(const QString& fileName);
QString libraryAddFailedMessage(const Failure& failure);
QString libraryRemovedMessage(const QString& fileName);
QString libraryRemoveFailedMessage(const Failure& failure);
QString libraryListFailedMessage(const Failure& failure);
QString libraryRenameMenuText();
QString libraryUpdateMenuText();
QString libraryUndoText(const QString& fileName);
QString libraryFolderText();
QString libraryDefaultFolderText();
QString libraryFilterHint();
QString libraryRenameHint(const QString& fileName);
QString libraryRenamedMessage(const QString& from, const QString& to);
QString libraryRenameFailedMessage(const Failure& failure);
QString libraryUpdatedMessage(const QString& fileName);
QString libraryUpdateFailedMessage(const Failure& failure);
QString libraryRestoredMessage(const QString& fileName);
QString libraryRestoreFailedMessage(const Failure& failure);
QString libraryFolderChosenMessage(const QString& folder);
QString libraryFolderMissingMessage(const QString& folder);
QString libraryFolderInvalidMessage();

// The script window's switches: the selected language's common options, and the command line
// that will run.
QString switchTooltip(const QString& option);
QString switchGivenTooltip();
QString autoRunSwitchHeldMessage(const QString& word);
QString fieldSeparatorText();
QString assignmentsText();
QString assignmentHint();
QString commandLineText();
QString commandLineCutText();

} // namespace ruvex
