// The update manager's download code on its own: one package from an address into a file, as
// install_zr fetches it (streamed into a partial file, its SHA-256 checked when given), for the
// benchmark beside curl.
//   download_tool URL FILE [SHA256]

#include "transfer.h"
#include "wait.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: download_tool URL FILE [SHA256]\n");
        return 2;
    }
    QNetworkAccessManager client;
    client.setProxy(QNetworkProxy::NoProxy);
    updater::FileDownload download(client);
    download.start(QUrl(arguments.at(1)), arguments.at(2), arguments.value(3).toLatin1());
    wait::Until().wakeOn(&download, &updater::FileDownload::ended).run([&] {
        return download.state() != updater::FileDownload::State::Running;
    });
    if (download.state() != updater::FileDownload::State::Completed) {
        std::fprintf(stderr, "download failed: %s\n", qPrintable(download.failureReason()));
        return 1;
    }
    return 0;
}
