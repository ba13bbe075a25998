#include "core/instance.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <memory>
#include <optional>
#include <unistd.h>

namespace ruvex {

namespace {

// The hand-over: a version and the two paths; the panel answers with one byte once it has them,
// and opens them only when the later start, having seen the answer, says go. A later start
// that gave up waiting has told its user that nothing happens, and nothing does.
constexpr quint32 HandOverVersion = 1;
constexpr char Received = 'k';
constexpr char Go = 'g';

} // namespace

QString instanceSocketName(const QString& programFolder) {
    const QString folder = QDir::cleanPath(QFileInfo(programFolder).absoluteFilePath());
    const QByteArray hash =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("ruvex-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

InstanceGuard::InstanceGuard(const QString& programFolder, QObject* parent)
    : QObject(parent), folder_(programFolder),
      lock_(QDir(programFolder).filePath(QString::fromLatin1(InstanceLockName))) {
    // Only a dead holder makes a lock stale: a panel may run for weeks.
    lock_.setStaleLockTime(0);
}

InstanceGuard::~InstanceGuard() {
    if (server_)
        server_->close();
}

InstanceGuard::Claim InstanceGuard::claim(QString* error) {
    if (lock_.tryLock(0))
        return Claim::Ours;
    switch (lock_.error()) {
    case QLockFile::LockFailedError:
        return Claim::Running;
    case QLockFile::PermissionError:
        if (error)
            *error = QStringLiteral("permission denied");
        return Claim::Failed;
    default:
        if (error)
            *error = QStringLiteral("unknown error");
        return Claim::Failed;
    }
}

bool InstanceGuard::listen(QString* error) {
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = instanceSocketName(folder_);
    if (!server_->listen(name)) {
        // A socket left by a panel that died: the lock is ours, so is the name.
        QLocalServer::removeServer(name);
        if (!server_->listen(name)) {
            if (error)
                *error = server_->errorString();
            server_.reset();
            return false;
        }
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &InstanceGuard::accept);
    return true;
}

void InstanceGuard::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto files = std::make_shared<std::optional<HandedFiles>>();
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket, files] {
            if (!*files) {
                QDataStream in(socket);
                in.startTransaction();
                quint32 version = 0;
                HandedFiles got;
                in >> version >> got.scriptFile >> got.objectFile;
                if (!in.commitTransaction())
                    return; // the rest is still on its way
                if (version != HandOverVersion) {
                    socket->disconnectFromServer();
                    return;
                }
                *files = got;
                socket->write(&Received, 1);
                socket->flush();
            }
            char go = 0;
            if (socket->bytesAvailable() > 0 && socket->getChar(&go) && go == Go) {
                const HandedFiles handed = **files;
                socket->disconnectFromServer();
                emit filesHanded(handed);
            }
        });
    }
}

bool instanceHandOver(const QString& programFolder, const HandedFiles& files, int timeoutMs,
                      QString* error) {
    const QString name = instanceSocketName(programFolder);
    const QDeadlineTimer deadline(timeoutMs);
    QString why;
    do {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(
                static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
            QByteArray message;
            QDataStream out(&message, QIODevice::WriteOnly);
            out << HandOverVersion << files.scriptFile << files.objectFile;
            socket.write(message);
            const auto remaining = [&] {
                return static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
            };
            if (socket.waitForBytesWritten(remaining()) && socket.waitForReadyRead(remaining()) &&
                socket.read(1) == QByteArray(1, Received)) {
                socket.write(&Go, 1);
                if (socket.waitForBytesWritten(remaining()))
                    return true;
            }
            why = socket.errorString();
            break; // it took the message or not: sending it twice would open the files twice
        }
        why = socket.errorString();
        // The panel may hold the lock and not listen yet.
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    if (error)
        *error = why;
    return false;
}

} // namespace ruvex
