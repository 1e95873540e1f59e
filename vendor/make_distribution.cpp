// Makes a distribution folder (and a .tar.gz of it) from a vendor's content: see distribution.h
// for the content's layout.
//   make_distribution --content DIR --programs DIR --language-db FILE --out DIR
//                     [--7za PATH] [--archive FILE.tar.gz]

#include "distribution.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

// Parses the options, picks an extractor, and prints each step while the distribution is made.
// Exit codes: 2 for missing required options, 1 when the distribution fails, 0 on success.
int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Makes a distribution folder from a vendor's content."));
    parser.addHelpOption();
    const QCommandLineOption content(QStringLiteral("content"), QStringLiteral("the content folder"),
                                     QStringLiteral("DIR"));
    const QCommandLineOption programs(QStringLiteral("programs"),
                                      QStringLiteral("folder with setupwizard.app and install_zr.app"),
                                      QStringLiteral("DIR"));
    const QCommandLineOption languageDb(QStringLiteral("language-db"),
                                        QStringLiteral("language.sqlite made by the build"), QStringLiteral("FILE"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("the distribution folder to make"),
                                 QStringLiteral("DIR"));
    const QCommandLineOption sevenZa(QStringLiteral("7za"), QStringLiteral("the 7-Zip console extractor"),
                                     QStringLiteral("PATH"));
    const QCommandLineOption archive(QStringLiteral("archive"), QStringLiteral("also make this .tar.gz"),
                                     QStringLiteral("FILE"));
    parser.addOptions({content, programs, languageDb, out, sevenZa, archive});
    parser.process(application);
    // The extractor and the archive are optional; the four others are required, and without them
    // the help goes to standard error.
    if (!parser.isSet(content) || !parser.isSet(programs) || !parser.isSet(languageDb) || !parser.isSet(out)) {
        std::fputs("make_distribution: --content, --programs, --language-db and --out are all needed.\n\n", stderr);
        std::fputs(qPrintable(parser.helpText()), stderr);
        return 2;
    }
    // The program itself goes into the distribution: Debian's "7za" on the path is a script that
    // starts it from /usr/lib/p7zip.
    QString extractor = parser.value(sevenZa);
    // The extractor is chosen in order: --7za, then /usr/lib/p7zip/7za when executable, then 7za
    // on the path. If none is found it stays empty, and the checks then report it as missing.
    if (extractor.isEmpty() && QFileInfo(QStringLiteral("/usr/lib/p7zip/7za")).isExecutable())
        extractor = QStringLiteral("/usr/lib/p7zip/7za");
    if (extractor.isEmpty())
        extractor = QStandardPaths::findExecutable(QStringLiteral("7za"));

    // Brace initialisation follows the field order of DistributionRequest: content, programs,
    // languageDb, sevenZa, output, archive.
    const vendor::DistributionRequest request{parser.value(content),    parser.value(programs),
                                              parser.value(languageDb), extractor,
                                              parser.value(out),        parser.value(archive)};
    // Flushing after each step makes progress appear at once even when output goes to a pipe.
    const QString failure = vendor::makeDistribution(request, [](const QString &step) {
        std::printf("%s\n", qPrintable(step));
        std::fflush(stdout);
    });
    if (!failure.isEmpty()) {
        // The failure can run over several lines, one problem per line, when the checks refused
        // the request.
        std::fprintf(stderr, "make_distribution: the distribution was not made:\n%s\n", qPrintable(failure));
        return 1;
    }
    std::printf("distribution made in %s\n", qPrintable(request.output));
    return 0;
}
