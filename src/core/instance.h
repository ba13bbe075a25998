#pragma once

#include <QLockFile>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace ruvex {

// The files a start names on its command line (absolute paths; empty when not named).
struct HandedFiles {
    QString scriptFile;
    QString objectFile;
    bool operator==(const HandedFiles&) const = default;
};

// The lock file in the program folder that one panel holds while it runs.
inline constexpr auto InstanceLockName = "Ruvex.lock";

// The name of the running panel's local socket for a program folder: the same folder gives the
// same name, for this user only.
QString instanceSocketName(const QString& programFolder);

// One panel per program folder: the first start holds the folder's lock and listens; a later
// start finds it and hands it its command-line files. A lock whose holder died is taken over.
class InstanceGuard : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        Ours,    // this start is the folder's panel
        Running, // another panel holds the folder
        Failed,  // the lock could not be made (error says why)
    };

    explicit InstanceGuard(const QString& programFolder, QObject* parent = nullptr);
    ~InstanceGuard() override;

    Claim claim(QString* error = nullptr);
    // After Ours: takes the later starts' files (filesHanded). False and why when it cannot.
    bool listen(QString* error = nullptr);

signals:
    void filesHanded(const HandedFiles& files);

private:
    void accept();

    QString folder_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
};

// A later start: hands the files to the panel that holds the folder and waits until it has
// them. Tries for up to timeoutMs (the panel may be starting still); false and why when no panel
// answered.
bool instanceHandOver(const QString& programFolder, const HandedFiles& files, int timeoutMs,
                      QString* error = nullptr);

} // namespace ruvex

Q_DECLARE_METATYPE(ruvex::HandedFiles)
