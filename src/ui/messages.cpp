/*
 * Builds the Japanese texts the program shows: error reports, status lines, labels, hints and
 * tooltips. The functions keep no state between calls apart from one constant lookup table for
 * tooltips; each text depends on the arguments alone, with numbers and names filled in through
 * QString::arg or joined by concatenation. Reports about a Failure run through failureMessage,
 * which puts together what went wrong, the path and a reason; the reason comes from the system
 * code if it has Japanese words here, and otherwise from what the Failure itself says. Some
 * functions return an empty string to mean that there is nothing to say, and callers inside this
 * code test for that before adding brackets or separators.
 */
#include "ui/messages.h"

#include "run/diagnostics.h"

#include "core/common.h"

#include <QFileInfo>
#include <QHash>
#include <cerrno>

namespace ruvex {

namespace {

// The words for a failure: the system's reasons that files meet in Japanese, any other in the
// system's own words.
QString reasonOf(const Failure& failure) {
    // Code 0 stands for no system error, so the lookup is skipped and the reason text or the kind
    // decides.
    if (failure.code != 0) {
        const QString reason = systemReasonText(failure.code);
        // A code without Japanese words gives an empty string here; the search then goes on to the
        // reason carried in the failure instead of ending with nothing.
        if (!reason.isEmpty())
            return reason;
    }
    // This comes before the tests of the kind, so a specific reason wins over the general sentence
    // for NotKept or NotRegular.
    if (!failure.reason.isEmpty())
        return failure.reason;
    if (failure.kind == Failure::Kind::NotKept)
        return QStringLiteral("保管した内容の形式ではありません");
    if (failure.kind == Failure::Kind::NotRegular)
        return QStringLiteral("通常のファイルではありません");
    // Empty tells failureMessage to leave out the brackets altogether.
    return QString();
}

} // namespace

// Translates an errno value without asking the system for its text, so the words do not depend on
// the locale. An empty result means the code is not in the list; reasonOf relies on that to fall
// back to other words, so a catch-all sentence in the default case would hide the failure's own
// reason.
QString systemReasonText(int code) {
    switch (code) {
    case ENOENT:
        return QStringLiteral("ファイルまたはフォルダがありません");
    case EACCES:
        return QStringLiteral("アクセスが許可されていません");
    case EPERM:
        return QStringLiteral("この操作は許可されていません");
    case EISDIR:
        return QStringLiteral("フォルダです");
    case ENOTDIR:
        return QStringLiteral("パスの途中にフォルダでないものがあります");
    case ENOSPC:
        return QStringLiteral("ディスクの空き容量が足りません");
    case EDQUOT:
        return QStringLiteral("ディスクの使用量の上限 (クォータ) を超えます");
    case EROFS:
        return QStringLiteral("読み取り専用のファイルシステムです");
    case EEXIST:
        return QStringLiteral("同じ名前のものがすでにあります");
    case ELOOP:
        return QStringLiteral("シンボリックリンクが循環しているか、多すぎます");
    case EMFILE:
        return QStringLiteral("このプログラムが開いているファイルが多すぎます");
    case ENFILE:
        return QStringLiteral("システム全体で開いているファイルが多すぎます");
    case EIO:
        return QStringLiteral("入出力エラーが起きました (ディスクまたは接続を確かめてください)");
    case ETXTBSY:
        return QStringLiteral("実行中のプログラムのファイルです");
    case EFBIG:
        return QStringLiteral("ファイルが大きすぎます");
    case ENAMETOOLONG:
        return QStringLiteral("ファイル名が長すぎます");
    case EBUSY:
        return QStringLiteral("使用中です");
    case EXDEV:
        return QStringLiteral("別のファイルシステムにまたがっています");
    case ENOMEM:
        return QStringLiteral("メモリが足りません");
    case EINVAL:
        return QStringLiteral("このファイルシステムでは使えない名前または操作です");
    // On Linux EWOULDBLOCK has the same value as EAGAIN, so it is covered here, and a case of its
    // own would not compile.
    case EAGAIN:
        return QStringLiteral("一時的に使えません (もう一度試してください)");
    // Both codes share one sentence, as the difference between them would not help the reader of
    // the message.
    case ENXIO:
    case ENODEV:
        return QStringLiteral("デバイスがありません");
    case ESTALE:
        return QStringLiteral("ネットワーク上のファイルへの参照が古くなっています");
    case EMLINK:
        return QStringLiteral("リンクが多すぎます");
    case ENOTEMPTY:
        return QStringLiteral("フォルダが空ではありません");
    case EINTR:
        return QStringLiteral("中断されました");
    case ETIMEDOUT:
        return QStringLiteral("時間切れになりました");
    case EOVERFLOW:
        return QStringLiteral("ファイルが大きすぎて扱えません");
    default:
        return QString();
    }
}

// Gives "what: path (reason)", for example "開けませんでした: /tmp/a (アクセスが許可されていません)" for EACCES. The
// path and the reason are joined by concatenation and not through arg, so a percent sign followed
// by a digit in a file name stays as it is. Callers pass a finished phrase without a colon, since
// the colon is added here.
QString failureMessage(const QString& what, const Failure& failure) {
    QString text = what + QStringLiteral(": ") + failure.path;
    const QString reason = reasonOf(failure);
    // Without a reason the text ends after the path, so no empty pair of brackets appears.
    if (!reason.isEmpty())
        text += QStringLiteral(" (") + reason + u')';
    return text;
}

QString notFoundMessage(const QString& path) {
    return QStringLiteral("ファイルが見つかりません: %1").arg(path);
}

// Both strings go into one arg call, which fills the two places at once. With two chained calls, a
// "%2" inside the first string would be taken for a place to fill.
QString rememberedNotFoundMessage(const QString& settingsFile, const QString& path) {
    return QStringLiteral("%1 に記録されたファイルが見つかりません: %2").arg(settingsFile, path);
}

QString notRegularMessage(const QString& path) {
    return QStringLiteral("通常のファイルではありません (フォルダ、デバイスまたはパイプ): %1")
        .arg(path);
}

// The sentence tells the user that the program ends without changing anything, so it fits only a
// caller that does exactly that.
QString handOverFailedMessage(const QString& programFolder, const QString& reason) {
    return QStringLiteral(
               "%1 を使っている実行中のパネルに応答がありません (%2)。何も変更せずに終了します")
        .arg(programFolder, reason);
}

QString lockFailedMessage(const QString& programFolder, const QString& reason) {
    return QStringLiteral("%1 のロックを作れませんでした (%2)").arg(programFolder, reason);
}

QString listenFailedMessage(const QString& reason) {
    return QStringLiteral("後から起動したパネルからファイルを受け取れません (%1)").arg(reason);
}

// The language is used only for guards other than ShellSyntax; the shell text speaks of the
// script's first line and ignores it. A new guard value would get the language sentence, which
// also tells the user how to permit automatic runs for that language.
QString autoRunHeldMessage(AutoRunGuard guard, const QString& language) {
    if (guard == AutoRunGuard::ShellSyntax)
        return QStringLiteral(
            "スクリプトの 1 行目にシェルの記号があるため、自動実行しません (F5 で実行)");
    return QStringLiteral("%1 は自動実行しません (F5 で実行、実行 > この言語も自動実行 で許可)")
        .arg(language);
}

QString autoRunHeadMessage(int megabytes) {
    return QStringLiteral("先頭 %1 MB で自動実行 (F5 で全体を実行)").arg(megabytes);
}

// Wraps the cause in one fixed frame, so Changed gives "前の結果 (入力が変わりました: F5 で実行)". The switch has
// no default, which lets the compiler warn about a new enumerator; such a value needs its own
// case, because the reason would otherwise stay empty inside the brackets.
QString staleResultMessage(StaleResult why) {
    QString reason;
    switch (why) {
    case StaleResult::Changed:
        reason = QStringLiteral("入力が変わりました: F5 で実行");
        break;
    case StaleResult::Held:
        reason = QStringLiteral("自動実行していません: F5 で実行");
        break;
    case StaleResult::Failed:
        reason = QStringLiteral("スクリプトにエラーがあります");
        break;
    case StaleResult::TimedOut:
        reason = QStringLiteral("自動実行が時間切れになりました");
        break;
    case StaleResult::BigResult:
        reason = QStringLiteral("結果が大きいため表示していません: F5 で表示");
        break;
    case StaleResult::NotRun:
        reason = QStringLiteral("実行できませんでした");
        break;
    }
    return QStringLiteral("前の結果 (%1)").arg(reason);
}

// The 10 MB is written into the sentence and not passed in, so a change of the limit has to be
// made here too.
QString autoRunBigResultMessage() {
    return QStringLiteral("結果が 10 MB を超えるため、自動実行では表示しません (F5 で実行)");
}

QString autoRunTimedOutMessage(int seconds) {
    return QStringLiteral("自動実行を %1 秒で中止しました (次の変更を待ちます)").arg(seconds);
}

// This speaks of a word on the script's first line; autoRunSwitchHeldMessage is the counterpart
// for an option that comes from the language.
QString autoRunOptionHeldMessage(const QString& word) {
    return QStringLiteral("スクリプトの 1 行目の %1 は自動実行では使えないため、自動実行しません "
                          "(F5 で実行)")
        .arg(word);
}

// Picks the unit by size, in powers of two: 536870912 bytes gives "512 MB" and 1610612736 bytes
// gives "1.5 GB".
QString autoRunMemoryLimitMessage(qint64 bytes) {
    // The cast comes before the shift so that the constant and the comparison below work in 64
    // bits.
    constexpr qint64 gib = qint64(1) << 30;
    // The format 'g' with precision 2 keeps two significant digits and drops trailing zeros, so
    // exactly two gigabytes reads "2 GB" and not "2.0 GB". Below one gigabyte the shift by 20
    // divides by 1048576 and drops any remainder.
    const QString amount =
        bytes >= gib ? QString::number(double(bytes) / double(gib), 'g', 2) + QStringLiteral(" GB")
                     : QString::number(bytes >> 20) + QStringLiteral(" MB");
    return QStringLiteral("自動実行はメモリの上限 %1 で止めました").arg(amount);
}

// The shift by 20 turns bytes into whole megabytes, rounding down: 67108864 becomes 64. Limits
// that are multiples of 1048576 are shown exactly.
QString autoRunOutputLimitMessage(qint64 bytes) {
    return QStringLiteral("自動実行は出力の上限 %1 MB で止めました").arg(bytes >> 20);
}

QString autoRunCpuLimitMessage(int seconds) {
    return QStringLiteral("自動実行は CPU 時間の上限 %1 秒で止めました").arg(seconds);
}

QString traceNeedsSedMessage() {
    return QStringLiteral("ステップ実行は sed で始まる言語でのみ使えます");
}

QString traceNoDebugMessage() {
    return QStringLiteral("この sed は --debug に対応していないため、ステップ実行できません");
}

QString traceCutMessage(int lines) {
    return QStringLiteral("オブジェクトの先頭 %1 行だけをステップ実行しました").arg(lines);
}

QString profileNeedsGawkMessage() {
    return QStringLiteral("プロファイルは gawk で始まる言語でのみ使えます");
}

QString matchGroupPaneTitle() {
    return QStringLiteral("一致と組");
}
// In a Qt menu or button text the ampersand makes the next letter the access key. It stands in
// brackets after the Japanese words, which hold no Latin letter to underline; the pane title above
// has no key and so is a separate text.
QString matchGroupToggleText() {
    return QStringLiteral("一致と組 (&M)");
}
QString matchGroupLineColumn() {
    return QStringLiteral("行");
}
QString matchGroupPlaceColumn() {
    return QStringLiteral("桁");
}
QString matchGroupMatchColumn() {
    return QStringLiteral("一致");
}
QString matchGroupGroupColumn(int group) {
    return QStringLiteral("組 %1").arg(group);
}
QString matchViewCountMessage(qsizetype lines, qsizetype places) {
    return QStringLiteral("一致 %1 行・%2 箇所").arg(lines).arg(places);
}
// The flag atLeast marks a count that was cut short. A count of 1000 with 2 groups gives "一致 1000
// 件以上（組 2）" when it is set, and "一致 1000 件（組 2）" when it is not, because an empty string then
// fills the second place.
QString matchGroupSummaryMessage(qsizetype count, int groups, bool atLeast) {
    return QStringLiteral("一致 %1 件%2（組 %3）")
        .arg(count)
        .arg(atLeast ? QStringLiteral("以上") : QString())
        .arg(groups);
}
// The count is the part not listed, not the total. As in the summary, atLeast says that the real
// number may be higher.
QString matchGroupRestMessage(qsizetype rest, bool atLeast) {
    return QStringLiteral("…ほか %1 件%2")
        .arg(rest)
        .arg(atLeast ? QStringLiteral("以上") : QString());
}
QString matchGroupNoRegexMessage() {
    return QStringLiteral("スクリプトのキャレットの位置に正規表現がありません");
}
QString matchGroupNoLanguageMessage() {
    return QStringLiteral("言語が sed、grep、gawk ではないため、一致を示せません");
}
QString matchGroupScriptTooBigMessage() {
    return QStringLiteral("スクリプトが大きすぎるため、一致を示せません");
}
QString matchGroupWorkingMessage() {
    return QStringLiteral("照合中…");
}
QString matchGroupTooBigMessage(int line, int column) {
    return QStringLiteral("%1 行 %2 文字目の正規表現は大きすぎるため、ここでは照合しません")
        .arg(line)
        .arg(column);
}
// The reason is filled in last. Each arg call replaces the lowest numbered place still left, so
// free text put in earlier could bring in a percent sign and digit that a later call would fill by
// mistake.
QString matchGroupRefusedMessage(int line, int column, const QString& reason) {
    return QStringLiteral("エラー %1 行 %2 文字目: 正規表現を受け付けません (%3)")
        .arg(line)
        .arg(column)
        .arg(reason);
}
// Whole megabytes again, rounded down by the shift, so a bound below 1048576 bytes would read as 0
// MB.
QString matchGroupObjectCutMessage(qint64 bytes) {
    return QStringLiteral("オブジェクトの先頭 %1 MB だけを照合しました").arg(bytes >> 20);
}

QString marksCountMessage(int errors, int warnings) {
    return QStringLiteral("エラー %1・警告 %2").arg(errors).arg(warnings);
}

QString marksCountTooltip() {
    return QStringLiteral("ツールのメッセージ: F4 / Shift+F4 で次 / 前の行へ "
                          "(コンソールの行をクリックしても移ります)");
}

QString profileCountsTooltip() {
    return QStringLiteral(
        "gawk が数えた、この行の文ごとの実行回数 (規則ではパターンを調べた回数 / "
        "アクションを実行した回数)。! はこの行に一度も実行されなかった文があることを示します");
}

QString diffFirstLineWasLabel() {
    return QStringLiteral("(1 行目の変更前)");
}

// An end that is missing is an empty view and is named "なし", as at the last line of a text without
// a final line end. With "LF" before and nothing after, the note reads "⏎ 行末 LF → なし".
QString diffLineEndNote(QStringView before, QStringView after) {
    const auto name = [](QStringView end) {
        return end.isEmpty() ? QStringLiteral("なし") : end.toString();
    };
    return QStringLiteral("⏎ 行末 %1 → %2").arg(name(before), name(after));
}

// Three sentences for three cases: the end was added, was removed, or changed from one kind to
// another. Unlike diffLineEndNote it does not name a missing end, so the empty cases have to be
// sorted out before the last sentence, which needs both names.
QString diffLineEndTooltip(QStringView before, QStringView after) {
    if (before.isEmpty())
        return QStringLiteral("この行に行末 %1 が付きました").arg(after);
    if (after.isEmpty())
        return QStringLiteral("この行の行末 %1 がなくなりました").arg(before);
    return QStringLiteral("この行の行末が %1 から %2 に変わりました").arg(before, after);
}

// Profile leaves the switch and takes the return below it. That keeps a return on the path after
// the switch, which C++ needs since an enum can hold a value without a case, while a new
// enumerator still draws a compiler warning.
QString viewStoppedMessage(ViewRun view) {
    switch (view) {
    case ViewRun::Trace:
        return QStringLiteral("ステップ実行を中止しました");
    case ViewRun::Profile:
        break;
    }
    return QStringLiteral("プロファイルを中止しました");
}

// The saved file is shown by its name alone, but the backup keeps its given path, since the user
// has to find it.
QString leftoverBackupMessage(const QString& path, const QString& backup) {
    return QStringLiteral("%1 の保存が途中で止まりました。保存前の内容は %2 にあります")
        .arg(QFileInfo(path).fileName(), backup);
}

QString leftoversEndedMessage(int processes) {
    return QStringLiteral("前回のパネルの実行が残したプロセスを %1 個終了しました").arg(processes);
}

QString folderMakeFailedMessage(const Failure& failure) {
    return failureMessage(QStringLiteral("プログラムフォルダを作れませんでした"), failure);
}

// The name goes into the phrase before failureMessage adds the path, so arg does not see the path
// and cannot alter it.
QString workFileInitFailedMessage(const QString& name, const Failure& failure) {
    return failureMessage(QStringLiteral("%1 を初期化できませんでした").arg(name), failure);
}

QString scriptReadFailedMessage(const Failure& failure) {
    return failureMessage(QStringLiteral("スクリプトファイルを読めませんでした"), failure);
}

QString objectReadFailedMessage(const Failure& failure) {
    return failureMessage(QStringLiteral("オブジェクトファイルを読めませんでした"), failure);
}

QString settingReadFailedMessage(const QString& name, const Failure& failure) {
    return failureMessage(QStringLiteral("%1 を読めませんでした").arg(name), failure);
}

QString settingWriteFailedMessage(const QString& name, const Failure& failure) {
    return failureMessage(QStringLiteral("%1 に書けませんでした").arg(name), failure);
}

QString helpFailedMessage() {
    return QStringLiteral("ヘルプを開けませんでした");
}

QString helpRedirectTitle() {
    return QStringLiteral("Ruvex のヘルプ");
}

QString helpRedirectLinkText() {
    return QStringLiteral("ヘルプの項目を開く");
}

// When inPanel is true the text also explains why: the browser could not be started, so the
// program's own help window was used. Pass true only for that case.
QString helpShownMessage(bool inPanel) {
    return inPanel
               ? QStringLiteral("ブラウザを起動できないため、ヘルプをヘルプウィンドウで開きました")
               : QStringLiteral("ヘルプをブラウザで開きました");
}

// Gives the name shown for an encoding, used by codingStatus and codingFallbackMessage. The switch
// has no default, so a new encoding draws a compiler warning; until it has a case its name is
// empty.
QString codingName(TextCoding coding) {
    switch (coding.encoding) {
    case Encoding::Bytes:
        return QStringLiteral("バイト列");
    case Encoding::Utf8:
        // The byte order mark is part of the name only for UTF-8; for the two UTF-16 forms the
        // flag is not shown.
        return coding.bom ? QStringLiteral("UTF-8 (BOM)") : QStringLiteral("UTF-8");
    case Encoding::Utf16Le:
        return QStringLiteral("UTF-16LE");
    case Encoding::Utf16Be:
        return QStringLiteral("UTF-16BE");
    case Encoding::ShiftJis:
        return QStringLiteral("Shift_JIS");
    case Encoding::EucJp:
        return QStringLiteral("EUC-JP");
    }
    return QString();
}

// Names the coding and the line end, such as "UTF-8 · CR LF". Only the first line end in the text
// is judged, so a file that mixes line ends is described by its first one.
QString codingStatus(TextCoding coding, QByteArrayView text) {
    // This stands for a text without any line end as well, including an empty one.
    QString lineEnd = QStringLiteral("LF");
    const qsizetype lf = text.indexOf('\n');
    // With a line feed present, the search for a carriage return stops at it, so later lines have
    // no effect. Without one, the whole text is searched, to find files that use CR alone.
    const qsizetype cr = lf < 0 ? text.indexOf('\r') : text.first(lf).indexOf('\r');
    // For "a\r\nb" lf is 2 and cr is 1, so they are neighbours and the result is CR LF. For
    // "a\rb\nc" lf is 3 and cr is 1, which gives CR. When there is no line feed lf is -1, and cr +
    // 1 cannot equal it, so that case is CR too.
    if (cr >= 0)
        lineEnd = cr + 1 == lf ? QStringLiteral("CR LF") : QStringLiteral("CR");
    return codingName(coding) + QStringLiteral(" · ") + lineEnd;
}

// An empty path means a text without a file, which gets a general word in place of a name;
// otherwise the folder part is dropped.
QString shownScriptName(const QString& path) {
    return path.isEmpty() ? QStringLiteral("スクリプト") : QFileInfo(path).fileName();
}

QString shownObjectName(const QString& path) {
    return path.isEmpty() ? QStringLiteral("オブジェクト") : QFileInfo(path).fileName();
}

// Hands the message to workNamesShown together with the names that shownScriptName and
// shownObjectName give, so a text without a file goes by the same general word here as elsewhere.
QString diagnosticText(const QString& message, const QString& scriptPath,
                       const QString& objectPath) {
    return workNamesShown(message, shownScriptName(scriptPath), shownObjectName(objectPath));
}

QString openFailedMessage(const Failure& failure) {
    return failureMessage(QStringLiteral("開けませんでした"), failure);
}

QString partlyReadMessage(const Failure& failure) {
    return failureMessage(QStringLiteral("途中までしか読めませんでした"), failure);
}

QString saveFailedMessage(const Failure& failure) {
    return failureMessage(QStringLiteral("保存できませんでした"), failure);
}

// Deleted has its own sentence; any other change is reported as a modification.
QString diskChangeMessage(const QString& path, DiskChange change) {
    const QString name = QFileInfo(path).fileName();
    return change == DiskChange::Deleted
               ? QStringLiteral("%1 は他のプログラムによって削除されました").arg(name)
               : QStringLiteral("%1 は他のプログラムによって変更されました").arg(name);
}

// The sentence says that nothing was overwritten and names three choices for the user. The words
// in it have to match the choices offered next to it.
QString changedOnDiskSaveMessage(const QString& path) {
    return QStringLiteral("%1 は他のプログラムによって変更されています。上書きしませんでした "
                          "(再読み込み / 上書き保存 / 無視 を選んでください)")
        .arg(QFileInfo(path).fileName());
}

// The program's file is shown by name and the kept copy by the string given. The text promises
// that Undo can show the content after the next start, so use it only once the copy has been
// written.
QString theirsKeptMessage(const QString& path, const QString& file) {
    return QStringLiteral("他のプログラムが書いた %1 の内容を保管しました (次回の起動で 元に戻す "
                          "(Ctrl+Z) で表示できます): %2")
        .arg(QFileInfo(path).fileName(), file);
}

QString partialSaveRefusedMessage() {
    return QStringLiteral("読み込みを途中で止めたテキストは保存できません");
}

QString keepFailedMessage(const Failure& failure) {
    return failureMessage(QStringLiteral("未保存の内容を保管できませんでした"), failure);
}

QString keptRemoveFailedMessage(const Failure& failure) {
    return failureMessage(QStringLiteral("保管した内容を消せませんでした"), failure);
}

QString keptUnreadableMessage(const Failure& failure) {
    return failureMessage(QStringLiteral("前回の未保存の内容を読めませんでした"), failure);
}

// Warns that quitting again within the given seconds ends the program without keeping the texts.
// The number has to be the time span the caller really measures, because the user decides about
// unsaved work by it.
QString stopRefusedMessage(int seconds) {
    return QStringLiteral(
               "未保存の内容を保管できないため終了しませんでした (%1 秒以内にもう一度終了すると、"
               "保管せずに終了します)")
        .arg(seconds);
}

// The captions are joined with the Japanese comma. An empty list would leave nothing after the
// colon, so call this only when something was lost.
QString textsLostMessage(const QStringList& captions) {
    return QStringLiteral("保管できなかった未保存の内容を破棄して終了しました: %1")
        .arg(captions.join(QStringLiteral("、")));
}

QString replacedRestoredMessage(const QString& file) {
    return QStringLiteral("前回置き換えた未保存の内容を 元に戻す (Ctrl+Z) で表示できます: %1")
        .arg(file);
}

QString restoredMessage() {
    return QStringLiteral("前回の未保存の内容を復元しました");
}

// The exit status is shown whether the run was stopped or not. A normal end with status 1 and
// console output reads "終了状態 1・コンソール出力あり (F8)".
QString runStatusMessage(bool stopped, int exitStatus, bool console) {
    QString status = stopped ? QStringLiteral("中止しました (終了状態 %1)").arg(exitStatus)
                             : QStringLiteral("終了状態 %1").arg(exitStatus);
    if (console)
        status += QStringLiteral("・コンソール出力あり (F8)");
    return status;
}

QString addressRefusedMessage(const QString& url) {
    return QStringLiteral("このアドレスは開けません: %1").arg(url);
}

QString browserFailedMessage(const QString& url) {
    return QStringLiteral("ブラウザを開けませんでした: %1").arg(url);
}

QString pageFailedMessage(const QString& url) {
    return QStringLiteral("ページを開けませんでした: %1").arg(url);
}

// This overload names the help file; the one without arguments is for callers that have no file to
// name.
QString helpFailedMessage(const QString& file) {
    return QStringLiteral("ヘルプを開けませんでした: %1").arg(file);
}

QString helpMissingMessage(const QString& file) {
    return QStringLiteral("ヘルプファイルが見つかりません: %1").arg(file);
}

QString terminalNoFolderMessage(const QString& folder) {
    return QStringLiteral("端末を開けませんでした: フォルダがありません: %1").arg(folder);
}

QString terminalNotFoundMessage() {
    return QStringLiteral("端末を開けませんでした: 端末プログラムが PATH にありません");
}

QString terminalFailedMessage(const QString& program) {
    return QStringLiteral("端末を開けませんでした: %1").arg(program);
}

namespace {

// "xdg-open: 開くプログラムがありません (終了状態 3)", "konsole がシグナル 11 で終わりました".
QString launchEndText(const QString& program, bool signalled, int status) {
    // The bare name serves the display and also the comparison below, so /usr/bin/xdg-open is
    // recognised as well as xdg-open.
    const QString name = QFileInfo(program).fileName();
    // A signalled end must be handled first: status is then a signal number, and looking it up
    // among the exit statuses of xdg-open would give a wrong explanation.
    if (signalled)
        return QStringLiteral("%1 が起動直後にシグナル %2 で終わりました").arg(name).arg(status);
    // The table holds the documented exit statuses of xdg-open, so it applies to that program and
    // not to a browser or terminal started directly.
    if (name == QLatin1String("xdg-open")) {
        // The opener's own statuses.
        const char* const meaning[] = {nullptr, "引数が正しくありません", "ファイルがありません",
                                       "開くプログラム (ブラウザなど) がありません",
                                       "開くプログラムが失敗しました"};
        // Guards the index into the table. Slot 0 is a null pointer that lets the status be used
        // as the index without subtracting; status 0 and values above 4 go on to the general
        // sentence. Status 4, for example, gives "xdg-open: 開くプログラムが失敗しました (終了状態 4)".
        if (status >= 1 && status <= 4)
            return QStringLiteral("%1: %2 (終了状態 %3)")
                .arg(name, QString::fromUtf8(meaning[status]))
                .arg(status);
    }
    return QStringLiteral("%1 が起動直後に終了状態 %2 で終わりました").arg(name).arg(status);
}

} // namespace

// As in the two functions after it, status means the signal number when signalled is true and the
// exit status otherwise; launchEndText words the part in brackets.
QString browserEndedMessage(const QString& url, const QString& program, bool signalled,
                            int status) {
    return QStringLiteral("ブラウザを開けませんでした: %1 (%2)")
        .arg(url, launchEndText(program, signalled, status));
}

QString helpEndedMessage(const QString& file, const QString& program, bool signalled, int status) {
    return QStringLiteral("ヘルプを開けませんでした: %1 (%2)")
        .arg(file, launchEndText(program, signalled, status));
}

QString terminalEndedMessage(const QString& program, bool signalled, int status) {
    return QStringLiteral("端末を開けませんでした: %1")
        .arg(launchEndText(program, signalled, status));
}

QString promptFailedMessage() {
    return QStringLiteral("プロンプト画面を開けませんでした");
}

// Holds the opening words shared by all print errors. The reason is appended as it is, so percent
// signs in a text from the print system are harmless.
QString printFailedMessage(const QString& reason) {
    return QStringLiteral("印刷できませんでした: ") + reason;
}

// Turns each fault into a reason and lets the overload above add the common opening. Open leaves
// the switch and uses the last return, which also serves a value without a case.
QString printFailedMessage(PrintFault fault) {
    switch (fault) {
    case PrintFault::PaperHeight:
        return printFailedMessage(QStringLiteral("用紙の高さを扱えません"));
    case PrintFault::LineHeight:
        return printFailedMessage(QStringLiteral("行の高さを扱えません"));
    case PrintFault::ZeroLineHeight:
        return printFailedMessage(QStringLiteral("行の高さが 0 mm です (文字が小さすぎます)"));
    case PrintFault::FontSize:
        return printFailedMessage(QStringLiteral("文字の大きさが正しくありません"));
    case PrintFault::NextPage:
        return printFailedMessage(QStringLiteral("次のページを始められません"));
    case PrintFault::Finish:
        return printFailedMessage(QStringLiteral("印刷を終えられません"));
    case PrintFault::Ended:
        return printFailedMessage(QStringLiteral("印刷は終わっています"));
    case PrintFault::Open:
        break;
    }
    return printFailedMessage(QStringLiteral("プリンターを開けません"));
}

QString noPrinterMessage() {
    return printFailedMessage(QStringLiteral("プリンターがありません"));
}

// Adds the separator only between two texts that both say something. A caller can therefore start
// with an empty string and add messages one at a time: empty and A give A, then A and B give "A /
// B".
QString messagesJoined(const QString& earlier, const QString& later) {
    if (earlier.isEmpty())
        return later;
    if (later.isEmpty())
        return earlier;
    return earlier + QStringLiteral(" / ") + later;
}

QString openedOverKeptMessage(const QString& path) {
    return QStringLiteral("%1 を開きました (元に戻す (Ctrl+Z) で前回の未保存の内容に戻ります)")
        .arg(QFileInfo(path).fileName());
}

// Each of the three sentences reports that the file was opened as plain bytes; they differ in the
// cause. The coding in tried is named only for NotExact, where decoding and encoding again did not
// give back the same bytes; the other two cases ignore it.
QString codingFallbackMessage(const QString& path, CodingFallback fallback, TextCoding tried) {
    if (fallback == CodingFallback::NotExact)
        return QStringLiteral("%1 では元のバイトに戻らないため、バイト列のまま開きました: %2")
            .arg(codingName(tried), path);
    if (fallback == CodingFallback::Mixed)
        return QStringLiteral("文字コードが混在しているため、バイト列のまま開きました: %1")
            .arg(path);
    return QStringLiteral("文字コードを判別できないため、バイト列のまま開きました: %1").arg(path);
}

// Builds a failure by hand so that the text has the same shape as other save errors. reasonOf
// prefers a known system code over the reason text, so the code must be 0 for the words about the
// encoding to reach the brackets.
QString unencodableMessage(const QString& path, const QString& encoding) {
    return failureMessage(QStringLiteral("保存できませんでした"),
                          Failure{Failure::Kind::Write, path,
                                  QStringLiteral("%1 で表せない文字があります").arg(encoding), 0});
}

QString codingKeptTextMessage(const QString& encoding) {
    return QStringLiteral("編集中のテキストは読み直さず、%1 で保存します").arg(encoding);
}

QString chainCodingMessage() {
    return QStringLiteral("ステップのつながりは文字コードを変えずに、そのままのバイトで保存します");
}

// Both numbers are bytes, first what is shown and then the full size, so 4096 of 10000 reads "4096
// / 10000 バイト".
QString partialResultMessage(qint64 shown, qint64 whole) {
    return QStringLiteral("読み込みを中止しました: %1 / %2 バイトを表示しています")
        .arg(shown)
        .arg(whole);
}

// Step 2 with the language "sed -E" and 120 bytes reads "2 sed -E (120 バイト)". If differs and
// failed are both set it becomes "✕ 2 sed -E (120 バイト) *".
QString stepTabText(int number, const QString& language, qsizetype bytes, bool differs,
                    bool failed) {
    QString text = QStringLiteral("%1 %2 (%3 バイト)")
                       .arg(number)
                       .arg(language.isEmpty() ? QStringLiteral("言語なし") : language)
                       .arg(bytes);
    // The two marks sit at opposite ends, so they can appear together and neither hides the other.
    if (differs)
        text += QStringLiteral(" *");
    if (failed)
        text = QStringLiteral("✕ ") + text;
    return text;
}
// The step texts below use A, D, L, R and O as access keys. A further entry in the same menu needs
// a different letter, or pressing the key would no longer pick a single entry.
QString stepMenuText() {
    return QStringLiteral("ステップ (&K)");
}
QString stepAddText() {
    return QStringLiteral("ステップを追加 (&A)");
}
QString stepRemoveText() {
    return QStringLiteral("ステップを削除 (&D)");
}
QString stepLeftText() {
    return QStringLiteral("左へ移動 (&L)");
}
QString stepRightText() {
    return QStringLiteral("右へ移動 (&R)");
}
QString stepOutputText() {
    return QStringLiteral("出力を見る (&O)");
}
QString stepOutputNote(int number) {
    return QStringLiteral("ステップ %1 の出力").arg(number);
}
// A message from the step takes the place of the exit status; the number is shown only when the
// step gave no words, so that the failure is still explained.
QString stepFailedMessage(int number, int exitStatus, const QString& message) {
    if (message.isEmpty())
        return QStringLiteral("ステップ %1 が終了コード %2 で終わりました")
            .arg(number)
            .arg(exitStatus);
    return QStringLiteral("ステップ %1 が失敗しました: %2").arg(number).arg(message);
}
QString stepNoLanguageMessage(int number) {
    return QStringLiteral("ステップ %1 の処理言語が選ばれていません").arg(number);
}
// Puts the step number in front of a finished sentence made elsewhere, such as a reason why an
// automatic run was held back. That sentence goes in last so that its own percent signs stay
// untouched.
QString stepHeldMessage(int number, const QString& why) {
    return QStringLiteral("ステップ %1: %2").arg(number).arg(why);
}
// The bound is divided as an integer, so 268435456 bytes reads 256 MB and a remainder is dropped.
// The text also tells the user that the next automatic run starts again from this step.
QString stageOutputsDroppedMessage(int number, qsizetype boundBytes) {
    return QStringLiteral(
               "ステップ %1 からの出力はメモリの上限 (%2 MB) を超えるため保持しませんでした"
               "。次の自動実行はそこから実行し直します")
        .arg(number)
        .arg(boundBytes / (1024 * 1024));
}

// Quotes the first line of what grep wrote, since the following lines would not fit a one-line
// message. Console output of "grep: Unmatched [" and further lines ends up as the opening words, a
// colon and "grep: Unmatched [".
QString grepRejectedMessage(const QByteArray& console) {
    const qsizetype end = console.indexOf('\n');
    // Without a line feed the whole output is the first line. Bytes that are not valid UTF-8
    // become replacement characters, and trimming removes a carriage return or blanks at the ends.
    // If nothing is left, as with empty output or a blank first line, the sentence stands without
    // a colon.
    const QString why = QString::fromUtf8(end < 0 ? console : console.first(end)).trimmed();
    return why.isEmpty() ? QStringLiteral("grep がパターンを受け付けませんでした")
                         : QStringLiteral("grep がパターンを受け付けませんでした: ") + why;
}

// Works like grepRejectedMessage on the console output of sed; a change to how the first line is
// cut should be made in all three functions.
QString sedRejectedMessage(const QByteArray& console) {
    const qsizetype end = console.indexOf('\n');
    const QString why = QString::fromUtf8(end < 0 ? console : console.first(end)).trimmed();
    return why.isEmpty() ? QStringLiteral("sed がスクリプトを受け付けませんでした")
                         : QStringLiteral("sed がスクリプトを受け付けませんでした: ") + why;
}

// The same first-line rule, but the sentence says that gawk wrote no profile and not that it
// refused the script.
QString gawkRejectedMessage(const QByteArray& console) {
    const qsizetype end = console.indexOf('\n');
    const QString why = QString::fromUtf8(end < 0 ? console : console.first(end)).trimmed();
    return why.isEmpty() ? QStringLiteral("gawk がプロファイルを書きませんでした")
                         : QStringLiteral("gawk がプロファイルを書きませんでした: ") + why;
}

// Write and Start have their own wording, and every other kind is told as a failed read. That
// includes None, so call this only when something did fail.
QString runMessage(const Failure& failure) {
    switch (failure.kind) {
    case Failure::Kind::Write:
        return failureMessage(QStringLiteral("書き込めませんでした"), failure);
    case Failure::Kind::Start:
        return failureMessage(QStringLiteral("実行できませんでした"), failure);
    default:
        return failureMessage(QStringLiteral("読み込めませんでした"), failure);
    }
}

// Chooses the words by the kind of failure and, where it matters, by which settings file it
// concerns, because the user needs to know what is used in its place. None gives an empty string,
// which messagesJoined drops, so a result can be passed on without a test.
QString settingsMessage(SettingsFile file, const Failure& failure) {
    switch (failure.kind) {
    case Failure::Kind::None:
        return QString();
    // The file was read up to the limit and is still in use, so the text gives the limit in bytes
    // and not an error reason.
    case Failure::Kind::Truncated:
        return QStringLiteral("%1 は大きすぎるため、先頭の %2 バイトだけを読みました")
            .arg(failure.path)
            .arg(failure.limit);
    // The fallback differs by file: built-in languages for the language file, nothing at all for
    // the workspace, and a built-in list for the remaining files.
    case Failure::Kind::NotRegular:
        switch (file) {
        case SettingsFile::Languages:
            return QStringLiteral("%1 は通常のファイルではないため、組み込みの言語を使います")
                .arg(failure.path);
        case SettingsFile::Workspace:
            return QStringLiteral("%1 は通常のファイルではないため、読みませんでした")
                .arg(failure.path);
        default:
            return QStringLiteral("%1 は通常のファイルではないため、組み込みのリストを使います")
                .arg(failure.path);
        }
    case Failure::Kind::NoEntries:
        return file == SettingsFile::Languages
                   ? QStringLiteral("%1 に完全な言語の記述がないため、組み込みの言語を使います")
                         .arg(failure.path)
                   : QStringLiteral("%1 に完全な項目がないため、組み込みのリストを使います")
                         .arg(failure.path);
    // Shows the file name without its folder, with the number of the line that has the wrong count
    // of fields.
    case Failure::Kind::FieldCount:
        return QStringLiteral("%1 の %2 行目はフィールドの数が正しくありません")
            .arg(QFileInfo(failure.path).fileName())
            .arg(failure.line);
    case Failure::Kind::Write:
        return failureMessage(file == SettingsFile::Workspace
                                  ? QStringLiteral("ワークスペースを保存できませんでした")
                                  : QStringLiteral("保存できませんでした"),
                              failure);
    // These kinds are listed by name instead of under a default, so that the compiler can point
    // out a new kind that has no wording yet. They share the read error below, where
    // failureMessage adds the reason.
    case Failure::Kind::Read:
    case Failure::Kind::Start:
    case Failure::Kind::NotKept:
        break;
    }
    return failureMessage(QStringLiteral("読み込めませんでした"), failure);
}

// When capped is true the search stopped counting, so the number is a lower bound: 1000 reads
// "1000 件以上".
QString findCountMessage(qsizetype count, bool capped) {
    return capped ? QStringLiteral("%1 件以上").arg(count) : QStringLiteral("%1 件").arg(count);
}

QString findNoneMessage() {
    return QStringLiteral("見つかりません");
}

// True means that the search ran past the end and went on from the start; false is the same for a
// backward search, which goes on from the end.
QString findWrappedMessage(bool fromStart) {
    return fromStart ? QStringLiteral("末尾まで検索したので先頭から検索しました")
                     : QStringLiteral("先頭まで検索したので末尾から検索しました");
}

QString findPatternMessage(const QString& reason) {
    return QStringLiteral("正規表現が正しくありません: %1").arg(reason);
}

QString replacedAllMessage(qsizetype count) {
    return QStringLiteral("%1 件置換しました").arg(count);
}

QString readOnlyReplaceMessage() {
    return QStringLiteral("このテキストは変更できません");
}

QString exportNoLanguageMessage() {
    return QStringLiteral("書き出す前に言語を選択してください");
}

QString exportedMessage(const QString& path) {
    return QStringLiteral("シェルスクリプトを書き出しました: %1").arg(path);
}

// Zero is shown as "(なし)" so that an empty choice does not look like a count.
QString applyChosenFilesText(qsizetype count) {
    return count ? QStringLiteral("%1 個のファイル").arg(count) : QStringLiteral("(なし)");
}

QString applyNoFilesMessage() {
    return QStringLiteral("適用するファイルがありません");
}

QString applyNoOutputMessage() {
    return QStringLiteral("書き出すフォルダを指定してください");
}

QString applyNoLanguageMessage() {
    return QStringLiteral("適用する前に言語を選択してください");
}

// The number of failures appears only if it is not zero. Both forms say that nothing has been
// written yet, so this text belongs to the preview and not to a run that writes files.
QString applyPreviewMessage(qsizetype files, qsizetype failed) {
    return failed
               ? QStringLiteral(
                     "最初の %1 個のファイルのプレビュー (失敗 %2 個)・まだ何も書き込んでいません")
                     .arg(files)
                     .arg(failed)
               : QStringLiteral("最初の %1 個のファイルのプレビュー・まだ何も書き込んでいません")
                     .arg(files);
}

// The three counts are shown as given and not checked against each other. applySummaryMessage also
// shows the files that were not run.
QString applyDoneMessage(qsizetype done, qsizetype failed, qsizetype total, bool stopped) {
    const QString counts =
        QStringLiteral("成功 %1・失敗 %2 (全 %3 個)").arg(done).arg(failed).arg(total);
    return stopped ? QStringLiteral("停止しました: ") + counts
                   : QStringLiteral("適用しました: ") + counts;
}

// Builds a sentence from the kind, the hosts and an optional detail. HostUnreachable with hosts a
// and b and the detail "timeout" gives "a、b に接続できません (timeout)".
QString applyFaultMessage(const ApplyFault& fault) {
    const QString hosts = fault.hosts.join(QStringLiteral("、"));
    QString words;
    switch (fault.kind) {
    case ApplyFault::Kind::HostUnreachable:
        // A fault may come without host names; the general word for a host then keeps the sentence
        // from starting with a bare particle.
        words = hosts.isEmpty() ? QStringLiteral("ホストに接続できません")
                                : QStringLiteral("%1 に接続できません").arg(hosts);
        break;
    case ApplyFault::Kind::ResultLost:
        words = hosts.isEmpty() ? QStringLiteral("ホストから結果を受け取れません")
                                : QStringLiteral("%1 から結果を受け取れません").arg(hosts);
        break;
    case ApplyFault::Kind::Stopped:
        words = QStringLiteral("停止したため実行していません");
        break;
    case ApplyFault::Kind::NotRun:
        words = QStringLiteral("実行されませんでした");
        break;
    }
    // The detail is concatenated, so text from another program is shown unchanged. An empty detail
    // adds no brackets.
    return fault.detail.isEmpty() ? words : words + QStringLiteral(" (") + fault.detail + u')';
}

// The step here is an index counted from 0, so 1 is added: index 0 is shown as step 1. The other
// step messages take a number that is shown as it is.
QString chainStepFailedMessage(qsizetype step, const QString& why) {
    return QStringLiteral("ステップ %1: %2").arg(step + 1).arg(why);
}

QString chainFileErrorMessage(const ChainFileError& error) {
    using Kind = ChainFileError::Kind;
    QString what;
    switch (error.kind) {
    case Kind::None:
        return {};
    case Kind::NoHeader:
        // The header line and the keywords quoted in these sentences belong to the chain file
        // format, so a change to the format has to be repeated here.
        what = QStringLiteral("チェーンファイルは「ruvex-chain 1」の行で始まる必要があります");
        break;
    case Kind::UnknownKeyword:
        what = QStringLiteral("step、file、inline のどれでもない行です");
        break;
    case Kind::NoLanguage:
        what = QStringLiteral("step に言語名がありません");
        break;
    case Kind::ScriptOutsideStep:
        what = QStringLiteral("最初の step より前にスクリプトがあります");
        break;
    case Kind::SecondScript:
        what = QStringLiteral("一つのステップに二つ目のスクリプトがあります");
        break;
    case Kind::NoScript:
        what = QStringLiteral("ステップにスクリプト (file か inline) がありません");
        break;
    case Kind::NoPath:
        what = QStringLiteral("file にパスがありません");
        break;
    case Kind::BadLength:
        what = QStringLiteral("inline のバイト数が数字ではありません");
        break;
    case Kind::ShortInline:
        what = QStringLiteral("inline のバイト数の途中でファイルが終わっています");
        break;
    case Kind::NoInlineEnd:
        what = QStringLiteral("inline のスクリプトの後に改行がありません");
        break;
    case Kind::NoSteps:
        what = QStringLiteral("ステップが一つもありません");
        break;
    }
    return QStringLiteral("%1 行目: %2").arg(error.line).arg(what);
}

QString applySummaryMessage(const ApplyCounts& counts) {
    return QStringLiteral("成功 %1・失敗 %2・未実行 %3 (全 %4 個)")
        .arg(counts.done)
        .arg(counts.failed)
        .arg(counts.notRun)
        .arg(counts.total);
}

QString noSelectionMessage() {
    return QStringLiteral("オブジェクトウィンドウで実行する範囲を選択してください");
}

QString resultToObjectMessage() {
    return QStringLiteral("結果をオブジェクトに戻しました (元に戻す (Ctrl+Z) で取り消せます)");
}

QString partialResultToObjectMessage() {
    return QStringLiteral("結果の一部しか読み込んでいないため、オブジェクトに戻せません");
}

QString selectionChangedMessage() {
    return QStringLiteral("実行した範囲が実行後に変更されたため、結果をオブジェクトに戻せません");
}

// The unit changes at 1024 and at 1048576 bytes: 1023 reads "1023 バイト", 1536 reads "1.5 KB" and
// 5242880 reads "5.0 MB". The casts to double keep the fraction that integer division would lose,
// and the 'f' format with one decimal keeps the trailing zero.
QString resultSoFarText(qint64 bytes) {
    if (bytes < 1024)
        return QStringLiteral("結果 %1 バイト").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("結果 %1 KB").arg(double(bytes) / 1024, 0, 'f', 1);
    return QStringLiteral("結果 %1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
}

QString caretPlaceText(long line, long column) {
    return QStringLiteral("%1 行, %2 列").arg(line).arg(column);
}

// Tells the user that either a line or a line and column with a colon between them can be typed,
// and gives the last line as the upper bound.
QString goToLineHint(long lines) {
    return QStringLiteral("行番号 (1-%1)、または 行:列").arg(lines);
}

QString casePaneTitle() {
    return QStringLiteral("テスト");
}
QString caseRunAllText() {
    return QStringLiteral("すべて実行");
}
QString caseRunOneText() {
    return QStringLiteral("選択を実行");
}
QString caseRegisterText() {
    return QStringLiteral("ケースとして登録");
}
QString caseRegisterOkText() {
    return QStringLiteral("登録");
}
QString caseNameHint() {
    return QStringLiteral("ケースの名前");
}
QString caseRemoveText() {
    return QStringLiteral("削除");
}
QString caseUndoRemoveText() {
    return QStringLiteral("削除を元に戻す");
}
QString caseOpenText() {
    return QStringLiteral("オブジェクトへ開く");
}
QString caseColumnName() {
    return QStringLiteral("ケース");
}
QString caseColumnState() {
    return QStringLiteral("結果");
}
QString casePassedText() {
    return QStringLiteral("合格");
}
QString caseFailedText() {
    return QStringLiteral("不合格");
}
QString caseNotRunText() {
    return QStringLiteral("未実行");
}
// Passed cases come first and the total second, so 3 of 5 reads "ケース 3/5 合格".
QString caseCountMessage(qsizetype passed, qsizetype total) {
    return QStringLiteral("ケース %1/%2 合格").arg(passed).arg(total);
}
// The exit statuses are added only when they differ. This matters when the expected and actual
// output are the same and the status alone made the case fail, since the difference itself would
// then show nothing.
QString caseDiffCaption(int expectedStatus, int actualStatus) {
    QString text = QStringLiteral("差分: 期待 → 実際");
    if (expectedStatus != actualStatus)
        text +=
            QStringLiteral(" (終了コード 期待 %1・実際 %2)").arg(expectedStatus).arg(actualStatus);
    return text;
}
QString caseNeedsSavedScriptMessage() {
    return QStringLiteral(
        "ケースはスクリプトのファイルの隣に置かれます: 先にスクリプトを保存してください");
}
QString caseNeedsLanguageMessage() {
    return QStringLiteral("処理言語が選ばれていないので、ケースを実行できません");
}
QString caseNeedsResultMessage() {
    return QStringLiteral("結果が今のスクリプトとオブジェクトの実行結果ではないので、登録できません"
                          " (先に実行してください)");
}
// States the rule for a name in words: not empty, no slash, no dot at the start. The name becomes
// part of a path, so a slash would point into another folder. The check is made by the caller, and
// the two have to agree.
QString caseNameInvalidMessage() {
    return QStringLiteral(
        "ケースの名前には空でなく、/ を含まず、. で始まらない名前を付けてください");
}
QString caseExistsMessage(const QString& name) {
    return QStringLiteral("ケース %1 はもうあります").arg(name);
}
QString caseRegisteredMessage(const QString& name) {
    return QStringLiteral("ケース %1 を登録しました").arg(name);
}
QString caseWriteFailedMessage(const Failure& failure) {
    return failureMessage(QStringLiteral("ケースを書き込めませんでした"), failure);
}
// The bracketed words repeat the label from caseUndoRemoveText, so that the user can find the
// command; change both together.
QString caseRemovedMessage(const QString& name) {
    return QStringLiteral("ケース %1 を削除しました (削除を元に戻す で戻せます)").arg(name);
}
QString caseRestoredMessage(const QString& name) {
    return QStringLiteral("ケース %1 を元に戻しました").arg(name);
}
QString caseRunFailedMessage(const QString& why) {
    return QStringLiteral("ケースを実行できませんでした: %1").arg(why);
}
QString caseProblemMessage(const QString& name, const QString& problem) {
    return QStringLiteral("ケース %1 を実行できませんでした: %2").arg(name, problem);
}
QString casesTimedOutMessage(int seconds) {
    return QStringLiteral("ケースの自動実行を %1 秒で中止しました (次の変更を待ちます)")
        .arg(seconds);
}
QString casesListFailedMessage(const Failure& failure) {
    return failureMessage(QStringLiteral("ケースのフォルダを読めませんでした"), failure);
}
QString casePaneToggleText() {
    return QStringLiteral("テスト (&C)");
}
QString explainPaneTitle() {
    return QStringLiteral("説明");
}
QString explainPaneToggleText() {
    return QStringLiteral("説明 (&X)");
}
QString explainPartColumn() {
    return QStringLiteral("部分");
}
QString explainTextColumn() {
    return QStringLiteral("説明");
}
// The part of the script goes in together with its explanation in a single arg call, so a script
// that contains "%2" is quoted correctly.
QString explainPartMessage(const QString& text, const QString& explanation) {
    return QStringLiteral("「%1」: %2").arg(text, explanation);
}
QString explainNoPartMessage() {
    return QStringLiteral("カーソルの位置に説明する部分はありません");
}
QString explainNoLanguageMessage() {
    return QStringLiteral("この処理言語のスクリプトは説明できません");
}
QString explainTooBigMessage() {
    return QStringLiteral("スクリプトが大きすぎるため説明しません");
}
// The explanation comes last for the same reason as in matchGroupRefusedMessage: it may quote
// script text with percent signs.
QString explainErrorMessage(int line, int column, const QString& explanation) {
    return QStringLiteral("エラー %1 行 %2 文字目: %3").arg(line).arg(column).arg(explanation);
}
QString explainCurrentDescription() {
    return QStringLiteral("カーソルの位置の部分の説明");
}
QString explainErrorDescription() {
    return QStringLiteral("スクリプトのエラーの位置と理由");
}
QString explainTableDescription() {
    return QStringLiteral("カーソルの行の部分と説明");
}

// The library texts below use A, D, R, U, Z and F as access keys; a new entry in the same menu
// should take another letter.
QString libraryMenuText() {
    return QStringLiteral("スクリプト集 (&B)");
}
QString libraryAddText() {
    return QStringLiteral("登録 (&A)...");
}
QString libraryRemoveMenuText() {
    return QStringLiteral("削除 (&D)");
}
QString libraryEmptyText() {
    return QStringLiteral("(登録されたスクリプトはありません)");
}
QString libraryNameHint() {
    return QStringLiteral("スクリプト集に登録する名前");
}
// Shows the language in brackets after the name, as in "a.sed (sed -E)", and the name alone when
// no language is known.
QString libraryEntryText(const QString& fileName, const QString& language) {
    return language.isEmpty() ? fileName : QStringLiteral("%1 (%2)").arg(fileName, language);
}
// The same three rules as for the name of a case, so the two sentences should change together if
// the rules do.
QString libraryNameInvalidMessage() {
    return QStringLiteral(
        "スクリプト集の名前には空でなく、/ を含まず、. で始まらない名前を付けてください");
}
QString libraryExistsMessage(const QString& fileName) {
    return QStringLiteral("スクリプト集に %1 はもうあります").arg(fileName);
}
QString libraryAddedMessage(const QString& fileName) {
    return QStringLiteral("スクリプト集に %1 を登録しました").arg(fileName);
}
QString libraryAddFailedMessage(const Failure& failure) {
    return failureMessage(QStringLiteral("スクリプト集に登録できませんでした"), failure);
}
QString libraryRemovedMessage(const QString& fileName) {
    return QStringLiteral("スクリプト集から %1 を削除しました").arg(fileName);
}
QString libraryRemoveFailedMessage(const Failure& failure) {
    return failureMessage(QStringLiteral("スクリプト集から削除できませんでした"), failure);
}
QString libraryListFailedMessage(const Failure& failure) {
    return failureMessage(QStringLiteral("スクリプト集のフォルダを読めませんでした"), failure);
}
QString libraryRenameMenuText() {
    return QStringLiteral("名前の変更 (&R)");
}
QString libraryUpdateMenuText() {
    return QStringLiteral("今のスクリプトで更新 (&U)");
}
QString libraryUndoText(const QString& fileName) {
    return QStringLiteral("元に戻す (&Z): %1 の削除").arg(fileName);
}
QString libraryFolderText() {
    return QStringLiteral("フォルダの変更 (&F)...");
}
QString libraryDefaultFolderText() {
    return QStringLiteral("既定のフォルダに戻す");
}
QString libraryFilterHint() {
    return QStringLiteral("名前で絞り込む");
}
QString libraryRenameHint(const QString& fileName) {
    return QStringLiteral("%1 の新しい名前").arg(fileName);
}
// The old name comes first and the new one second; one arg call fills both, so neither name can
// disturb the other.
QString libraryRenamedMessage(const QString& from, const QString& to) {
    return QStringLiteral("スクリプト集の %1 を %2 に変えました").arg(from, to);
}
QString libraryRenameFailedMessage(const Failure& failure) {
    return failureMessage(QStringLiteral("スクリプト集の名前を変えられませんでした"), failure);
}
QString libraryUpdatedMessage(const QString& fileName) {
    return QStringLiteral("スクリプト集の %1 を今のスクリプトで更新しました").arg(fileName);
}
QString libraryUpdateFailedMessage(const Failure& failure) {
    return failureMessage(QStringLiteral("スクリプト集を更新できませんでした"), failure);
}
QString libraryRestoredMessage(const QString& fileName) {
    return QStringLiteral("スクリプト集に %1 を戻しました").arg(fileName);
}
QString libraryRestoreFailedMessage(const Failure& failure) {
    return failureMessage(QStringLiteral("スクリプト集に戻せませんでした"), failure);
}
QString libraryFolderChosenMessage(const QString& folder) {
    return QStringLiteral("スクリプト集のフォルダを %1 にしました").arg(folder);
}
// Says that the default folder is used instead, so the caller has to switch to it when showing
// this.
QString libraryFolderMissingMessage(const QString& folder) {
    return QStringLiteral("スクリプト集のフォルダ %1 がありません。既定のフォルダを使います")
        .arg(folder);
}
QString libraryFolderInvalidMessage() {
    return QStringLiteral("改行を含む名前のフォルダはスクリプト集に使えません");
}

// Looks up a tooltip by the command and the switch with one space between them. The command is
// part of the key because the same letter differs between programs: "sed -n" turns off automatic
// output, while "grep -n" adds line numbers. The table is built on the first call and kept.
QString switchTooltip(const QString& option) {
    static const QHash<QString, QString> says{
        {QStringLiteral("sed -n"), QStringLiteral("自動出力をしない")},
        {QStringLiteral("sed -E"), QStringLiteral("拡張正規表現")},
        {QStringLiteral("sed -z"), QStringLiteral("行を NUL で区切る")},
        {QStringLiteral("sed -s"), QStringLiteral("ファイルごとに別々に処理する")},
        {QStringLiteral("grep -i"), QStringLiteral("大文字と小文字を区別しない")},
        {QStringLiteral("grep -v"), QStringLiteral("一致しない行を選ぶ")},
        {QStringLiteral("grep -w"), QStringLiteral("単語全体に一致")},
        {QStringLiteral("grep -x"), QStringLiteral("行全体に一致")},
        {QStringLiteral("grep -o"), QStringLiteral("一致した部分だけを出力する")},
        {QStringLiteral("grep -c"), QStringLiteral("一致した行の数を出力する")},
        {QStringLiteral("grep -n"), QStringLiteral("行番号を付ける")},
        {QStringLiteral("grep -F"), QStringLiteral("固定文字列として探す")},
        {QStringLiteral("grep -E"), QStringLiteral("拡張正規表現")},
    };
    // An unknown switch gives an empty string and adds nothing to the table; Qt shows no tooltip
    // for an empty text.
    return says.value(option);
}

// Used when the word comes from the options of the language, while autoRunOptionHeldMessage blames
// the script's first line; the user has to look in a different place to change it.
QString autoRunSwitchHeldMessage(const QString& word) {
    return QStringLiteral("言語のオプション %1 は自動実行では使えないため、自動実行しません "
                          "(F5 で実行)")
        .arg(word);
}

QString switchGivenTooltip() {
    return QStringLiteral("コマンドテンプレートで指定されています");
}

QString fieldSeparatorText() {
    return QStringLiteral("区切り文字 (-F)");
}

QString assignmentsText() {
    return QStringLiteral("変数 (-v)");
}

QString assignmentHint() {
    return QStringLiteral("名前=値");
}

QString commandLineText() {
    return QStringLiteral("実行されるコマンド");
}

QString commandLineCutText() {
    return QStringLiteral("（以下省略）");
}

} // namespace ruvex
