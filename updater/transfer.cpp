#include "transfer.h"

#include "wait.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace updater {

namespace {

int httpStatusOf(const QNetworkReply &reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString httpStatusText(const QNetworkReply &reply)
{
    const QString phrase = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    return QStringLiteral("the server answered %1 %2").arg(httpStatusOf(reply)).arg(phrase).trimmed();
}

} // namespace

QString fetchText(QNetworkAccessManager &client, const QUrl &url, int timeoutMs)
{
    QNetworkReply *reply = client.get(QNetworkRequest(url));
    QByteArray body;
    bool tooLong = false;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        body += reply->readAll();
        if (body.size() > kLongestStatusReply && !tooLong) {
            tooLong = true;
            reply->abort();
        }
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit.start(timeoutMs);

    wait::Until().wakeOn(reply, &QNetworkReply::finished).run([reply] { return reply->isFinished(); });
    if (!tooLong && reply->isOpen())
        body += reply->readAll();
    const bool ok =
        reply->isFinished() && reply->error() == QNetworkReply::NoError && !tooLong && httpStatusOf(*reply) < 400;
    reply->deleteLater();
    return ok ? QString::fromUtf8(body) : QString();
}

QString requestAddress(const QString &address)
{
    QString escaped = address;
    escaped.replace(QLatin1Char(' '), QLatin1String("%20"));
    return escaped;
}

QString partialPathFor(const QString &targetPath)
{
    QString base = targetPath;
    if (base.endsWith(QLatin1String(".7z"), Qt::CaseInsensitive))
        base.chop(3);
    return base + QStringLiteral(".download");
}

FileDownload::FileDownload(QNetworkAccessManager &client, QObject *parent) : QObject(parent), client_(client)
{
    stall_.setSingleShot(true);
    connect(&stall_, &QTimer::timeout, this,
            [this] { fail(QStringLiteral("no data arrived for %1 seconds").arg(stallMs_ / 1000.0)); });
}

FileDownload::~FileDownload()
{
    cancel();
}

void FileDownload::start(const QUrl &url, const QString &targetPath)
{
    cancel();
    target_ = targetPath;
    failure_.clear();
    received_ = 0;
    state_ = State::Running;

    partial_.setFileName(partialPathFor(targetPath));
    if (!partial_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        // Reported once the caller waits for the end, like every other failure.
        const QString reason = QStringLiteral("cannot write %1: %2")
                                   .arg(QDir::toNativeSeparators(partial_.fileName()), partial_.errorString());
        QTimer::singleShot(0, this, [this, reason] {
            if (state_ == State::Running)
                fail(reason);
        });
        return;
    }

    reply_ = client_.get(QNetworkRequest(url));
    connect(reply_, &QNetworkReply::readyRead, this, &FileDownload::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &FileDownload::onFinished);
    stall_.start(stallMs_);
}

void FileDownload::cancel()
{
    if (state_ == State::Running)
        state_ = State::Idle;
    drop();
}

void FileDownload::onReadyRead()
{
    if (!reply_ || state_ != State::Running)
        return;
    stall_.start(stallMs_);
    const QByteArray chunk = reply_->readAll();
    // An error page is no package: it is never written, and the end reports the status.
    if (httpStatusOf(*reply_) >= 400)
        return;
    if (partial_.write(chunk) != chunk.size()) {
        fail(QStringLiteral("cannot write %1: %2")
                 .arg(QDir::toNativeSeparators(partial_.fileName()), partial_.errorString()));
        return;
    }
    received_ += chunk.size();
    // What has reached the file, against the length announced (-1 when there is none).
    const QVariant announced = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (!chunk.isEmpty())
        emit progress(received_, announced.isValid() ? announced.toLongLong() : -1);
}

void FileDownload::onFinished()
{
    if (!reply_ || state_ != State::Running)
        return;
    onReadyRead();
    if (state_ != State::Running)
        return;
    QNetworkReply &reply = *reply_;
    if (reply.error() != QNetworkReply::NoError) {
        fail(httpStatusOf(reply) >= 400 ? httpStatusText(reply) : reply.errorString());
        return;
    }
    if (httpStatusOf(reply) >= 400) {
        fail(httpStatusText(reply));
        return;
    }
    // The announced length counts the bytes on the wire; a compressed body arrives longer.
    const QVariant announced = reply.header(QNetworkRequest::ContentLengthHeader);
    const bool compressed =
        !reply.rawHeader("Content-Encoding").isEmpty() && reply.rawHeader("Content-Encoding").toLower() != "identity";
    if (announced.isValid() && !compressed && announced.toLongLong() != received_) {
        fail(QStringLiteral("the connection was cut off after %1 of %2 bytes")
                 .arg(received_)
                 .arg(announced.toLongLong()));
        return;
    }
    partial_.close();
    if (partial_.error() != QFile::NoError) {
        fail(QStringLiteral("cannot write %1: %2")
                 .arg(QDir::toNativeSeparators(partial_.fileName()), partial_.errorString()));
        return;
    }
    // The complete body takes the target's name in one step.
    QFile::remove(target_);
    if (!QFile::rename(partial_.fileName(), target_)) {
        fail(QStringLiteral("cannot name the download %1").arg(QDir::toNativeSeparators(target_)));
        return;
    }
    stall_.stop();
    reply_->deleteLater();
    reply_.clear();
    state_ = State::Completed;
    emit ended();
}

void FileDownload::fail(const QString &reason)
{
    if (state_ != State::Running)
        return;
    failure_ = reason;
    state_ = State::Failed;
    drop();
    emit ended();
}

void FileDownload::drop()
{
    stall_.stop();
    if (reply_) {
        QNetworkReply *reply = reply_;
        reply_.clear();
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    if (partial_.isOpen())
        partial_.close();
    if (!partial_.fileName().isEmpty())
        QFile::remove(partial_.fileName());
}

} // namespace updater
