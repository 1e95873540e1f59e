/*
 * Turns update_server's arguments into one of four command variants, or a message saying what is
 * wrong. QCommandLineParser collects the options and positional words, and each command then
 * checks that only its own options are set. Keygen is handled before --root is required, because
 * it takes only --secret and --public, while publish and serving both need --root.
 * parseListenAddress splits HOST:PORT for serving, and ListenAddress::text writes it back for
 * messages.
 */
#include "commandline.h"

#include "sevenza.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace updateserver {

namespace {
const QString kPublish = QStringLiteral("publish");
const QString kKeygen = QStringLiteral("keygen");
} // namespace

QString ListenAddress::text(int actualPort) const
{
    // An IPv6 host gets its brackets back so the port stays readable: host "::1" with port 8080
    // gives "[::1]:8080".
    const QString shownHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shownHost + QLatin1Char(':') + QString::number(actualPort);
}

Result<ListenAddress> parseListenAddress(const QString &text)
{
    using Address = Result<ListenAddress>;
    // Splitting at the last colon leaves an IPv6 address's own colons in the host: "[::1]:8080"
    // gives host "[::1]" and port text "8080".
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return Address::failure(QStringLiteral("--listen %1: give HOST:PORT, e.g. 127.0.0.1:8765").arg(text));
    QString host = text.left(colon);
    // Unbracketed hosts with a colon are refused, since in "::1:80" the end of the address cannot
    // be told from the port.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(QLatin1Char(':')))
        return Address::failure(QStringLiteral("--listen %1: write an IPv6 address in brackets, [::1]:PORT").arg(text));
    // Both ":8765" and "[]:8765" end up here with an empty host.
    if (host.isEmpty())
        return Address::failure(QStringLiteral("--listen %1: the host is missing").arg(text));
    bool ok = false;
    const int port = text.mid(colon + 1).toInt(&ok);
    if (!ok || port < 0 || port > 65535)
        return Address::failure(QStringLiteral("--listen %1: the port must be a number from 0 to 65535").arg(text));
    return Address::success(ListenAddress{host, port});
}

Result<Command> parseCommandLine(const QStringList &arguments)
{
    using Parsed = Result<Command>;
    QCommandLineParser parser;
    // In this mode "-root" is read as the long option --root, not as the letters r, o, o, t.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption root(QStringLiteral("root"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption listen(QStringLiteral("listen"), QString(), QStringLiteral("HOST:PORT"));
    const QCommandLineOption threads(QStringLiteral("threads"), QString(), QStringLiteral("N"));
    const QCommandLineOption sevenZa(QStringLiteral("7za"), QString(), QStringLiteral("PATH"));
    const QCommandLineOption signingKey(QStringLiteral("signing-key"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption secret(QStringLiteral("secret"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption publicKey(QStringLiteral("public"), QString(), QStringLiteral("FILE"));
    parser.addOptions({help, root, listen, threads, sevenZa, signingKey, secret, publicKey});
    // The parser expects the program name first.
    if (!parser.parse(QStringList{QStringLiteral("update_server")} + arguments))
        return Parsed::failure(parser.errorText());
    if (parser.isSet(help))
        return Parsed::success(HelpCommand{});

    // The parser keeps every value of a repeated option, so without this check a second value
    // would go unnoticed; --help is left out of the list.
    for (const QCommandLineOption &once : {root, listen, threads, sevenZa, signingKey, secret, publicKey}) {
        if (parser.values(once).size() > 1)
            return Parsed::failure(QStringLiteral("--%1 is given more than once").arg(once.names().constFirst()));
    }

    const QStringList words = parser.positionalArguments();
    // Keygen comes first because it needs no --root; the --root check below must stay after this
    // branch.
    if (!words.isEmpty() && words.first() == kKeygen) {
        for (const QCommandLineOption &other : {root, listen, threads, sevenZa, signingKey}) {
            if (parser.isSet(other))
                return Parsed::failure(QStringLiteral("keygen takes only --secret FILE and --public FILE, not --%1")
                                           .arg(other.names().constFirst()));
        }
        // words.at(1) is the first extra word, which exists because the size is above 1.
        if (words.size() != 1)
            return Parsed::failure(QStringLiteral("keygen takes no further arguments: %1").arg(words.at(1)));
        if (parser.value(secret).isEmpty())
            return Parsed::failure(QStringLiteral("keygen needs --secret FILE"));
        if (parser.value(publicKey).isEmpty())
            return Parsed::failure(QStringLiteral("keygen needs --public FILE"));
        // Comparing absolute paths also catches one file named two ways, such as "key" and
        // "./key".
        if (QFileInfo(parser.value(secret)).absoluteFilePath() == QFileInfo(parser.value(publicKey)).absoluteFilePath())
            return Parsed::failure(QStringLiteral("--secret and --public name the same file"));
        return Parsed::success(KeygenCommand{parser.value(secret), parser.value(publicKey)});
    }
    // From here on the command is publish or serving, neither of which takes the key pair options.
    if (parser.isSet(secret) || parser.isSet(publicKey))
        return Parsed::failure(QStringLiteral("--secret and --public belong to keygen"));
    // An option given with an empty value counts as missing.
    if (!parser.isSet(root) || parser.value(root).isEmpty())
        return Parsed::failure(QStringLiteral("--root DIR is missing"));

    if (!words.isEmpty() && words.first() == kPublish) {
        if (parser.isSet(listen) || parser.isSet(threads) || parser.isSet(signingKey))
            return Parsed::failure(QStringLiteral("publish takes no --listen, --threads or --signing-key"));
        // The words are "publish" and the package, so exactly two.
        if (words.size() != 2)
            return Parsed::failure(QStringLiteral("publish takes exactly one package"));
        const QString program = parser.isSet(sevenZa) ? parser.value(sevenZa) : SevenZa::defaultProgram();
        return Parsed::success(PublishCommand{parser.value(root), words.at(1), program});
    }
    // A word left here is neither keygen nor publish; serving takes none.
    if (!words.isEmpty())
        return Parsed::failure(QStringLiteral("unknown command: %1").arg(words.first()));
    if (parser.isSet(sevenZa))
        return Parsed::failure(QStringLiteral("--7za belongs to publish"));

    // Without --listen the default goes through the same parser, so kDefaultListen must stay valid
    // HOST:PORT text.
    const Result<ListenAddress> address =
        parseListenAddress(parser.isSet(listen) ? parser.value(listen) : kDefaultListen);
    if (!address.ok())
        return Parsed::failure(address.message());
    // The empty signingKey means unsigned replies unless --signing-key sets it below.
    ServeCommand serve{parser.value(root), address.value(), kDefaultThreads, QString()};
    if (parser.isSet(threads)) {
        bool ok = false;
        serve.threads = parser.value(threads).toInt(&ok);
        // Values outside 1 to 1024, such as "0", "-3" or "abc", are refused.
        if (!ok || serve.threads < 1 || serve.threads > 1024)
            return Parsed::failure(QStringLiteral("--threads must be a number from 1 to 1024"));
    }
    if (parser.isSet(signingKey)) {
        serve.signingKey = parser.value(signingKey);
        // An empty --signing-key is refused rather than read as unsigned serving.
        if (serve.signingKey.isEmpty())
            return Parsed::failure(QStringLiteral("--signing-key needs the secret key FILE"));
    }
    return Parsed::success(serve);
}

QString usageText()
{
    // The .arg calls fill %1 with the default address and %2 with the default thread count, in
    // that order; a new placeholder needs its own .arg.
    return QStringLiteral(
               "Usage:\n"
               "  update_server --root DIR [--listen HOST:PORT] [--threads N] [--signing-key FILE]\n"
               "      Serves the module repository DIR to the update manager: the status request and the\n"
               "      packages under /UtilityASP/download/tundraQ7i/. PORT 0 lets the system pick a port.\n"
               "      Prints \"listening on HOST:PORT\" once it listens; SIGTERM or SIGINT stops it.\n"
               "      Defaults: --listen %1, --threads %2 (clients served at once).\n"
               "      --signing-key: the secret key file keygen made (mode 0600); every status reply is then\n"
               "      signed in the header X-Update-Signature.\n"
               "  update_server publish --root DIR [--7za PATH] PACKAGE.7z\n"
               "      Adds the package as a new build of its module to the repository DIR, after testing it\n"
               "      with 7za, with its SHA-256 beside it. The package must hold exactly one version file\n"
               "      (NAME.ver) at its top level. --7za defaults to 7za on PATH, else /usr/lib/p7zip/7za.\n"
               "  update_server keygen --secret FILE --public FILE\n"
               "      Makes a key pair for signing status replies: the secret key (readable by its owner\n"
               "      only) and the public key, each one line of base64. Never overwrites a file.\n"
               "  update_server --help\n"
               "\n"
               "Exit codes: 0 done, 1 refused or failed to start, 2 wrong command line.\n")
        .arg(kDefaultListen)
        .arg(kDefaultThreads);
}

} // namespace updateserver
