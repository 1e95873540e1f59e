/*
 * Streams HTTP GETs for the update manager in two ways. fetchText runs the event loop until a
 * short reply is complete, aborting it past kLongestStatusReply or the time limit, and returns
 * body, text and signature header only when the reply ended without error and below status 400.
 * FileDownload writes a body chunk by chunk into a partial file beside the target and hashes it as
 * it goes; when the reply is complete it checks the length and SHA-256 and renames the file to the
 * target. Its state goes from Idle to Running and then to Completed or Failed; fail is the single
 * way into Failed and emits ended once, stopTransfer detaches and aborts the reply, and resume
 * reopens a failed partial file and asks for the rest with a Range header.
 */
#include "transfer.h"

#include "signature.h"
#include "wait.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace updater {

namespace {

// Returns 0 when the reply carries no status, for example when no connection was made, so every
// status test below treats it as no error status.
int httpStatusOf(const QNetworkReply &reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString httpStatusText(const QNetworkReply &reply)
{
    const QString phrase = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    // Gives for example "the server answered 404 Not Found"; trimmed drops the trailing blank when
    // no reason phrase came.
    return QStringLiteral("the server answered %1 %2").arg(httpStatusOf(reply)).arg(phrase).trimmed();
}

// The body length the reply announces; -1 when it announces none.
qint64 announcedLength(const QNetworkReply &reply)
{
    const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
    return announced.isValid() ? announced.toLongLong() : -1;
}

} // namespace

FetchedText fetchText(QNetworkAccessManager &client, const QUrl &url, int timeoutMs)
{
    QNetworkReply *reply = client.get(QNetworkRequest(url));
    QByteArray body;
    bool tooLong = false;
    // Data is read as it arrives so the size can be checked on the way. Past kLongestStatusReply
    // the reply is aborted once, and tooLong keeps that partial body from counting as received.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        body += reply->readAll();
        if (body.size() > kLongestStatusReply && !tooLong) {
            tooLong = true;
            reply->abort();
        }
    });
    // The time limit only aborts the reply. The abort makes the reply finish, and that ends the
    // wait below like any other end.
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit.start(timeoutMs);

    // Waits until the reply has finished, whether it completed or was aborted for time or for
    // size.
    wait::Until().wakeOn(reply, &QNetworkReply::finished).run([reply] { return reply->isFinished(); });
    // Takes what arrived after the last readyRead. This is skipped after an abort for size, whose
    // body is thrown away.
    if (!tooLong && reply->isOpen())
        body += reply->readAll();
    FetchedText fetched;
    // All four conditions must hold. A 404 page with no network error still fails the status test,
    // so its text is never returned.
    fetched.received =
        reply->isFinished() && reply->error() == QNetworkReply::NoError && !tooLong && httpStatusOf(*reply) < 400;
    if (fetched.received) {
        fetched.body = body;
        fetched.text = QString::fromUtf8(body);
        // The signature is copied only for a received reply, so a reply that was not received
        // carries neither body nor signature.
        fetched.signature = reply->rawHeader(kSignatureHeader);
    }
    reply->deleteLater();
    return fetched;
}

// For example "a b/c d.7z" becomes "a%20b/c%20d.7z"; a "%" or any other reserved character goes
// into the URL unchanged.
QString requestAddress(const QString &address)
{
    QString escaped = address;
    escaped.replace(QLatin1Char(' '), QLatin1String("%20"));
    return escaped;
}

// For example "C:/x/mod.7z" gives "C:/x/mod.download" and "notes.txt" gives "notes.txt.download".
// Case is ignored, so "MOD.7Z" loses its suffix too.
QString partialPathFor(const QString &targetPath)
{
    QString base = targetPath;
    if (base.endsWith(QLatin1String(".7z"), Qt::CaseInsensitive))
        base.chop(3);
    return base + QStringLiteral(".download");
}

FileDownload::FileDownload(QNetworkAccessManager &client, QObject *parent) : QObject(parent), client_(client)
{
    // The watch looks now and then whether data still arrives: restarting a timer for every piece
    // of a fast transfer would cost more than the piece.
    connect(&stall_, &QTimer::timeout, this, [this] {
        // stallMs_ is read on each tick, so a changed timeout counts from the next tick. With
        // 30000 ms the text reads "no data arrived for 30 seconds". The partial file is kept, so a
        // stalled transfer can be resumed.
        if (lastData_.hasExpired(stallMs_))
            fail(QStringLiteral("no data arrived for %1 seconds").arg(stallMs_ / 1000.0));
    });
}

FileDownload::~FileDownload()
{
    cancel();
}

void FileDownload::start(const QUrl &url, const QString &targetPath, const QByteArray &expectedSha256)
{
    // Drops any earlier transfer first, which also deletes its partial file, so a fresh start
    // never appends to old bytes.
    cancel();
    url_ = url;
    target_ = targetPath;
    // Lower case so the comparison in onFinished matches hash_.result().toHex(), which gives
    // lower-case hex.
    expectedSha256_ = expectedSha256.toLower();
    partial_.setFileName(partialPathFor(targetPath));
    if (!partial_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        // Running is set so that the queued fail, which acts only on a running transfer, can
        // report. The caller gets ended on a later turn of the event loop, after start has
        // returned.
        state_ = State::Running;
        failure_.clear();
        verificationFailed_ = false;
        // Reported once the caller waits for the end, like every other failure.
        const QString reason = QStringLiteral("cannot write %1: %2")
                                   .arg(QDir::toNativeSeparators(partial_.fileName()), partial_.errorString());
        // If cancel runs before that turn, the state is Idle and the queued failure does nothing.
        QTimer::singleShot(0, this, [this, reason] {
            if (state_ == State::Running)
                fail(reason, false);
        });
        return;
    }
    hash_.reset();
    request(0);
}

bool FileDownload::canResume(const QUrl &url, const QString &targetPath) const
{
    // A transfer can be resumed only after a failure other than a SHA-256 mismatch, for the same
    // address and target, with a non-empty partial file on disk. A fail that does not keep the
    // partial file removes it, so those failures cannot be resumed either.
    return state_ == State::Failed && !verificationFailed_ && url == url_ && targetPath == target_ &&
           QFileInfo(partial_.fileName()).isFile() && QFileInfo(partial_.fileName()).size() > 0;
}

void FileDownload::resume()
{
    if (state_ != State::Failed)
        return;
    if (!partial_.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        // If the partial file cannot be reopened, the download starts again from the beginning.
        start(url_, target_, expectedSha256_);
        return;
    }
    // What is kept counts for the whole file's hash.
    hash_.reset();
    // The kept bytes are read from position 0 right after open, so hashing carries on from them.
    // If they cannot be read, the download starts again. Nothing is read when no hash is expected.
    if (!expectedSha256_.isEmpty() && !hash_.addData(&partial_)) {
        partial_.close();
        start(url_, target_, expectedSha256_);
        return;
    }
    request(partial_.size());
}

void FileDownload::request(qint64 from)
{
    // Every transfer, first or resumed, starts with the failure cleared. offset_ is what the file
    // already holds, and received_ counts only this reply.
    state_ = State::Running;
    failure_.clear();
    verificationFailed_ = false;
    offset_ = from;
    received_ = 0;
    replyAccepted_ = false;
    // New bytes go after the kept ones. For a fresh start this is position 0.
    partial_.seek(from);
    QNetworkRequest get(url_);
    if (from > 0)
        get.setRawHeader("Range", "bytes=" + QByteArray::number(from) + '-');
    reply_ = client_.get(get);
    // No more than this waits in memory for the disk: the rest waits on the network.
    reply_->setReadBufferSize(kReadBuffer);
    connect(reply_, &QNetworkReply::readyRead, this, &FileDownload::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &FileDownload::onFinished);
    // The stall clock starts with the request, so a server that never answers also fails after
    // stallMs_.
    lastData_.start();
    lastProgress_.invalidate();
    reported_ = -1;
    // A 30000 ms timeout ticks every 1000 ms and a 400 ms one every 400 ms, so a stall is noticed
    // at most one tick late.
    stall_.start(qMin(stallMs_, 1000));
}

void FileDownload::cancel()
{
    // A completed download keeps its state. Removing the partial file then finds nothing, because
    // it was renamed to the target.
    if (state_ == State::Running || state_ == State::Failed)
        state_ = State::Idle;
    stopTransfer();
    if (!partial_.fileName().isEmpty())
        QFile::remove(partial_.fileName());
}

void FileDownload::refuseUnverifiable(const QString &targetPath, const QString &reason)
{
    // Poses as a running transfer so that the caller's wait gets ended on a later turn, like a
    // real failed check. verificationFailed_ also makes canResume false.
    cancel();
    target_ = targetPath;
    state_ = State::Running;
    QTimer::singleShot(0, this, [this, reason] {
        if (state_ != State::Running)
            return;
        verificationFailed_ = true;
        fail(reason, false);
    });
}

bool FileDownload::acceptReply()
{
    // Decided on the first readable data of each reply; request resets replyAccepted_.
    if (replyAccepted_)
        return true;
    // An error page is no package: it is never written, and the end reports the status.
    if (httpStatusOf(*reply_) >= 400)
        return false;
    // A resume answered with the whole body, not 206. With 1000 bytes kept, the file is cut to 0
    // and the hash restarts, so the body is written from the start.
    if (offset_ > 0 && httpStatusOf(*reply_) != 206) {
        // The server sends the whole body again: the kept part is dropped.
        offset_ = 0;
        hash_.reset();
        partial_.resize(0);
        partial_.seek(0);
    } else if (offset_ > 0) {
        const QByteArray range = reply_->rawHeader("Content-Range");
        // Content-Range must begin at the offset asked for, for example "bytes 1000-" for
        // "bytes=1000-". A part that starts elsewhere would land in the wrong place in the file,
        // so the transfer fails and the partial file is removed.
        if (!range.startsWith("bytes " + QByteArray::number(offset_) + '-')) {
            fail(QStringLiteral("the server sent another part of the file than the one asked for"), false);
            return false;
        }
    }
    replyAccepted_ = true;
    return true;
}

void FileDownload::onReadyRead()
{
    // Late signals from an aborted or failed reply are ignored.
    if (!reply_ || state_ != State::Running)
        return;
    // Any data that arrives resets the stall clock, even an error page.
    lastData_.start();
    if (!acceptReply()) {
        // An error page is drained, never written.
        if (reply_)
            reply_->skip(reply_->bytesAvailable());
        return;
    }
    // The body passes through one buffer kept for the whole transfer: no allocation per piece.
    bool wrote = false;
    // Reads until nothing is left, at most kChunk bytes per pass.
    while (state_ == State::Running && reply_ && reply_->bytesAvailable() > 0) {
        const qint64 length = reply_->read(chunk_.data(), kChunk);
        if (length <= 0)
            break;
        // The limit includes the kept bytes. With a 10 MB limit, 9 MB kept and 2 MB arriving, the
        // chunk that crosses 10 MB fails the transfer and removes the partial file.
        if (sizeLimit_ >= 0 && offset_ + received_ + length > sizeLimit_) {
            fail(QStringLiteral("the server sent more than the %1 bytes it may").arg(sizeLimit_), false);
            return;
        }
        // A short write, as on a full disk, fails the transfer but keeps the partial file.
        if (partial_.write(chunk_.constData(), length) != length) {
            fail(QStringLiteral("cannot write %1: %2")
                     .arg(QDir::toNativeSeparators(partial_.fileName()), partial_.errorString()));
            return;
        }
        // The hash gets exactly the bytes written, in the same order.
        if (!expectedSha256_.isEmpty())
            hash_.addData(QByteArrayView(chunk_.constData(), length));
        received_ += length;
        wrote = true;
    }
    // What has reached the file, against the whole length (-1 when none was announced); a few
    // times a second is all a person can read.
    if (wrote && (!lastProgress_.isValid() || lastProgress_.hasExpired(kProgressEveryMs)))
        reportProgress();
}

void FileDownload::reportProgress()
{
    lastProgress_.start();
    // reported_ lets onFinished send a last report only when bytes arrived after this one.
    reported_ = offset_ + received_;
    const qint64 announced = announcedLength(*reply_);
    // The Content-Length of a 206 reply covers only the rest. With 1000 bytes kept and 4000
    // announced, the total is 5000.
    emit progress(offset_ + received_, announced < 0 ? -1 : offset_ + announced);
}

void FileDownload::onFinished()
{
    if (!reply_ || state_ != State::Running)
        return;
    // Handles bytes that came with finished. This may fail the transfer, so the state is checked
    // again.
    onReadyRead();
    if (state_ != State::Running)
        return;
    if (offset_ + received_ != reported_ && received_ > 0)
        reportProgress();
    QNetworkReply &reply = *reply_;
    if (reply.error() != QNetworkReply::NoError) {
        // With an HTTP error status the status is reported, for example "the server answered 404
        // Not Found", not the network library's text.
        fail(httpStatusOf(reply) >= 400 ? httpStatusText(reply) : reply.errorString());
        return;
    }
    if (httpStatusOf(reply) >= 400) {
        fail(httpStatusText(reply));
        return;
    }
    // The announced length counts the bytes on the wire; a compressed body arrives longer.
    const qint64 announced = announcedLength(reply);
    const bool compressed =
        !reply.rawHeader("Content-Encoding").isEmpty() && reply.rawHeader("Content-Encoding").toLower() != "identity";
    // Only this reply's bytes are compared with its announced length. With 1000 kept and 3000 of
    // 4000 received, the text is "after 4000 of 5000 bytes", and the partial file is kept for a
    // resume.
    if (announced >= 0 && !compressed && announced != received_) {
        fail(QStringLiteral("the connection was cut off after %1 of %2 bytes")
                 .arg(offset_ + received_)
                 .arg(offset_ + announced));
        return;
    }
    // Closed before the hash check and the rename. A file error that is set when it closes fails
    // the transfer.
    partial_.close();
    if (partial_.error() != QFile::NoError) {
        fail(QStringLiteral("cannot write %1: %2")
                 .arg(QDir::toNativeSeparators(partial_.fileName()), partial_.errorString()));
        return;
    }
    // A mismatch removes the file and sets verificationFailed_, so canResume refuses it and
    // callers stop retrying.
    if (!expectedSha256_.isEmpty() && hash_.result().toHex() != expectedSha256_) {
        verificationFailed_ = true;
        fail(QStringLiteral("the package is not the one the server announced (SHA-256 differs)"), false);
        return;
    }
    // The complete body takes the target's name in one step.
    QFile::remove(target_);
    if (!QFile::rename(partial_.fileName(), target_)) {
        fail(QStringLiteral("cannot name the download %1").arg(QDir::toNativeSeparators(target_)), false);
        return;
    }
    // The reply is detached before Completed, so its late signals reach no slot.
    stopTransfer();
    state_ = State::Completed;
    emit ended();
}

void FileDownload::fail(const QString &reason, bool keepPartial)
{
    // Only a running transfer can fail, so ended comes once per transfer and a cancelled one
    // reports nothing.
    if (state_ != State::Running)
        return;
    failure_ = reason;
    state_ = State::Failed;
    stopTransfer();
    if (!keepPartial)
        QFile::remove(partial_.fileName());
    emit ended();
}

void FileDownload::stopTransfer()
{
    stall_.stop();
    if (reply_) {
        QNetworkReply *reply = reply_;
        reply_.clear();
        // Disconnected before the abort, so the reply's signals no longer reach this object.
        // deleteLater leaves the deletion to the event loop, since this may run inside one of the
        // reply's own signals.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (partial_.isOpen())
        partial_.close();
}

} // namespace updater
