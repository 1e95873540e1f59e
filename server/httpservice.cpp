#include "httpservice.h"

#include "byterange.h"
#include "repository.h"
#include "requestpath.h"
#include "routes.h"
#include "signature.h"
#include "signingkey.h"
#include "statusreply.h"
#include "streamedfile.h"

#include <httplib.h>

#include <QFileInfo>
#include <QRegularExpression>

#include <array>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace updateserver {

namespace {
// Bytes of the body a worker thread has sent from a file for its current response; the access log
// reads it on the same thread right after the response.
thread_local std::uint64_t tFileBytesSent = 0;

constexpr std::size_t kChunk = 64 * 1024;

std::string pattern(const QString &path)
{
    return QRegularExpression::escape(path).toStdString();
}

// cpp-httplib applies the request's ranges to whatever a handler answers; each handler says which,
// if any, apply to its answer.
void setRanges(const httplib::Request &request, httplib::Ranges ranges)
{
    const_cast<httplib::Request &>(request).ranges = std::move(ranges);
}

std::string contentTypeOf(const QString &path)
{
    return path.endsWith(QLatin1String(".7z"), Qt::CaseInsensitive) ? "application/x-7z-compressed"
                                                                    : "application/octet-stream";
}

// The target as the client sent it, with control bytes written as %XX so that one request is one line.
std::string loggable(const std::string &text)
{
    std::string shown;
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            shown += escaped;
        } else {
            shown += char(c);
        }
    }
    return shown;
}

std::string errorText(int status)
{
    switch (status) {
    case 400:
        return "bad request";
    case 404:
        return "not found";
    case 416:
        return "range not satisfiable";
    default:
        return "error";
    }
}

// One line on standard error; lines of several workers never mix.
void writeLogLine(const std::string &line)
{
    static std::mutex logMutex;
    const std::lock_guard<std::mutex> lock(logMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void logRequest(const httplib::Request &request, const httplib::Response &response)
{
    std::uint64_t bytes = response.body.size();
    if (request.method == "HEAD")
        bytes = 0;
    else if (response.content_provider_)
        bytes = tFileBytesSent;
    tFileBytesSent = 0;
    const std::string line = (request.remote_addr.empty() ? std::string("-") : request.remote_addr) + ' ' +
                             loggable(request.method) + ' ' + loggable(request.target) + ' ' +
                             std::to_string(response.status) + ' ' + std::to_string(bytes) + '\n';
    writeLogLine(line);
}

void answerStatus(const QString &root, const QByteArray &signingKey, const httplib::Request &request,
                  httplib::Response &response)
{
    setRanges(request, {});
    const QByteArray target = QByteArray::fromStdString(request.target);
    const QString moduleList = moduleListOfTarget(target);
    QStringList notes;
    const QByteArray body = statusReply(Repository(root), requestedModules(moduleList), &notes).toUtf8();
    for (const QString &note : notes)
        writeLogLine("update_server: " + loggable(note.toStdString()) + '\n');
    response.set_header("Cache-Control", "no-cache");
    // The signature covers what the client asked (list and date, as it sent them) and the very bytes
    // it receives: a reply for another request, or changed on the way, does not verify.
    if (!signingKey.isEmpty())
        response.set_header(updater::kSignatureHeader,
                            statusSignatureHeader(signingKey, moduleList, dateOfTarget(target), body).toStdString());
    response.set_content(body.toStdString(), "text/plain; charset=utf-8");
}

// Streams the file at `path` (already checked to be one the server may serve) from disk in chunks,
// with one byte range when asked for one.
void answerFile(const QString &path, const std::string &type, const std::atomic<bool> &stopping,
                const httplib::Ranges &asked, const httplib::Request &request, httplib::Response &response)
{
    Result<std::shared_ptr<StreamedFile>> opened = StreamedFile::open(path);
    if (!opened.ok()) {
        response.status = 404;
        return;
    }
    const std::shared_ptr<StreamedFile> file = opened.value();
    const std::uint64_t size = file->size();

    response.set_header("Accept-Ranges", "bytes");
    // One range is served as asked; several are answered with the whole file, as HTTP allows.
    if (asked.size() == 1) {
        const std::optional<ByteRange> range = satisfiableRange(asked.front().first, asked.front().second, size);
        if (!range) {
            response.status = 416;
            response.set_header("Content-Range", "bytes */" + std::to_string(size));
            return;
        }
        setRanges(request, {{ssize_t(range->first), ssize_t(range->last)}});
    }
    if (size == 0) {
        response.set_content(std::string(), type);
        return;
    }
    response.set_content_provider(
        size, type, [file, &stopping](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
            if (stopping)
                return false;
            std::array<char, kChunk> buffer;
            const std::int64_t got = file->readAt(offset, buffer.data(), std::min(length, buffer.size()));
            // A file cut short while it is sent ends the transfer; the client sees it incomplete.
            if (got <= 0)
                return false;
            tFileBytesSent += std::uint64_t(got);
            return sink.write(buffer.data(), std::size_t(got));
        });
}

// A file below `base` named by the request path's first match.
void answerFileBelow(const QString &base, bool ignoreCase, const std::atomic<bool> &stopping,
                     const httplib::Request &request, httplib::Response &response)
{
    const httplib::Ranges asked = request.ranges;
    setRanges(request, {});
    tFileBytesSent = 0;
    const QString relative = QString::fromStdString(request.matches[1].str());
    const Result<QString> path =
        ignoreCase ? resolveRequestPathIgnoringCase(base, relative) : resolveRequestPath(base, relative);
    if (!path.ok()) {
        response.status = 404;
        return;
    }
    answerFile(path.value(), contentTypeOf(path.value()), stopping, asked, request, response);
}

void answerDriverList(const QString &root, const std::atomic<bool> &stopping, const httplib::Request &request,
                      httplib::Response &response)
{
    const httplib::Ranges asked = request.ranges;
    setRanges(request, {});
    tFileBytesSent = 0;
    // The list lies outside the served folders, so it is the one file this route can name.
    const QFileInfo list(driverListFile(root));
    if (!list.isFile()) {
        response.status = 404;
        return;
    }
    response.set_header("Cache-Control", "no-cache");
    answerFile(list.absoluteFilePath(), "text/plain; charset=utf-8", stopping, asked, request, response);
}
} // namespace

void installService(httplib::Server &server, const QString &root, const QByteArray &signingKey,
                    const std::atomic<bool> &stopping)
{
    server.Get(pattern(kDownloadPrefix + kStatusPage),
               [root, signingKey](const httplib::Request &request, httplib::Response &response) {
                   answerStatus(root, signingKey, request, response);
               });
    server.Get(pattern(kDownloadPrefix) + "(.+)",
               [root, &stopping](const httplib::Request &request, httplib::Response &response) {
                   answerFileBelow(modulesFolder(root), false, stopping, request, response);
               });
    server.Get(pattern(kDriverListPage),
               [root, &stopping](const httplib::Request &request, httplib::Response &response) {
                   answerDriverList(root, stopping, request, response);
               });
    server.Get(pattern(kDriverPrefix) + "(.+)",
               [root, &stopping](const httplib::Request &request, httplib::Response &response) {
                   answerFileBelow(driverFilesFolder(root), true, stopping, request, response);
               });
    server.set_error_handler([](const httplib::Request &request, httplib::Response &response) {
        setRanges(request, {});
        if (response.body.empty())
            response.set_content(std::to_string(response.status) + ' ' + errorText(response.status) + '\n',
                                 "text/plain");
    });
    server.set_logger(logRequest);
}

} // namespace updateserver
