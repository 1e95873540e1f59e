#pragma once
// The command line of update_server:
//
//   update_server --root DIR [--listen HOST:PORT] [--threads N] [--signing-key FILE]
//   update_server publish --root DIR [--7za PATH] PACKAGE.7z
//   update_server keygen --secret FILE --public FILE
//   update_server --help

#include "result.h"

#include <QString>
#include <QStringList>

#include <variant>

namespace updateserver {

// Where the server listens when --listen is not given: where the update manager looks by default.
inline const QString kDefaultListen = QStringLiteral("127.0.0.1:8765");
constexpr int kDefaultThreads = 16;

struct ListenAddress {
    QString host; // without brackets: "127.0.0.1", "::1", "localhost"
    int port = 0; // 0: the system picks one

    // "HOST:PORT" with the given port, an IPv6 address in brackets.
    QString text(int actualPort) const;
};

// "127.0.0.1:8765", "localhost:0", "[::1]:8080".
Result<ListenAddress> parseListenAddress(const QString &text);

struct ServeCommand {
    QString root;
    ListenAddress listen;
    int threads = kDefaultThreads;
    QString signingKey; // the secret key file; empty: status replies are not signed
};

struct PublishCommand {
    QString root;
    QString package;
    QString sevenZa;
};

struct KeygenCommand {
    QString secretFile;
    QString publicFile;
};

struct HelpCommand {};

using Command = std::variant<ServeCommand, PublishCommand, KeygenCommand, HelpCommand>;

// The command that `arguments` (without the program name) ask for, or what is wrong with them.
Result<Command> parseCommandLine(const QStringList &arguments);

// What --help prints.
QString usageText();

} // namespace updateserver
