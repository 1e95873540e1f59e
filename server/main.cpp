// update_server: the reference update server of the module update, and the tool that publishes new
// module builds into its repository. See README.md beside this file.

#include "commandline.h"
#include "httpservice.h"
#include "publish.h"
#include "repository.h"
#include "signingkey.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <thread>

using namespace updateserver;

namespace {

constexpr int kRefused = 1;
constexpr int kUsage = 2;

void printTo(std::FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

int runPublish(const PublishCommand &command)
{
    const Result<PublishedBuild> published =
        publish(PublishRequest{command.root, command.package, command.sevenZa, {}});
    if (!published.ok()) {
        printTo(stderr,
                QStringLiteral("update_server: %1 not published: %2\n").arg(command.package, published.message()));
        return kRefused;
    }
    const PublishedBuild &build = published.value();
    printTo(stdout, QStringLiteral("published %1 build %2 (%3) as %4\n")
                        .arg(build.module, buildFolderName(build.build), build.dateText, build.packagePath()));
    return 0;
}

int runKeygen(const KeygenCommand &command)
{
    const Result<QByteArray> made = makeKeyPair(command.secretFile, command.publicFile);
    if (!made.ok()) {
        printTo(stderr, QStringLiteral("update_server: no key pair made: %1\n").arg(made.message()));
        return kRefused;
    }
    const QString publicKey = QString::fromLatin1(made.value());
    printTo(stdout, publicKey + QLatin1Char('\n'));
    printTo(stdout,
            QStringLiteral("The line above is the public key, also written to %1. The secret key is in %2, readable\n"
                           "by its owner only: keep it on the serving machine, and a copy offline.\n"
                           "install_zr trusts this key when built with it as the CMake cache value UPDATE_PUBLIC_KEY:\n"
                           "  cmake -DUPDATE_PUBLIC_KEY=%3 ...\n"
                           "or, for a test run, with INSTALL_ZR_UPDATE_PUBLIC_KEY=%3 in its environment.\n"
                           "Serve signed replies with: update_server --root DIR --signing-key %2\n")
                .arg(command.publicFile, command.secretFile, publicKey));
    return 0;
}

// Stops the server on SIGTERM or SIGINT. The signals are blocked in every thread and taken here with
// sigwait, so no handler runs in the middle of a worker.
class SignalStop {
public:
    SignalStop(httplib::Server &server, std::atomic<bool> &stopping, const sigset_t &stopSignals)
        : stopSignals_(stopSignals), thread_([this, &server, &stopping] { wait(server, stopping); })
    {
    }

    // After the server has returned from listening (on its own or because of a signal).
    void finish()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            listening_ = false;
        }
        ended_.notify_all();
        if (!signalled_)
            pthread_kill(thread_.native_handle(), SIGTERM);
        thread_.join();
    }

private:
    void wait(httplib::Server &server, std::atomic<bool> &stopping)
    {
        int signal = 0;
        sigwait(&stopSignals_, &signal);
        signalled_ = true;
        stopping = true;
        // A signal that comes before the server has started listening would find nothing to stop:
        // stop again until listening has ended.
        std::unique_lock<std::mutex> lock(mutex_);
        while (listening_) {
            server.stop();
            ended_.wait_for(lock, std::chrono::milliseconds(50));
        }
    }

    sigset_t stopSignals_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool listening_ = true;
    std::atomic<bool> signalled_{false};
    std::thread thread_;
};

int runServer(const ServeCommand &command)
{
    const QFileInfo root(command.root);
    if (!root.exists()) {
        printTo(stderr, QStringLiteral("update_server: the repository %1 does not exist\n").arg(command.root));
        return kRefused;
    }
    if (!root.isDir()) {
        printTo(stderr, QStringLiteral("update_server: the repository %1 is not a folder\n").arg(command.root));
        return kRefused;
    }
    const QString rootPath = root.absoluteFilePath();
    if (!QFileInfo(modulesFolder(rootPath)).isDir())
        printTo(stderr,
                QStringLiteral("update_server: %1 holds no modules folder yet: no module is known\n").arg(rootPath));
    QByteArray signingKey;
    if (!command.signingKey.isEmpty()) {
        const Result<QByteArray> key = readSigningKey(command.signingKey);
        if (!key.ok()) {
            printTo(stderr, QStringLiteral("update_server: %1\n").arg(key.message()));
            return kRefused;
        }
        signingKey = key.value();
        // The public half, so that whoever starts the server can tell it is the key the clients hold.
        printTo(stderr, QStringLiteral("update_server: signing status replies for the public key %1\n")
                            .arg(QString::fromLatin1(publicKeyLineOf(signingKey))));
    }

    // Before any thread starts, so that every thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::atomic<bool> stopping{false};
    httplib::Server server;
    const int threads = command.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(std::size_t(threads)); };
    // A reply goes out in several writes (head, then body): without this each waits for the
    // client's delayed acknowledgement of the one before, some 40 ms a status request.
    server.set_tcp_nodelay(true);
    // A client that keeps its connection asks many times over it; each connection holds a thread.
    server.set_keep_alive_max_count(1000);
    installService(server, rootPath, signingKey, stopping);

    const std::string host = command.listen.host.toStdString();
    const int port = command.listen.port == 0
                         ? server.bind_to_any_port(host)
                         : (server.bind_to_port(host, command.listen.port) ? command.listen.port : -1);
    if (port <= 0) {
        printTo(stderr, QStringLiteral("update_server: cannot listen on %1 (port in use, or not an address of this "
                                       "machine)\n")
                            .arg(command.listen.text(command.listen.port)));
        return kRefused;
    }
    printTo(stdout, QStringLiteral("listening on %1\n").arg(command.listen.text(port)));

    SignalStop signalStop(server, stopping, stopSignals);
    const bool listened = server.listen_after_bind();
    signalStop.finish();
    if (!listened && !stopping) {
        printTo(stderr, QStringLiteral("update_server: stopped listening on %1\n").arg(command.listen.text(port)));
        return kRefused;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const Result<Command> command = parseCommandLine(QCoreApplication::arguments().mid(1));
    if (!command.ok()) {
        printTo(stderr, QStringLiteral("update_server: %1\n\n%2").arg(command.message(), usageText()));
        return kUsage;
    }
    if (std::holds_alternative<HelpCommand>(command.value())) {
        printTo(stdout, usageText());
        return 0;
    }
    if (const auto *publishCommand = std::get_if<PublishCommand>(&command.value()))
        return runPublish(*publishCommand);
    if (const auto *keygenCommand = std::get_if<KeygenCommand>(&command.value()))
        return runKeygen(*keygenCommand);
    return runServer(std::get<ServeCommand>(command.value()));
}
