#include "ui/editor/textdocument.h"

#include "ui/editor/textareacomponent.h"

#include <QFileInfo>
#include <QTimer>
#include <cerrno>
#include <sys/stat.h>

namespace ruvex {

namespace {

// Undo keeps a second copy of an opened text: a bigger file over a text that its own file still
// holds is opened without it (nothing of the user's is lost that way).
constexpr qint64 UndoableOpenLimit = 16 * 1024 * 1024;

QString placeholderFor(FileState state) {
    switch (state) {
    case FileState::NoPath:
        return QString();
    case FileState::NotFound:
        return QString::fromLatin1(NotFoundText);
    default:
        return QString::fromLatin1(NoDataText);
    }
}

} // namespace

TextDocument::TextDocument(TextArea* area, QObject* parent) : QObject(parent), area_(area) {
    diskLater_.setSingleShot(true);
    diskLater_.setInterval(100);
    connect(&diskLater_, &QTimer::timeout, this, &TextDocument::checkDisk);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] {
        diskLater_.start();
        watchPath(); // a file replaced by a rename is watched anew
    });
    connect(this, &TextDocument::stateChanged, this, &TextDocument::watchPath);
    connect(componentOf(*area_), &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int type, const char*, int, int, int, int, int, int token, int) {
                if (type & QsciScintillaBase::SC_MOD_CONTAINER)
                    containerStep(type, token);
            });
}

TextDocument::~TextDocument() = default;

bool TextDocument::needsKeeping() const {
    if (area_->isLoading())
        return false;
    return state_.path.isEmpty() ? area_->byteLength() > 0 : area_->differs();
}

int TextDocument::beginStep() {
    const int token = firstStep_ + static_cast<int>(steps_.size());
    if (needsKeeping())
        emit unkeptReplacing(token);
    DocumentState before = state_;
    before.clean = !area_->differs();
    steps_.push_back({before, DocumentState()});
    return token;
}

void TextDocument::endStep(int token) {
    if (token <= 0)
        return;
    DocumentState after = state_;
    after.clean = !area_->differs();
    steps_[static_cast<std::size_t>(token - firstStep_)].second = after;
}

void TextDocument::containerStep(int type, int token) {
    if (token < firstStep_ || static_cast<std::size_t>(token - firstStep_) >= steps_.size())
        return;
    const auto& step = steps_[static_cast<std::size_t>(token - firstStep_)];
    const bool undone = type & QsciScintillaBase::SC_PERFORMED_UNDO;
    if (undone)
        applyState(step.first);
    else if (type & QsciScintillaBase::SC_PERFORMED_REDO)
        applyState(step.second);
    else
        return;
    // The text is put back only after this notice: whether it is its file's again is set then.
    cleanAfterStep_ = state_.clean;
    QTimer::singleShot(0, this, [this, token, undone] {
        if (cleanAfterStep_ && !area_->isLoading()) {
            cleanAfterStep_ = false;
            area_->markSaved();
        }
        emit stateChanged();
        if (undone)
            emit stepUndone(token);
        else
            emit stepRedone(token);
    });
}

void TextDocument::watchPath() {
    const QStringList watched = watcher_.files();
    if (watched.size() == 1 && watched[0] == state_.path && QFileInfo::exists(state_.path))
        return;
    if (!watched.isEmpty())
        watcher_.removePaths(watched);
    if (!state_.path.isEmpty() && QFileInfo::exists(state_.path))
        watcher_.addPath(state_.path);
}

DiskChange TextDocument::diskChange() const {
    if (state_.path.isEmpty() || !state_.disk.exists)
        return DiskChange::None;
    const FileStamp now = fileStampOf(state_.path);
    if (!now.exists)
        return DiskChange::Deleted;
    return now == state_.disk ? DiskChange::None : DiskChange::Changed;
}

void TextDocument::checkDisk() {
    const DiskChange change = diskChange();
    if (change == DiskChange::None) {
        told_.reset();
        return;
    }
    const FileStamp now = fileStampOf(state_.path);
    if (told_ && *told_ == now)
        return;
    told_ = now;
    emit diskChanged(change);
}

void TextDocument::acceptDisk() {
    state_.diskUnread = state_.diskUnread || diskChange() == DiskChange::Changed;
    state_.disk = fileStampOf(state_.path);
    state_.diskUnread = state_.diskUnread && state_.disk.exists;
    told_.reset();
    watchPath();
}

QByteArray TextDocument::diskText() const {
    QByteArray file = textFileRead(state_.path);
    if (needsConversion(state_.coding.encoding)) {
        if (std::optional<QByteArray> text = fileDecode(file, state_.coding))
            return *std::move(text);
        return file; // kept as its bytes: nothing of it is lost
    }
    return file.sliced(bomLength(state_.coding, file));
}

void TextDocument::applyState(const DocumentState& state) {
    state_ = state;
    area_->setUnsaved(state.unsaved);
    area_->setPlaceholder(state.placeholder);
    emit stateChanged();
}

LoadOutcome TextDocument::load(const QString& name, const std::function<bool()>& keepGoing,
                               std::optional<TextCoding> chosen, TextArea::LoadHistory history) {
    return loadFrom(name, name, keepGoing, chosen, history);
}

LoadOutcome TextDocument::loadFrom(const QString& name, const QString& path,
                                   const std::function<bool()>& keepGoing,
                                   std::optional<TextCoding> chosen,
                                   TextArea::LoadHistory history) {
    LoadOutcome out;
    TextFileReader reader(name);
    // The first piece is small, so that a big text shows its beginning at once; it is also
    // all that the encoding is told from.
    constexpr qsizetype FirstPiece = DetectPrefix;
    constexpr qsizetype Piece = 8 * 1024 * 1024;
    QByteArray piece;
    out.state = reader.state();
    out.notRegular = reader.notRegular();
    if (reader.notRegular()) {
        // A folder, a pipe, a socket or a device is no text: the text stays as it is.
        out.failure = Failure{Failure::Kind::NotRegular, name, QString(), 0};
        return out;
    }
    const bool more = reader.next(&piece, FirstPiece);
    out.state = reader.state();
    if (reader.state() == FileState::Failed) {
        out.failure = reader.failure();
        return out;
    }
    out.loaded = true;
    out.coding = chosen ? chosenCoding(chosen->encoding, chosen->bom, piece)
                        : codingDetect(piece, reader.size() <= piece.size());
    if (out.coding.encoding == Encoding::Bytes)
        out.fallback = CodingFallback::Undetected;
    bool stopped = false;
    qint64 got = piece.size();
    // The next piece into `piece`, unless the load is stopped or the file has ended.
    const auto nextPiece = [&] {
        // Past the size the file had at its open there is most likely nothing more: no turn of
        // the windows' events (a paint of the text half-loaded) before the load's end.
        if (keepGoing && got < reader.size() && !keepGoing()) {
            stopped = true;
            return false;
        }
        if (!reader.next(&piece, Piece))
            return false;
        got += piece.size();
        return true;
    };
    const int token = history == TextArea::LoadHistory::Undoable ? beginStep() : 0;
    if (needsConversion(out.coding.encoding)) {
        // Only the whole file tells whether it converts both ways without loss.
        QByteArray file = std::move(piece);
        while (more && nextPiece())
            file += piece;
        std::optional<QByteArray> text;
        if (!stopped && reader.state() != FileState::Failed) {
            text = fileDecode(file, out.coding);
            if (!text) {
                out.fallback = CodingFallback::NotExact;
                out.tried = out.coding;
            }
        }
        if (!text)
            out.coding = TextCoding{Encoding::Bytes, false};
        const QByteArray& shown = text ? *text : file;
        area_->beginLoad(shown.size(), history, token);
        area_->appendPiece(shown);
    } else {
        // UTF-8 and bytes go to the text area as they are, piece by piece. A file told UTF-8 by
        // its beginning is checked to its end: one that is not UTF-8 as a whole is told from all
        // of it, and shown as its bytes if no one encoding fits.
        const bool check = !chosen && out.coding.encoding == Encoding::Utf8 && more;
        Utf8Check utf8;
        area_->beginLoad(reader.size(), history, token);
        const QByteArrayView first = QByteArrayView(piece).sliced(bomLength(out.coding, piece));
        area_->appendPiece(first);
        if (check)
            utf8.feed(first);
        while (more && nextPiece()) {
            area_->appendPiece(piece);
            if (check && utf8.valid())
                utf8.feed(piece);
        }
        if (check && !utf8.end() && !stopped && reader.state() != FileState::Failed)
            recodeWhole(name, &out);
    }
    out.stopped = stopped && got < reader.size();
    if (reader.state() == FileState::Failed)
        out.failure = reader.failure();
    loadEnded(name, path, reader.state(), out, history, token, reader.stamp());
    out.step = token;
    return out;
}

void TextDocument::loadEnded(const QString& name, const QString& path, FileState read,
                             LoadOutcome& out, TextArea::LoadHistory history, int token,
                             const FileStamp& stamp) {
    if (history == TextArea::LoadHistory::Fresh) {
        // The undo history starts afresh; tokens are never given twice.
        firstStep_ += static_cast<int>(steps_.size());
        steps_.clear();
    }
    state_.path = path;
    state_.source = read == FileState::Opened ? name : QString();
    state_.coding = out.coding;
    state_.partial = out.stopped || bool(out.failure);
    state_.unsaved = false;
    state_.placeholder = placeholderFor(read);
    // As the file was when it was opened: a change while it was read is told afterwards.
    state_.disk = read == FileState::Opened && path == name ? stamp : FileStamp();
    state_.diskUnread = false;
    told_.reset();
    area_->endLoad();
    area_->setPlaceholder(state_.placeholder);
    endStep(token);
    emit stateChanged();
}

void TextDocument::recodeWhole(const QString& name, LoadOutcome* out) {
    Failure failure;
    const QByteArray file = textFileRead(name, nullptr, &failure);
    if (failure)
        return; // the bytes shown are the file's still
    const TextCoding whole = codingDetectWhole(file);
    if (needsConversion(whole.encoding)) {
        if (const std::optional<QByteArray> text = fileDecode(file, whole)) {
            area_->clearPieces();
            area_->appendPiece(*text);
            out->coding = whole;
            return;
        }
    }
    out->coding = TextCoding{Encoding::Bytes, false};
    out->fallback = CodingFallback::Mixed;
}

namespace {

// Whether the open file is still the one the path names: a tool may have put another in its
// place (sed -i, a rename), whose bytes are the result.
bool stillNamed(const QFile& file, const QString& path) {
    struct stat open {};
    struct stat named {};
    return ::fstat(file.handle(), &open) == 0 &&
           ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

} // namespace

qint64 TextDocument::streamResult(const QString& workFile, const FileStamp& before) {
    if (!stream_) {
        const FileStamp now = fileStampOf(workFile);
        if (!now.exists || now == before)
            return -1;
        auto file = std::make_unique<QFile>(workFile);
        if (!file->open(QIODevice::ReadOnly))
            return -1;
        stream_ = std::move(file);
        streamed_ = 0;
        area_->beginLoad(0, TextArea::LoadHistory::Fresh);
    } else if (!stillNamed(*stream_, workFile)) {
        // Another file took the name: its bytes from the start.
        auto file = std::make_unique<QFile>(workFile);
        if (!file->open(QIODevice::ReadOnly))
            return streamed_;
        stream_ = std::move(file);
        area_->clearPieces();
        streamed_ = 0;
    }
    const qint64 size = stream_->size();
    if (size < streamed_) {
        // Cut short again (a tool that writes its output afresh): from its start.
        area_->clearPieces();
        stream_->seek(0);
        streamed_ = 0;
    }
    // Enough for one turn of the loop; the rest comes at the next.
    constexpr qint64 TurnBytes = 16 * 1024 * 1024;
    const QByteArray piece = stream_->read(std::min(size - streamed_, TurnBytes));
    area_->appendPiece(piece);
    streamed_ += piece.size();
    return streamed_;
}

void TextDocument::endStream() {
    if (!stream_)
        return;
    stream_.reset();
    LoadOutcome out;
    out.loaded = true;
    out.coding = TextCoding{Encoding::Utf8, false};
    out.stopped = true;
    loadEnded(QString(), QString(), FileState::Opened, out, TextArea::LoadHistory::Fresh, 0,
              FileStamp());
    markUnsaved();
}

LoadOutcome TextDocument::loadResult(const QString& workFile,
                                     const std::function<bool()>& keepGoing) {
    if (stream_ && stream_->fileName() == workFile && stillNamed(*stream_, workFile)) {
        // The stream's file to its end, from where the stream got to.
        LoadOutcome out;
        out.loaded = true;
        out.state = FileState::Opened;
        out.coding = TextCoding{Encoding::Utf8, false};
        constexpr qint64 Piece = 8 * 1024 * 1024;
        while (true) {
            if (stream_->size() < streamed_) {
                area_->clearPieces();
                stream_->seek(0);
                streamed_ = 0;
            }
            const QByteArray piece = stream_->read(Piece);
            if (piece.isEmpty())
                break;
            area_->appendPiece(piece);
            streamed_ += piece.size();
            if (keepGoing && streamed_ < stream_->size() && !keepGoing()) {
                out.stopped = streamed_ < stream_->size();
                break;
            }
        }
        if (stream_->error() != QFileDevice::NoError) {
            const int code = errno;
            failureSet(&out.failure, Failure::Kind::Read, workFile, stream_->errorString());
            out.failure.code = code;
        }
        stream_.reset();
        loadEnded(workFile, QString(), FileState::Opened, out, TextArea::LoadHistory::Fresh, 0,
                  FileStamp());
        markUnsaved();
        return out;
    }
    endStream();
    // The tools write UTF-8.
    LoadOutcome out = loadFrom(workFile, QString(), keepGoing, TextCoding{Encoding::Utf8, false},
                               TextArea::LoadHistory::Fresh);
    if (out.loaded)
        markUnsaved();
    return out;
}

LoadOutcome TextDocument::open(const QString& name, bool keep) {
    const bool undoable = keep || area_->differs() ||
                          area_->byteLength() + QFileInfo(name).size() <= UndoableOpenLimit;
    return load(name, {}, std::nullopt,
                undoable ? TextArea::LoadHistory::Undoable : TextArea::LoadHistory::Fresh);
}

int TextDocument::clear() {
    const int token = beginStep();
    state_ = DocumentState();
    area_->replaceText({}, true, token);
    area_->setPlaceholder(QString());
    endStep(token);
    emit stateChanged();
    return token;
}

int TextDocument::replace(QByteArrayView bytes, const QString& name, bool partial, bool saved) {
    const int token = beginStep();
    state_.path = name;
    state_.partial = partial;
    area_->replaceText(bytes, saved, token);
    endStep(token);
    emit stateChanged();
    return token;
}

SaveOutcome TextDocument::save(const QString& name, bool overwrite) {
    SaveOutcome out;
    if (state_.partial) {
        out.fault = SaveFault::Partial;
        return out;
    }
    // Unseen changes of another program are not written over without a word.
    const DiskChange change = name == state_.path ? diskChange() : DiskChange::None;
    if (!overwrite && change == DiskChange::Changed) {
        out.fault = SaveFault::ChangedOnDisk;
        checkDisk();
        return out;
    }
    const QByteArrayView text = area_->bytes();
    std::optional<QByteArray> encoded;
    if (needsConversion(state_.coding.encoding) || state_.coding.bom) {
        encoded = textEncode(text, state_.coding);
        if (!encoded) {
            out.fault = SaveFault::Unencodable;
            return out;
        }
    }
    // What another program wrote and the user chose to write over is kept, as a replaced text is.
    if (change == DiskChange::Changed || (change == DiskChange::None && state_.diskUnread)) {
        const QByteArray theirs = diskText();
        if (theirs != text) // the same text (a change of its mode only) loses nothing
            emit diskReplacing(theirs);
    }
    if (!textFileWrite(name, encoded ? QByteArrayView(*encoded) : text, &out.failure,
                       WriteMode::Safe)) {
        out.fault = SaveFault::Write;
        return out;
    }
    state_.path = name;
    state_.source = name;
    state_.unsaved = false;
    state_.disk = fileStampOf(name);
    state_.diskUnread = false;
    told_.reset();
    area_->markSaved();
    emit stateChanged();
    return out;
}

CodingOutcome TextDocument::chooseCoding(Encoding encoding, bool bom) {
    CodingOutcome out;
    const QString source = state_.source;
    if (source.isEmpty() || area_->editedSinceSave() || !QFileInfo(source).isFile()) {
        // Reading the file again would lose the text: Save's encoding changes, nothing else.
        // UTF-16 chosen again keeps the byte order mark the file had, or had not.
        if (state_.coding.encoding != encoding || encoding == Encoding::Utf8)
            state_.coding = chosenCoding(encoding, bom, {});
        out.change = source.isEmpty()           ? CodingChange::NoFile
                     : area_->editedSinceSave() ? CodingChange::KeptText
                                                : CodingChange::FileGone;
        emit stateChanged();
        return out;
    }
    // The path stays the window's; the text is read again from its file.
    out.change = CodingChange::Reread;
    out.load =
        loadFrom(source, state_.path, {}, TextCoding{encoding, bom}, TextArea::LoadHistory::Fresh);
    return out;
}

bool TextDocument::mayWrite(const QString& name, bool overwrite) {
    const DiskChange change = name == state_.path ? diskChange() : DiskChange::None;
    if (!overwrite && change == DiskChange::Changed) {
        checkDisk();
        return false;
    }
    if (change == DiskChange::Changed || (change == DiskChange::None && state_.diskUnread))
        emit diskReplacing(diskText());
    return true;
}

void TextDocument::written(const QString& name) {
    state_.path = name;
    state_.disk = fileStampOf(name);
    state_.diskUnread = false;
    told_.reset();
    emit stateChanged();
}

void TextDocument::setPath(const QString& name) {
    state_.path = name;
    state_.disk = FileStamp(); // not read from it: nothing to tell it apart from
    state_.diskUnread = false;
    emit stateChanged();
}

void TextDocument::markUnsaved() {
    state_.unsaved = true;
    area_->setUnsaved(true);
}

} // namespace ruvex
