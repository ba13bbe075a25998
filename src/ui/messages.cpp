#include "ui/messages.h"

#include "core/common.h"

#include <QFileInfo>

namespace ruvex {

namespace {

// The words for a failure the system gave none for.
QString reasonOf(const Failure& failure) {
    if (!failure.reason.isEmpty())
        return failure.reason;
    if (failure.kind == Failure::Kind::NotKept)
        return QStringLiteral("保管した内容の形式ではありません");
    if (failure.kind == Failure::Kind::NotRegular)
        return QStringLiteral("通常のファイルではありません");
    return QString();
}

} // namespace

QString failureMessage(const QString& what, const Failure& failure) {
    QString text = what + QStringLiteral(": ") + failure.path;
    const QString reason = reasonOf(failure);
    if (!reason.isEmpty())
        text += QStringLiteral(" (") + reason + u')';
    return text;
}

QString notFoundMessage(const QString& path) {
    return QStringLiteral("ファイルが見つかりません: %1").arg(path);
}

QString rememberedNotFoundMessage(const QString& settingsFile, const QString& path) {
    return QStringLiteral("%1 に記録されたファイルが見つかりません: %2").arg(settingsFile, path);
}

QString notRegularMessage(const QString& path) {
    return QStringLiteral("通常のファイルではありません (フォルダ、デバイスまたはパイプ): %1")
        .arg(path);
}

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

QString autoRunHeldMessage(AutoRunGuard guard, const QString& language) {
    if (guard == AutoRunGuard::ShellSyntax)
        return QStringLiteral(
            "スクリプトの 1 行目にシェルの記号があるため、自動実行しません (F5 で実行)");
    return QStringLiteral("%1 は自動実行しません (F5 で実行、実行 > この言語も自動実行 で許可)")
        .arg(language);
}

QString autoRunBigObjectMessage() {
    return QStringLiteral("オブジェクトが 10 MB を超えるため、自動実行しません (F5 で実行)");
}

QString autoRunBigResultMessage() {
    return QStringLiteral("結果が 10 MB を超えるため、自動実行では表示しません (F5 で実行)");
}

QString autoRunTimedOutMessage(int seconds) {
    return QStringLiteral("自動実行を %1 秒で中止しました (次の変更を待ちます)").arg(seconds);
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

QString viewStoppedMessage(ViewRun view) {
    switch (view) {
    case ViewRun::Trace:
        return QStringLiteral("ステップ実行を中止しました");
    case ViewRun::Profile:
        break;
    }
    return QStringLiteral("プロファイルを中止しました");
}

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

QString codingName(TextCoding coding) {
    switch (coding.encoding) {
    case Encoding::Bytes:
        return QStringLiteral("バイト列");
    case Encoding::Utf8:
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

QString codingStatus(TextCoding coding, QByteArrayView text) {
    QString lineEnd = QStringLiteral("LF");
    const qsizetype lf = text.indexOf('\n');
    const qsizetype cr = lf < 0 ? text.indexOf('\r') : text.first(lf).indexOf('\r');
    if (cr >= 0)
        lineEnd = cr + 1 == lf ? QStringLiteral("CR LF") : QStringLiteral("CR");
    return codingName(coding) + QStringLiteral(" · ") + lineEnd;
}

QString diagnosticText(const QString& message, const QString& scriptName) {
    QString text = message;
    return text.replace(QString::fromLatin1(ScriptWorkName),
                        scriptName.isEmpty() ? QStringLiteral("スクリプト") : scriptName);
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

QString diskChangeMessage(const QString& path, DiskChange change) {
    const QString name = QFileInfo(path).fileName();
    return change == DiskChange::Deleted
               ? QStringLiteral("%1 は他のプログラムによって削除されました").arg(name)
               : QStringLiteral("%1 は他のプログラムによって変更されました").arg(name);
}

QString changedOnDiskSaveMessage(const QString& path) {
    return QStringLiteral("%1 は他のプログラムによって変更されています。上書きしませんでした "
                          "(再読み込み / 上書き保存 / 無視 を選んでください)")
        .arg(QFileInfo(path).fileName());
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

QString stopRefusedMessage(int seconds) {
    return QStringLiteral(
               "未保存の内容を保管できないため終了しませんでした (%1 秒以内にもう一度終了すると、"
               "保管せずに終了します)")
        .arg(seconds);
}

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

QString promptFailedMessage() {
    return QStringLiteral("プロンプト画面を開けませんでした");
}

QString printFailedMessage(const QString& reason) {
    return QStringLiteral("印刷できませんでした: ") + reason;
}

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

QString codingFallbackMessage(const QString& path, CodingFallback fallback, TextCoding tried) {
    if (fallback == CodingFallback::NotExact)
        return QStringLiteral("%1 では元のバイトに戻らないため、バイト列のまま開きました: %2")
            .arg(codingName(tried), path);
    if (fallback == CodingFallback::Mixed)
        return QStringLiteral("文字コードが混在しているため、バイト列のまま開きました: %1")
            .arg(path);
    return QStringLiteral("文字コードを判別できないため、バイト列のまま開きました: %1").arg(path);
}

QString unencodableMessage(const QString& path, const QString& encoding) {
    return failureMessage(QStringLiteral("保存できませんでした"),
                          Failure{Failure::Kind::Write, path,
                                  QStringLiteral("%1 で表せない文字があります").arg(encoding), 0});
}

QString codingKeptTextMessage(const QString& encoding) {
    return QStringLiteral("編集中のテキストは読み直さず、%1 で保存します").arg(encoding);
}

QString partialResultMessage(qint64 shown, qint64 whole) {
    return QStringLiteral("読み込みを中止しました: %1 / %2 バイトを表示しています")
        .arg(shown)
        .arg(whole);
}

QString grepRejectedMessage(const QByteArray& console) {
    const qsizetype end = console.indexOf('\n');
    const QString why = QString::fromUtf8(end < 0 ? console : console.first(end)).trimmed();
    return why.isEmpty() ? QStringLiteral("grep がパターンを受け付けませんでした")
                         : QStringLiteral("grep がパターンを受け付けませんでした: ") + why;
}

QString sedRejectedMessage(const QByteArray& console) {
    const qsizetype end = console.indexOf('\n');
    const QString why = QString::fromUtf8(end < 0 ? console : console.first(end)).trimmed();
    return why.isEmpty() ? QStringLiteral("sed がスクリプトを受け付けませんでした")
                         : QStringLiteral("sed がスクリプトを受け付けませんでした: ") + why;
}

QString gawkRejectedMessage(const QByteArray& console) {
    const qsizetype end = console.indexOf('\n');
    const QString why = QString::fromUtf8(end < 0 ? console : console.first(end)).trimmed();
    return why.isEmpty() ? QStringLiteral("gawk がプロファイルを書きませんでした")
                         : QStringLiteral("gawk がプロファイルを書きませんでした: ") + why;
}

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

QString settingsMessage(SettingsFile file, const Failure& failure) {
    switch (failure.kind) {
    case Failure::Kind::None:
        return QString();
    case Failure::Kind::Truncated:
        return QStringLiteral("%1 は大きすぎるため、先頭の %2 バイトだけを読みました")
            .arg(failure.path)
            .arg(failure.limit);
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
    case Failure::Kind::FieldCount:
        return QStringLiteral("%1 の %2 行目はフィールドの数が正しくありません")
            .arg(QFileInfo(failure.path).fileName())
            .arg(failure.line);
    case Failure::Kind::Write:
        return failureMessage(file == SettingsFile::Workspace
                                  ? QStringLiteral("ワークスペースを保存できませんでした")
                                  : QStringLiteral("保存できませんでした"),
                              failure);
    case Failure::Kind::Read:
    case Failure::Kind::Start:
    case Failure::Kind::NotKept:
        break;
    }
    return failureMessage(QStringLiteral("読み込めませんでした"), failure);
}

QString findCountMessage(qsizetype count, bool capped) {
    return capped ? QStringLiteral("%1 件以上").arg(count) : QStringLiteral("%1 件").arg(count);
}

QString findNoneMessage() {
    return QStringLiteral("見つかりません");
}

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

QString applyPreviewMessage(qsizetype files, qsizetype failed) {
    return failed
               ? QStringLiteral(
                     "最初の %1 個のファイルのプレビュー (失敗 %2 個)・まだ何も書き込んでいません")
                     .arg(files)
                     .arg(failed)
               : QStringLiteral("最初の %1 個のファイルのプレビュー・まだ何も書き込んでいません")
                     .arg(files);
}

QString applyDoneMessage(qsizetype done, qsizetype failed, qsizetype total, bool stopped) {
    const QString counts =
        QStringLiteral("成功 %1・失敗 %2 (全 %3 個)").arg(done).arg(failed).arg(total);
    return stopped ? QStringLiteral("停止しました: ") + counts
                   : QStringLiteral("適用しました: ") + counts;
}

QString applyFaultMessage(const ApplyFault& fault) {
    const QString hosts = fault.hosts.join(QStringLiteral("、"));
    QString words;
    switch (fault.kind) {
    case ApplyFault::Kind::HostUnreachable:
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
    return fault.detail.isEmpty() ? words : words + QStringLiteral(" (") + fault.detail + u')';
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

QString goToLineHint(long lines) {
    return QStringLiteral("行番号 (1-%1)、または 行:列").arg(lines);
}

} // namespace ruvex
