#include "ui/messages.h"

#include <QFileInfo>

namespace ruvex {

QString failureMessage(const QString& what, const Failure& failure) {
    QString text = what + QStringLiteral(": ") + failure.path;
    if (!failure.reason.isEmpty())
        text += QStringLiteral(" (") + failure.reason + u')';
    return text;
}

QString notFoundMessage(const QString& path) {
    return QStringLiteral("ファイルが見つかりません: %1").arg(path);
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

QString viewStoppedMessage(ViewRun view) {
    switch (view) {
    case ViewRun::Trace:
        return QStringLiteral("ステップ実行を中止しました");
    case ViewRun::Profile:
        break;
    }
    return QStringLiteral("プロファイルを中止しました");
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
        return QStringLiteral("%1 は通常のファイルではないため、組み込みのリストを使います")
            .arg(failure.path);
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
        break;
    }
    return failureMessage(QStringLiteral("読み込めませんでした"), failure);
}

} // namespace ruvex
